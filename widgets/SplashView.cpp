#include "widgets/SplashView.h"

namespace zorva::ui {

namespace {
constexpr double BoxX = 80;  // centres the box on a 320-point screen
constexpr double BoxWidth = 160;
constexpr double BoxHeight = 100;
constexpr double LabelHeight = 30;
}  // namespace

SplashView::SplashView(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
  setAlpha(1);
  const double w = frame.size.width, h = frame.size.height;
  box_ = std::make_shared<View>(Rect::make(BoxX, (h - BoxHeight) / 2, BoxWidth, BoxHeight));
  box_->setBackgroundColor(Color::black());
  box_->setAlpha(0.8);
  box_->layer().cornerRadius = 8;
  indicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
  const double s = indicator_->sizeThatFits(Size{}).width;
  indicator_->setFrame(Rect::make((w - s) / 2, (h - s) / 2 - 20, s, s));
  indicator_->startAnimating();
  label_ = std::make_shared<Label>(Rect::make(0, (h - s) / 2 + 20, w, LabelHeight));
  label_->setTag(LabelTag);
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(Color::white());
  label_->setTextAlignment(TextAlignment::Center);
  label_->setText(DefaultText);
  addSubview(box_);
  addSubview(indicator_);
  addSubview(label_);
}

SplashView::SplashView(Rect frame, const std::string& text) : SplashView(frame) { label_->setText(text); }

void SplashView::setNewFrame(Rect frame) {
  setFrame(frame);
  setIndicatorFrame();
  const Point c = indicator_->center();
  label_->setCenter(Point{c.x, c.y + 60});
}

void SplashView::setBlackViewFrameY(double y) {
  const double w = frame().size.width;
  box_->setFrame(Rect::make(BoxX, y, BoxWidth, BoxHeight));
  indicator_->setFrame(Rect::make((w - IndicatorSide) / 2, y + 10, IndicatorSide, IndicatorSide));
  label_->setFrame(Rect::make(0, y + 57, w, LabelHeight));
}

void SplashView::setTextStr(const std::string& text) {
  if (auto* label = dynamic_cast<Label*>(viewWithTag(LabelTag))) label->setText(text);
}

void SplashView::setIndicatorFrame() {
  const double w = bounds().size.width, h = bounds().size.height;
  indicator_->setFrame(Rect::make((w - IndicatorSide) / 2, (h - IndicatorSide) / 2, IndicatorSide, IndicatorSide));
  label_->setFrame(Rect::make(0, (h - IndicatorSide) / 2 + 40, w, LabelHeight));
}

void SplashView::setChannelFrame() {
  const double w = bounds().size.width, h = bounds().size.height;
  indicator_->setFrame(Rect::make((w - IndicatorSide) / 2, (h - IndicatorSide) / 2, IndicatorSide, IndicatorSide));
  label_->setFrame(Rect::make(0, (h - IndicatorSide) / 2 + 40 + 35, w, LabelHeight));
}

void SplashView::setLabelY(double y) { label_->setFrame(Rect::make(0, y, bounds().size.width, LabelHeight)); }

}  // namespace zorva::ui
