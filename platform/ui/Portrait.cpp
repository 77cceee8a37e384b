#include "platform/ui/Portrait.h"

#include <QPainter>

#include <cmath>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/ui/Style.h"
#include "platform/ui/qt/QtInterop.h"

namespace zorva::ui {

namespace {

// How many generated portraits are kept for reuse, the most recently used.
constexpr std::size_t kPortraitsKept = 128;

bool isCjk(char32_t c) {
  return (c >= 0x3400 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x2ffff) ||
         (c >= 0xac00 && c <= 0xd7af) || (c >= 0x3040 && c <= 0x30ff);
}

}  // namespace

std::string portraitInitials(std::string_view nickname, std::uint32_t uid) {
  const QString name = qt::string(nickname).trimmed();
  const auto units = name.toUcs4();
  for (const char32_t c : units) {
    if (isCjk(c)) return QString::fromUcs4(&c, 1).toStdString();
    if (QChar::isLetterOrNumber(c)) break;
  }
  QString initials;
  bool atWordStart = true;
  for (const char32_t c : units) {
    const bool letter = QChar::isLetterOrNumber(c) && !isCjk(c);
    if (letter && atWordStart) {
      initials += QString::fromUcs4(&c, 1).toUpper();
      if (initials.size() >= 2) break;
    }
    atWordStart = !letter;
  }
  if (!initials.isEmpty()) return initials.toStdString();
  const std::uint32_t digits = uid % 100;
  return std::to_string(digits / 10) + std::to_string(digits % 10);
}

Color portraitColor(std::uint32_t uid) {
  // Mixed, so that neighbouring ids (often made in a row) differ in colour too.
  const std::uint32_t mixed = (uid ^ (uid >> 16)) * 0x45d9f3bu;
  return style::portraitColors[(mixed >> 16) % std::size(style::portraitColors)];
}

std::shared_ptr<const Image> generatedPortrait(std::uint32_t uid, std::string_view nickname, double side) {
  using Key = std::tuple<std::uint32_t, std::string, double, double>;
  struct Kept {
    std::shared_ptr<const Image> image;
    std::list<Key>::iterator age;
  };
  static std::mutex mutex;
  // The most recently used portraits (rooms and lists bring ever new users: the oldest go).
  static std::map<Key, Kept> cache;
  static std::list<Key> recency;
  const std::string initials = portraitInitials(nickname, uid);
  const double scale = std::max(1.0, Image::displayScale());
  const auto key = std::make_tuple(uid, initials, side, scale);
  std::lock_guard lock(mutex);
  if (auto found = cache.find(key); found != cache.end()) {
    recency.splice(recency.begin(), recency, found->second.age);
    return found->second.image;
  }

  const int pixels = std::max(1, static_cast<int>(std::lround(side * scale)));
  QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(qt::color(portraitColor(uid)));
  const double radius = pixels * 0.24;
  painter.drawRoundedRect(QRectF(0, 0, pixels, pixels), radius, radius);
  const QString text = qt::string(initials);
  QFont font = qt::font(Font::boldSystem(1));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * (text.size() > 1 ? 0.38 : 0.46)))));
  painter.setFont(font);
  painter.setPen(qt::color(style::color::textOnBrand));
  painter.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, text);
  painter.end();
  auto image = Image::fromBitmap(qt::bitmap(std::move(picture)), Size{side, side});
  recency.push_front(key);
  cache.emplace(key, Kept{image, recency.begin()});
  while (cache.size() > kPortraitsKept) {
    cache.erase(recency.back());
    recency.pop_back();
  }
  return image;
}

}  // namespace zorva::ui
