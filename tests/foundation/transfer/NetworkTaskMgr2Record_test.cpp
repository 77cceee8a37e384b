#include <gtest/gtest.h>

#include <mutex>

#include "foundation/logging/Logger.h"

#include "tests/foundation/transfer/RawHttpCapture.h"
#include "tests/foundation/transfer/TransferFixture.h"

namespace zorva::test {
namespace {

constexpr const char* kRecordBoundary = "----------V1234567890abcD";

std::string recording() {
  std::string bytes(250000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

class RecordTest : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    writeWholeFile(file, recording());
  }
  RawHttpCapture::Reply answer(const RawHttpCapture::Request& request) {
    std::lock_guard lock(mutex);
    if (request.target.rfind("/down", 0) == 0) return {503, {}};
    if (request.target.rfind("/garbled", 0) == 0) return {200, "<html>busy</html>"};
    if (request.target.rfind("/bare", 0) == 0) return {200, bareReply};
    return {200, chunkReply};
  }
  void setReply(std::string reply) {
    std::lock_guard lock(mutex);
    chunkReply = std::move(reply);
  }
  Delivery uploadChunk(const std::string& proxy, int index) {
    // An upload's key stays registered until just after its delivery.
    const auto key = file.string() + "." + std::to_string(index);
    EXPECT_TRUE(mainLoop.runUntil([&] { return !manager->isTaskAlreadyExisted(key); }, std::chrono::seconds(10)));
    DeliveryRecorder results({"kUploadRecordNotification"});
    EXPECT_TRUE(manager->addUploadRecordTask(file.string(), proxy, 102400, index));
    EXPECT_TRUE(waitForDeliveries(results, 1));
    return results.all().at(0);
  }

  std::filesystem::path file = dir / "rec.amr";
  std::mutex mutex;
  std::string chunkReply = "block:7";
  std::string bareReply = "block:";
  RawHttpCapture capture{[this](const RawHttpCapture::Request& r) { return answer(r); }};
};

TEST_F(RecordTest, LastChunkIsTheRemainderAndTheReplyNamesTheNextBlock) {
  const auto delivery = uploadChunk(capture.url("/proxy"), 2);
  EXPECT_TRUE(delivery.onMainThread);
  EXPECT_EQ(delivery.values, (Value{{"key_upload_filename", file.string()},
                                    {"key_using_upload_proxy", capture.url("/proxy")},
                                    {"key_block_index", 7},
                                    {"key_result", "result_ok"}}));
  const auto requests = capture.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto expected = std::string("--") + kRecordBoundary + "\r\nContent-Disposition: form-data; name=\"block\"\r\n\r\n2\r\n" +
                        "--" + kRecordBoundary + "\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"rec.amr\"\r\n" +
                        "Content-Type: application/octect-stream\r\n\r\n" + recording().substr(204800) + "\r\n" +
                        "--" + kRecordBoundary + "--\r\n";
  EXPECT_EQ(requests[0].body, expected);
  EXPECT_EQ(requests[0].header("User-Agent"), "Apache-HttpClient/iphone");
  EXPECT_TRUE(stats->snapshot().empty());
}

// A server that fails, or answers 200 with something else than a chunk answer, hands the chunk on
// to the next one.
TEST_F(RecordTest, WithoutAProxyTheRecordingServersAreTriedInOrder) {
  info->recordUpload = {capture.url("/down"), capture.url("/garbled"), capture.url("/up")};
  setReply("block: 0\r\n");
  const auto delivery = uploadChunk("", 0);
  EXPECT_EQ(delivery.values["key_result"], "result_ok");
  EXPECT_EQ(delivery.values["key_block_index"], 0);
  EXPECT_EQ(delivery.values["key_using_upload_proxy"], capture.url("/up"));
  const auto requests = capture.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/garbled");
  EXPECT_NE(requests[2].body.find(recording().substr(0, 102400) + "\r\n--"), std::string::npos);
}

// A chunk answer without a number asks for chunk 0: the proxy that gave it took the chunk, and the
// next proxy is not tried.
TEST_F(RecordTest, AChunkAnswerWithoutANumberAsksForChunkZero) {
  for (const char* reply : {"block:", "block: \r\n", "block:x"}) {
    SCOPED_TRACE(reply);
    {
      std::lock_guard lock(mutex);
      bareReply = reply;
    }
    info->recordUpload = {capture.url("/bare"), capture.url("/up")};
    const auto sent = capture.requests().size();
    const auto delivery = uploadChunk("", 1);
    EXPECT_EQ(delivery.values["key_result"], "result_ok");
    EXPECT_EQ(delivery.values["key_block_index"], 0);
    EXPECT_EQ(delivery.values["key_using_upload_proxy"], capture.url("/bare"));
    const auto requests = capture.requests();
    ASSERT_EQ(requests.size(), sent + 1);
    EXPECT_EQ(requests.back().target, "/bare");
  }
}

// A reply that names no chunk ends the upload with an error instead of restarting it.
TEST_F(RecordTest, MalformedRepliesAndChunksPastTheEndFail) {
  for (const char* reply : {"blk", "", "chunk:4", "block:-3"}) {
    setReply(reply);
    const auto delivery = uploadChunk(capture.url("/proxy"), 1);
    EXPECT_EQ(delivery.values["key_result"], "result_failed") << reply;
    EXPECT_FALSE(delivery.values.contains("key_block_index")) << reply;
  }
  const auto sent = capture.requests().size();
  const auto pastEnd = uploadChunk(capture.url("/proxy"), 3);
  EXPECT_EQ(pastEnd.values["key_result"], "result_failed");
  EXPECT_EQ(capture.requests().size(), sent);
}

TEST_F(RecordTest, ExactEndOfFileSendsAnEmptyChunk) {
  writeWholeFile(file, recording().substr(0, 204800));
  const auto delivery = uploadChunk(capture.url("/proxy"), 2);
  EXPECT_EQ(delivery.values["key_result"], "result_ok");
  EXPECT_NE(capture.requests().at(0).body.find("octect-stream\r\n\r\n\r\n--"), std::string::npos);
}

TEST_F(RecordTest, ProxyQueriesDeliverTheirRecordWithTheReply) {
  setReply("progress:3");
  DeliveryRecorder results({"kQueryNotification"});
  ASSERT_TRUE(manager->addQueryUploadProgressTask("rec.amr", capture.url("/q")));
  EXPECT_FALSE(manager->addQueryUploadProgressTask("rec.amr", capture.url("/q")));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  const auto progress = results.all()[0].values;
  EXPECT_EQ(progress["mOperation"], "query_operation_uploading_progress");
  EXPECT_EQ(progress["mSuccessed"], true);
  EXPECT_EQ(progress["mResponseStr"], "progress:3");
  EXPECT_EQ(capture.requests().at(0).target, "/q?o=c&f=rec.amr");

  ASSERT_TRUE(manager->addQuerySaveUploadFileTask("rec.amr", capture.url("/down")));
  ASSERT_TRUE(waitForDeliveries(results, 2));
  const auto save = results.all()[1].values;
  EXPECT_EQ(save["mOperation"], "query_operation_save_uploadfile");
  EXPECT_EQ(save["mSuccessed"], false);
  EXPECT_EQ(save["mResponseStr"], "");
  EXPECT_EQ(capture.requests().at(1).target, "/down?o=s&f=rec.amr");
}

// A finished query is logged at WARNING, answered or not.
TEST_F(RecordTest, AFinishedQueryIsAWarningWhateverItsStatus) {
  std::mutex linesMutex;
  std::vector<std::string> lines;
  Logger::setShared(std::make_shared<Logger>(dir / "logs", Clock::system(), [&](std::string_view line) {
    std::lock_guard lock(linesMutex);
    lines.emplace_back(line);
  }));
  struct LoggerBack {
    ~LoggerBack() { Logger::setShared(nullptr); }
  } loggerBack;
  // The line of one finished query, once written: it follows the query's delivery on the main loop,
  // which runs meanwhile.
  const auto finishedLine = [&](const std::string& status) {
    std::string found;
    mainLoop.runUntil(
        [&] {
          std::lock_guard lock(linesMutex);
          for (const auto& line : lines)
            if (line.find("runQueryTask finished with statusCode:" + status) != std::string::npos) found = line;
          return !found.empty();
        },
        std::chrono::seconds(30));
    return found;
  };
  setReply("progress:3");
  ASSERT_TRUE(manager->addQueryUploadProgressTask("rec.amr", capture.url("/q")));
  const auto ok = finishedLine("200");
  ASSERT_TRUE(manager->addQuerySaveUploadFileTask("rec.amr", capture.url("/down")));
  const auto failed = finishedLine("503");
  EXPECT_NE(ok.find("[NETWORK:WARNING]"), std::string::npos) << ok;
  EXPECT_NE(failed.find("[NETWORK:WARNING]"), std::string::npos) << failed;
}

// A name is one value of "f" whatever it holds. The chunk's form names the agent of the settings;
// the query is a plain GET that names none of its own.
TEST_F(RecordTest, QueryNamesAreEscapedAndTheAgentIsASetting) {
  auto settings = TransferSettings::defaults();
  settings.userAgent = "zorva-test/1";
  TransferSettings::setShared(std::make_shared<const TransferSettings>(settings));
  setReply("progress:1");
  DeliveryRecorder results({"kQueryNotification"});
  ASSERT_TRUE(manager->addQueryUploadProgressTask("a b&o=s#.rec", capture.url("/q")));
  ASSERT_TRUE(waitForDeliveries(results, 1));
  EXPECT_EQ(results.all()[0].values["mFileName"], "a b&o=s#.rec");
  uploadChunk(capture.url("/proxy"), 0);
  const auto requests = capture.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/q?o=c&f=a%20b%26o%3Ds%23.rec");
  EXPECT_NE(requests[0].header("User-Agent"), "zorva-test/1");
  EXPECT_EQ(requests[1].header("User-Agent"), "zorva-test/1");
}

}  // namespace
}  // namespace zorva::test
