#pragma once
// The user's own recordings on the device, in three pages: not uploaded yet (a tap opens the
// publish screen; each row's 剪辑 opens the edit panel over the list), being uploaded (each with its progress, or failed, where a tap tries again) and
// uploaded, waiting to be published. Upload news and publish answers redraw it; a publish answer
// also asks the service again for the user's published recordings. Main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "protocol/recordings/Recordings.pb.h"
#include "recordings/SocRecords.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class Button;
class Label;
}  // namespace zorva::ui

namespace zorva {

class EditAudioViewContainer;

class LocalRecordingListViewController : public ui::ViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate,
                                         public SwitchableScreen {
  ZORVA_UI_CLASS(LocalRecordingListViewController, ui::ViewController)
 public:
  enum Page : std::int32_t { kUnpublished = 0, kUploading = 1, kUploaded = 2 };
  static constexpr const char* kTitle = "本地录音";
  static constexpr const char* kPageTitles[] = {"未上传", "上传中", "已上传"};
  static constexpr const char* kNothing = "这里还没有录音";
  static constexpr const char* kWaiting = "等待上传";
  static constexpr const char* kFailed = "上传失败，点击重试";
  static constexpr const char* kUploadingPercent = "上传中 {}%";
  static constexpr const char* kPublishing = "等待发布";
  static constexpr const char* kUntitled = "我的录音";
  static constexpr const char* kEdit = "剪辑";
  static constexpr double kRowHeight = 56;

  LocalRecordingListViewController();
  ~LocalRecordingListViewController() override;

  void setNCurrentSelectedView(std::int32_t page) override;
  std::int32_t nCurrentSelectedView() const { return page_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void pageButtonPressed(std::int32_t page);
  void backButtonPressed();
  // Reads the page's folder again and redraws.
  void reloadList();
  // What the row says of its recording's state.
  std::string stateOf(const RecordingInfoCoder& record) const;

  // ---- results
  void onPublishAck(const std::int32_t& result, const std::int32_t& requestId, const pb::RecordingInfo& info);
  void onUploadProgress(const std::string& fileName, const std::int32_t& percent);
  void onUploadChanged(const std::string& fileName);

  // ---- table
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  // Opens the edit panel (trim, then keep or publish) over the list for an unpublished recording.
  void editButtonPressed(std::size_t row);

  const std::vector<RecordingInfoCoder>& records() const { return records_; }
  ui::Label& nothingLabel() const { return *nothing_; }

 private:
  void showPage();

  std::int32_t page_ = kUnpublished;
  std::vector<RecordingInfoCoder> records_;
  std::map<std::string, std::int32_t> percents_;  // file name -> last reported percent
  std::shared_ptr<ui::Button> backButton_;
  std::vector<std::shared_ptr<ui::Button>> pageButtons_;
  std::shared_ptr<ui::Label> nothing_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<EditAudioViewContainer> editPanel_;
};

}  // namespace zorva
