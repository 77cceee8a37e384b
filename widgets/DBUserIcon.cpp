#include "widgets/DBUserIcon.h"

#include <cmath>

#include "platform/ui/BitmapOps.h"
#include "platform/ui/Image.h"
#include "store/DBCenter.h"
#include "widgets/ImageResize.h"

namespace zorva::ui {

namespace {

constexpr const char* kBoyImage = "male_zorva_bear.png";
constexpr const char* kGirlImage = "female_zorva_bear.png";

struct PortraitFile {
  std::filesystem::path path;
  std::filesystem::file_time_type written{};
};

// The device's copy of a portrait address, where the store keeps it.
std::optional<PortraitFile> portraitFile(const DBCenter& store, const std::string& url) {
  if (url.empty()) return std::nullopt;
  const auto path = store.MD5IconName(url);
  if (!path) return std::nullopt;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(*path, error);
  if (error) return std::nullopt;
  return PortraitFile{*path, written};
}

// The portrait as the store reads it; null when there is none or it does not decode.
std::shared_ptr<const Image> readPortrait(const DBCenter& store, const std::string& url) {
  const auto bytes = store.ReadUserIcon(url);
  return bytes ? DBUserIcon::portraitFromBytes(*bytes) : nullptr;
}

}  // namespace

DBUserIcon& DBUserIcon::Share() {
  static DBUserIcon cache;
  return cache;
}

DBUserIcon& DBUserIcon::ShareNearby() {
  static DBUserIcon cache;
  return cache;
}

DBUserIcon::DBUserIcon(std::size_t capacity)
    : boy_(Image::named(kBoyImage)), girl_(Image::named(kGirlImage)), capacity_(std::max<std::size_t>(capacity, 1)) {}

void DBUserIcon::put(std::int32_t uid, Entry entry) {
  if (const auto old = entries_.find(uid); old != entries_.end()) {
    recency_.erase(old->second.age);
    entries_.erase(old);
  }
  recency_.push_front(uid);
  entry.age = recency_.begin();
  entries_[uid] = std::move(entry);
  while (entries_.size() > capacity_) {
    entries_.erase(recency_.back());
    recency_.pop_back();
  }
}

void DBUserIcon::ReLoadIcon(const std::vector<PortraitUser>& users, std::int32_t /*kind*/) {
  const auto store = DBCenter::ShareDBCenter();
  for (const PortraitUser& user : users) {
    const auto file = portraitFile(*store, user.portraitUrl);
    const auto cached = entries_.find(user.uid);
    // A cached user is read again when his portrait file is another or was written since: keeping
    // the entry would go on showing his old portrait after he changed it, for the whole process.
    if (cached != entries_.end() &&
        (!file || (cached->second.file == file->path && cached->second.written == file->written)))
      continue;
    if (!file) continue;
    auto image = readPortrait(*store, user.portraitUrl);
    if (!image) continue;
    put(user.uid, Entry{std::move(image), file->path, file->written, {}});
  }
}

void DBUserIcon::ReLoadIconOne(const PortraitUser& user, const std::string& url) {
  const auto store = DBCenter::ShareDBCenter();
  if (const auto file = portraitFile(*store, url)) {
    if (auto image = readPortrait(*store, url)) {
      put(user.uid, Entry{std::move(image), file->path, file->written, {}});
      return;
    }
  }
  put(user.uid, Entry{user.gender != 0 ? boy_ : girl_, {}, {}, {}});
}

std::shared_ptr<const Image> DBUserIcon::icon(std::int32_t uid) {
  const auto found = entries_.find(uid);
  if (found == entries_.end()) return nullptr;
  recency_.splice(recency_.begin(), recency_, found->second.age);
  return found->second.image;
}

std::shared_ptr<const Image> DBUserIcon::portraitFromBytes(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  auto pixels = Bitmap::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return pixels ? Image::fromBitmap(std::move(*pixels)) : nullptr;
}

std::shared_ptr<const Image> DBUserIcon::defaultPortrait(std::int32_t gender) {
  return Image::named(gender == 0 ? kGirlImage : kBoyImage);
}

std::shared_ptr<const Image> DBUserIcon::createRoundedRectImage(const std::shared_ptr<const Image>& image, Size size) {
  if (!image) return nullptr;
  const double w = std::trunc(size.width);
  const double h = std::trunc(size.height);
  if (w <= 0 || h <= 0) return nullptr;
  const Bitmap stretched = resizedImage(OrientedPicture{image->bitmap(), ImageOrientation::Up}, Size{w, h});
  return Image::fromBitmap(roundedCorners(stretched, kCornerRadius));
}

}  // namespace zorva::ui
