#include "app/upload/HeadlessUpload.h"

#include <fmt/format.h>

#include <map>
#include <set>
#include <system_error>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/RunLoop.h"
#include "recordings/FileService.h"
#include "recordings/RecordingsInstall.h"
#include "recordings/SocRecords.h"
#include "recordings/SocSignals.h"
#include "recordings/UploadRecordDelegate.h"
#include "service/biz/DemoSession.h"
#include "service/biz/FileMsgHandlerStarter.h"
#include "service/biz/ImBiz.h"
#include "service/biz/ImBizNetBridge.h"
#include "service/incoming/BizClient.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {
namespace {

namespace fs = std::filesystem;

// Follows the upload of one file and the publish answers, on the main loop.
struct HeadlessUploadWatch : std::enable_shared_from_this<HeadlessUploadWatch> {
  void onProgress(const std::string& name, const std::int32_t& percent) {
    // The take's record as it is while the upload runs (once saved it goes under the saved name).
    if (!moved.count(name) && files) {
      if (auto meta = files->getRecordingMetaInfo(name)) moved.emplace(name, std::move(*meta));
    }
    if (name == file) report(fmt::format("upload: {} {}%", name, percent));
  }
  void onFailed(const std::string& name) {
    if (name != file) return;
    failed = true;
    report(fmt::format("upload: {} failed", name));
  }
  void onPublished(const std::int32_t& result, const std::int32_t&, const pb::RecordingInfo& info) {
    if (result == 0 || result == 3) publishedUrls.insert(info.recordingurl());
  }

  std::function<void(const std::string&)> report;
  std::string file;
  std::string url;
  bool failed = false;
  // The addresses whose publish answer arrived (it may come before the upload's end is seen).
  std::set<std::string> publishedUrls;
  // The uploads that moved in this run, with their records: the unfinished ones the client resumes
  // by itself as soon as the service names its upload addresses (right after the login) among them.
  std::shared_ptr<FileService> files;
  std::map<std::string, RecordingInfoCoder> moved;
};

std::int32_t unixNow(RunLoop& loop) {
  return static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(loop.clock()->wallNow().time_since_epoch()).count());
}

// The meta record of an upload of the source: the same title and creation time.
bool sameTake(const RecordingInfoCoder& meta, const std::string& title, std::int32_t createTime) {
  return meta.title == title && meta.createTime == createTime;
}

}  // namespace

