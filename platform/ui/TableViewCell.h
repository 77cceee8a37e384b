#pragma once

// A table row's view: a content view (where rows put their subviews), the default cell's labels and
// image, an accessory (check mark, disclosure), background views and the selection look. Tables
// reuse cells by identifier; prepareForReuse runs when a cell is taken again.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace zorva::ui {

class Button;
class ImageView;
class Label;

enum class CellStyle : int { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class CellAccessory : int { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class CellSelectionStyle : int { None = 0, Blue = 1, Gray = 2 };
enum class CellEditingStyle : int { None = 0, Delete = 1, Insert = 2 };

class TableViewCell : public View {
  ZORVA_UI_CLASS(TableViewCell, View)
 public:
  TableViewCell();
  TableViewCell(CellStyle style, std::string reuseIdentifier);
  ~TableViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  CellStyle style() const { return style_; }

  View& contentView() { return *content_; }
  // The default cell's parts, made on first use.
  Label* textLabel();
  Label* detailTextLabel();
  ImageView* imageView();

  CellAccessory accessoryType() const { return accessory_; }
  void setAccessoryType(CellAccessory type);
  // Replaces the accessory mark when set.
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  std::shared_ptr<View> backgroundView() const { return background_; }
  void setBackgroundView(std::shared_ptr<View> view);
  void setSelectionStyle(CellSelectionStyle style) { selectionStyle_ = style; }

  bool selected() const { return selected_; }
  bool highlighted() const { return highlighted_; }
  // Subclasses do their own work after (or before) calling these.
  virtual void setSelected(bool selected, bool animated);
  virtual void setHighlighted(bool highlighted, bool animated);
  // Called when a table hands the cell out again; resets selection and highlight.
  virtual void prepareForReuse();

  bool editing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);
  // In editing mode: the round delete control at the row's left; null otherwise.
  Button* editingControl() const { return editControl_.get(); }
  // The delete button shown after a swipe; null when none is shown.
  Button* deleteConfirmationButton() const { return deleteButton_.get(); }
  bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }

  void layoutSubviews() override;
  void drawContent(Canvas& canvas) const override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;

  // Width the accessory mark takes on the right.
  static constexpr double AccessoryWidth = 20;
  static constexpr double DeleteButtonWidth = 64;
  static constexpr double EditingIndent = 38;

 private:
  friend class TableView;
  void showDeleteConfirmation(std::function<void()> onDelete);
  void hideDeleteConfirmation();
  void updateSelectionLook();

  CellStyle style_ = CellStyle::Default;
  std::string reuseIdentifier_;
  std::shared_ptr<View> content_;
  std::shared_ptr<Label> text_;
  std::shared_ptr<Label> detail_;
  std::shared_ptr<ImageView> image_;
  CellAccessory accessory_ = CellAccessory::None;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<View> background_;
  std::shared_ptr<View> selectedBackground_;
  std::shared_ptr<Button> deleteButton_;
  std::shared_ptr<Button> editControl_;
  std::function<void(TableViewCell&)> editControlTapped_;  // set by the table
  CellSelectionStyle selectionStyle_ = CellSelectionStyle::Blue;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  Color separator_ = Color::clear();  // the table's line under the row
};

}  // namespace zorva::ui
