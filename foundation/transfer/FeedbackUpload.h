#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorva {

class RunLoop;
class OperationQueue;
struct HttpRequest;
struct HttpResponse;

// One feedback report: the multipart POST to "/post.action" on the feedback host with eight text
// fields and, optionally, a zlib-compressed log. It keeps itself alive until its request ends,
// then shows thanks or failure when asked to. Any status but 200 counts as a failure: counting
// every finished load as success would thank the user for a report the service refused (a 500 or
// a 404), a failure reported as success, and the report would be lost without a word.
class httpAction : public std::enable_shared_from_this<httpAction> {
 public:
  static constexpr std::string_view kBoundary = "--20041212";
  static constexpr const char* kThanksText = "感谢你对Zorva的支持";
  static constexpr const char* kFailureText = "提交日志失败";

  // imei, zorvanumber, nettype, platform, feedback, operator, model, manufacturer.
  using Fields = std::array<std::string, 8>;

  // The request's result is delivered on loop (the main loop when null).
  explicit httpAction(RunLoop* deliverOn = nullptr);

  void postUserFeedback(const Fields& fields, const std::optional<std::filesystem::path>& logFile,
                        bool showAlertToUser);
  // What compress made: the compressed bytes and whether dest now holds them.
  struct Compressed {
    std::string bytes;
    bool written = false;
  };
  // Compresses source into dest, replacing it. A source that cannot be read compresses to nothing:
  // dest is made empty.
  static Compressed compress(const std::filesystem::path& source, const std::filesystem::path& dest);
  static std::string feedbackBody(const Fields& fields, const std::optional<std::string>& compressedLog);
  void httpPostData(const std::string& url, std::string body);
  // A GET of the address with the settings of the POST; its end is handled as the POST's.
  void sendDataByGetMethod(const std::string& url);
  void sendDataDone(bool success);
  // The request's end, on the delivery loop: an answer of 200 finished loading; any other answer,
  // or none, failed (a refused report is not shown as thanks, which would report a failure as
  // success). The client hands over the answer whole, so headers and pieces of the body have no
  // steps of their own.
  void connectionDidFinishLoading(const HttpResponse& response);
  void connectionDidFailWithError(const HttpResponse& response);

  bool needShowAlertToUser = false;

  // How many reports are still waiting for the end of their request (each keeps itself alive
  // until then), read on any thread.
  static std::size_t pendingCount();

 private:
  // Sends the request; its end comes to sendDataDone on the delivery loop.
  void start(HttpRequest request);

  RunLoop* deliverOn_;
  std::shared_ptr<httpAction> self_;
};

namespace Utils {
// Sends a feedback report with the text, attaching the joined day logs (or the account database
// when uploadDB) when attachLog.
void uploadLogFile(const std::string& text, bool showAlertToUser, bool attachLog, bool uploadDB,
                   RunLoop* deliverOn = nullptr);
}  // namespace Utils

}  // namespace zorva
