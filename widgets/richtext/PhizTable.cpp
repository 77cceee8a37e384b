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

std::vector<PhizTable::Match> PhizTable::scan(std::u16string_view text) {
  std::vector<Match> found;
  std::size_t from = 0;
  while (true) {
    const std::size_t slash = text.find(u"/{", from);
    if (slash == std::u16string_view::npos) break;
    const std::u16string_view rest = text.substr(slash + 1);
    int matched = -1;
    for (int i = 0; i < Count; ++i) {
      if (startsWithCode(rest, kCodes[static_cast<std::size_t>(i)])) {
        matched = i;
        break;
      }
    }
    if (matched < 0) {
      from = slash + 1;
      continue;
    }
    const std::size_t length = kCodes[static_cast<std::size_t>(matched)].size();
    found.push_back(Match{static_cast<std::int32_t>(slash), static_cast<std::int32_t>(slash + length), matched});
    from = slash + 1 + length;
  }
  return found;
}

}  // namespace zorva::ui
