#include "widgets/UserLevel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"

namespace zorva::ui {

namespace {
constexpr const char* MoreImage = "icon_dian.png";
constexpr const char* BackgroundImage = "bg_friends_dengji.png";

template <typename... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, format, std::forward<Args>(args)...);
}
}  // namespace

RangeNode::RangeNode(int base, int max, RangeNode* left, int iconId)
    : base_(base), max_(max), left_(left), iconId_(iconId), icon_(Image::named(iconName(iconId))) {
  if (left_) left_->right_ = this;
}

const char* RangeNode::iconName(int iconId) {
  switch (iconId) {
    case 2:
      return "icon_diamond.png";
    case 3:
      return "icon_shield.png";
    case 4:
      return "icon_crown.png";
    case 5:
      return "icon_lantern.png";
    default:
      return "icon_leaf.png";
  }
}

const RangeNode& RangeNode::getNode(int level) const {
  if (level < base_ && left_) return left_->getNode(level);
  if (level > max_ && right_) return right_->getNode(level);
  return *this;
}

int RangeNode::getIconCount(int level) const {
  const int count = level / base_;
  // The largest kind has no next kind to carry into, so it shows every multiple itself: capped at
  // three, every level from three of its base up would show the same icons, a plainly wrong level.
  return right_ ? std::min(count, 3) : count;
}

const RangeNode& RangeNode::shield() {
  // Made once and kept for the whole run.
  static RangeNode* const leaf = new RangeNode(1, 3, nullptr, 1);
  static RangeNode* const diamond = new RangeNode(4, 15, leaf, 2);
  static RangeNode* const shieldNode = new RangeNode(16, 63, diamond, 3);
  static RangeNode* const crown = new RangeNode(64, 255, shieldNode, 4);
  [[maybe_unused]] static RangeNode* const lantern = new RangeNode(256, 1023, crown, 5);
  return *shieldNode;
}

int convertExpToLevel(int exp) {
  const double e = std::max(exp, 0);
  return static_cast<int>((std::sqrt(16.0 * e + 1.0) - 1.0) / 2.0 + 1.0);
}

std::vector<const RangeNode*> iconNodesForLevel(int level, const std::function<void(int count, int value)>& eachKind) {
  std::vector<const RangeNode*> nodes;
  int v = level;
  while (v > 0) {
    const RangeNode& node = RangeNode::shield().getNode(v);
    const int count = node.getIconCount(v);
    if (eachKind) eachKind(count, v);
    nodes.insert(nodes.end(), static_cast<std::size_t>(count), &node);
    v = node.getLeftValue(v);
  }
  return nodes;
}

UserLevelUIView::UserLevelUIView() = default;

UserLevelUIView::UserLevelUIView(Rect frame) : View(frame) {}

std::vector<std::shared_ptr<const Image>> UserLevelUIView::getIconListByLevel(int level) const {
  std::vector<std::shared_ptr<const Image>> icons;
  const auto nodes = iconNodesForLevel(
      level, [this](int count, int v) { debug("getIconListByLevel level count:{} exp:{} level:{}", count, exp_, v); });
  for (const RangeNode* node : nodes) icons.push_back(node->icon());
  return icons;
}

void UserLevelUIView::setExp(int exp) {
  if (exp != exp_) startX_ = 0;
  RangeNode::shield();
  exp_ = exp;
  if (startX_ != 0) return;

  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  const std::string text = fmt::format("{}级", convertExpToLevel(exp));
  const Font font = Font::system(LabelFontSize);
  const Size size = TextMetrics::shared().size(text, font);
  const Rect frame = Rect::make(0, 0, size.width + 10, size.height);
  auto background = std::make_shared<ImageView>(frame);
  if (auto image = Image::named(BackgroundImage)) background->setImage(image->stretchable(12, 0));
  background->setBackgroundColor(Color::clear());
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(TextAlignment::Center);
  label->setTextColor(Color::white());
  label->setText(text);
  addSubview(background);
  addSubview(label);
  startX_ = static_cast<int>(size.width + 20);
  ++layouts_;
}

std::vector<UserLevelUIView::Placed> UserLevelUIView::iconRow() const {
  std::vector<Placed> row;
  if (startX_ == 0) return row;
  double x = startX_;
  const double width = bounds().size.width;
  for (const auto& icon : getIconListByLevel(convertExpToLevel(exp_))) {
    const Size size = icon ? icon->size() : Size{};
    const Rect rect = Rect::make(x, 0, size.width, size.height);
    if (x + 2 * size.width > width) {
      // No room for this icon and one more: a dot says the row goes on.
      row.push_back(Placed{rect, Image::named(MoreImage)});
      break;
    }
    row.push_back(Placed{rect, icon});
    x += IconStep;
  }
  return row;
}

void UserLevelUIView::drawRect(Canvas& canvas, Rect /*rect*/) {
  const std::vector<Placed> row = iconRow();
  if (startX_ == 0) return;
  debug("drawRect iconList count:{}", iconNodesForLevel(convertExpToLevel(exp_)).size());
  for (const Placed& placed : row) canvas.drawImage(placed.image, placed.rect);
  debug("drawRect over");
}

}  // namespace zorva::ui
