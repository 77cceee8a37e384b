#pragma once
// The publish screen: a finished take with its tip, a name for it, the service's tags to file it
// under (one at most, chosen by a tap, taken back by another; the list is asked for when none is
// kept and shows when it comes), the clip editor to choose the stretch to share, and the publish
// button at the title bar's end, which cuts the take to that stretch, names it, hands it to the
// upload (publishing follows the upload) and takes the user to his own recordings, where the upload
// shows. Back leaves the take where it is. With the keyboard up the page moves up so that 试听 stays
// in sight; the keyboard goes with the return key ("完成"), a tap on the background, 试听 or 发布.
// Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "widgets/KeyboardAvoider.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class Button;
class Label;
}  // namespace zorva::ui

namespace zorva {

class AudioClipSliderContainer;

class PublishAudioRecordController : public ui::ViewController,
                                     public ui::TextFieldDelegate,
                                     public SwitchableScreen {
  ZORVA_UI_CLASS(PublishAudioRecordController, ui::ViewController)
 public:
  static constexpr const char* kTooShort = "发布内容太短";
  // A title that holds a word of the sensitive-word list.
  static constexpr const char* kSensitive = "包含敏感词汇";
  static constexpr const char* kFailed = "发布失败，录音已保存在本地";
  static constexpr const char* kDefaultTitle = "我的录音";
  // The tip while the chosen stretch plays (试听), from the replay's start until its end.
  static constexpr const char* kListening = "正在试听…";
  // Posted once a take's upload has started (publishing follows it), with {"path": the take's
  // file as the screen was given it}: the panel that made the take says so instead of showing it
  // again as if nothing had happened.
  static constexpr const char* kTakePublishedNotification = "kTakePublishedNotification";
  // A stretch this long or shorter is not published (seconds).
  static constexpr std::int32_t kShortestStretch = 4;

  PublishAudioRecordController();
  ~PublishAudioRecordController() override;

  // The tip over the take for the screen that opened it (0, 1: a finished take; 2: details to
  // complete; 3: the longest take reached).
  static std::string tipFor(std::int32_t from);

  void setFileName(const std::string& fileName) override;
  void setFrom(std::int32_t from) override;
  const std::string& fileName() const { return fileName_; }
  // The seconds of sound the engine had put in front of the take; handed on to the clip editor.
  void setPreRecordTimeInterval(std::int32_t seconds);
  std::int32_t preRecordTimeInterval() const { return preRecordTimeInterval_; }

  void loadView() override;
  void publishButtonPressed();
  // The return key ends the naming.
  bool textFieldShouldReturn(ui::TextField& field) override;
  void backButtonPressed();
  // A tap on the screen's background (what no control takes) puts the keyboard away.
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
  // The clip editor's news: its replay started or stopped (the tip says so), a slider moved.
  void onEditingAudio(const std::int32_t& what);
  bool listening() const { return listening_; }
  // The tag list came: the tags on offer are redrawn.
  void onTagListAck();
  void tagPressed(std::int32_t tagId);
  // The chosen tag's id; 0: none.
  std::int32_t selectedTagId() const { return tagId_; }
  const std::vector<std::shared_ptr<ui::Button>>& tagButtons() const { return tagButtons_; }

  AudioClipSliderContainer& clipSlider() const { return *clipSlider_; }
  ui::Label& tipLabel() const { return *tipLabel_; }
  ui::TextField& titleField() const { return *titleField_; }
  ui::Button& publishButton() const { return *publishButton_; }
  // Everything under the title bar: it moves up while the keyboard would cover 试听.
  ui::View& page() const { return *page_; }

 private:
  void closeTake();
  void showTags();

  std::string fileName_;
  std::int32_t from_ = 0;
  bool listening_ = false;
  std::int32_t tagId_ = 0;
  std::shared_ptr<ui::View> tagRow_;
  std::vector<std::shared_ptr<ui::Button>> tagButtons_;
  std::shared_ptr<ui::Label> tipLabel_;
  std::shared_ptr<ui::TextField> titleField_;
  std::shared_ptr<AudioClipSliderContainer> clipSlider_;
  std::int32_t preRecordTimeInterval_ = 0;
  std::shared_ptr<ui::Button> backButton_, publishButton_;
  std::shared_ptr<ui::View> page_;
  std::unique_ptr<ui::KeyboardAvoider> avoider_;
};

}  // namespace zorva
