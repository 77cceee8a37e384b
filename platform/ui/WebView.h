#pragma once

// A view showing a web page: loads an address or an HTML string through its WebEngine, keeps the
// back/forward history, and asks its delegate before every load (a tapped link is navigation type
// 0, and a delegate that refuses it can open it elsewhere). The page shows as text with its links;
// no script runs.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/WebEngine.h"

namespace zorva::ui {

class ImageView;
class WebView;

enum class NavigationType : int { LinkClicked = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4, Other = 5 };

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool shouldStartLoadWithRequest(WebView& /*view*/, const std::string& /*url*/, NavigationType /*type*/) { return true; }
  virtual void webViewDidStartLoad(WebView& /*view*/) {}
  virtual void webViewDidFinishLoad(WebView& /*view*/) {}
  virtual void didFailLoadWithError(WebView& /*view*/, const std::string& /*error*/) {}
};

class WebView : public ScrollView {
  ZORVA_UI_CLASS(WebView, ScrollView)
 public:
  WebView();
  explicit WebView(Rect frame);
  ~WebView() override;

  void setWebDelegate(std::weak_ptr<WebViewDelegate> delegate) { webDelegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> webDelegate() const { return webDelegate_.lock(); }
  // The engine (made by WebEngine::factory() unless set).
  void setEngine(std::shared_ptr<WebEngine> engine) { engine_ = std::move(engine); }
  WebEngine& engine();

  void loadRequest(const std::string& url);
  void loadHTMLString(const std::string& html, const std::string& baseUrl);
  void goBack();
  void goForward();
  void reload();
  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < static_cast<int>(history_.size()); }
  bool isLoading() const { return loading_; }
  bool scalesPageToFit = false;

  // The address shown (the last requested), the page's title, text and links.
  // The page is drawn as rich text; a tap on a link follows it.
  std::string currentUrl() const;
  const HtmlText& page() const { return page_; }
  // A tap on the link with this text (what a touch on it does); false when the page has none.
  bool tapLink(std::string_view text);

  void layoutSubviews() override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  bool connectProperty(std::string_view property, const std::shared_ptr<Object>& target) override;

 private:
  struct Entry {
    std::string url;
    std::string html;      // an HTML string's page
    bool isHtml = false;
  };
  bool ask(const std::string& url, NavigationType type);
  void navigate(Entry entry);
  void start(const Entry& entry);
  void show(const std::string& html);

  std::weak_ptr<WebViewDelegate> webDelegate_;
  std::shared_ptr<WebEngine> engine_;
  std::vector<Entry> history_;
  int index_ = -1;
  bool loading_ = false;
  HtmlText page_;
  void lay();
  std::string html_;
  std::unique_ptr<HtmlPage> laidOut_;
  double laidOutWidth_ = -1;
  std::shared_ptr<ImageView> picture_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva::ui
