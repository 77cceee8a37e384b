#pragma once
// The two views of a basketball channel's room: the game head over the room's pages (both teams
// with their logos and the score, the game's state) and the live view that takes the sub-channel
// page's place (the commentator strip, then the live text, newest first).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace zorva::channel {

class BasketballModel;

class BasketballHeadView : public ui::View {
  ZORVA_UI_CLASS(BasketballHeadView, ui::View)
 public:
  static constexpr double kHeight = 76;
  // The game it draws is asked for on every redraw (the room's current game, none in a club).
  using GameSource = std::function<std::shared_ptr<BasketballModel>()>;
  BasketballHeadView(ui::Rect frame, GameSource game);
  void refreshView();

  const ui::Label& scoreLabel() const { return *score_; }
  const ui::Label& homeLabel() const { return *home_; }

 private:
  GameSource game_;
  std::shared_ptr<ui::ImageView> homeLogo_, visitingLogo_;
  std::shared_ptr<ui::Label> home_, visiting_, score_, status_;
};

class BasketballLiveView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
  ZORVA_UI_CLASS(BasketballLiveView, ui::View)
 public:
  static constexpr double kSpeakerHeight = 30, kRowHeight = 54;
  using GameSource = BasketballHeadView::GameSource;
  // The names of the room's speakers now (the queue's first and whoever speaks).
  using SpeakerSource = std::function<std::vector<std::string>()>;
  BasketballLiveView(ui::Rect frame, GameSource game, SpeakerSource speakers);
  void initSubViews();
  // The live text drawn again from the game.
  void refreshLive();
  void refreshSpeaker();

  const ui::Label& speakerLabel() const { return *speaker_; }
  // The lines as shown, newest first ("time  text").
  std::vector<std::string> shownLines() const;

  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

 private:
  GameSource game_;
  SpeakerSource speakers_;
  std::shared_ptr<ui::View> strip_;
  std::shared_ptr<ui::Label> speaker_, empty_;
  std::shared_ptr<ui::TableView> table_;
};

}  // namespace zorva::channel