HeadlessUploadResult runHeadlessUpload(RunLoop& loop, const HeadlessUploadOptions& options) {
  HeadlessUploadResult result;
  auto report = options.report ? options.report : [](const std::string&) {};
  auto store = DBCenter::ShareDBCenter();
  if (!store->InitAndCopyDBFile(DBCenter::kTemplateName, options.account)) {
    report(fmt::format("upload: cannot open the account database of {}", options.account));
    return result;
  }
  auto biz = std::make_shared<ImBiz>(loop);
  auto bridge = installFixedAddressBridge(*biz, options.server, options.port);
  IncomingServices services;
  services.fileMsg = std::make_shared<FileMsgHandlerStarter>(*biz);
  biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, services));
  auto soc = installRecordings(biz);
  // The facade routes the transfer results and the reachability changes to the upload delegate it
  // holds, and is the road to that delegate.
  auto client = std::make_shared<BizClient>(*biz);
  client->start();
  auto uploads = client->getUploadRecordDelegate();
  auto files = FileService::shareFileService();

  const auto deadline = loop.clock()->now() + options.bound;
  auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - loop.clock()->now(), std::chrono::steady_clock::duration::zero()));
  };
  // Watched from before the login: the client resumes an unfinished upload, and may finish and
  // publish it, while the login's answers arrive.
  auto watch = std::make_shared<HeadlessUploadWatch>();
  watch->report = report;
  watch->files = files;
  uploads->signalChannelRecordUploadProgress().connect(watch, &HeadlessUploadWatch::onProgress);
  uploads->signalUploadFailed().connect(watch, &HeadlessUploadWatch::onFailed);
  SignalSocRecordingPublishAck::defaultInstance().connect(watch, &HeadlessUploadWatch::onPublished);
  auto signOut = [&] {
    SignalSocRecordingPublishAck::defaultInstance().disconnectAll(watch.get());
    biz->logout();
    loop.runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    loop.runUntilIdle();
  };

  biz->login(options.account, options.password);
  loop.runUntil([&] { return biz->state.loginedSuccess; }, std::min(left(), std::chrono::milliseconds(10'000)));
  // The answers that follow the login (configuration, lists) come in a burst.
  loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
  result.signedIn = biz->state.loginedSuccess;
  if (!result.signedIn) {
    signOut();
    return result;
  }
  auto info = DBMyInfo::ShareDBCenter();
  if (!options.uploadHost.empty()) info->setUrlList("recordUploadUrlList", {options.uploadHost});
  const std::int32_t uid = info->uid();

  // An upload of this source cut off in an earlier run is resumed instead of started again: one
  // still in the uploading folder, or one the client resumed by itself since the login (it may
  // have finished already, and must not be uploaded a second time).
  const std::string title = options.file.filename().string();
  std::int32_t createTime = 0;
  std::map<std::string, RecordingInfoCoder> earlier = watch->moved;
  for (const std::string& name : files->getUploadingFiles(uid).value_or(std::vector<std::string>{})) {
    if (auto meta = files->getRecordingMetaInfo(name)) earlier.emplace(name, std::move(*meta));
  }
  for (const auto& [name, meta] : earlier) {
    if (!options.file.empty() && meta.title == title && watch->file.empty()) {
      watch->file = name;
      createTime = meta.createTime;
      result.resumed = true;
      if (files->hasUploadingInfoFile(uid, name)) {
        report(fmt::format("upload: resuming {} ({}% sent)", name, static_cast<int>(uploads->queryUPloadFileProgress(name))));
      } else {
        report(fmt::format("upload: resuming {} (its rest was sent since the login)", name));
      }
    }
  }
  uploads->startUploadingUnfinished();

  if (!options.file.empty() && watch->file.empty()) {
    const auto size = Utils::getFileSize(options.file);
    if (!size) {
      report(fmt::format("upload: cannot read {}", options.file.string()));
      signOut();
      return result;
    }
    // A file the upload refuses gets no take: its copy would wait in the unpublished folder, a
    // recording the user never made.
    if (const auto refusal = uploadRefusalOf(size)) {
      report(fmt::format("upload: {} refused: {}", options.file.string(), *refusal));
      signOut();
      return result;
    }
    const fs::path copy = files->generateLocalRecordFileName(uid, info->imid());
    std::error_code error;
    if (!fs::copy_file(options.file, copy, error)) {
      report(fmt::format("upload: cannot read {}", options.file.string()));
      fs::remove(copy, error);
      signOut();
      return result;
    }
    RecordingInfoCoder meta;
    meta.title = title;
    createTime = unixNow(loop);
    meta.createTime = createTime;
    meta.fileSize = static_cast<std::int32_t>(*size);
    meta.performer_list = std::vector<std::int32_t>{uid};
    files->saveRecordingMetaInfo(meta, copy);
    watch->file = copy.filename().string();
    if (!uploads->uploadChannelRecord(copy.string())) {
      // Refused (its upload record could not be kept or the take not moved): the take goes with
      // its meta record.
      report(fmt::format("upload: cannot start the upload of {}: its upload record or its move to the "
                         "uploading folder failed",
                         options.file.string()));
      fs::remove(copy, error);
      files->removeRecordingMetaInfo(copy);
      watch->file.clear();
    } else {
      report(fmt::format("upload: started {} ({} bytes) as {}", title, *size, watch->file));
    }
  }

  if (!watch->file.empty()) {
    loop.runUntil([&] { return watch->failed || !files->hasUploadingInfoFile(uid, watch->file); }, left());
    if (!watch->failed && !files->hasUploadingInfoFile(uid, watch->file)) {
      for (const std::string& name : FileService::listNames(files->getRecordMetaDir(uid)).value_or(
               std::vector<std::string>{})) {
        const auto meta = files->getRecordingMetaInfo(name);
        if (meta && meta->recordingUrl && sameTake(*meta, title, createTime)) watch->url = *meta->recordingUrl;
      }
    }
    if (!watch->url.empty()) {
      result.uploaded = true;
      result.recordingUrl = watch->url;
      loop.runUntil([&] { return watch->publishedUrls.count(watch->url) > 0; },
                    std::min(left(), std::chrono::milliseconds(10'000)));
      result.published = watch->publishedUrls.count(watch->url) > 0;
      const fs::path published = files->getLocalFormatAudioFilePathFromUrl(watch->url);
      const fs::path local = Utils::isFileExisted(published)
                                 ? published
                                 : files->getUploadedDir(uid) / FileService::getFilenameFromPath(watch->url);
      report(fmt::format("upload: {} saved at {} (local copy {})", watch->file, watch->url, local.string()));
      report(fmt::format("upload: {} {}", watch->file, result.published ? "published" : "not published yet"));
    } else if (!watch->failed) {
      report(fmt::format("upload: {} not finished in time", watch->file));
    }
  }
  signOut();
  return result;
}

}  // namespace zorva::app
