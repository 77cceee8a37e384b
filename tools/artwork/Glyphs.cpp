#include "tools/artwork/Glyphs.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zorva::artwork {

namespace {

// Icon names of the Material Icons font and their code points.
constexpr std::pair<std::string_view, char32_t> Icons[] = {
    {"account_circle", 0xe853}, {"add", 0xe145}, {"arrow_downward", 0xe5db},
    {"arrow_drop_down", 0xe5c5}, {"bookmark", 0xe866}, {"brightness_1", 0xe3a6},
    {"call", 0xe0b0}, {"call_end", 0xe0b1}, {"call_made", 0xe0b2},
    {"call_missed", 0xe0b4}, {"call_missed_outgoing", 0xe0e4}, {"call_received", 0xe0b5},
    {"campaign", 0xef49}, {"chat", 0xe0b7}, {"chat_bubble", 0xe0ca},
    {"check", 0xe5ca}, {"check_circle", 0xe86c}, {"chevron_right", 0xe5cc},
    {"close", 0xe5cd}, {"cloud_download", 0xe2c0}, {"diamond", 0xead5},
    {"do_not_disturb", 0xe612}, {"eco", 0xea35}, {"emoji_events", 0xea23},
    {"error", 0xe000}, {"expand_more", 0xe5cf}, {"face", 0xe87c},
    {"favorite", 0xe87d}, {"forum", 0xe0bf}, {"grade", 0xe885},
    {"graphic_eq", 0xe1b8}, {"group", 0xe7ef}, {"headset", 0xe310},
    {"history", 0xe889}, {"home", 0xe88a}, {"image", 0xe3f4},
    {"info", 0xe88e}, {"insert_emoticon", 0xe24e}, {"keyboard", 0xe312},
    {"keyboard_arrow_down", 0xe313}, {"keyboard_arrow_right", 0xe315}, {"live_tv", 0xe639},
    {"local_fire_department", 0xef55}, {"local_florist", 0xe545}, {"lock", 0xe897},
    {"mic", 0xe029}, {"mic_none", 0xe02a}, {"mic_off", 0xe02b},
    {"military_tech", 0xea3f}, {"music_note", 0xe405}, {"notifications", 0xe7f4},
    {"notifications_off", 0xe7f6}, {"pause", 0xe034}, {"people", 0xe7fb}, {"person", 0xe7fd},
    {"person_add", 0xe7fe}, {"phone_in_talk", 0xe61d}, {"photo", 0xe410},
    {"play_arrow", 0xe037}, {"queue_music", 0xe03d}, {"record_voice_over", 0xe91f},
    {"remove", 0xe15b}, {"school", 0xe80c}, {"search", 0xe8b6},
    {"sentiment_dissatisfied", 0xe811}, {"sentiment_satisfied", 0xe813}, {"settings", 0xe8b8},
    {"shield", 0xe9e0}, {"signal_cellular_4_bar", 0xe1c8}, {"speaker_notes", 0xe8cd},
    {"speaker_notes_off", 0xe92a}, {"sports_basketball", 0xea26}, {"star", 0xe838},
    {"stars", 0xe8d0}, {"support_agent", 0xf0e2}, {"verified_user", 0xe8e8},
    {"visibility", 0xe8f4}, {"visibility_off", 0xe8f5}, {"volume_mute", 0xe04e},
    {"volume_off", 0xe04f}, {"volume_up", 0xe050}, {"warning", 0xe002},
    {"workspace_premium", 0xe7af},
};

// The smiley picker's codes (their image names) and the emoji each one shows, in the picker's order.
constexpr std::pair<std::string_view, std::string_view> Smileys[] = {
    {"{wx", "\U0001F642"},  {"{tp", "\U0001F61C"},  {"{dx", "\U0001F606"},  {"{ll", "\U0001F622"},
    {"{dy", "\U0001F60F"},  {"{tx", "\U0001F92D"},  {"{ka", "\U0001F60A"},  {"{lh", "\U0001F613"},
    {"{kun", "\U0001F62A"}, {"{jy", "\U0001F62E"},  {"{pz", "\U0001F612"},  {"{yun", "\U0001F635"},
    {"{ng", "\U0001F61E"},  {"{zs", "\U0001F629"},  {"{se", "\U0001F60D"},  {"{cy", "\U0001F6AC"},
    {"{qd", "\U0001F528"},  {"{yb", "\U0001F917"},  {"{mg", "\U0001F339"},  {"{kw", "\U0001F940"},
    {"{zt", "\U0001F437"},  {"{wen", "\U0001F618"}, {"{xd", "\U0001F493"},  {"{xs", "\U0001F494"},
    {"{zd", "\U0001F4A3"},  {"{dao", "\U0001F52A"}, {"{cc", "\U0001F4A9"},  {"{kl", "\U0001F480"},
    {"{sj", "\U0001F634"},  {"{hx", "\U0001F633"},  {"{88", "\U0001F44B"},  {"{hk", "\U0001F60E"},
    {"{xu", "\U0001F92B"},  {"{yw", "\U0001F914"},  {"{by", "\U0001F644"},  {"{am", "\U0001F624"},
    {"{ot", "\U0001F92E"},  {"{fd", "\U0001F4AA"},  {"{kz", "\U0001F637"},  {"{hp", "\U0001F631"},
    {"{dai", "\U0001F636"}, {"{bz", "\U0001F910"},  {"{kx", "\U0001F604"},  {"{fn", "\U0001F620"},
    {"{zan", "\U0001F44D"}, {"{ruo", "\U0001F44E"}, {"{ws", "\U0001F91D"},  {"{sl", "\u270C\uFE0F"},
    {"{lw", "\U0001F381"},  {"{sd", "\u26A1"},
};

}  // namespace

std::optional<char32_t> iconCodePoint(std::string_view icon) {
  const auto found =
      std::find_if(std::begin(Icons), std::end(Icons), [&](const auto& entry) { return entry.first == icon; });
  if (found == std::end(Icons)) return std::nullopt;
  return found->second;
}

std::optional<std::string_view> smileyEmoji(std::string_view imageKey) {
  const auto found =
      std::find_if(std::begin(Smileys), std::end(Smileys), [&](const auto& entry) { return entry.first == imageKey; });
  if (found == std::end(Smileys)) return std::nullopt;
  return found->second;
}

}  // namespace zorva::artwork
