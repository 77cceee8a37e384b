#include "app/me/SocialCounts.h"

#include <fmt/format.h>

#include "platform/ui/Style.h"
#include "recordings/SocSignals.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr double kGap = 14;        // between the two numbers
constexpr double kTouchMargin = 8;  // widens what a finger can hit, on the button's left

std::shared_ptr<Button> countButton(std::function<void()> tapped) {
  auto button = std::make_shared<Button>(Rect::make(0, 0, 60, 20));
  button->contentEdgeInsets.left = kTouchMargin;
  button->setTitleColor(style::color::link, ControlState::Normal);
  button->titleLabel().setFont(Font::system(14));
  button->titleLabel().setTextAlignment(TextAlignment::Right);
  button->addAction([tapped = std::move(tapped)](Control&) { tapped(); }, ControlEvent::TouchUpInside);
  button->setHidden(true);
  return button;
}

}  // namespace

SocialCounts::SocialCounts(SocialPort port, std::function<SwitchViewPort*()> facade)
    : port_(std::move(port)), facade_(std::move(facade)) {
  follows_ = countButton([this] { open(false); });
  fans_ = countButton([this] { open(true); });
}

SocialCounts::~SocialCounts() {
  if (!connected_) return;
  SignalSocFollowCountByUser::defaultInstance().disconnectAll(this);
  SignalSocFansCountAck::defaultInstance().disconnectAll(this);
}

void SocialCounts::addTo(View& parent) {
  parent.addSubview(follows_);
  parent.addSubview(fans_);
}

void SocialCounts::show(std::int32_t uid) {
  if (uid != uid_) {
    followCount_.reset();
    fansCount_.reset();
  }
  uid_ = uid;
  follows_->setHidden(uid == 0);
  fans_->setHidden(uid == 0);
  if (uid == 0) return;
  if (!connected_) {
    auto self = shared_from_this();
    SignalSocFollowCountByUser::defaultInstance().connect(self, &SocialCounts::onFollowCount);
    SignalSocFansCountAck::defaultInstance().connect(self, &SocialCounts::onFansCount);
    connected_ = true;
  }
  if (auto stored = port_.storedCounts ? port_.storedCounts(uid) : std::nullopt) {
    if (!followCount_) followCount_ = stored->follows;
    if (!fansCount_) fansCount_ = stored->fans;
  }
  showTitles();
}

void SocialCounts::askAgain() {
  if (uid_ != 0 && port_.askCounts) port_.askCounts(uid_);
}

void SocialCounts::onFollowCount(const std::int32_t& uid, const std::int32_t& count) {
  if (uid == 0 || uid != uid_) return;
  followCount_ = count;
  showTitles();
}

void SocialCounts::onFansCount(const std::int32_t& uid, const std::int32_t& count) {
  if (uid == 0 || uid != uid_) return;
  fansCount_ = count;
  showTitles();
}

void SocialCounts::showTitles() {
  const auto title = [](const char* name, const std::optional<std::int32_t>& count) {
    return count ? fmt::format("{} {}", name, *count) : std::string(name);
  };
  follows_->setTitle(title(kFollows, followCount_), ControlState::Normal);
  fans_->setTitle(title(kFans, fansCount_), ControlState::Normal);
  if (left_) {
    placeFrom(*left_, top_, height_);
  } else if (right_) {
    placeEndingAt(*right_, top_, height_);
  }
}

void SocialCounts::placeFrom(double left, double top, double height) {
  left_ = left;
  right_.reset();
  top_ = top;
  height_ = height;
  // The touch margin lies left of the first title: the titles start at the edge given.
  double x = left - kTouchMargin;
  for (const auto& button : {follows_, fans_}) {
    const double width = button->sizeThatFits(Size{}).width;
    button->setFrame(Rect::make(x, top, width, height));
    x += width + kGap - kTouchMargin;
  }
}

double SocialCounts::placeEndingAt(double right, double top, double height) {
  right_ = right;
  left_.reset();
  top_ = top;
  height_ = height;
  double x = right;
  for (const auto& button : {fans_, follows_}) {
    const double width = button->sizeThatFits(Size{}).width;
    x -= width;
    button->setFrame(Rect::make(x, top, width, height));
    x -= kGap - kTouchMargin;
  }
  return follows_->frame().origin.x + kTouchMargin;
}

void SocialCounts::open(bool fans) {
  auto* facade = facade_ ? facade_() : nullptr;
  if (!facade || uid_ == 0) return;
  if (fans) {
    facade->switchToFansList(uid_);
  } else {
    facade->switchToMyFollowedListView(uid_);
  }
}

}  // namespace zorva::app
