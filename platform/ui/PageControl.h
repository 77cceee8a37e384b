#pragma once

// A row of page dots. Each dot is an image-view subview (index i is page i), so a subclass can put
// its own images on them; the current page's dot is lit. A tap left or right of the middle moves
// one page and sends ValueChanged.

#include <memory>
#include <vector>

#include "platform/ui/Control.h"

namespace zorva::ui {

class ImageView;

class PageControl : public Control {
  ZORVA_UI_CLASS(PageControl, Control)
 public:
  PageControl();
  explicit PageControl(Rect frame);

  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  // Kept within 0 .. numberOfPages - 1.
  void setCurrentPage(int page);
  bool hidesForSinglePage = false;
  // The dots, left to right (also the first numberOfPages subviews).
  std::vector<ImageView*> dots() const;

  static constexpr double DotSize = 6;
  static constexpr double DotSpacing = 10;

  void layoutSubviews() override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;

 protected:
  void endTracking(const Touch& touch) override;
  // Lights the current page's dot; subclasses that image the dots redo it after calling this.
  virtual void updateDots();

 private:
  int pages_ = 0;
  int current_ = 0;
};

}  // namespace zorva::ui
