#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "tests/support/LoopbackHttpServer.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server.server();
    s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Last-Modified", "Tue, 01 Jan 2013 00:00:00 GMT");
      res.set_content("hello body", "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // Answers only once the test lets it go (at the latest in TearDown).
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(holdMutex);
      released.wait(lock, [this] { return !holding; });
      res.set_content("late", "text/plain");
    });
    s.Get("/big", [this](const httplib::Request&, httplib::Response& res) { res.set_content(bigBody, "application/octet-stream"); });
    // Reads the raw body, so that a multipart form is echoed as it went on the wire.
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      std::string body;
      reader([&](const char* data, std::size_t length) {
        body.append(data, length);
        return true;
      });
      res.set_content(req.get_header_value("Content-Type") + "|" + body, "text/plain");
    });
    // Announces far more than it sends, then holds the rest back until the test lets it go.
    s.Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(std::size_t{100} << 20, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) return sink.write(bigBody.data(), 1024);
                                 std::unique_lock lock(holdMutex);
                                 released.wait(lock, [this] { return !holding; });
                                 return false;
                               });
    });
    // No length announced: the body comes in chunks.
    s.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= (std::size_t{2} << 20)) {
          sink.done();
          return true;
        }
        return sink.write(bigBody.data() + offset, 64 * 1024);
      });
    });
    s.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(10000, 'z'), "text/plain");  // the server compresses when asked
    });
    server.start();
  }

  std::string bigBody = [] {
    std::string body(8 << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 251);
    return body;
  }();
  void release() {
    std::lock_guard lock(holdMutex);
    holding = false;
    released.notify_all();
  }
  void TearDown() override { release(); }

  std::mutex holdMutex;
  std::condition_variable released;
  bool holding = true;
  test::LoopbackHttpServer server;
};

TEST_F(HttpClientTest, StatusBodyAndHeadersOfSynchronousRequests) {
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"GET", "/hello", 200, "hello body"},
      {"HEAD", "/hello", 200, ""},
      {"GET", "/missing", 404, ""},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.url = server.url(c.path);
    HttpResponse response = HttpClient::send(request);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path << " " << response.error;
    EXPECT_EQ(response.body, c.body) << c.method << " " << c.path;
  }
  HttpResponse hello = HttpClient::send(get(server.url("/hello")));
  EXPECT_EQ(hello.header("last-modified"), "Tue, 01 Jan 2013 00:00:00 GMT");
  EXPECT_EQ(hello.header("X-Absent"), "");
}

TEST_F(HttpClientTest, NoAnswerIsStatusZero) {
  HttpResponse refused = HttpClient::send(get("http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/"));
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_FALSE(refused.timedOut);

  HttpRequest slow = get(server.url("/slow"));
  slow.timeout = 300ms;
  HttpResponse late = HttpClient::send(slow);
  EXPECT_EQ(late.status, 0);
  EXPECT_TRUE(late.timedOut);
  EXPECT_TRUE(late.body.empty());
}

TEST_F(HttpClientTest, LargeBodiesArriveWholeAndTheSizeCapHolds) {
  HttpResponse big = HttpClient::send(get(server.url("/big")));
  ASSERT_EQ(big.status, 200);
  EXPECT_EQ(big.body, bigBody);

  HttpRequest cappedRequest = get(server.url("/big"));
  cappedRequest.maxResponseBytes = 1 << 20;
  HttpResponse capped = HttpClient::send(cappedRequest);
  EXPECT_EQ(capped.status, 0);
  EXPECT_TRUE(capped.body.empty());
  EXPECT_NE(capped.error.find("larger"), std::string::npos);
}

// The cap holds whether the length is announced or not; an announced length over the cap fails at
// once, without waiting for a body the client would refuse anyway.
TEST_F(HttpClientTest, TheSizeCapHoldsForAnnouncedAndChunkedAnswers) {
  HttpRequest huge = get(server.url("/huge"));
  huge.maxResponseBytes = 1 << 20;
  huge.timeout = 20s;
  HttpResponse refused = HttpClient::send(huge);
  release();
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.timedOut) << "failed only after the time-out, not on the announced length";
  EXPECT_NE(refused.error.find("larger"), std::string::npos) << refused.error;

  HttpRequest chunked = get(server.url("/chunked"));
  HttpResponse whole = HttpClient::send(chunked);
  ASSERT_EQ(whole.status, 200) << whole.error;
  EXPECT_EQ(whole.body, bigBody.substr(0, std::size_t{2} << 20));
  chunked.maxResponseBytes = 1 << 20;
  HttpResponse capped = HttpClient::send(chunked);
  EXPECT_EQ(capped.status, 0);
  EXPECT_TRUE(capped.body.empty());
  EXPECT_NE(capped.error.find("larger"), std::string::npos) << capped.error;
}

TEST_F(HttpClientTest, CompressedAnswersAreDecoded) {
  HttpRequest request = get(server.url("/gzip"));
  request.acceptCompressed = true;
  HttpResponse response = HttpClient::send(request);
  ASSERT_EQ(response.status, 200);
  EXPECT_EQ(response.body, std::string(10000, 'z'));
}

TEST_F(HttpClientTest, MultipartFormIsSentByteForByte) {
  MultipartForm form("0xKhTmLbOuNdArY");
  form.addField("uid", "12345");
  form.addFile("file", "a.jpg", "image/jpeg", std::string("\xff\xd8\x00\x01", 4));
  std::string expectedBody =
      "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n12345\r\n"
      "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n" +
      std::string("\xff\xd8\x00\x01", 4) + "\r\n--0xKhTmLbOuNdArY--\r\n";
  EXPECT_EQ(form.body(), expectedBody);

  HttpRequest request = get(server.url("/echo"));
  request.method = "POST";
  // The test server would parse a multipart body; as plain bytes it echoes what went on the wire.
  request.headers = {{"Content-Type", "application/octet-stream"}};
  request.body = form.body();
  HttpResponse response = HttpClient::send(request);
  ASSERT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "application/octet-stream|" + expectedBody);
  EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=0xKhTmLbOuNdArY");
}

TEST_F(HttpClientTest, AsynchronousRequestsCompleteOnTheRunLoop) {
  RunLoop main;
  OperationQueue workers(5);
  std::vector<int> statuses;
  std::atomic<int> onLoopThread{0};
  for (const char* path : {"/hello", "/missing"}) {
    HttpClient::sendAsync(get(server.url(path)), workers, main, [&](HttpResponse response) {
      statuses.push_back(response.status);
      if (main.isLoopThread()) ++onLoopThread;
    });
  }
  ASSERT_TRUE(main.runUntil([&] { return statuses.size() == 2; }, 5000ms));
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<int>{200, 404}));
  EXPECT_EQ(onLoopThread.load(), 2);
}

TEST_F(HttpClientTest, AnAnswerAfterItsLoopIsGoneIsDropped) {
  OperationQueue workers(1);
  bool delivered = false;
  {
    RunLoop shortLived;
    HttpRequest slow = get(server.url("/slow"));
    HttpClient::sendAsync(slow, workers, shortLived, [&](HttpResponse) { delivered = true; });
  }
  release();  // the answer comes after its loop is gone
  workers.waitUntilAllFinished();
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace zorva
