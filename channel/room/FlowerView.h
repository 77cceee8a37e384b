#pragma once
// The give-flower button at the right end of the text input bar (62 x 40 points): the flowers at
// hand, and while none is, a bubble that fills as the next one grows. A tap gives one flower to the
// speaker; dragging a flower out of the button and letting go gives all of them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "channel/room/ChannelFlowerModel.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace zorva::channel {

// The room view as the button reaches it (the room view implements it).
class FlowerRoomPort {
 public:
  virtual ~FlowerRoomPort() = default;
  // The first in the microphone queue as the room shows it; none for an empty queue.
  virtual std::optional<std::int32_t> speakerUid() = 0;
  // Gives flowers to a member: the model's count falls, the request goes to the service.
  virtual void flowerGiftSend(std::int32_t count, std::int32_t peerUid) = 0;
  // The moving flower of a drag: follows the finger, flies to the speaker at the end (giving every
  // flower at hand), or is removed.
  virtual void setNewMoveFlowerPositionInFlowerView(ui::Point translation) = 0;
  virtual void showMoveFlowerOfAnimation() = 0;
  virtual void removeFlowerOfAll() = 0;
  // The text page's give-flower animation and a client notice in the public text.
  virtual void showLargeFlowerInCenter() = 0;
  virtual void addTextToMessage(const std::string& text) = 0;
};

class FlowerView : public ui::View {
  ZORVA_UI_CLASS(FlowerView, ui::View)
  ZORVA_UI_OUTLETS(FlowerView, ui::View)
 public:
  static constexpr double kWidth = 62, kHeight = 40;

  // Loads the interface file "FlowerView" and installs the recognizers.
  explicit FlowerView(ui::Rect frame = {{0, 0}, {kWidth, kHeight}});
  void setRoom(std::shared_ptr<ChannelFlowerModel> model, std::weak_ptr<FlowerRoomPort> room);

  void refreshView();
  void setLevelImageName();
  // The recognizers' actions, by state (and the pan's translation in the room view).
  void handleTap(ui::GestureState state);
  void handlePan(ui::GestureState state, ui::Point translation);
  void doAnimation();
  void removeAllFlowerView();

  std::shared_ptr<ui::View> contentView;
  std::shared_ptr<ui::ImageView> levelImageView;
  std::shared_ptr<ui::ImageView> flowerImageView;
  std::shared_ptr<ui::Label> countLabel;
  std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer;
  std::shared_ptr<ui::PanGestureRecognizer> panRecognizer;

  static void declareOutlets(ui::Outlets<FlowerView>& t);

 private:
  void installTapRecognizer();
  void installPanRecognizer();
  std::shared_ptr<ChannelFlowerModel> model_;
  std::weak_ptr<FlowerRoomPort> room_;
};

}  // namespace zorva::channel
