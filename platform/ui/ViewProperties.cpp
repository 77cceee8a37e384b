#include <cstdio>
#include <map>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/detail/Properties.h"

namespace zorva::ui {

namespace props {

bool fail(std::string& error, std::string_view key, std::string_view expected) {
  error = "\"" + std::string(key) + "\" must be " + std::string(expected);
  return false;
}

bool toColor(const Value& v, Color& out) {
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    double c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return false;
      c[i] = v[i].get<double>();
      if (c[i] < 0 || c[i] > 1) return false;
    }
    out = Color{c[0], c[1], c[2], c[3]};
    return true;
  }
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  static const std::map<std::string, Color> named = {
      {"clear", Color::clear()}, {"black", Color::black()},         {"white", Color::white()},
      {"gray", Color::gray()},   {"lightGray", Color::lightGray()}, {"darkGray", Color::darkGray()},
      {"red", Color{1, 0, 0, 1}}, {"green", Color{0, 1, 0, 1}},     {"blue", Color{0, 0, 1, 1}}};
  if (const auto it = named.find(s); it != named.end()) {
    out = it->second;
    return true;
  }
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  unsigned parts[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    unsigned part = 0;
    for (char ch : s.substr(1 + i * 2, 2)) {
      part *= 16;
      if (ch >= '0' && ch <= '9') part += static_cast<unsigned>(ch - '0');
      else if (ch >= 'a' && ch <= 'f') part += static_cast<unsigned>(ch - 'a' + 10);
      else if (ch >= 'A' && ch <= 'F') part += static_cast<unsigned>(ch - 'A' + 10);
      else return false;
    }
    parts[i] = part;
  }
  out = Color{parts[0] / 255.0, parts[1] / 255.0, parts[2] / 255.0, parts[3] / 255.0};
  return true;
}

bool toRect(const Value& v, Rect& out) {
  if (!v.is_array() || v.size() != 4) return false;
  for (const auto& n : v) {
    if (!n.is_number()) return false;
  }
  out = Rect::make(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>());
  return true;
}

bool toSize(const Value& v, Size& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = Size{v[0].get<double>(), v[1].get<double>()};
  return true;
}

bool toFont(const Value& v, Font& out) {
  if (v.is_number()) {
    out = Font::system(v.get<double>());
    return out.size > 0;
  }
  if (!v.is_object() || !v.contains("size") || !v["size"].is_number()) return false;
  out.size = v["size"].get<double>();
  out.bold = v.contains("bold") && v["bold"].is_boolean() && v["bold"].get<bool>();
  return out.size > 0;
}

std::shared_ptr<const Image> toImage(const Value& v, std::string& why) {
  std::string name;
  int leftCap = -1, topCap = -1;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object() && v.contains("name") && v["name"].is_string()) {
    name = v["name"].get<std::string>();
    leftCap = v.value("leftCap", 0);
    topCap = v.value("topCap", 0);
  } else {
    why = "an image name or {\"name\": ..., \"leftCap\": N, \"topCap\": N}";
    return nullptr;
  }
  auto image = Image::named(name);
  if (!image) {
    why = "a known image (\"" + name + "\" is neither a file nor in the manifest)";
    return nullptr;
  }
  if (leftCap >= 0) image = image->stretchable(leftCap, topCap);
  return image;
}

bool toState(std::string_view name, std::uint32_t& out) {
  if (name == "normal") out = ControlState::Normal;
  else if (name == "highlighted") out = ControlState::Highlighted;
  else if (name == "selected") out = ControlState::Selected;
  else if (name == "disabled") out = ControlState::Disabled;
  else return false;
  return true;
}

}  // namespace props

bool View::applyProperty(std::string_view key, const Value& value, std::string& error) {
  using namespace props;
  if (key == "frame") {
    Rect r;
    if (!toRect(value, r)) return fail(error, key, "[x, y, width, height]");
    setFrame(r);
    return true;
  }
  if (key == "tag") return readInt(value, key, error, [&](int t) { setTag(t); });
  if (key == "hidden") return readBool(value, key, error, [&](bool b) { setHidden(b); });
  if (key == "alpha") return readNumber(value, key, error, [&](double a) { setAlpha(a); });
  if (key == "backgroundColor") return readColor(value, key, error, [&](Color c) { setBackgroundColor(c); });
  if (key == "backgroundPattern") {
    return readImage(value, key, error, [&](std::shared_ptr<const Image> i) { setBackgroundPattern(std::move(i)); });
  }
  if (key == "clipsToBounds") return readBool(value, key, error, [&](bool b) { setClipsToBounds(b); });
  if (key == "userInteractionEnabled") return readBool(value, key, error, [&](bool b) { setUserInteractionEnabled(b); });
  if (key == "opaque") return readBool(value, key, error, [&](bool b) { setOpaque(b); });
  if (key == "multipleTouchEnabled") return readBool(value, key, error, [&](bool b) { setMultipleTouchEnabled(b); });
  if (key == "cornerRadius") return readNumber(value, key, error, [&](double r) { layer_.cornerRadius = r; });
  if (key == "borderWidth") return readNumber(value, key, error, [&](double w) { layer_.borderWidth = w; });
  if (key == "borderColor") return readColor(value, key, error, [&](Color c) { layer_.borderColor = c; });
  if (key == "contentMode") {
    static constexpr std::string_view names[] = {"scaleToFill", "scaleAspectFit", "scaleAspectFill", "redraw",
                                                 "center",      "top",            "bottom",          "left",
                                                 "right",       "topLeft",        "topRight",        "bottomLeft",
                                                 "bottomRight"};
    return readEnum(value, key, error, names, contentMode_);
  }
  return Responder::applyProperty(key, value, error);
}

}  // namespace zorva::ui
