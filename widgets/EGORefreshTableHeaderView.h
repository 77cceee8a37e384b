#pragma once

// The pull-to-refresh header of lists: the owner places it above its scroll view and forwards
// three scroll events; pulling down 65 points past the top (or, with mRefeshWhenBottomBuncing,
// up past the bottom) and letting go asks the delegate to reload, and the header keeps a 60-point
// inset open until the owner says the reload is done. An arrow, a status text and a spinner show
// the state.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace zorva::ui {

class EGORefreshTableHeaderView;

class EGORefreshTableHeaderDelegate {
 public:
  virtual ~EGORefreshTableHeaderDelegate() = default;
  virtual void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView& header) = 0;
  virtual bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView& /*header*/) { return false; }
  // True when the owner keeps a last-update time (the header then shows its last-updated text).
  virtual bool egoRefreshTableHeaderProvidesLastUpdated() const { return false; }
  // The owner's last-update time, answered by the owners that provide one. The header itself never
  // asks for it (it shows a fixed text), so an owner that keeps none answers nothing.
  virtual std::optional<std::chrono::system_clock::time_point> egoRefreshTableHeaderDataSourceLastUpdated(
      EGORefreshTableHeaderView& /*header*/) {
    return std::nullopt;
  }
};

class EGORefreshTableHeaderView : public View {
  ZORVA_UI_CLASS(EGORefreshTableHeaderView, View)
 public:
  enum State : int { Pulling = 0, Normal = 1, Loading = 2 };
  static constexpr double TriggerDistance = 65;
  static constexpr double LoadingInset = 60;
  static constexpr double ArrowTurnSeconds = 0.18;
  static constexpr double InsetOpenSeconds = 0.2;
  static constexpr double InsetCloseSeconds = 0.3;

  explicit EGORefreshTableHeaderView(Rect frame);

  // Not retained.
  void setDelegate(std::weak_ptr<EGORefreshTableHeaderDelegate> delegate) { delegate_ = std::move(delegate); }

  std::string mTextReleaseToUpdate = "松开获取更新...";
  std::string mTextPullDownToUpdate = "下拉更新...";
  std::string mTextFetchingUpdate = "正在获取更新...";
  // Also refresh when pulled up past the bottom of the content.
  bool mRefeshWhenBottomBuncing = false;

  void egoRefreshScrollViewDidScroll(ScrollView& scrollView);
  void egoRefreshScrollViewDidEndDragging(ScrollView& scrollView);
  // The wheel or the paging keys reached the bottom: a view that loads from there (with
  // mRefeshWhenBottomBuncing) loads as a pull past it would, unless it is loading already.
  void egoRefreshScrollViewDidScrollToBottomByWheel(ScrollView& scrollView);
  void egoRefreshScrollViewDataSourceDidFinishedLoading(ScrollView& scrollView);
  void setState(int state);
  void refreshLastUpdatedDate();

  int state() const { return state_; }
  const Label& statusLabel() const { return *statusLabel_; }
  const Label& lastUpdatedLabel() const { return *lastUpdatedLabel_; }
  const ImageView& arrow() const { return *arrow_; }
  const ActivityIndicatorView& activity() const { return *activity_; }
  ImageView& backgroundView() const { return *background_; }

 private:
  bool delegateIsLoading();
  bool pastBottom(double y, double frameHeight, double contentHeight) const;
  // Asks the delegate to reload and keeps the loading inset open.
  void startLoading(ScrollView& scrollView, EdgeInsets open);
  void turnArrow(double radians, bool animated);

  std::weak_ptr<EGORefreshTableHeaderDelegate> delegate_;
  int state_ = Normal;
  std::shared_ptr<ImageView> background_;
  std::shared_ptr<Label> lastUpdatedLabel_;
  std::shared_ptr<Label> statusLabel_;
  std::shared_ptr<ImageView> arrow_;
  std::shared_ptr<ActivityIndicatorView> activity_;
};

}  // namespace zorva::ui
