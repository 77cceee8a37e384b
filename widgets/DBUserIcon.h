#pragma once

// Users' portraits kept in memory by user number, so that lists of people show them without
// reading files again; a user without a portrait file gets a default portrait by gender. Two
// shared caches: buddies and other users, and nearby people. The cache holds at most kMax
// portraits (the least recently used goes first) and notices a portrait file that changed. The
// portraits are read through the shared store (DBCenter MD5IconName and ReadUserIcon).
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

class Image;

// What the cache reads of a stored user.
struct PortraitUser {
  std::int32_t uid = 0;
  std::string portraitUrl;
  std::int32_t gender = 1;  // 0: female
};

class DBUserIcon {
 public:
  static constexpr std::size_t kMax = 150;
  static constexpr double kCornerRadius = 5;

  static DBUserIcon& Share();
  static DBUserIcon& ShareNearby();
  explicit DBUserIcon(std::size_t capacity = kMax);

  // Puts the portraits of users not cached yet, or whose portrait file changed since it was read;
  // a user without a portrait file gets no entry here.
  void ReLoadIcon(const std::vector<PortraitUser>& users, std::int32_t kind);
  // Puts one user's portrait (or the default by gender when there is no file), replacing any entry.
  void ReLoadIconOne(const PortraitUser& user, const std::string& url);
  // The cached portrait of the user, or null.
  [[nodiscard]] std::shared_ptr<const Image> icon(std::int32_t uid);
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

  [[nodiscard]] const std::shared_ptr<const Image>& mBoyIcon() const { return boy_; }
  [[nodiscard]] const std::shared_ptr<const Image>& mGirlIcon() const { return girl_; }

  // A portrait's bytes as a picture; null when they do not decode.
  [[nodiscard]] static std::shared_ptr<const Image> portraitFromBytes(std::string_view bytes);
  // The portrait of a user who has none: the bear of the gender (0 female).
  [[nodiscard]] static std::shared_ptr<const Image> defaultPortrait(std::int32_t gender);

  // A copy of the image stretched to size (truncated to whole points) with corners of radius 5.
  [[nodiscard]] static std::shared_ptr<const Image> createRoundedRectImage(const std::shared_ptr<const Image>& image, Size size);

 private:
  struct Entry {
    std::shared_ptr<const Image> image;
    std::filesystem::path file;  // empty for a default portrait
    std::filesystem::file_time_type written{};
    std::list<std::int32_t>::iterator age;
  };
  void put(std::int32_t uid, Entry entry);
  std::shared_ptr<const Image> boy_;
  std::shared_ptr<const Image> girl_;
  std::size_t capacity_;
  std::map<std::int32_t, Entry> entries_;
  std::list<std::int32_t> recency_;  // most recently used first
};

}  // namespace zorva::ui
