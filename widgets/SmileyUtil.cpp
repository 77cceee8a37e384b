#include "widgets/SmileyUtil.h"

#include <array>

namespace zorva::ui {

namespace {
struct Smiley {
  std::string_view code;
  std::string_view text;
};

constexpr std::array<Smiley, SmileyUtil::Count> Table{{
    {"/{wx", "[微笑]"}, {"/{tp", "[调皮]"}, {"/{dx", "[大笑]"}, {"/{ll", "[流泪]"}, {"/{dy", "[得意]"},
    {"/{tx", "[偷笑]"}, {"/{ka", "[可爱]"}, {"/{lh", "[流汗]"}, {"/{kun", "[困]"}, {"/{jy", "[惊讶]"},
    {"/{pz", "[撇嘴]"}, {"/{yun", "[晕]"}, {"/{ng", "[难过]"}, {"/{zs", "[衰]"}, {"/{se", "[色]"},
    {"/{cy", "[抽烟]"}, {"/{qd", "[敲打]"}, {"/{yb", "[拥抱]"}, {"/{mg", "[玫瑰]"}, {"/{kw", "[枯萎]"},
    {"/{zt", "[猪头]"}, {"/{wen", "[吻]"}, {"/{xd", "[心动]"}, {"/{xs", "[心碎]"}, {"/{zd", "[炸弹]"},
    {"/{dao", "[刀]"}, {"/{cc", "[臭臭]"}, {"/{kl", "[骷髅]"}, {"/{sj", "[睡觉]"}, {"/{hx", "[害羞]"},
    {"/{88", "[拜拜]"}, {"/{hk", "[很酷]"}, {"/{xu", "[嘘]"}, {"/{yw", "[疑问]"}, {"/{by", "[白眼]"},
    {"/{am", "[傲慢]"}, {"/{ot", "[呕吐]"}, {"/{fd", "[奋斗]"}, {"/{kz", "[口罩]"}, {"/{hp", "[害怕]"},
    {"/{dai", "[发呆]"}, {"/{bz", "[闭嘴]"}, {"/{kx", "[开心]"}, {"/{fn", "[发怒]"}, {"/{zan", "[赞]"},
    {"/{ruo", "[弱]"}, {"/{ws", "[握手]"}, {"/{sl", "[胜利]"}, {"/{lw", "[礼物]"}, {"/{sd", "[闪电]"},
}};

bool inRange(int index) { return index >= 0 && index < SmileyUtil::Count; }

// Replaces, left to right, each occurrence of a row's `from` by its `to`. Occurrences never
// overlap (each starts with a lead character that appears nowhere else in a pattern) and a
// replacement never forms a new occurrence with its neighbours, so one pass gives what replacing
// row after row would.
template <class From, class To>
std::string replaceAll(std::string_view text, std::string_view lead, From from, To to) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = text.find(lead, i);
    if (at == std::string_view::npos) break;
    out.append(text.substr(i, at - i));
    const std::string_view rest = text.substr(at);
    const Smiley* match = nullptr;
    for (const Smiley& row : Table)
      if (rest.starts_with(from(row))) {
        match = &row;
        break;
      }
    if (match) {
      out.append(to(*match));
      i = at + from(*match).size();
    } else {
      out.append(lead);
      i = at + lead.size();
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}
}  // namespace

std::string SmileyUtil::GetSmileyText(int index) { return inRange(index) ? std::string(Table[index].text) : ""; }

std::vector<std::string> SmileyUtil::displayTexts() {
  std::vector<std::string> texts;
  texts.reserve(Count);
  for (int i = 0; i < Count; ++i) texts.push_back(GetSmileyText(i));
  return texts;
}

std::string SmileyUtil::GetSmileyFilename(int index) { return inRange(index) ? std::string(Table[index].code) : ""; }

std::string SmileyUtil::pictureName(int index) {
  return inRange(index) ? std::string(Table[index].code.substr(1)) + ".png" : "";
}

std::string SmileyUtil::convertSmiley(std::string_view text) {
  if (text.find('[') == std::string_view::npos || text.find(']') == std::string_view::npos) return std::string(text);
  return replaceAll(
      text, "[", [](const Smiley& s) { return s.text; }, [](const Smiley& s) { return s.code; });
}

std::string SmileyUtil::convertSmileyToDisplayMode(std::string_view text) {
  if (text.find("/{") == std::string_view::npos) return std::string(text);
  return replaceAll(
      text, "/{", [](const Smiley& s) { return s.code; }, [](const Smiley& s) { return s.text; });
}

}  // namespace zorva::ui
