#pragma once
// The room's menu, dropped down by the menu button of the title area (public text on or off,
// channel sound on or off, idle mode, record and share, quit), and the idle cover laid over the
// room while the user is idle in the channel (how long, and the button to come back). Main thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace zorva::channel {

class SingleChannelView;

class NewSingleChannelMenuView : public ui::View {
  ZORVA_UI_CLASS(NewSingleChannelMenuView, ui::View)
 public:
  static constexpr double kItemHeight = 40, kMenuWidth = 176;
  static constexpr int kRecordPanelTag = 9876;
  // The channel record panel ("record and share") for a frame of the room; the recordings side
  // of the program installs it (none: the item only closes the menu).
  using RecordPanelFactory = std::function<std::shared_ptr<ui::View>(ui::Rect frame)>;
  static void setRecordPanelFactory(RecordPanelFactory factory);
  // The one road to the record panel, for the menu's item and the recording guide: with the
  // channel's sound on, a member gets the panel at the top of the room and a guest the login
  // sheet, and the room shows its text page. False (and nothing done) while the sound is off.
  static bool openRecordPanel(SingleChannelView& view);

  // The menu over the whole room view, laid out and dropping down.
  static std::shared_ptr<NewSingleChannelMenuView> create(SingleChannelView& room);
  NewSingleChannelMenuView(ui::Rect frame, std::weak_ptr<SingleChannelView> room);

  // Item states and texts, then the drop-down.
  void doLayout();
  void onClickWenziButton();
  void onClickYuyinButton();
  void onClickGuajiButton();
  void onClickRecordButton();
  void onClickQuitButton();
  void onCancelMenu() { doEndMenu(); }
  // The Esc key closes the menu as a touch beside it does, and the room stays.
  bool escapePressed() override {
    onCancelMenu();
    return true;
  }
  void doEndMenu();

  std::shared_ptr<ui::View> menuView, buttonsOwnerView, hrViewLast;
  std::shared_ptr<ui::ImageView> menuBgImageView;
  std::shared_ptr<ui::Button> backdropButton;
  std::shared_ptr<ui::Button> wenziButton, yuyinButton, guajiButton, recordandshareButton, quitButton;

 private:
  void build();
  std::shared_ptr<ui::Button> item(int index, void (NewSingleChannelMenuView::*action)());
  std::weak_ptr<SingleChannelView> room_;
};

// The recording guide over the room: where "record and share" is, a button that closes it (and
// shows the text page, where a take's channel voice is heard) and one that closes it and records
// the channel at once, as the menu's item does.
class RecordGuideView : public ui::View {
  ZORVA_UI_CLASS(RecordGuideView, ui::View)
 public:
  static constexpr const char* kRecordTitle = "马上录音";
  static constexpr const char* kKnownTitle = "知道了";
  // menuMark: where the room's menu button draws its mark, in the guide's frame: the guide lights
  // that very mark over its dimming, so the menu the text names stands out and no second mark shows.
  RecordGuideView(ui::Rect frame, ui::Rect menuMark, std::function<void()> closed, std::function<void()> recording);
  void clickKnown();
  void onRecording();
  std::shared_ptr<ui::Button> knownButton, recordButton;
  std::shared_ptr<ui::ImageView> menuMark;

 private:
  std::function<void()> closed_, recording_;
};

// The idle cover: the time idle and the button that ends idle mode.
class GuajiView : public ui::View {
  ZORVA_UI_CLASS(GuajiView, ui::View)
 public:
  GuajiView(ui::Rect frame, std::function<void()> unlock);
  // The idle clock's text.
  void addDo(const std::string& text);
  void clickUnLock();

  std::shared_ptr<ui::View> contentView;
  std::shared_ptr<ui::Button> bgButton, unlockButton;
  std::shared_ptr<ui::Label> timeLabel;

 private:
  std::function<void()> unlock_;
};

}  // namespace zorva::channel
