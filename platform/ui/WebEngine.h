#pragma once

// What fetches a web view's pages. The shipped engine gets http and https pages with the project's
// HTTP client; it runs no scripts. Tests put a FakeWebEngine with scripted pages in its place.
// Answers always come on a later turn of the run loop, like a network's.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace zorva::ui {

class WebEngine {
 public:
  // The page's HTML, or nothing with why.
  struct Answer {
    std::optional<std::string> html;
    std::string error;
  };
  using Done = std::function<void(Answer)>;

  virtual ~WebEngine() = default;
  virtual void fetch(const std::string& url, Done done) = 0;
  // Drops the answer of the fetch in flight.
  virtual void cancel() = 0;

  // What new web views use; tests replace it.
  static std::function<std::shared_ptr<WebEngine>()>& factory();
  static std::shared_ptr<WebEngine> makeHttp();
};

class FakeWebEngine : public WebEngine {
 public:
  std::map<std::string, std::string> pages;   // url -> html
  std::vector<std::string> fetched;           // every url asked for, in order
  void fetch(const std::string& url, Done done) override;
  void cancel() override { ++generation_; }

 private:
  int generation_ = 0;
};

// A page's text as shown, its title and its links (the text each link shows and where it goes).
struct HtmlText {
  std::string title;
  std::string text;
  struct Link {
    std::string text;
    std::string href;
  };
  std::vector<Link> links;
};
HtmlText renderHtml(const std::string& html);

// A page laid out as rich text at a width (Qt's HTML subset: text, fonts, colours, links, lists,
// tables); images load only from data: addresses. Draws itself into a bitmap and finds the link
// under a point.
class HtmlPage {
 public:
  HtmlPage(const std::string& html, double width);
  ~HtmlPage();
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;
  Size size() const;
  Bitmap draw() const;
  // The link's address under the point (page coordinates), or nothing.
  std::optional<std::string> linkAt(Point point) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
// A link resolved against the page's address ("a.html" on "http://h/x/y.html" is "http://h/x/a.html").
std::string resolveUrl(const std::string& base, const std::string& href);

}  // namespace zorva::ui
