#include "platform/ui/WebView.h"

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace zorva::ui {

WebView::WebView() { setBackgroundColor(Color::white()); }

WebView::WebView(Rect frame) : ScrollView(frame) { setBackgroundColor(Color::white()); }

WebView::~WebView() {
  *alive_ = false;
  if (engine_) engine_->cancel();
}

WebEngine& WebView::engine() {
  if (!engine_) engine_ = WebEngine::factory()();
  return *engine_;
}

std::string WebView::currentUrl() const {
  if (index_ < 0) return {};
  return history_[static_cast<std::size_t>(index_)].url;
}

bool WebView::ask(const std::string& url, NavigationType type) {
  auto d = webDelegate();
  return !d || d->shouldStartLoadWithRequest(*this, url, type);
}

void WebView::loadRequest(const std::string& url) {
  if (!ask(url, NavigationType::Other)) return;
  navigate(Entry{url, {}, false});
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
  if (!ask(baseUrl.empty() ? "about:blank" : baseUrl, NavigationType::Other)) return;
  navigate(Entry{baseUrl, html, true});
}

void WebView::navigate(Entry entry) {
  // A new page drops the pages ahead of the current one.
  history_.resize(static_cast<std::size_t>(index_ + 1));
  history_.push_back(std::move(entry));
  index_ = static_cast<int>(history_.size()) - 1;
  start(history_.back());
}

void WebView::goBack() {
  if (!canGoBack() || !ask(history_[static_cast<std::size_t>(index_ - 1)].url, NavigationType::BackForward)) return;
  --index_;
  start(history_[static_cast<std::size_t>(index_)]);
}

void WebView::goForward() {
  if (!canGoForward() || !ask(history_[static_cast<std::size_t>(index_ + 1)].url, NavigationType::BackForward)) return;
  ++index_;
  start(history_[static_cast<std::size_t>(index_)]);
}

void WebView::reload() {
  if (index_ < 0 || !ask(currentUrl(), NavigationType::Reload)) return;
  start(history_[static_cast<std::size_t>(index_)]);
}

void WebView::start(const Entry& entry) {
  engine().cancel();
  loading_ = true;
  if (auto d = webDelegate()) d->webViewDidStartLoad(*this);
  auto alive = alive_;
  auto finish = [this, alive](WebEngine::Answer answer) {
    if (!*alive || !loading_) return;
    loading_ = false;
    auto keep = shared_from_this();
    if (answer.html) {
      show(*answer.html);
      if (auto d = webDelegate()) d->webViewDidFinishLoad(*this);
    } else if (auto d = webDelegate()) {
      d->didFailLoadWithError(*this, answer.error);
    }
  };
  if (entry.isHtml) {
    Application::shared().runLoop().post([finish, html = entry.html] { finish(WebEngine::Answer{html, {}}); });
  } else {
    engine().fetch(entry.url, finish);
  }
}

void WebView::show(const std::string& html) {
  html_ = html;
  page_ = renderHtml(html);
  laidOut_.reset();
  laidOutWidth_ = -1;
  if (!picture_) {
    picture_ = std::make_shared<ImageView>();
    picture_->setUserInteractionEnabled(false);
    addSubview(picture_);
  }
  setContentOffset(Point{0, 0});
  lay();
}

void WebView::lay() {
  if (!picture_ || html_.empty()) return;
  const double width = bounds().size.width;
  if (laidOut_ && laidOutWidth_ == width) return;
  laidOut_ = std::make_unique<HtmlPage>(html_, width);
  laidOutWidth_ = width;
  const Size size = laidOut_->size();
  picture_->setImage(Image::fromBitmap(laidOut_->draw()));
  picture_->setFrame(Rect::make(0, 0, size.width, size.height));
  setContentSize(Size{width, size.height});
}

void WebView::layoutSubviews() {
  ScrollView::layoutSubviews();
  lay();
}

bool WebView::tapLink(std::string_view text) {
  for (const auto& link : page_.links) {
    if (link.text != text) continue;
    const std::string url = resolveUrl(currentUrl(), link.href);
    if (!ask(url, NavigationType::LinkClicked)) return true;
    navigate(Entry{url, {}, false});
    return true;
  }
  return false;
}

void WebView::touchesEnded(const TouchSet& touches, const Event& event) {
  if (!laidOut_ || isDragging()) {
    ScrollView::touchesEnded(touches, event);
    return;
  }
  const auto href = laidOut_->linkAt(touches.front()->locationInView(this));
  if (!href) return;
  for (const auto& link : page_.links) {
    if (link.href == *href) {
      tapLink(link.text);
      return;
    }
  }
}

bool WebView::connectProperty(std::string_view property, const std::shared_ptr<Object>& target) {
  if (property == "delegate") {
    if (auto typed = std::dynamic_pointer_cast<WebViewDelegate>(target)) {
      setWebDelegate(typed);
      return true;
    }
  }
  return ScrollView::connectProperty(property, target);
}

}  // namespace zorva::ui
