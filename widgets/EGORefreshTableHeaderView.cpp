#include "widgets/EGORefreshTableHeaderView.h"

#include <algorithm>
#include <numbers>

#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

namespace {
constexpr Color TextColor = Color::rgb(60 / 255.0, 60 / 255.0, 60 / 255.0, 1);
constexpr Color ShadowColor = Color::rgb(0.9, 0.9, 0.9, 1);

std::shared_ptr<Label> makeLabel(Rect frame, Font font) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setTextColor(TextColor);
  label->setShadowColor(ShadowColor);
  label->setShadowOffset(Size{0, 1});
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(TextAlignment::Center);
  return label;
}
}  // namespace

EGORefreshTableHeaderView::EGORefreshTableHeaderView(Rect frame) : View(frame) {
  const double w = frame.size.width, h = frame.size.height;
  setBackgroundColor(Color::clear());
  background_ = std::make_shared<ImageView>(Rect::make(0, 0, w, h));
  background_->setBackgroundPattern(Image::named("zorva_win_bg.png"));
  addSubview(background_);
  lastUpdatedLabel_ = makeLabel(Rect::make(0, h - 28, w, 20), Font::system(14));
  lastUpdatedLabel_->setHidden(true);
  addSubview(lastUpdatedLabel_);
  statusLabel_ = makeLabel(Rect::make(0, h - 39, w, 20), Font::boldSystem(13));
  addSubview(statusLabel_);
  arrow_ = std::make_shared<ImageView>(Rect::make(46, h - 40, 19, 24));
  arrow_->setContentMode(ContentMode::ScaleAspectFit);
  arrow_->setBackgroundColor(Color::clear());
  arrow_->setImage(Image::named("icon_shuxin_jiantou.png"));
  arrow_->setTransform(AffineTransform::rotation(std::numbers::pi));
  addSubview(arrow_);
  activity_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  activity_->setFrame(Rect::make(46, h - 38, 20, 20));
  addSubview(activity_);
  setState(Normal);
}

void EGORefreshTableHeaderView::turnArrow(double radians, bool animated) {
  if (!animated) {
    arrow_->removeAllAnimations();
    arrow_->setTransform(AffineTransform::rotation(radians));
    return;
  }
  Application::shared().animator().animate(AnimationOptions(ArrowTurnSeconds),
                                           [&] { arrow_->setTransform(AffineTransform::rotation(radians)); });
}

void EGORefreshTableHeaderView::setState(int state) {
  switch (state) {
    case Loading:
      statusLabel_->setText(mTextFetchingUpdate);
      activity_->startAnimating();
      arrow_->setHidden(true);
      break;
    case Normal:
      if (state_ == Pulling) turnArrow(std::numbers::pi, true);
      statusLabel_->setText(mTextPullDownToUpdate);
      activity_->stopAnimating();
      arrow_->setHidden(false);
      if (state_ != Pulling) turnArrow(std::numbers::pi, false);
      refreshLastUpdatedDate();
      break;
    case Pulling:
      statusLabel_->setText(mTextReleaseToUpdate);
      turnArrow(2 * std::numbers::pi, true);
      break;
    default:
      break;
  }
  state_ = state;
}

void EGORefreshTableHeaderView::refreshLastUpdatedDate() {
  auto delegate = delegate_.lock();
  lastUpdatedLabel_->setText(delegate && delegate->egoRefreshTableHeaderProvidesLastUpdated() ? "刷新子频道" : "");
}

bool EGORefreshTableHeaderView::delegateIsLoading() {
  auto delegate = delegate_.lock();
  return delegate && delegate->egoRefreshTableHeaderDataSourceIsLoading(*this);
}

bool EGORefreshTableHeaderView::pastBottom(double y, double frameHeight, double contentHeight) const {
  // The status follows a pull past the bottom on every list; only letting go there asks for
  // `mRefeshWhenBottomBuncing`.
  return y + frameHeight >= contentHeight + TriggerDistance;
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDidScroll(ScrollView& scrollView) {
  const double y = scrollView.contentOffset().y;
  const double f = scrollView.frame().size.height;
  const double c = scrollView.contentSize().height;
  if (state_ == Loading) {
    if (y <= 0)
      scrollView.setContentInset(EdgeInsets{std::min(std::max(-y, 0.0), LoadingInset), 0, 0, 0});
    else
      scrollView.setContentInset(EdgeInsets{0, 0, LoadingInset, 0});
    return;
  }
  if (!scrollView.isDragging()) return;
  const bool loading = delegateIsLoading();
  if (state_ == Pulling && !loading) {
    const bool backAboveTop = y > -TriggerDistance && y < 0;
    const bool backBelowBottom = y > c - f && y < c - f + TriggerDistance;
    if (backAboveTop || backBelowBottom) setState(Normal);
  } else if (state_ == Normal && !loading) {
    if (y < -TriggerDistance || pastBottom(y, f, c)) setState(Pulling);
  }
  if (scrollView.contentInset().top != 0) scrollView.setContentInset(EdgeInsets{});
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDidEndDragging(ScrollView& scrollView) {
  const double y = scrollView.contentOffset().y;
  const double f = scrollView.frame().size.height;
  const double c = scrollView.contentSize().height;
  if (delegateIsLoading()) return;
  EdgeInsets open{};
  if (y <= -TriggerDistance)
    open.top = LoadingInset;
  else if (mRefeshWhenBottomBuncing && pastBottom(y, f, c))
    open.bottom = LoadingInset;
  else
    return;
  startLoading(scrollView, open);
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDidScrollToBottomByWheel(ScrollView& scrollView) {
  if (!mRefeshWhenBottomBuncing || state_ == Loading || delegateIsLoading()) return;
  EdgeInsets open{};
  open.bottom = LoadingInset;
  startLoading(scrollView, open);
}

void EGORefreshTableHeaderView::startLoading(ScrollView& scrollView, EdgeInsets open) {
  if (auto delegate = delegate_.lock()) delegate->egoRefreshTableHeaderDidTriggerRefresh(*this);
  setState(Loading);
  Application::shared().animator().animate(AnimationOptions(InsetOpenSeconds),
                                           [&] { scrollView.setContentInset(open); });
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDataSourceDidFinishedLoading(ScrollView& scrollView) {
  Application::shared().animator().animate(AnimationOptions(InsetCloseSeconds),
                                           [&] { scrollView.setContentInset(EdgeInsets{}); });
  setState(Normal);
}

}  // namespace zorva::ui
