#pragma once

// The loading view screens lay over themselves while a request runs: a dark rounded box with a
// large spinning indicator and a text ("正在加载..." unless given).

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace zorva::ui {

class SplashView : public View {
  ZORVA_UI_CLASS(SplashView, View)
 public:
  static constexpr int LabelTag = 11210;
  static constexpr double IndicatorSide = 37;
  static constexpr const char* DefaultText = "正在加载...";

  explicit SplashView(Rect frame);
  SplashView(Rect frame, const std::string& text);

  void setTextColor(Color color) { label_->setTextColor(color); }
  // Moves and resizes the view and lays indicator and label out again; the box stays.
  void setNewFrame(Rect frame);
  // Moves the box to y and lays indicator and label out under it.
  void setBlackViewFrameY(double y);
  // Finds the label by its tag and sets its text.
  void setTextStr(const std::string& text);
  void setIndicatorFrame();
  void setChannelFrame();
  void setLabelY(double y);

  Label& label() const { return *label_; }
  ActivityIndicatorView& indicator() const { return *indicator_; }
  View& box() const { return *box_; }

 private:
  std::shared_ptr<ActivityIndicatorView> indicator_;
  std::shared_ptr<View> box_;
  std::shared_ptr<Label> label_;
};

}  // namespace zorva::ui
