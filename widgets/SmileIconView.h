#pragma once

// The older single-view smiley picker: the 50 smileys ten to a row over one background, with a
// preview bubble over the smiley under the finger. A touch that ends over a smiley hands its
// display text to the delegate.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

namespace zorva::ui {

class Image;
class TextView;

// Where a chosen smiley goes: its display text.
class InputSmileCallBackDelegate {
 public:
  virtual ~InputSmileCallBackDelegate() = default;
  virtual void keyboardInputSmile(const std::string& displayText) = 0;
};

// The preview bubble: a background with the smiley's picture in it, shown just above the touched
// smiley as the input accessory view of the text view it serves.
class SmileShow : public View {
  ZORVA_UI_CLASS(SmileShow, View)
 public:
  SmileShow();
  void initSmileShow();
  void show(bool shown);
  // The picture over the touched rectangle (the picker's coordinates).
  void showImg(std::shared_ptr<const Image> image, Rect touched);
  void setSuper(std::shared_ptr<TextView> textView);

  const ImageView& background() const { return *mImgBk_; }
  const ImageView& picture() const { return *mImg_; }

 private:
  std::shared_ptr<ImageView> mImg_;
  std::shared_ptr<ImageView> mImgBk_;
  std::weak_ptr<TextView> mSuper_;
};

class SmileIconView : public ScrollView {
  ZORVA_UI_CLASS(SmileIconView, ScrollView)
 public:
  static constexpr int NoSmiley = 0xFFFF;
  static constexpr int Columns = 10;

  // The delegate is not kept alive by the picker.
  static std::shared_ptr<SmileIconView> create(Rect frame, InputSmileCallBackDelegate* delegate);
  SmileIconView(Rect frame, InputSmileCallBackDelegate* delegate);

  void setNewDelegate(InputSmileCallBackDelegate* delegate) { myDelegate_ = delegate; }
  // A new list of the 50 display texts, in index order (the pages' list).
  static std::vector<std::string> getAllSmileName();
  // The texts the delegate is handed (taken from getAllSmileName).
  const std::vector<std::string>& smileNameAry() const { return smileNameAry_; }
  // The smiley under the point (the picker's coordinates) and its hit rectangle; NoSmiley when none.
  int GetImgID(Point point, Rect* rect) const;
  // The picture's rectangle of smiley i.
  static Rect iconRect(int i);
  // Shows the bubble for smiley index with its hit rectangle.
  void btnDown(int index, Rect frame);
  // A control's choice: its tag is the smiley's index.
  void input(int tag);
  void hidTip();
  SmileShow& bubble() const { return *mShow_; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;

 private:
  void build();
  // The display text of smiley index, to the delegate.
  void report(int index);
  std::vector<std::string> smileNameAry_;
  InputSmileCallBackDelegate* myDelegate_;
  std::shared_ptr<ImageView> bgView_;
  std::shared_ptr<SmileShow> mShow_;
};

}  // namespace zorva::ui
