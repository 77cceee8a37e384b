#include "channel/room/FlowerView.h"

#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/ui/Image.h"
#include "platform/ui/InterfaceLoader.h"

namespace zorva::channel {

void FlowerView::declareOutlets(ui::Outlets<FlowerView>& t) {
  t.outlet("contentView", &FlowerView::contentView)
      .outlet("levelImageView", &FlowerView::levelImageView)
      .outlet("flowerImageView", &FlowerView::flowerImageView)
      .outlet("countLabel", &FlowerView::countLabel);
}

FlowerView::FlowerView(ui::Rect frame) : ui::View(frame) {
  const auto loaded = ui::InterfaceLoader::load("FlowerView", this);
  if (!loaded.ok()) Utils::logf(LogModule::kChannel, LogLevel::kError, "FlowerView: {}", loaded.error);
  if (contentView) addSubview(contentView);
  installTapRecognizer();
  installPanRecognizer();
}

void FlowerView::setRoom(std::shared_ptr<ChannelFlowerModel> model, std::weak_ptr<FlowerRoomPort> room) {
  model_ = std::move(model);
  room_ = std::move(room);
  refreshView();
}

// The recognizers belong to this view, so their actions never outlive it.
void FlowerView::installTapRecognizer() {
  if (tapRecognizer) removeGestureRecognizer(tapRecognizer.get());
  tapRecognizer = std::make_shared<ui::TapGestureRecognizer>();
  tapRecognizer->addTarget({}, [this](ui::GestureRecognizer& r) { handleTap(r.state()); });
  addGestureRecognizer(tapRecognizer);
}

void FlowerView::installPanRecognizer() {
  if (panRecognizer) removeGestureRecognizer(panRecognizer.get());
  panRecognizer = std::make_shared<ui::PanGestureRecognizer>();
  panRecognizer->addTarget({}, [this](ui::GestureRecognizer& r) {
    auto& pan = static_cast<ui::PanGestureRecognizer&>(r);
    handlePan(pan.state(), pan.translationInView(superview()));
  });
  addGestureRecognizer(panRecognizer);
}

void FlowerView::refreshView() {
  if (!model_) return;
  if (countLabel) countLabel->setText(std::to_string(model_->user_current_count));
  setLevelImageName();
}

void FlowerView::setLevelImageName() {
  if (model_ && levelImageView) levelImageView->setImage(ui::Image::named(model_->getLevelImageName()));
}

void FlowerView::handleTap(ui::GestureState state) {
  if (state != ui::GestureState::Ended || !model_) return;
  const auto room = room_.lock();
  if (!room) return;
  if (model_->user_current_count < 1) {
    room->addTextToMessage(
        fmt::format("鲜花数量不足！还有{}秒就可以获得一朵鲜花！", model_->secondsToNextFlower()));
    return;
  }
  if (const auto speaker = room->speakerUid()) {
    room->flowerGiftSend(1, *speaker);
    room->showLargeFlowerInCenter();
  }
}

void FlowerView::handlePan(ui::GestureState state, ui::Point translation) {
  if (!model_) return;
  if (model_->user_current_count < 1) {
    removeAllFlowerView();
    return;
  }
  const auto room = room_.lock();
  switch (state) {
    case ui::GestureState::Changed:
      if (room) room->setNewMoveFlowerPositionInFlowerView(translation);
      setAlpha(0.5);
      break;
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled:
    case ui::GestureState::Failed:
      doAnimation();
      setAlpha(1);
      break;
    case ui::GestureState::Began:
    case ui::GestureState::Possible:
      setAlpha(1);
      removeAllFlowerView();
      break;
  }
}

void FlowerView::doAnimation() {
  if (const auto room = room_.lock()) room->showMoveFlowerOfAnimation();
}

void FlowerView::removeAllFlowerView() {
  if (const auto room = room_.lock()) room->removeFlowerOfAll();
}

}  // namespace zorva::channel
