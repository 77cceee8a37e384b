#include "platform/ui/WebView.h"

#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"

namespace zorva::ui {

namespace {
constexpr double Margin = 8;
}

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

void WebView::stopLoading() {
  if (!loading_) return;
  loading_ = false;
  engine().cancel();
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
  page_ = renderHtml(html);
  if (!text_) {
    text_ = std::make_shared<Label>();
    text_->setNumberOfLines(0);
    text_->setLineBreakMode(LineBreak::WordWrap);
    text_->setFont(Font::system(15));
    text_->setBackgroundColor(Color::clear());
    addSubview(text_);
  }
  text_->setText(page_.text);
  setContentOffset(Point{0, 0});
  setNeedsLayout();
}

void WebView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!text_) return;
  const double width = std::max(0.0, bounds().size.width - 2 * Margin);
  const Size size = TextMetrics::shared().size(text_->text(), text_->font(), Size{width, 1e9}, LineBreak::WordWrap);
  text_->setFrame(Rect::make(Margin, Margin, width, size.height));
  setContentSize(Size{bounds().size.width, size.height + 2 * Margin});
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
  if (!text_ || isDragging() || page_.links.empty()) {
    ScrollView::touchesEnded(touches, event);
    return;
  }
  // The line under the finger; the first link shown on it is followed.
  const Point at = touches.front()->locationInView(text_.get());
  const auto& lines = text_->laidOutLines();
  const auto& origins = text_->lineOrigins();
  const double lineHeight = TextMetrics::shared().lineHeight(text_->font());
  for (std::size_t i = 0; i < lines.size() && i < origins.size(); ++i) {
    if (at.y < origins[i].y || at.y >= origins[i].y + lineHeight) continue;
    for (const auto& link : page_.links) {
      if (!link.text.empty() && lines[i].text.find(link.text) != std::string::npos) {
        tapLink(link.text);
        return;
      }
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
