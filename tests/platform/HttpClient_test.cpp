#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/HttpClientLink.h"
#include "platform/HttpReadStream.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MultipartForm.h"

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
    // Redirects: to a path, relative to the folder, absolute, in a loop, out of http, after a post.
    s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    s.Get("/folder/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("next", 301); });
    s.Get("/folder/next", [](const httplib::Request&, httplib::Response& res) { res.set_content("next body", "text/plain"); });
    s.Get("/absolute", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.url("/hello")); });
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    s.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/file"); });
    s.Post("/posted", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/method", 303); });
    s.Post("/kept", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/method", 307); });
    s.Get("/method", [](const httplib::Request&, httplib::Response& res) { res.set_content("GET", "text/plain"); });
    s.Post("/method", [](const httplib::Request& req, httplib::Response& res) { res.set_content("POST " + req.body, "text/plain"); });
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
      // Redirects are followed within http, a bounded number of times.
      {"GET", "/moved", 200, "hello body"},
      {"GET", "/folder/moved", 200, "next body"},
      {"GET", "/absolute", 200, "hello body"},
      {"POST", "/posted", 200, "GET"},      // 303: the post goes on as a GET
      {"POST", "/kept", 200, "POST form"},  // 307: the same post to the new address
      {"GET", "/loop", 0, ""},
      {"GET", "/to-ftp", 0, ""},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.url = server.url(c.path);
    request.body = "form";
    HttpResponse response = HttpClient::send(request);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path << " " << response.error;
    EXPECT_EQ(response.body, c.body) << c.method << " " << c.path;
    EXPECT_EQ(response.error.empty(), c.status != 0) << c.path << " " << response.error;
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
  test::MultipartForm form("0xKhTmLbOuNdArY");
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

TEST(HttpClientLink, AddressesAndRedirectTargets) {
  struct Case {
    const char* text;
    bool valid;
    const char* scheme;
    const char* host;
    int port;
    const char* target;
  } cases[] = {
      {"http://example.com", true, "http", "example.com", 80, "/"},
      {"HTTPS://user:pw@example.com:8443/a/b?x=1+2#part", true, "https", "example.com", 8443, "/a/b?x=1+2"},
      {"http://[::1]:8080/v?q", true, "http", "::1", 8080, "/v?q"},
      {"http://host/a b/\xe4\xbd\xa0", true, "http", "host", 80, "/a%20b/%E4%BD%A0"},
      {"file:///tmp/a%20b.m4a", true, "file", "", 0, "/tmp/a b.m4a"},
      {"file://elsewhere/tmp/x", false, "", "", 0, ""},
      {"ftp://host/x", false, "", "", 0, ""},
      {"http://host:0/", false, "", "", 0, ""},
      {"http://host:99999/", false, "", "", 0, ""},
      {"http://host:8x/", false, "", "", 0, ""},
      {"http:///nohost", false, "", "", 0, ""},
      {"example.com/x", false, "", "", 0, ""},
      // A host that would end the request line or a header is no host.
      {"http://a\r\nX-Injected: 1/p", false, "", "", 0, ""},
      {"http://a b/", false, "", "", 0, ""},
      {"http://[::1\n]/", false, "", "", 0, ""},
      {"http://[fe80::1%25eth0]:81/", true, "http", "fe80::1%25eth0", 81, "/"},
      // A zero byte would cut the path short of the one named; "%-1" is no escape.
      {"file:///tmp/a%00.m4a", false, "", "", 0, ""},
      {"file:///tmp/%-1%4g%41", true, "file", "", 0, "/tmp/%-1%4gA"},
  };
  for (const auto& c : cases) {
    auto url = httplink::parseUrl(c.text);
    ASSERT_EQ(url.has_value(), c.valid) << c.text;
    if (!url) continue;
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->port, c.port) << c.text;
    EXPECT_EQ(url->target, c.target) << c.text;
  }

  const httplink::Url base = *httplink::parseUrl("https://example.com/a/b/c?q=1");
  struct Redirect {
    const char* location;
    const char* expected;  // scheme://host:port target, or "" when it is not followed
  } redirects[] = {
      {"/root", "https://example.com:443/root"},
      {"d?x", "https://example.com:443/a/b/d?x"},
      {"//other.org/p", "https://other.org:443/p"},
      {"http://other.org:81/p#frag", "http://other.org:81/p"},
      {"file:///etc/passwd", ""},
      {"  ", ""},
      {"http://evil\tx/p", ""},
  };
  for (const auto& r : redirects) {
    auto next = httplink::redirectTarget(base, r.location);
    const std::string got = next ? next->scheme + "://" + next->host + ":" + std::to_string(next->port) + next->target : "";
    EXPECT_EQ(got, r.expected) << r.location;
  }
}

// Only digits are a length: anything else leaves the answer to its framing, never a wrong reserve.
TEST(HttpClientLink, ContentLengths) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"0", 0},
      {" 1024\t", 1024},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(httplink::contentLength(text), length) << text;
}

