#include "widgets/richtext/PhizTable.h"

namespace zorva::ui {

namespace {

constexpr std::array<std::string_view, PhizTable::Count> kCodes = {
    "{wx",  "{dx",  "{tp",  "{jy",  "{pz",  "{fn",  "{ng",  "{hk",  "{kz",  "{ot",
    "{se",  "{tx",  "{ka",  "{by",  "{am",  "{kun", "{hp",  "{lh",  "{kx",  "{cy",
    "{ll",  "{fd",  "{yw",  "{xu",  "{yun", "{zs",  "{kl",  "{qd",  "{88",  "{dy",
    "{zt",  "{bz",  "{yb",  "{dai", "{sj",  "{hx",  "{zan", "{ruo", "{ws",  "{sl",
    "{mg",  "{kw",  "{wen", "{xd",  "{xs",  "{lw",  "{sd",  "{zd",  "{dao", "{cc",
};

// The codes are ASCII: a text matches when it begins with the code's units.
bool startsWithCode(std::u16string_view text, std::string_view code) {
  if (text.size() < code.size()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (text[i] != static_cast<char16_t>(code[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view PhizTable::code(int index) {
  if (index < 0 || index >= Count) return {};
  return kCodes[static_cast<std::size_t>(index)];
}

std::string PhizTable::pictureName(int index) {
  if (index < 0 || index >= Count) return {};
  return std::string(kCodes[static_cast<std::size_t>(index)]) + ".png";
}

PhizTable::Match PhizTable::next(const Match& match) {
  if (!match.rest) return {};
  const std::u16string_view rest = *match.rest;
  const std::int32_t offset = match.offset;
  const std::size_t slash = rest.find(u"/{");
  if (slash == std::u16string_view::npos) return {};
  // Only a code right after the "/": one that began a unit later (as in "/{{wx") would have the
  // smiley cover the wrong characters, the "/{" shown as a picture and the code's last letter
  // left behind as text.
  const std::u16string_view afterSlash = rest.substr(slash + 1);
  int matched = -1;
  for (int i = 0; i < Count; ++i) {
    if (startsWithCode(afterSlash, kCodes[static_cast<std::size_t>(i)])) {
      matched = i;
      break;
    }
  }
  // Not a smiley: the scan ends there, and the rest of the text, smileys and all, stays characters.
  if (matched < 0) return {};
  const auto length = static_cast<std::int32_t>(kCodes[static_cast<std::size_t>(matched)].size());
  const auto at = offset + static_cast<std::int32_t>(slash);
  const std::size_t past = slash + 1 + static_cast<std::size_t>(length);
  Match found{at, at + length, matched, offset + static_cast<std::int32_t>(past), std::nullopt};
  // A code that ends the text ends the scan.
  if (past < rest.size()) found.rest = rest.substr(past);
  return found;
}

std::vector<PhizTable::Match> PhizTable::scan(std::u16string_view text) {
  std::vector<Match> found;
  for (Match match = next(Match{.rest = text}); match.found(); match = next(match)) found.push_back(match);
  return found;
}

}  // namespace zorva::ui
