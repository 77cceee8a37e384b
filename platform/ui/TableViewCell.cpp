#include "platform/ui/TableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace zorva::ui {

namespace {
constexpr Color BlueSelection = style::color::brand;
constexpr Color GraySelection = style::color::surfacePressed;
constexpr Color MarkColor = style::color::textSecondary;
constexpr double CellMargin = 10;
}  // namespace

TableViewCell::TableViewCell() : TableViewCell(CellStyle::Default, {}) {}

TableViewCell::TableViewCell(CellStyle style, std::string reuseIdentifier)
    : View(Rect::make(0, 0, ScreenWidth, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::white());
  content_ = std::make_shared<View>(bounds());
  addSubview(content_);
}

TableViewCell::~TableViewCell() = default;

Label* TableViewCell::textLabel() {
  if (!text_) {
    text_ = std::make_shared<Label>();
    text_->setFont(Font::boldSystem(20));
    text_->setHighlightedTextColor(Color::white());
    text_->setBackgroundColor(Color::clear());
    content_->addSubview(text_);
    setNeedsLayout();
  }
  return text_.get();
}

Label* TableViewCell::detailTextLabel() {
  if (style_ == CellStyle::Default) return nullptr;
  if (!detail_) {
    detail_ = std::make_shared<Label>();
    detail_->setFont(Font::system(style_ == CellStyle::Subtitle ? 14 : 17));
    detail_->setTextColor(style_ == CellStyle::Subtitle ? Color::gray() : MarkColor);
    detail_->setHighlightedTextColor(Color::white());
    detail_->setBackgroundColor(Color::clear());
    content_->addSubview(detail_);
    setNeedsLayout();
  }
  return detail_.get();
}

ImageView* TableViewCell::imageView() {
  if (!image_) {
    image_ = std::make_shared<ImageView>();
    content_->insertSubviewAtIndex(image_, 0);
    setNeedsLayout();
  }
  return image_.get();
}

void TableViewCell::setAccessoryType(CellAccessory type) {
  accessory_ = type;
  setNeedsLayout();
  setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (background_) background_->removeFromSuperview();
  background_ = std::move(view);
  if (background_) insertSubviewAtIndex(background_, 0);
  setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) {
  selected_ = selected;
  updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) {
  highlighted_ = highlighted;
  updateSelectionLook();
}

void TableViewCell::updateSelectionLook() {
  const bool lit = (selected_ || highlighted_) && selectionStyle_ != CellSelectionStyle::None;
  if (lit && !selectedBackground_) {
    selectedBackground_ = std::make_shared<View>(bounds());
    selectedBackground_->setBackgroundColor(selectionStyle_ == CellSelectionStyle::Gray ? GraySelection : BlueSelection);
  }
  if (selectedBackground_) {
    if (lit && selectedBackground_->superview() != this) {
      insertSubviewAboveSubview(selectedBackground_, background_.get());
      if (!background_) sendSubviewToBack(selectedBackground_.get());
    } else if (!lit && selectedBackground_->superview() == this) {
      selectedBackground_->removeFromSuperview();
    }
  }
  for (auto* label : {text_.get(), detail_.get()}) {
    if (label) label->setHighlighted(lit);
  }
  if (image_) image_->setHighlighted(lit);
  setNeedsLayout();
}

void TableViewCell::prepareForReuse() {
  if (selected_ || highlighted_) {
    selected_ = highlighted_ = false;
    updateSelectionLook();
  }
  hideDeleteConfirmation();
}

void TableViewCell::setEditing(bool editing, bool /*animated*/) {
  editing_ = editing;
  if (!editing) {
    hideDeleteConfirmation();
    if (editControl_) editControl_->removeFromSuperview();
    editControl_.reset();
  } else if (!editControl_) {
    editControl_ = std::make_shared<Button>(Rect::make(8, 0, 24, 24), ButtonType::Custom);
    editControl_->setTitle("−", ControlState::Normal);
    editControl_->setTitleColor(Color::white(), ControlState::Normal);
    editControl_->setBackgroundColor(style::color::negative);
    editControl_->layer().cornerRadius = 12;
    editControl_->addAction([this](Control&) {
      if (editControlTapped_) editControlTapped_(*this);
    }, ControlEvent::TouchUpInside);
    addSubview(editControl_);
  }
  setNeedsLayout();
}

