// Lint: every image the program names is in the size manifest, the manifest is well formed, every
// name of it has art (drawn by tools/artwork or shipped in data/images), and no art is unlisted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "tests/support/TempDir.h"

namespace zorva::ui {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(ZORVA_TEST_SOURCE_DIR) / ".." / ".." / "..";
const fs::path kManifestData = ZORVA_TEST_DATA_DIR;
const fs::path kManifestArt = ZORVA_TEST_ART_DIR;

std::string manifestKey(std::string name) {
  if (name.size() > 4 && text::equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".png")) {
    name.resize(name.size() - 4);
  }
  return name;
}

// Image names in string literals handed to Image::named in the program's sources.
std::map<std::string, std::string> namesInSources() {
  static const std::regex call(R"re(Image::named\(\s*"([^"]+)"\s*\))re");
  std::map<std::string, std::string> names;  // name -> where
  for (const char* folder : {"platform", "foundation", "protocol", "service", "store", "media", "widgets", "channel",
                             "im", "recordings", "me", "app"}) {
    std::error_code error;
    if (!fs::is_directory(kRoot / folder, error)) continue;
    for (fs::recursive_directory_iterator it(kRoot / folder, error), end; !error && it != end; it.increment(error)) {
      const auto ext = it->path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(it->path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (std::sregex_iterator m(source.begin(), source.end(), call), none; m != none; ++m) {
        names.emplace((*m)[1].str(), it->path().filename().string());
      }
    }
  }
  return names;
}

// Image names in the interface files: every string under a key that names an image.
void collect(const nlohmann::json& node, bool underImageKey, const std::string& file,
             std::map<std::string, std::string>& names) {
  if (node.is_string() && underImageKey) {
    names.emplace(node.get<std::string>(), file);
  } else if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      const std::string lower = text::asciiLower(key);
      const bool imageKey = lower.find("image") != std::string::npos || lower.find("pattern") != std::string::npos;
      collect(value, underImageKey || imageKey, file, names);
    }
  } else if (node.is_array()) {
    for (const auto& value : node) collect(value, underImageKey, file, names);
  }
}

struct ManifestLine {
  std::string name;
  double width = 0, height = 0;
};

std::vector<ManifestLine> manifestLines() {
  std::vector<ManifestLine> lines;
  std::ifstream in(kManifestData / "ui" / "images.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ManifestLine entry;
    if (fields >> entry.name >> entry.width >> entry.height) lines.push_back(entry);
  }
  return lines;
}

// The picture files of a folder by their manifest key (without "@2x" and ".png").
std::map<std::string, std::string> picturesIn(const fs::path& folder) {
  std::map<std::string, std::string> pictures;  // key -> file name
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string key = manifestKey(it->path().filename().string());
    if (key.starts_with(".")) continue;  // the generator's stamp
    if (key.size() > 3 && key.ends_with("@2x")) key.resize(key.size() - 3);
    pictures.emplace(key, it->path().filename().string());
  }
  return pictures;
}

std::map<std::string, std::string> namesInInterfaceFiles() {
  std::map<std::string, std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(kManifestData / "ui", error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() != ".json") continue;
    std::ifstream in(it->path());
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_discarded()) collect(json, false, it->path().filename().string(), names);
  }
  return names;
}

TEST(ImageManifest, IsWellFormedWithOneLinePerName) {
  std::ifstream in(kManifestData / "ui" / "images.tsv");
  ASSERT_TRUE(in) << "data/ui/images.tsv is missing";
  std::set<std::string> seen;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    SCOPED_TRACE("images.tsv:" + std::to_string(number) + ": " + line);
    std::istringstream fields(line);
    std::string name, kind, extra;
    double width = 0, height = 0;
    ASSERT_TRUE(static_cast<bool>(fields >> name >> width >> height >> kind));
    EXPECT_FALSE(fields >> extra);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_TRUE(kind == "image" || kind == "stretch" || kind == "pattern");
    EXPECT_TRUE(seen.insert(manifestKey(name)).second) << "listed twice";
  }
  EXPECT_FALSE(seen.empty());
}

TEST(ImageManifest, EveryNameHasArtAtBothScalesAndNoArtIsUnlisted) {
  zorva::test::TempDir home;
  AppFolders::setShared(std::make_shared<AppFolders>(home.path(), kManifestData, kManifestArt));
  const auto lines = manifestLines();
  ASSERT_FALSE(lines.empty());
  std::set<std::string> listed;
  for (const auto& entry : lines) {
    SCOPED_TRACE(entry.name);
    const std::string key = manifestKey(entry.name);
    listed.insert(key);
    for (const double scale : {1.0, 2.0}) {
      Image::setDisplayScale(scale);
      const auto image = Image::named(entry.name);
      ASSERT_NE(image, nullptr);
      EXPECT_FALSE(image->isPlaceholder()) << "no art for \"" << entry.name << "\" at scale " << scale
                                           << ": add a recipe to tools/artwork/Recipes.cpp";
      EXPECT_EQ(image->size(), (Size{entry.width, entry.height})) << "at scale " << scale;
      if (fs::exists(kManifestData / "images" / (key + ".png"))) continue;  // a shipped picture has its own pixels
      EXPECT_EQ(image->bitmap().width(), static_cast<int>(std::lround(entry.width * scale))) << "at scale " << scale;
      EXPECT_EQ(image->bitmap().height(), static_cast<int>(std::lround(entry.height * scale))) << "at scale " << scale;
    }
  }
  for (const fs::path& folder : {kManifestArt, kManifestData / "images"}) {
    for (const auto& [key, file] : picturesIn(folder)) {
      EXPECT_TRUE(listed.contains(key)) << folder.filename().string() << "/" << file
                                        << " is not listed in data/ui/images.tsv";
    }
  }
  Image::setDisplayScale(1);
  AppFolders::setShared(nullptr);
  Image::clearCache();
}

TEST(ImageManifest, EveryImageNamedInTheProgramIsListed) {
  zorva::test::TempDir home;
  AppFolders::setShared(std::make_shared<AppFolders>(home.path(), kManifestData));
  Image::clearCache();
  auto names = namesInSources();
  ASSERT_FALSE(names.empty()) << "no Image::named call found under " << kRoot;
  names.merge(namesInInterfaceFiles());
  for (const auto& [name, where] : names) {
    EXPECT_TRUE(Image::inManifest(name)) << "\"" << name << "\" (" << where << ") is not in data/ui/images.tsv";
    EXPECT_NE(Image::named(name), nullptr) << name;
  }
  AppFolders::setShared(nullptr);
  Image::clearCache();
}

}  // namespace
}  // namespace zorva::ui
