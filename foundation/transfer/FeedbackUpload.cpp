#include "foundation/transfer/FeedbackUpload.h"

#include <atomic>

#include <fmt/format.h>

#include "foundation/digest/Gzip.h"
#include "foundation/logging/Log.h"
#include "foundation/net/nettype.h"
#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/DBCenterPort.h"
#include "foundation/ports/TransferPorts.h"
#include "foundation/transfer/TransferSettings.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"

namespace zorva {

namespace {

constexpr auto kFeedbackTimeout = std::chrono::seconds(30);
constexpr const char* kFieldNames[] = {"imei",     "zorvanumber", "nettype", "platform",
                                       "feedback", "operator",    "model",   "manufacturer"};

std::atomic<std::size_t> gPendingReports{0};

OperationQueue& feedbackQueue() {
  static OperationQueue queue(1, "feedback");
  return queue;
}

// An account name that names a file of the documents folder, not a path out of it.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

httpAction::httpAction(RunLoop* deliverOn) : deliverOn_(deliverOn) {}

httpAction::Compressed httpAction::compress(const std::filesystem::path& source, const std::filesystem::path& dest) {
  Compressed zip;
  zip.bytes = gzipDeflate(files::read(source).value_or("")).value_or("");
  zip.written = files::writeAtomically(dest, zip.bytes);
  return zip;
}

std::string httpAction::feedbackBody(const Fields& fields, const std::optional<std::string>& compressedLog) {
  std::string body;
  for (std::size_t i = 0; i < fields.size(); ++i)
    body += fmt::format("\r\n--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n{}", kBoundary,
                        kFieldNames[i], fields[i]);
  body += "\r\n";
  if (compressedLog) {
    body += fmt::format(
        "--{}\r\nContent-Disposition: form-data; name=\"log1\"; filename=\"abcd.zip\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n",
        kBoundary);
    body += *compressedLog;
  }
  body += fmt::format("\r\n--{}--\r\n", kBoundary);
  return body;
}

void httpAction::postUserFeedback(const Fields& fields, const std::optional<std::filesystem::path>& logFile,
                                  bool showAlertToUser) {
  if (!self_) ++gPendingReports;
  self_ = shared_from_this();
  needShowAlertToUser = showAlertToUser;
  // With a log, the form always has its file part: the zip file as written, empty when it holds
  // nothing (a log that could not be read).
  std::optional<std::string> compressedLog;
  if (logFile) {
    auto zipPath = *logFile;
    zipPath += ".zip";
    auto zip = compress(*logFile, zipPath);
    if (zip.written) compressedLog = files::read(zipPath);
    // A zip that could not be written (or read back) would make the part empty, or carry an
    // earlier upload's zip left in its place: the log would be lost while its compressed bytes
    // are in hand. Those bytes go instead.
    if (!compressedLog) compressedLog = std::move(zip.bytes);
  }
  const auto url = fmt::format("http://{}/post.action", TransferSettings::shared()->feedbackHost);
  httpPostData(url, feedbackBody(fields, compressedLog));
}

void httpAction::httpPostData(const std::string& url, std::string body) {
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.timeout = kFeedbackTimeout;
  request.headers = {{"Content-Type", fmt::format("multipart/form-data; boundary={}", kBoundary)}};
  request.body = std::move(body);
  Utils::logf(LogModule::kService, LogLevel::kInfo, "NSURLConnection called by httpPostData,url={}", url);
  start(std::move(request));
}

void httpAction::sendDataByGetMethod(const std::string& url) {
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.timeout = kFeedbackTimeout;
  start(std::move(request));
  Utils::log(LogModule::kService, LogLevel::kInfo, "NSURLConnection called by sendDataByGetMethod");
}

void httpAction::start(HttpRequest request) {
  RunLoop* loop = deliverOn_ != nullptr ? deliverOn_ : RunLoop::main();
  if (loop == nullptr) loop = &RunLoop::current();
  HttpClient::sendAsync(std::move(request), feedbackQueue(), *loop,
                        [self = shared_from_this()](HttpResponse response) {
                          response.ok() ? self->connectionDidFinishLoading(response)
                                        : self->connectionDidFailWithError(response);
                        });
}

void httpAction::connectionDidFinishLoading(const HttpResponse&) { sendDataDone(true); }

void httpAction::connectionDidFailWithError(const HttpResponse&) { sendDataDone(false); }

void httpAction::sendDataDone(bool success) {
  if (needShowAlertToUser) {
    if (const auto port = FeedbackPort::shared()) success ? port->showOK(kThanksText) : port->showWarning(kFailureText);
  }
  if (self_) --gPendingReports;
  self_.reset();
}

std::size_t httpAction::pendingCount() { return gPendingReports.load(); }

void Utils::uploadLogFile(const std::string& text, bool showAlertToUser, bool attachLog, bool uploadDB,
                          RunLoop* deliverOn) {
  const auto info = MyInfoPort::shared();
  const auto device = FeedbackPort::shared();
  std::optional<std::filesystem::path> attachment;
  if (attachLog && uploadDB) {
    const auto store = DBCenterPort::shared();
    const auto app = AppDelegatePort::shared();
    const auto account = app ? app->loginUserName() : std::nullopt;
    if (!store || !account || !isPlainFileName(*account)) return;
    attachment = store->getDBDocumentDir() / *account;
  } else if (attachLog) {
    const auto caches = AppFolders::shared().caches();
    attachment = caches / "logfileUpload.log";
    files::remove(*attachment);
    const auto joined = files::read(caches / "logfile2.log").value_or("") + files::read(caches / "logfile1.log").value_or("");
    files::writeAtomically(*attachment, joined);
  }
  if (attachment && !files::exists(*attachment)) return;
  const httpAction::Fields fields = {
      device ? device->macAddress() : std::string(),
      fmt::format("{}", info ? info->imid() : 0),
      nettype::SPNameInEnglish(),
      "iPhone",
      fmt::format("[{}]{}", device ? device->bundleVersion() : std::string(), text),
      "unknown",
      device ? device->deviceModel() : std::string(),
      "Apple",
  };
  std::make_shared<httpAction>(deliverOn)->postUserFeedback(fields, attachment, showAlertToUser);
}

}  // namespace zorva
