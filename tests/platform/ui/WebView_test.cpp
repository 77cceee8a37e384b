#include "platform/ui/WebView.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::ui {
namespace {

// The in-app browser's toolbar: its history buttons follow the web view only when a load ends.
struct Browser : WebViewDelegate {
  std::shared_ptr<Button> back = std::make_shared<Button>(Rect::make(0, 416, 60, 44));
  std::shared_ptr<Button> forward = std::make_shared<Button>(Rect::make(60, 416, 60, 44));
  std::vector<std::string> log;
  bool openLinksOutside = false;

  void checkIfCanDo(WebView& v) {
    back->setEnabled(v.canGoBack());
    forward->setEnabled(v.canGoForward());
  }
  bool shouldStartLoadWithRequest(WebView&, const std::string& url, NavigationType type) override {
    log.push_back("ask " + url + " " + std::to_string(static_cast<int>(type)));
    return !(openLinksOutside && type == NavigationType::LinkClicked);
  }
  void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
  void webViewDidFinishLoad(WebView& v) override {
    log.push_back("finish");
    checkIfCanDo(v);
  }
  void didFailLoadWithError(WebView& v, const std::string& error) override {
    log.push_back("fail " + error);
    checkIfCanDo(v);
  }
};

class WebViewTest : public test::UiFixture {
 protected:
  WebViewTest() {
    engine->pages["http://h/a.html"] = "<html><head><title>A</title></head><body><p>第一页 <a href=\"b.html\">next</a></p></body></html>";
    engine->pages["http://h/b.html"] = "<p>第二页 <a href=\"http://h/a.html\">home</a></p>";
    web->setEngine(engine);
    web->setWebDelegate(browser);
    window->addSubview(web);
    browser->back->setEnabled(false);
    browser->forward->setEnabled(false);
  }
  std::shared_ptr<FakeWebEngine> engine = std::make_shared<FakeWebEngine>();
  std::shared_ptr<WebView> web = std::make_shared<WebView>(Rect::make(0, 64, 320, 352));
  std::shared_ptr<Browser> browser = std::make_shared<Browser>();
};

TEST_F(WebViewTest, HistoryButtonsFollowFinishedLoads) {
  struct Step {
    const char* name;
    std::function<void(WebView&)> act;
    bool backBeforeFinish;  // the buttons still show the last finished load's state
    bool back;
    bool forward;
    const char* url;
  };
  const Step steps[] = {
      {"open", [](WebView& v) { v.loadRequest("http://h/a.html"); }, false, false, false, "http://h/a.html"},
      {"follow a link", [](WebView& v) { v.tapLink("next"); }, false, true, false, "http://h/b.html"},
      {"back", [](WebView& v) { v.goBack(); }, true, false, true, "http://h/a.html"},
      {"forward", [](WebView& v) { v.goForward(); }, false, true, false, "http://h/b.html"},
      {"a new link drops the forward pages", [](WebView& v) { v.goBack(); }, true, false, true, "http://h/a.html"},
      {"", [](WebView& v) { v.tapLink("next"); }, false, true, false, "http://h/b.html"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.act(*web);
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(browser->back->enabled(), s.backBeforeFinish);
    driver.settle();
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(browser->back->enabled(), s.back);
    EXPECT_EQ(browser->forward->enabled(), s.forward);
    EXPECT_EQ(web->currentUrl(), s.url);
  }
  EXPECT_EQ(web->page().links.size(), 1u);
  EXPECT_NE(web->page().text.find("第二页"), std::string::npos);
  web->reload();
  driver.settle();
  EXPECT_EQ(engine->fetched.back(), "http://h/b.html");
  EXPECT_EQ(browser->log[browser->log.size() - 3], "ask http://h/b.html 3");
}

TEST_F(WebViewTest, ATouchOnALinkFollowsItAndElsewhereDoesNothing) {
  engine->pages["http://h/c.html"] = "<p><a href=\"b.html\">next page</a></p><p>plain words under the link</p>";
  web->loadRequest("http://h/c.html");
  driver.settle();
  ASSERT_EQ(web->page().links.size(), 1u);
  EXPECT_GT(web->contentSize().height, 20);
  browser->log.clear();
  driver.tapAt({200, 64 + 14});  // right of the link's text, on its line
  driver.tapAt({20, 64 + 40});   // the plain paragraph
  EXPECT_TRUE(browser->log.empty());
  driver.tapAt({20, 64 + 14});   // on "next page"
  EXPECT_EQ(browser->log, (std::vector<std::string>{"ask http://h/b.html 0", "start", "finish"}));
  driver.settle();
  EXPECT_EQ(web->currentUrl(), "http://h/b.html");
}

TEST_F(WebViewTest, FailuresAndRefusedLinksLoadNothing) {
  web->loadRequest("http://h/missing.html");
  driver.settle();
  EXPECT_EQ(browser->log, (std::vector<std::string>{"ask http://h/missing.html 5", "start", "fail not found: http://h/missing.html"}));
  // A delegate that opens tapped links elsewhere (navigation type 0) keeps the page.
  browser->openLinksOutside = true;
  web->loadHTMLString("<p>你被踢下线了 <a href=\"http://h/why\">原因</a></p>", "");
  driver.settle();
  browser->log.clear();
  EXPECT_TRUE(web->tapLink("原因"));
  EXPECT_EQ(browser->log, (std::vector<std::string>{"ask http://h/why 0"}));
  EXPECT_FALSE(web->isLoading());
  EXPECT_FALSE(web->tapLink("nothing like it"));
}

TEST_F(WebViewTest, TheShippedEngineFetchesOnlyWebPages) {
  auto http = WebEngine::makeHttp();
  for (const char* url : {"file:///etc/passwd", "ftp://h/x", "not a url at all", "javascript:alert(1)"}) {
    std::optional<WebEngine::Answer> answer;
    http->fetch(url, [&](WebEngine::Answer a) { answer = std::move(a); });
    EXPECT_FALSE(answer) << "answers come on a later turn";
    driver.settle();
    ASSERT_TRUE(answer) << url;
    EXPECT_FALSE(answer->html) << url;
    EXPECT_EQ(answer->error, "unsupported URL");
  }
  EXPECT_EQ(resolveUrl("http://h/x/y.html", "a.html"), "http://h/x/a.html");
  EXPECT_EQ(resolveUrl("http://h/x/y.html", "https://o/z"), "https://o/z");
}

// A page shows only the pictures it carries itself (data: addresses): one named by a file or a web
// address is neither read nor fetched, so a page cannot show, or probe for, the person's files.
TEST(HtmlPageTest, PicturesComeOnlyFromThePageItself) {
  zorva::test::TempDir dir;
  Bitmap red(8, 8);
  red.fill(0xff0000ffu);
  const auto file = dir.path() / "red.png";
  ASSERT_TRUE(red.savePng(file));
  const std::string png = red.encodePng().value();
  const std::string inPage =
      "data:image/png;base64," + QByteArray(png.data(), static_cast<qsizetype>(png.size())).toBase64().toStdString();
  const auto redPixels = [](const Bitmap& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const std::uint32_t p = picture.pixel(x, y);
        if ((p >> 24) > 200 && ((p >> 16) & 0xff) < 50 && ((p >> 8) & 0xff) < 50 && (p & 0xff) > 200) ++count;
      }
    }
    return count;
  };
  struct Case {
    const char* name;
    std::string address;
    bool drawn;
  } cases[] = {
      {"carried in the page", inPage, true},
      {"a file address", "file://" + file.string(), false},
      {"a file path", file.string(), false},
      {"a web address", "http://127.0.0.1:9/red.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HtmlPage page("<p>before<img src=\"" + c.address + "\" width=\"8\" height=\"8\">after</p>", 200);
    EXPECT_EQ(redPixels(page.draw()) > 0, c.drawn);
  }
}

}  // namespace
}  // namespace zorva::ui
