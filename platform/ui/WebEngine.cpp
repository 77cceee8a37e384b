#include "platform/ui/WebEngine.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

#include "platform/HttpClient.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/qt/QtInterop.h"

namespace zorva::ui {

namespace {

class HttpWebEngine : public WebEngine {
 public:
  void fetch(const std::string& url, Done done) override {
    const int generation = ++generation_;
    const QUrl parsed(QString::fromStdString(url));
    if (!parsed.isValid() || (parsed.scheme() != "http" && parsed.scheme() != "https")) {
      // Only web pages: no local files, no other schemes.
      post([done = std::move(done)] { done(Answer{std::nullopt, "unsupported URL"}); });
      return;
    }
    HttpRequest request;
    request.url = url;
    request.acceptCompressed = true;
    request.maxResponseBytes = 4u << 20;
    auto alive = alive_;
    HttpClient::sendAsync(request, queue_, Application::shared().runLoop(),
                          [this, alive, generation, done = std::move(done)](HttpResponse response) {
                            if (!*alive || generation != generation_) return;
                            if (response.ok()) done(Answer{response.body, {}});
                            else done(Answer{std::nullopt, response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error});
                          });
  }
  void cancel() override { ++generation_; }
  ~HttpWebEngine() override { *alive_ = false; }

 private:
  static void post(std::function<void()> task) { Application::shared().runLoop().post(std::move(task)); }
  OperationQueue queue_{1, "web"};
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::function<std::shared_ptr<WebEngine>()>& WebEngine::factory() {
  static std::function<std::shared_ptr<WebEngine>()> make = [] { return makeHttp(); };
  return make;
}

std::shared_ptr<WebEngine> WebEngine::makeHttp() { return std::make_shared<HttpWebEngine>(); }

void FakeWebEngine::fetch(const std::string& url, Done done) {
  fetched.push_back(url);
  const int generation = ++generation_;
  const auto it = pages.find(url);
  Answer answer = it == pages.end() ? Answer{std::nullopt, "not found: " + url} : Answer{it->second, {}};
  Application::shared().runLoop().post([this, generation, answer = std::move(answer), done = std::move(done)] {
    if (generation == generation_) done(answer);
  });
}

namespace {
// A document that loads no resource from files or the network: only images written into the page.
// A refused picture is a blank one: given nothing, Qt's image handler would read a plain path
// ("/home/...") from the disk itself.
class PageDocument : public QTextDocument {
 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    if (name.scheme() == "data") return QTextDocument::loadResource(type, name);
    if (type == QTextDocument::ImageResource) {
      QImage blank(1, 1, QImage::Format_ARGB32);
      blank.fill(Qt::transparent);
      return blank;
    }
    return {};
  }
};
}  // namespace

HtmlText renderHtml(const std::string& html) {
  PageDocument document;
  document.setHtml(QString::fromStdString(html));
  HtmlText out;
  out.title = document.metaInformation(QTextDocument::DocumentTitle).toStdString();
  out.text = document.toPlainText().toStdString();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isAnchor()) continue;
      const std::string href = fragment.charFormat().anchorHref().toStdString();
      if (href.empty()) continue;
      // Pieces of one link in a row join up.
      if (!out.links.empty() && out.links.back().href == href && it != block.begin()) {
        out.links.back().text += fragment.text().toStdString();
      } else {
        out.links.push_back({fragment.text().toStdString(), href});
      }
    }
  }
  return out;
}

struct HtmlPage::Impl {
  PageDocument document;
};

HtmlPage::HtmlPage(const std::string& html, double width) : impl_(std::make_unique<Impl>()) {
  impl_->document.setDefaultFont(qt::font(Font::system(15)));
  impl_->document.setDocumentMargin(8);
  impl_->document.setHtml(QString::fromStdString(html));
  impl_->document.setTextWidth(std::max(1.0, width));
}

HtmlPage::~HtmlPage() = default;

Size HtmlPage::size() const {
  const QSizeF s = impl_->document.size();
  return Size{s.width(), s.height()};
}

Bitmap HtmlPage::draw() const {
  const QSizeF s = impl_->document.size();
  QImage picture(std::max(1, static_cast<int>(std::ceil(s.width()))), std::max(1, static_cast<int>(std::ceil(s.height()))),
                 QImage::Format_RGBA8888);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  impl_->document.drawContents(&painter);
  painter.end();
  return qt::bitmap(std::move(picture));
}

std::optional<std::string> HtmlPage::linkAt(Point point) const {
  const QString href = impl_->document.documentLayout()->anchorAt(QPointF(point.x, point.y));
  if (href.isEmpty()) return std::nullopt;
  return href.toStdString();
}

std::string resolveUrl(const std::string& base, const std::string& href) {
  const QUrl relative(QString::fromStdString(href));
  if (base.empty() || !relative.isRelative()) return href;
  return QUrl(QString::fromStdString(base)).resolved(relative).toString().toStdString();
}

}  // namespace zorva::ui