// The whole download through the owner's slices; the end or the error is told once.
std::pair<std::string, HttpReadStream::Event> readAll(HttpReadStream& stream) {
  std::string got;
  HttpReadStream::Event last = HttpReadStream::Event::BytesAvailable;
  EXPECT_TRUE(stream.open());
  while (stream.runFor(100ms, [&](HttpReadStream::Event event) {
    last = event;
    std::uint8_t buffer[4096];
    long n;
    while ((n = stream.read(buffer, sizeof buffer)) > 0) got.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
  })) {
  }
  EXPECT_FALSE(stream.runFor(10ms, [](HttpReadStream::Event) { ADD_FAILURE() << "told twice"; }));
  return {got, last};
}

TEST_F(HttpClientTest, ReadStreamsDownloadFollowRedirectsAndReportFailures) {
  using Event = HttpReadStream::Event;
  HttpReadStream big(server.url("/big"));
  EXPECT_EQ(readAll(big), std::make_pair(bigBody, Event::EndEncountered));

  HttpReadStream moved(server.url("/folder/moved"));
  EXPECT_EQ(readAll(moved), std::make_pair(std::string("next body"), Event::EndEncountered));

  HttpReadStream missing(server.url("/missing"));
  EXPECT_EQ(readAll(missing).second, Event::ErrorOccurred);
  EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();
  std::uint8_t byte;
  EXPECT_EQ(missing.read(&byte, 1), -1);

  HttpReadStream looping(server.url("/loop"), {.maxRedirects = 3});
  EXPECT_EQ(readAll(looping).second, Event::ErrorOccurred);

  const auto file = std::filesystem::temp_directory_path() / ("read stream " + std::to_string(::getpid()) + ".bin");
  std::ofstream(file, std::ios::binary) << bigBody.substr(0, 200'000);
  HttpReadStream local("file://" + file.string());
  EXPECT_EQ(readAll(local), std::make_pair(bigBody.substr(0, 200'000), Event::EndEncountered));
  std::filesystem::remove(file);
  HttpReadStream gone("file://" + file.string());
  EXPECT_EQ(readAll(gone).second, Event::ErrorOccurred);
}

TEST_F(HttpClientTest, AReadStreamIsWokenAndClosedWhileItsServerHoldsTheAnswer) {
  HttpReadStream held(server.url("/slow"));
  ASSERT_TRUE(held.open());
  std::thread waker([&] { held.wake(); });
  // A woken slice ends without an event; a slice runs out without one too.
  EXPECT_TRUE(held.runFor(60'000ms, [](HttpReadStream::Event) { ADD_FAILURE() << "no event while held"; }));
  waker.join();
  EXPECT_TRUE(held.runFor(20ms, [](HttpReadStream::Event) { ADD_FAILURE() << "no event while held"; }));
  held.close();  // returns while the server still holds the answer
  EXPECT_EQ(held.error(), "closed");
}

// Answers every connection with the same bytes as they stand, then closes it: for status lines no
// well-behaved server would send.
class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawAnswerServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;  // the listener was shut down
      std::string head;
      char buffer[1024];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const auto got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      std::size_t sent = 0;
      while (sent < answer_.size()) {
        const auto put = ::send(connection, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
      }
      ::shutdown(connection, SHUT_RDWR);
      ::close(connection);
    }
  }

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(HttpClientStatusLine, AStatusOutsideOneHundredToFiveHundredNinetyNineIsAFailureWithItsReason) {
  struct Case {
    const char* answer;
    int status;  // 0: a failure with a reason naming the status
    const char* body;
  };
  const Case cases[] = {
      {"HTTP/1.1 000 OK\r\nContent-Length: 5\r\n\r\nhello", 0, ""},
      {"HTTP/1.1 000 OK\r\n\r\nhello", 0, ""},
      {"HTTP/1.1 099 Early\r\nContent-Length: 2\r\n\r\nhi", 0, ""},
      {"HTTP/1.1 600 Beyond\r\nContent-Length: 2\r\n\r\nhi", 0, ""},
      {"HTTP/1.1 999 Whatever\r\n\r\n", 0, ""},
      {"HTTP/1.1 599 Last\r\nContent-Length: 2\r\n\r\nhi", 599, "hi"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
  };
  for (const auto& c : cases) {
    RawAnswerServer server(c.answer);
    HttpRequest request = get(server.url("/list"));
    request.timeout = 5s;
    const HttpResponse response = HttpClient::send(request);
    EXPECT_EQ(response.status, c.status) << c.answer;
    EXPECT_EQ(response.body, c.body) << c.answer;
    if (c.status == 0) {
      EXPECT_NE(response.error.find("invalid status"), std::string::npos) << c.answer << ": " << response.error;
    } else {
      EXPECT_EQ(response.error, "") << c.answer;
    }

    HttpReadStream stream(server.url("/song.m4a"));
    const auto [bytes, last] = readAll(stream);
    if (c.status == 0 || c.status >= 400) {
      EXPECT_EQ(last, HttpReadStream::Event::ErrorOccurred) << c.answer;
      EXPECT_EQ(bytes, "") << c.answer;
      if (c.status == 0) {
        EXPECT_NE(stream.error().find("invalid status"), std::string::npos) << c.answer << ": " << stream.error();
      }
    } else {
      EXPECT_EQ(std::make_pair(bytes, last), std::make_pair(std::string(c.body), HttpReadStream::Event::EndEncountered)) << c.answer;
    }
  }
}

// A certificate for 127.0.0.1 that signs itself, as PEM files: trusted by no one.
void writeSelfSignedCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  ASSERT_NE(pkey, nullptr);
  X509* x509 = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
  X509_gmtime_adj(X509_getm_notBefore(x509), 0);
  X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
  X509_set_pubkey(x509, pkey);
  X509_NAME* name = X509_get_subject_name(x509);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(x509, name);
  ASSERT_GT(X509_sign(x509, pkey, EVP_sha256()), 0);
  FILE* out = std::fopen(certificate.c_str(), "w");
  PEM_write_X509(out, x509);
  std::fclose(out);
  out = std::fopen(key.c_str(), "w");
  PEM_write_PrivateKey(out, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(x509);
  EVP_PKEY_free(pkey);
}

TEST(HttpClientTls, AServerWhoseCertificateNoOneVouchesForIsRefused) {
  const auto folder = std::filesystem::temp_directory_path() / ("zorva-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  writeSelfSignedCertificate(folder / "cert.pem", folder / "key.pem");
  httplib::SSLServer tls((folder / "cert.pem").c_str(), (folder / "key.pem").c_str());
  ASSERT_TRUE(tls.is_valid());
  tls.Get("/secret", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
  const int port = tls.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { tls.listen_after_bind(); });
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/secret";

  // The server itself answers a client that checks nothing...
  httplib::Client trusting("https://127.0.0.1:" + std::to_string(port));
  trusting.enable_server_certificate_verification(false);
  auto answer = trusting.Get("/secret");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "secret");
  // ...and neither a request nor a download goes through.
  HttpResponse refused = HttpClient::send(get(url));
  EXPECT_EQ(refused.status, 0);
  EXPECT_TRUE(refused.body.empty());
  EXPECT_FALSE(refused.error.empty());
  HttpReadStream stream(url);
  EXPECT_EQ(readAll(stream), std::make_pair(std::string(), HttpReadStream::Event::ErrorOccurred));

  tls.stop();
  serving.join();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zorva
