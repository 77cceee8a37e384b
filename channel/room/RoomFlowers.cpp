// The room's flower pictures: the one that follows the finger out of the give-flower button, its
// flight to the speaker, the big rose after a single gift, and the booking of a gift.
#include "channel/room/SingleChannelView.h"
#include "channel/room/TextMessageView.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

namespace zorva::channel {
namespace {

constexpr double kFlightSeconds = 0.5;
constexpr double kBigRoseStays = 3.0;
constexpr const char* kBunch = "icon_channel_huashua.png";
constexpr const char* kRose = "icon_channel_bigrose.PNG";

ui::Size flowerSize(int kind) { return kind == 0 ? ui::Size{86, 107} : ui::Size{70, 70}; }
const char* flowerImage(int kind) { return kind == 0 ? kBunch : kRose; }

void dropView(std::shared_ptr<ui::ImageView>& view) {
  if (!view) return;
  view->removeAllAnimations();
  view->removeFromSuperview();
  view.reset();
}

}  // namespace

void SingleChannelView::refreshFlowerView() {
  if (currMikeBabyView) currMikeBabyView->flowerDo();
  if (myTextMsgView && myTextMsgView->inputView) myTextMsgView->inputView->refreshFlower();
}

void SingleChannelView::suitForFlowerCount() {
  const auto room = room_.lock();
  flowerIndex = room && room->flowerModel().user_current_count < 2 ? 1 : 0;
}

std::optional<std::int32_t> SingleChannelView::speakerUid() {
  if (maixuCacheAry_.empty() || !maixuCacheAry_[0].member) return std::nullopt;
  return maixuCacheAry_[0].member->uid;
}

ui::Rect SingleChannelView::flowerTarget() const {
  auto t = realMessageParentView->frame().origin;
  if (myTextMsgView) {
    t.x += myTextMsgView->frame().origin.x;
    t.y += myTextMsgView->frame().origin.y;
  }
  return ui::Rect::make(t.x + 263, t.y - 22, 16, 16);
}

void SingleChannelView::flowerGiftSend(std::int32_t count, std::int32_t peerUid) {
  const auto room = room_.lock();
  if (!room) return;
  // Booked before the service answers; its flower notices set the real count later.
  room->flowerModel().giveFlowers(count);
  refreshFlowerView();
  screens_->flowerGiftReq(count, peerUid);
}

void SingleChannelView::setNewMoveFlowerPositionInFlowerView(ui::Point translation) {
  suitForFlowerCount();
  auto f = realMessageParentView->frame().origin;
  if (myTextMsgView) {
    f.x += myTextMsgView->frame().origin.x;
    f.y += myTextMsgView->frame().origin.y;
    if (const auto& bar = myTextMsgView->inputView) {
      f.x += bar->frame().origin.x + (bar->flowerView ? bar->flowerView->frame().origin.x : 0);
      f.y += bar->frame().origin.y + (bar->flowerView ? bar->flowerView->frame().origin.y : 0);
    }
  }
  const auto size = flowerSize(flowerIndex);
  moveFlowerPosition = {f.x + translation.x - size.width / 2, f.y + translation.y - size.height - 1};
  showMoveFlower();
}

// The dragged picture at moveFlowerPosition: it keeps the image it was made with, its size follows
// the stock.
void SingleChannelView::showMoveFlower() {
  suitForFlowerCount();
  if (!moveFlowerView) {
    moveFlowerView = std::make_shared<ui::ImageView>(ui::Image::named(flowerImage(flowerIndex)));
    moveFlowerView->setTag(flowerIndex);
    moveFlowerView->setUserInteractionEnabled(false);
    messageParentView->addSubview(moveFlowerView);
  }
  const auto now = flowerSize(flowerIndex);
  moveFlowerView->setFrame(ui::Rect::make(moveFlowerPosition.x, moveFlowerPosition.y, now.width, now.height));
}

void SingleChannelView::hideMoveFlower() { dropView(moveFlowerView); }

void SingleChannelView::showMoveFlowerOfAnimation() {
  const auto room = room_.lock();
  if (room && room->flowerModel().user_current_count >= 1) {
    if (const auto speaker = speakerUid()) flowerGiftSend(room->flowerModel().user_current_count, *speaker);
  }
  const int kind = moveFlowerView ? moveFlowerView->tag() : flowerIndex;
  dropView(moveFlowerViewOfAnimation);
  hideMoveFlower();
  const auto size = flowerSize(kind);
  moveFlowerViewOfAnimation = std::make_shared<ui::ImageView>(ui::Image::named(flowerImage(kind)));
  moveFlowerViewOfAnimation->setUserInteractionEnabled(false);
  moveFlowerViewOfAnimation->setFrame(ui::Rect::make(moveFlowerPosition.x, moveFlowerPosition.y, size.width, size.height));
  moveFlowerViewOfAnimation->setAlpha(1);
  messageParentView->addSubview(moveFlowerViewOfAnimation);
  hideMoveFlowerOfAnimation();
}

// The flying picture's flight: to the target, fading; when it lands it goes.
void SingleChannelView::hideMoveFlowerOfAnimation() {
  if (!moveFlowerViewOfAnimation) return;
  std::weak_ptr<ui::ImageView> flying = moveFlowerViewOfAnimation;
  const auto target = flowerTarget();
  ui::Application::shared().animator().animate(
      ui::AnimationOptions(kFlightSeconds),
      [&] {
        moveFlowerViewOfAnimation->setFrame(target);
        moveFlowerViewOfAnimation->setAlpha(0.01);
      },
      [this, flying, weak = std::weak_ptr<ui::View>(sharedFromThis())](bool) {
        const auto alive = weak.lock();
        const auto view = flying.lock();
        // A picture replaced or removed before it landed is not this flight's to take away.
        if (!alive || !view || view != moveFlowerViewOfAnimation) return;
        hideMoveFlowerAnimationDone();
      });
}

void SingleChannelView::hideMoveFlowerAnimationDone() { dropView(moveFlowerViewOfAnimation); }

void SingleChannelView::removeFlowerOfAll() {
  dropView(moveFlowerViewOfAnimation);
  hideMoveFlower();
}

void SingleChannelView::showLargeFlowerInCenter() {
  if (myTextMsgView) myTextMsgView->showLargeFlowerInCenter();
}

void SingleChannelView::addTextToMessage(const std::string& text) {
  if (const auto room = room_.lock()) room->channel().addTextToMessage(text);
}

void SingleChannelView::showBabyFlower() {
  ui::Application::shared().runLoop().cancel(this, "hideBabyFlower");
  hideBabyFlower();
  flowerViewToMikeBaby = std::make_shared<ui::ImageView>(ui::Image::named(kRose));
  flowerViewToMikeBaby->setUserInteractionEnabled(false);
  auto center = realMessageParentView->frame();
  if (myTextMsgView) {
    const auto text = myTextMsgView->frame();
    center = ui::Rect::make(center.origin.x + text.origin.x, center.origin.y + text.origin.y, text.size.width,
                            text.size.height);
  }
  flowerViewToMikeBaby->setFrame(ui::Rect::make(center.origin.x + (center.size.width - 70) / 2,
                                                center.origin.y + (center.size.height - 70) / 2, 70, 70));
  messageParentView->addSubview(flowerViewToMikeBaby);
  showBabyFlowerAnimation();
}

// The big rose's flight to the target, fading; it stays a while where it landed.
void SingleChannelView::showBabyFlowerAnimation() {
  if (!flowerViewToMikeBaby) return;
  std::weak_ptr<ui::ImageView> rose = flowerViewToMikeBaby;
  const auto target = flowerTarget();
  std::weak_ptr<ui::View> weak = sharedFromThis();
  ui::Application::shared().animator().animate(
      ui::AnimationOptions(kFlightSeconds),
      [&] {
        flowerViewToMikeBaby->setFrame(target);
        flowerViewToMikeBaby->setAlpha(0.01);
      },
      [this, rose, weak](bool finished) {
        const auto alive = weak.lock();
        if (!alive || !finished || rose.lock() != flowerViewToMikeBaby) return;
        hideBabyFlowerAnimationDone();
      });
}

// The landed rose goes after kBigRoseStays seconds, unless another rose replaces it first.
void SingleChannelView::hideBabyFlowerAnimationDone() {
  if (!flowerViewToMikeBaby) return;
  std::weak_ptr<ui::ImageView> rose = flowerViewToMikeBaby;
  std::weak_ptr<ui::View> weak = sharedFromThis();
  auto& loop = ui::Application::shared().runLoop();
  loop.cancel(this, "hideBabyFlower");
  loop.performAfter(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kBigRoseStays)),
      [this, rose, weak] {
        const auto still = weak.lock();
        if (still && rose.lock() == flowerViewToMikeBaby) hideBabyFlower();
      },
      this, "hideBabyFlower");
}

void SingleChannelView::hideBabyFlower() { dropView(flowerViewToMikeBaby); }

}  // namespace zorva::channel