void TableViewCell::showDeleteConfirmation(std::function<void()> onDelete) {
  if (deleteButton_) return;
  deleteButton_ = std::make_shared<Button>(Rect{}, ButtonType::Custom);
  deleteButton_->setTitle("删除", ControlState::Normal);
  deleteButton_->setTitleColor(Color::white(), ControlState::Normal);
  deleteButton_->setBackgroundColor(style::color::negative);
  deleteButton_->layer().cornerRadius = 4;
  deleteButton_->addAction([onDelete = std::move(onDelete)](Control&) { onDelete(); }, ControlEvent::TouchUpInside);
  addSubview(deleteButton_);
  setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation() {
  if (!deleteButton_) return;
  deleteButton_->removeFromSuperview();
  deleteButton_.reset();
  setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  double right = b.size.width;
  if (deleteButton_) {
    deleteButton_->setFrame(Rect::make(right - DeleteButtonWidth - 6, (b.size.height - 30) / 2, DeleteButtonWidth, 30));
    right -= DeleteButtonWidth + 12;
  } else if (accessoryView_) {
    const Size s = accessoryView_->bounds().size;
    accessoryView_->setFrame(Rect::make(right - s.width - CellMargin, (b.size.height - s.height) / 2, s.width, s.height));
    right -= s.width + CellMargin;
  } else if (accessory_ != CellAccessory::None) {
    right -= AccessoryWidth + CellMargin;
  }
  if (background_) background_->setFrame(Rect::make(0, 0, b.size.width, b.size.height));
  if (selectedBackground_) selectedBackground_->setFrame(Rect::make(0, 0, b.size.width, b.size.height));
  double left = 0;
  if (editControl_) {
    editControl_->setFrame(Rect::make(8, (b.size.height - 24) / 2, 24, 24));
    left = EditingIndent;
  }
  content_->setFrame(Rect::make(left, 0, std::max(0.0, right - left), b.size.height));
  double x = CellMargin;
  if (image_ && image_->image()) {
    const Size s = image_->image()->size();
    image_->setFrame(Rect::make(CellMargin, (b.size.height - s.height) / 2, s.width, s.height));
    x += s.width + CellMargin;
  }
  const double width = std::max(0.0, right - x - CellMargin);
  if (style_ == CellStyle::Subtitle && detail_) {
    if (text_) text_->setFrame(Rect::make(x, 2, width, b.size.height * 0.55 - 2));
    detail_->setFrame(Rect::make(x, b.size.height * 0.55, width, b.size.height * 0.45 - 2));
  } else {
    if (text_) text_->setFrame(Rect::make(x, 0, detail_ ? width * 0.55 : width, b.size.height));
    if (detail_) {
      detail_->setFrame(Rect::make(x + width * 0.55, 0, width * 0.45, b.size.height));
      detail_->setTextAlignment(TextAlignment::Right);
    }
  }
}

void TableViewCell::drawContent(Canvas& canvas) const {
  const Rect b = bounds();
  if (!separator_.isClear()) canvas.fillRect(Rect::make(0, b.size.height - 1, b.size.width, 1), separator_);
  if (accessoryView_ || deleteButton_ || accessory_ == CellAccessory::None) return;
  const double cx = b.size.width - CellMargin - AccessoryWidth / 2, cy = b.size.height / 2;
  const auto centredAt = [&](const char* name) {
    const auto image = Image::named(name);
    if (image) canvas.drawImage(image, Rect::make(cx - image->size().width / 2, cy - image->size().height / 2,
                                                  image->size().width, image->size().height));
  };
  if (accessory_ == CellAccessory::Checkmark) {
    centredAt("ui_cell_check.png");
  } else if (accessory_ == CellAccessory::DisclosureIndicator) {
    centredAt("ui_cell_disclosure.png");
  } else {
    canvas.fillEllipse(Rect::make(cx - 10, cy - 10, 20, 20), BlueSelection);
    centredAt("ui_cell_disclosure_on.png");
  }
}

bool TableViewCell::applyProperty(std::string_view key, const Value& value, std::string& error) {
  if (key == "reuseIdentifier" && value.is_string()) {
    reuseIdentifier_ = value.get<std::string>();
    return true;
  }
  if (key == "selectionStyle" && value.is_number_integer()) {
    selectionStyle_ = static_cast<CellSelectionStyle>(value.get<int>());
    return true;
  }
  if (key == "accessoryType" && value.is_number_integer()) {
    setAccessoryType(static_cast<CellAccessory>(value.get<int>()));
    return true;
  }
  return View::applyProperty(key, value, error);
}

}  // namespace zorva::ui
