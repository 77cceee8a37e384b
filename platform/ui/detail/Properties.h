#pragma once

// Readers for the properties of interface files: each checks the value's kind, reports what is
// wrong in error, and hands the converted value to the setter.

#include <memory>
#include <string>
#include <string_view>

#include "platform/Value.h"
#include "platform/ui/Geometry.h"

namespace zorva::ui {
class Image;
}

namespace zorva::ui::props {

bool fail(std::string& error, std::string_view key, std::string_view expected);

template <class Set>
bool readBool(const Value& v, std::string_view key, std::string& error, Set set) {
  if (!v.is_boolean()) return fail(error, key, "true or false");
  set(v.get<bool>());
  return true;
}

template <class Set>
bool readNumber(const Value& v, std::string_view key, std::string& error, Set set) {
  if (!v.is_number()) return fail(error, key, "a number");
  set(v.get<double>());
  return true;
}

template <class Set>
bool readInt(const Value& v, std::string_view key, std::string& error, Set set) {
  if (!v.is_number_integer()) return fail(error, key, "an integer");
  set(v.get<int>());
  return true;
}

template <class Set>
bool readString(const Value& v, std::string_view key, std::string& error, Set set) {
  if (!v.is_string()) return fail(error, key, "a string");
  set(v.get<std::string>());
  return true;
}

bool toColor(const Value& v, Color& out);
bool toRect(const Value& v, Rect& out);
bool toSize(const Value& v, Size& out);
// {"size": 14, "bold": true} or a number (system font of that size).
bool toFont(const Value& v, Font& out);
// An image name ("name.png"), or {"name": "...", "leftCap": 12, "topCap": 0} for a stretchable one.
// Null when the name is unknown.
std::shared_ptr<const Image> toImage(const Value& v, std::string& why);
// A control state: "normal", "highlighted", "selected", "disabled".
bool toState(std::string_view name, std::uint32_t& out);

template <class Set>
bool readColor(const Value& v, std::string_view key, std::string& error, Set set) {
  Color c;
  if (!toColor(v, c)) return fail(error, key, "a colour: [r, g, b(, a)] fractions, \"#RRGGBB(AA)\" or a name");
  set(c);
  return true;
}

template <class Set>
bool readFont(const Value& v, std::string_view key, std::string& error, Set set) {
  Font f;
  if (!toFont(v, f)) return fail(error, key, "a font size or {\"size\": N, \"bold\": true}");
  set(f);
  return true;
}

template <class Set>
bool readImage(const Value& v, std::string_view key, std::string& error, Set set) {
  std::string why;
  auto image = toImage(v, why);
  if (!image) return fail(error, key, why);
  set(std::move(image));
  return true;
}

// An enumeration written as its number or as one of names (index = value).
template <class E, std::size_t N>
bool readEnum(const Value& v, std::string_view key, std::string& error, const std::string_view (&names)[N],
              E& out) {
  if (v.is_number_integer()) {
    out = static_cast<E>(v.get<int>());
    return true;
  }
  if (v.is_string()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (!names[i].empty() && names[i] == v.get<std::string>()) {
        out = static_cast<E>(i);
        return true;
      }
    }
  }
  return fail(error, key, "a known name or number");
}

}  // namespace zorva::ui::props
