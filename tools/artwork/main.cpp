// Draws every picture of the image manifest into a folder at 1x ("name.png") and 2x
// ("name@2x.png"), from the recipes and the client's style; removes pictures the manifest no
// longer lists. A name without a recipe is named in a warning and left to its placeholder (the
// images lint of the UI tests fails on it); a picture that cannot be drawn fails the run.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/artwork/Recipes.h"

namespace {

namespace fs = std::filesystem;
using zorva::artwork::Canvas;

struct Entry {
  std::string key;  // the name without ".png"
  double width = 0, height = 0;
};

std::string lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

std::string keyOf(std::string name) {
  if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".png") name.resize(name.size() - 4);
  return name;
}

bool readManifest(const fs::path& path, std::vector<Entry>& entries) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "artwork: cannot read " << path << "\n";
    return false;
  }
  std::string line;
  int number = 0;
  bool good = true;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, kind;
    Entry entry;
    if (!(fields >> name >> entry.width >> entry.height >> kind) || entry.width <= 0 || entry.height <= 0) {
      std::cerr << path.string() << ":" << number << ": expected \"name width height kind\"\n";
      good = false;
      continue;
    }
    entry.key = keyOf(name);
    entries.push_back(entry);
  }
  return good;
}

bool draw(const Entry& entry, const zorva::artwork::Painter& painter, double scale, const fs::path& file) {
  QImage image(static_cast<int>(std::lround(entry.width * scale)), static_cast<int>(std::lround(entry.height * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter qp(&image);
  qp.setRenderHint(QPainter::Antialiasing, true);
  qp.setRenderHint(QPainter::TextAntialiasing, true);
  qp.setRenderHint(QPainter::SmoothPixmapTransform, true);
  qp.scale(scale, scale);
  Canvas canvas{qp, QSizeF(entry.width, entry.height), scale};
  painter(canvas);
  qp.end();
  return image.save(QString::fromStdString(file.string()), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zorva_artwork <images.tsv> <output folder>\n";
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const fs::path manifest = argv[1], out = argv[2];
  std::vector<Entry> entries;
  if (!readManifest(manifest, entries)) return 1;
  std::error_code error;
  fs::create_directories(out, error);

  std::set<std::string> written;
  std::vector<std::string> missing;
  int failures = 0;
  for (const Entry& entry : entries) {
    const auto painter = zorva::artwork::recipeFor(entry.key);
    if (!painter) {
      missing.push_back(entry.key);
      continue;
    }
    for (const auto& [scale, suffix] : {std::pair{1.0, ".png"}, std::pair{2.0, "@2x.png"}}) {
      const std::string file = entry.key + suffix;
      try {
        if (!draw(entry, *painter, scale, out / file)) {
          std::cerr << "artwork: cannot write " << (out / file).string() << "\n";
          ++failures;
        }
      } catch (const std::exception& e) {
        std::cerr << "artwork: " << entry.key << ": " << e.what() << "\n";
        ++failures;
      }
      written.insert(file);
    }
  }
  // Pictures of names the manifest dropped would otherwise still be found by name.
  for (fs::directory_iterator it(out, error), end; !error && it != end; it.increment(error)) {
    const std::string file = it->path().filename().string();
    if (it->path().extension() == ".png" && !written.contains(file)) fs::remove(it->path(), error);
  }
  if (!missing.empty()) {
    std::cerr << "artwork: warning: no recipe for these names of " << manifest.string()
              << " (add one to tools/artwork/Recipes.cpp):";
    for (const auto& key : missing) std::cerr << " " << key;
    std::cerr << "\n";
  }
  return failures == 0 ? 0 : 1;
}
