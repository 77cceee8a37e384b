#pragma once

// Text views that correct the scroll insets the toolkit gives them, and the search bar's own
// text field and button.

#include "platform/ui/TextView.h"

namespace zorva::ui {

class Button;
class SearchBar;
class TextField;

// Resets its content inset to zero before every content-offset change.
class CustomUITextView : public TextView {
  ZORVA_UI_CLASS(CustomUITextView, TextView)
 public:
  using TextView::TextView;
  using ScrollView::setContentOffset;
  void setContentOffset(Point offset) override;
};

// The inset rules of a growing text view: the top inset is always -2; a bottom inset above 8
// becomes 0; while not scrolled to the end (and not touched or gliding) the bottom inset is 8.
class HPAddBuddyTextView : public TextView {
  ZORVA_UI_CLASS(HPAddBuddyTextView, TextView)
 public:
  static constexpr double TopInset = -2;
  static constexpr double BottomInset = 8;
  using TextView::TextView;
  using ScrollView::setContentOffset;
  void setContentInset(EdgeInsets inset) override;
  void setContentOffset(Point offset) override;
};

// The bar's first direct subview that is a text field, or a button; null when none.
TextField* getMyTextField(const SearchBar& bar);
Button* getMyButton(const SearchBar& bar);

}  // namespace zorva::ui
