#pragma once

// A user's level from experience points, and the badge that shows it: a "%d级" label on a
// stretchable background, followed by a row of icons that spell the level in base 4 with five
// icon kinds (leaf 1, diamond 4, shield 16, crown 64, lantern 256), largest first.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace zorva::ui {

class Image;

// One icon kind: the level one icon stands for, the largest level it takes alone, its neighbours.
class RangeNode {
 public:
  RangeNode(int base, int max, RangeNode* left, int iconId);

  // The kind that writes the level's leading digit: this one, or one found to the left or right.
  const RangeNode& getNode(int level) const;
  // Icons of this kind for the level: at most 3, except for the largest kind, which takes any count.
  int getIconCount(int level) const;
  int getLeftValue(int level) const { return level % base_; }
  int base() const { return base_; }
  int max() const { return max_; }
  int iconId() const { return iconId_; }
  const std::shared_ptr<const Image>& icon() const { return icon_; }

  // The five kinds, made once; the entry point is the middle one (shield).
  static const RangeNode& shield();
  // The icon file of an id (ids other than 2-5: the leaf).
  static const char* iconName(int iconId);

 private:
  int base_;
  int max_;
  RangeNode* left_ = nullptr;
  RangeNode* right_ = nullptr;
  int iconId_;
  std::shared_ptr<const Image> icon_;
};

// The level of an experience value: the whole part of (sqrt(16 exp + 1) - 1) / 2 + 1. A negative
// value counts as 0 (level 1).
int convertExpToLevel(int exp);
// The icon kinds (by base) that spell a level, largest first. `eachKind`, when given, hears every
// kind met with its icon count and the part of the level it was read from.
std::vector<const RangeNode*> iconNodesForLevel(
    int level, const std::function<void(int count, int value)>& eachKind = nullptr);

class UserLevelUIView : public View {
  ZORVA_UI_CLASS(UserLevelUIView, View)
 public:
  static constexpr double IconStep = 18;
  static constexpr double LabelFontSize = 14;

  UserLevelUIView();
  explicit UserLevelUIView(Rect frame);

  int exp() const { return exp_; }
  // Stores the value and lays the label out (once per value).
  void setExp(int exp);
  // Where the icon row starts; 0 until the label is laid out for the current value.
  int userLevelImageStartX() const { return startX_; }
  std::vector<std::shared_ptr<const Image>> getIconListByLevel(int level) const;
  // How many times the label was laid out (a same value twice lays it out once).
  int layoutCount() const { return layouts_; }
  // The rectangles and images the icon row draws, in order.
  struct Placed {
    Rect rect;
    std::shared_ptr<const Image> image;
  };
  std::vector<Placed> iconRow() const;

  void drawRect(Canvas& canvas, Rect rect) override;

 private:
  int exp_ = 0;
  int startX_ = 0;
  int layouts_ = 0;
};

}  // namespace zorva::ui
