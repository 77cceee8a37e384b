#include "tools/artwork/Recipes.h"

#include <map>
#include <string>

#include "tools/artwork/Glyphs.h"

namespace zorva::artwork {

namespace {

namespace c = ui::style::color;
namespace radius = ui::style::radius;

constexpr Color White = Color::rgb255(255, 255, 255);
constexpr Color Rose = Color::rgb255(232, 84, 112);
constexpr Color Pink = Color::rgb255(252, 228, 236);
Color tone(int index) { return ui::style::portraitColors[index % std::size(ui::style::portraitColors)]; }

// Buttons with their pressed forms; the radius stays within the caps their screens set.
void buttons(std::map<std::string, Painter>& r) {
  const auto pair = [&](const char* name, Color normal, Color pressed, double corner) {
    r[name] = roundedFill(normal, corner);
    r[std::string(name) + "_down"] = roundedFill(pressed, corner);
  };
  pair("btn_login_denglu", c::brand, c::brandPressed, radius::medium);
  pair("btn_login_zhuce", c::positive, c::positivePressed, radius::medium);
  pair("btn_register_green", c::positive, c::positivePressed, radius::medium);
  pair("btn_call_red", c::negative, c::negativePressed, radius::medium);
  pair("bg_conv_channelbg", c::noticeTint, Color::rgb255(250, 232, 190), 0);
  r["btn_login_yanzheng"] = roundedOutline(c::surface, c::fieldBorder, radius::small);
  r["btn_login_yanzheng_down"] = roundedOutline(c::surfacePressed, c::fieldBorder, radius::small);
  r["bg_conv_channelbg_btn"] = r["bg_conv_channelbg_down"];
  r.erase("bg_conv_channelbg_down");
  r["demo_button_bg"] = roundedFill(c::brand, radius::medium);
  r["btn_common_green32"] = roundedFill(c::positive, radius::medium);
  r["btn_common_zhihui32"] = roundedOutline(c::page, c::fieldBorder, radius::medium);
  r["icon_channel_btn_hui"] = roundedOutline(c::page, c::fieldBorder, radius::medium);
  r["btn_channel_loading_cancel"] = roundedOutline(White.withAlpha(0.12), White.withAlpha(0.55), radius::medium);
  r["bg_channel_btn_guaji"] = roundedFill(c::brand, radius::medium);
  r["bg_common_right_btn"] = roundedOutline(White.withAlpha(0.14), White.withAlpha(0.6), 6);
  // The call screen's round buttons: off is a glyph on a faint disc, on is the disc lit.
  const auto callPair = [&](const char* name, const char* glyph) {
    r[name] = iconTile(glyph, White, White.withAlpha(0.16));
    r[std::string(name) + "_down"] = iconTile(glyph, c::night, White);
  };
  callPair("btn_call_handfree", "volume_up");
  callPair("btn_call_mute", "mic_off");
  // The channel room's microphone: ready, speaking, not allowed.
  r["icon_channel_talk"] = iconTile("mic", White, c::brand);
  r["icon_channel_talking"] = iconTile("mic", White, c::positive);
  r["icon_channel_jinzhifayan"] = iconTile("mic_off", White, c::neutral);
  // The queue panel and its fold arrows.
  r["bg_channel_maixu"] = roundedOutline(c::surface, c::separator, radius::medium);
  r["bg_channel_maixu_down"] = roundedOutline(c::surfacePressed, c::separator, radius::medium);
  r["icon_channel_maixu_r"] = icon("chevron_right", c::textSecondary);
  r["icon_channel_maixu_d"] = icon("expand_more", c::textSecondary);
  // The recording panel and the voice notes.
  r["icon_huiyin_listplay"] = iconTile("play_arrow", White, c::brand);
  r["icon_huiyin_listpause"] = iconTile("pause", White, c::brand);
  r["icon_voice_bg"] = capsule(c::brandTint);
  r["icon_voice_play"] = icon("play_arrow", c::brand);
  r["icon_voice_mic"] = iconTile("mic", White, Color::rgb255(0, 0, 0, 0.55));
  r["icon_voice_pause"] = icon("pause", c::brand);
  r["icon_voice_download"] = icon("cloud_download", c::textSecondary, 0.8);
  r["icon_record_volume"] = levelBar(c::positive, c::notice, 100);
  r["icon_record_volumebg"] = roundedFill(White.withAlpha(0.22), 100);
  r["icon_huiyin_luyinji"] = icon("mic", c::brand);
}

// Fields, bars, rows and other stretchable backgrounds.
void backgrounds(std::map<std::string, Painter>& r) {
  r["bg_setting_input36"] = roundedOutline(c::surface, c::fieldBorder, radius::medium);
  // A round field with nothing in it: the room's text field has it behind what the user writes, so
  // no magnifier (the search fields take "bg_conmmon_seach_bg", which has one).
  r["bg_channel_searchBar"] = roundedOutline(c::surface, c::fieldBorder, 100);
  // The magnifier ends before x 20: the buddy list stretches this field from its column 20, other
  // search fields from 25, and a stretched column through the magnifier draws a line along the field.
  r["bg_conmmon_seach_bg"] = layered({roundedOutline(c::surface, c::fieldBorder, 100),
                                      iconAt("search", c::textTertiary, QRectF(5, 8, 14, 14))});
  r["bg_login_selectuser_line"] = listRow(c::surface, true, true, false);
  r["bg_login_selectuser_top"] = listRow(c::surface, true, false, true);
  r["bg_login_selectuser_mid"] = listRow(c::surface, false, false, true);
  r["bg_login_selectuser_bottom"] = listRow(c::surface, false, true, false);
  r["user_list_bg_66"] = listRow(c::surface, false, false, true);
  r["bg_channel_zi_bg42"] = listRow(c::page, false, false, true);
  r["bg_friends_fenzubg"] = listRow(c::page, false, false, true);
  r["bg_conv_tipsbg"] = roundedOutline(c::surface, c::separator, radius::medium);
  r["bg_channel_currentChannel"] = bar(c::surface);
  r["bg_channel_guaji_bg"] = bar(c::noticeTint);
  r["bg_channel_biaoqing_bg"] = bar(c::page);
  r["bg_channel_sound_bg"] = roundedFill(c::overlay, 16);
  r["bg_channel_shadow8"] = shadowFade(0.12);
  r["bg_yuyin_line2"] = hairlineRule(c::separator, false);
  r["zorva_win_bg"] = pattern();
  r["bg_friends_dengji"] = capsule(c::notice);
  r["bg_lanqiu_tabbg"] = bar(c::surface);
  r["bg_lanqiu_tabbg_active"] = layered({bar(c::surface), hairlineRule(c::brand, false)});
  r["bg_huiyin_qipao"] = bubble(false, c::surface, c::separator);
  r["bg_huiyin_qipao_down"] = bubble(false, c::surfacePressed, c::separator);
  r["icon_conv_biaoqingbg"] = roundedOutline(c::surface, c::separator, radius::large);
  // Chat bubbles: theirs white on the page, mine in the brand's tint.
  r["icon_conv_leftbubble"] = bubble(false, c::surface, c::separator);
  r["icon_conv_rightbubble"] = bubble(true, c::brandTint, Color::clear());
  // The tab bar: one background per selected tab, the indicator, and the tabs' icons.
  r["bg_common_bottom_tab_haoyou"] = tabBar();
  r["bg_common_bottom_tab_yuyin"] = tabBar();
  r["bg_common_bottom_tab_shezhi"] = tabBar();
  r["bg_common_bottom_tab_down"] = roundedFill(c::brandTint.withAlpha(0.55), 10);
  const std::pair<const char*, const char*> tabs[] = {
      {"icon_tab_haoyou", "people"}, {"icon_tab_yuyin", "headset"}, {"icon_tab_shezhi", "settings"}};
  for (const auto& [name, glyph] : tabs) {
    r[name] = icon(glyph, c::textTertiary, 0.92);
    r[std::string(name) + "_on"] = icon(glyph, c::brand, 0.92);
  }
  // The gender choice: the chosen half in its colour, the other in the neutral grey.
  r["bg_setting_xingbie_nv"] = segmented(0, Rose, c::neutral);
  r["bg_setting_xingbie_nan"] = segmented(1, c::brand, c::neutral);
  // Table cells' accessories.
  r["ui_cell_check"] = icon("check", c::brand, 1.0);
  r["ui_cell_disclosure"] = icon("chevron_right", c::textTertiary, 1.6);
  r["ui_cell_disclosure_on"] = icon("chevron_right", White, 1.6);
}

// Icons, marks and illustrations.
void icons(std::map<std::string, Painter>& r) {
  r["icon_tips_jingtan"] = icon("error", White, 0.8);
  r["icon_tips_xiaolian"] = icon("sentiment_satisfied", White, 0.8);
  r["icon_tips_kulian"] = icon("sentiment_dissatisfied", White, 0.8);
  r["icon_login_wrong"] = icon("error", c::negative);
  r["icon_leaf"] = icon("eco", c::positive, 1.0);
  r["icon_diamond"] = icon("diamond", Color::rgb255(64, 160, 220), 1.0);
  r["icon_shield"] = icon("shield", Color::rgb255(120, 110, 200), 1.0);
  r["icon_crown"] = icon("emoji_events", c::notice, 1.0);
  r["icon_lantern"] = icon("local_fire_department", c::negative, 1.0);
  r["icon_dian"] = dot(c::neutral, 0.5);
  r["icon_shuxin_jiantou"] = icon("arrow_downward", c::textSecondary);
  // The smiley picker's dots: the current page's is "icon_conv_bq_yuan", the others "…yuan1".
  r["icon_conv_bq_yuan"] = dot(c::brand);
  r["icon_conv_bq_yuan1"] = dot(c::neutral);
  r["icon_selfsetting_fx"] = icon("visibility", c::brand, 0.75);
  r["icon_selfsetting_fx1"] = icon("visibility_off", c::textTertiary, 0.75);
  r["female_zorva_bear"] = emojiTile("\U0001F43B", Pink);
  r["male_zorva_bear"] = emojiTile("\U0001F43B", c::brandTint);
  r["demo_avatar"] = iconTile("person", White, tone(0), true);
  // Portraits and logos shown until a real one is loaded.
  r["icon_conv_qun_face"] = iconTile("person", White, c::neutral, true);
  r["bg_huiyin_face30"] = iconTile("person", White, c::neutral, true);  // a recording row's person
  r["icon_common_face_mishu"] = iconTile("support_agent", White, c::positive, true);
  r["icon_conv_qun_logo"] = iconTile("group", White, tone(1), true);
  r["icon_channel_pindao_default"] = iconTile("headset", White, c::brand, true);
  r["icon_huiyin_maipian"] = iconTile("music_note", White, tone(3), true);
  r["icon_lanqiu_fudonglogo"] = iconTile("sports_basketball", White, c::notice, true);
  r["icon_lanqiu_qiumi"] = iconTile("group", White, c::notice, true);
  // The channel directory's categories and the voice tab's entries: each its own tone.
  const std::pair<const char*, const char*> tiles[] = {
      {"icon_channel_kgwt", "music_note"},     {"icon_channel_mc", "mic"},
      {"icon_channel_dt", "forum"},            {"icon_channel_xxcd", "school"},
      {"icon_channel_lanqiu", "sports_basketball"}, {"icon_channel_zjll", "history"},
      {"icon_yuyin_xiaoxi", "notifications"},  {"icon_yuyin_pindao", "headset"},
      {"icon_yuyin_huiyin", "record_voice_over"}};
  int index = 0;
  for (const auto& [name, glyph] : tiles) r[name] = iconTile(glyph, White, tone(index++), true);
  // Call records and call quality.
  r["icon_call_bochu"] = icon("call_made", c::brand, 1.0);
  r["icon_call_daru"] = icon("call_received", c::positive, 1.0);
  r["icon_call_weijietong"] = icon("call_missed", c::negative, 1.0);
  r["icon_call_weiyingda"] = icon("call_missed_outgoing", c::notice, 1.0);
  r["icon_call_xinhao_black"] = icon("signal_cellular_4_bar", White);
  r["icon_call_xinhao_red"] = icon("signal_cellular_4_bar", c::negative);
  r["icon_call_xinhao_green"] = icon("signal_cellular_4_bar", c::positive);
  r["icon_call_xinhao_orange"] = icon("signal_cellular_4_bar", c::notice);
  // The channel room.
  r["icon_channel_alert"] = icon("campaign", c::notice, 1.0);
  r["icon_channel_close"] = icon("close", c::textSecondary, 0.7);
  r["icon_channel_close_down"] = icon("close", c::brand, 0.7);
  r["icon_channel_gray10"] = dot(c::neutral, 0.8);
  r["icon_channel_green10"] = dot(c::positive, 0.8);
  r["icon_channel_jia"] = icon("add", c::textSecondary);
  r["icon_channel_jian"] = icon("remove", c::textSecondary);
  r["icon_channel_lock"] = icon("lock", c::notice);
  r["icon_channel_now"] = icon("graphic_eq", c::positive);
  r["icon_channel_parent_channel"] = icon("home", c::brand);
  r["icon_channel_shoucang"] = icon("star", c::notice, 1.0);
  r["icon_channel_laba"] = icon("volume_up", White);
  r["icon_channel_laba1"] = icon("volume_mute", White);
  r["icon_channel_sound_baibg"] = roundedFill(White, 2);
  r["icon_channel_sound_heibg"] = roundedFill(Color::rgb255(0, 0, 0, 0.5), 2);
  r["icon_channel_menu_gbsy"] = icon("volume_off", c::text);
  r["icon_channel_menu_kqsy"] = icon("volume_up", c::text);
  r["icon_channel_menu_gbwz"] = icon("speaker_notes_off", c::text);
  r["icon_channel_menu_kqwz"] = icon("speaker_notes", c::text);
  r["icon_channel_menu_gj"] = icon("notifications_off", c::text);
  r["icon_channel_menu_ly"] = icon("record_voice_over", c::text);
  r["icon_channel_menu_tc"] = icon("close", c::negative);
  r["icon_channel_menu"] = icon("expand_more", White);
  r["icon_channel_guaji"] = icon("notifications_off", White);
  r["icon_channel_bigrose"] = emoji("\U0001F339");
  r["icon_channel_huashua"] = emoji("\U0001F490");
  r["icon_channel_flower"] = emoji("\U0001F339");
  // The flower gift's bubble: empty, growing by quarters, ready.
  r["icon_channel_huiqipao"] = growth(0, Rose);
  r["icon_channel_qipao1"] = growth(0.25, Rose);
  r["icon_channel_qipao2"] = growth(0.5, Rose);
  r["icon_channel_qipao3"] = growth(0.75, Rose);
  r["icon_channel_qipao4"] = growth(1.0, Rose);
  r["icon_channel_hongqipao"] = iconTile("local_florist", White, Rose);
  r["icon_tab_tips"] = badge();
  r["icon_setting_topnew"] = layered({capsule(c::negative), icon("star", White, 0.7)});
  // Conversations.
  r["icon_conv_keybroad"] = icon("keyboard", c::textSecondary);
  r["icon_conv_smiley"] = icon("insert_emoticon", c::textSecondary);
  // The one-to-one chat's header, input bar and picture preview.
  r["icon_conv_profile"] = icon("person", White);
  r["icon_conv_call"] = icon("call", White);
  r["icon_conv_addfriend"] = icon("person_add", White);
  r["icon_conv_picture"] = icon("photo", c::textSecondary);
  r["btn_conv_talk"] = roundedOutline(c::surface, c::fieldBorder, radius::medium);
  r["btn_conv_talk_down"] = roundedOutline(c::surfacePressed, c::fieldBorder, radius::medium);
  r["btn_takepicture_use"] = roundedFill(c::positive, radius::medium);
  r["btn_takepicture_use_down"] = roundedFill(c::positivePressed, radius::medium);
  r["icon_conv_loading"] = ring(c::brand, 0.9);
  r["icon_conv_qun_kaiqi"] = toggle(true);
  r["icon_conv_qun_guanbi"] = toggle(false);
  r["icon_conv_qun_pingbi"] = icon("notifications_off", c::textTertiary, 1.0);
  r["icon_conv_unread_audio"] = dot(c::negative, 0.8);
  // The group join requests and notices.
  r["icon_yuyin_tongzhi"] = iconTile("campaign", White, c::notice, true);
  r["btn_colony_agree"] = roundedFill(c::brand, radius::medium);
  r["btn_colony_agree_down"] = roundedFill(c::brandPressed, radius::medium);
  r["btn_colony_reject"] = roundedOutline(c::surface, c::fieldBorder, radius::medium);
  r["btn_colony_reject_down"] = roundedOutline(c::surfacePressed, c::fieldBorder, radius::medium);
  r["bg_colony_cell_line"] = hairlineRule(c::separator, false);
  const auto picture = [](const char* glyph) {
    return layered({roundedFill(c::surfacePressed, radius::medium), icon(glyph, c::textTertiary, 0.4)});
  };
  r["icon_conv_img_downloading"] = picture("cloud_download");
  r["icon_conv_img_downloading1"] = picture("image");
  r["icon_qun_loadimage"] = picture("cloud_download");
  r["icon_qun_loadingimage"] = picture("image");
  // Friends.
  r["icon_friends_add"] = layered({dot(c::brandTint, 0.64), icon("person_add", c::brand, 0.4)});
  r["icon_friends_add_down"] = layered({dot(c::brand, 0.64), icon("person_add", White, 0.4)});
  r["icon_friends_fenzu_jiantou1"] = icon("chevron_right", c::textSecondary, 1.2);
  r["icon_friends_fenzu_jiantou2"] = icon("expand_more", c::textSecondary, 1.2);
  r["icon_friends_list_pindao"] = icon("headset", c::positive, 1.0);
  // Finding friends: the entries, the phone-book marks and the empty phone book.
  r["icon_friends_txl_zorva"] = iconTile("call", c::brand, c::brandTint, true, 0.8);
  r["icon_friends_phonebook_hint"] = icon("call", c::positive, 1.0);
  r["icon_friends_search_number"] = iconTile("search", c::brand, c::brandTint, true);
  r["icon_friends_search_phone"] = iconTile("people", c::brand, c::brandTint, true);
  r["icon_friends_no_phone"] = iconTile("people", c::textTertiary, c::surfacePressed, true);
  // Shared recordings: tips and the empty pages' pictures.
  r["icon_huiyin_tips_jt"] = icon("chevron_right", c::textTertiary, 1.4);
  r["icon_huiyin_kong_jt"] = icon("chevron_right", c::textTertiary);
  r["icon_huiyin_top_shouting"] = icon("campaign", White);  // on the title bar's button
  r["icon_huiyin_kong_i1"] = iconTile("record_voice_over", c::brand, c::brandTint);
  r["icon_huiyin_kong_i2"] = iconTile("queue_music", c::brand, c::brandTint);
  r["icon_huiyin_kong_pic1"] = strip({"mic", "graphic_eq", "headset"}, c::brand, c::brandTint);
  r["icon_huiyin_list_no2"] = iconTile("queue_music", c::brand, c::brandTint);
  r["icon_huiyin_list_no3"] = strip({"mic", "favorite", "person_add"}, c::brand, c::brandTint);
}

// The channel roles' marks, "majia_image_1" .. "majia_image_22": two per role (the second
// outlined), strongest role first.
void roles(std::map<std::string, Painter>& r) {
  const std::pair<Color, const char*> marks[] = {
      {c::notice, "emoji_events"},          {c::negative, "workspace_premium"},
      {tone(3), "military_tech"},           {c::brand, "verified_user"},
      {tone(1), "shield"},                  {tone(0), "star"},
      {tone(5), "grade"},                   {c::positive, "person"},
      {tone(6), "person"},                  {tone(7), "person"},
      {c::neutral, "person"}};
  int index = 1;
  for (const auto& [color, glyph] : marks) {
    r["majia_image_" + std::to_string(index++)] = roleMark(color, glyph, false);
    r["majia_image_" + std::to_string(index++)] = roleMark(color, glyph, true);
  }
}

// The recordings screens: the record and perform panels, the clip editor, the list rows and tabs.
void recordingScreens(std::map<std::string, Painter>& r) {
  const Color curtain = Color::rgb255(150, 32, 48);
  r["icon_huiyin_record_dot"] = dot(c::negative);
  r["bg_huiyin_perform_stage"] = layered({bar(c::night), iconAt("mic", White.withAlpha(0.25), QRectF(136, 64, 48, 48))});
  r["bg_huiyin_mu_left"] = roundedFill(curtain, 0);
  r["bg_huiyin_mu_right"] = roundedFill(curtain, 0);
  r["bg_huiyin_clip_total"] = roundedFill(c::separator, radius::small);
  r["bg_huiyin_clip_selected"] = roundedFill(c::brandTint, radius::small);
  r["bg_huiyin_clip_played"] = roundedFill(c::brand.withAlpha(0.35), 0);
  r["icon_huiyin_clip_prog"] = roundedFill(c::notice, 2);
  r["icon_huiyin_clip_slider_l"] = roundedFill(c::brand, radius::small);
  r["icon_huiyin_clip_slider_r"] = roundedFill(c::brand, radius::small);
  r["bg_huiyin_list_cell"] = roundedOutline(c::surface, c::separator, radius::medium);
  r["icon_huiyin_tab_jt"] = roundedFill(c::brand, 1);
  r["icon_huiyin_new_tip"] = dot(c::negative);
  r["icon_huiyin_top_by"] = icon("mic", White);
  r["bg_huiyin_top_by"] = roundedOutline(White.withAlpha(0.14), White.withAlpha(0.6), 6);
  r["bg_huiyin_top_by_down"] = roundedOutline(White.withAlpha(0.3), White.withAlpha(0.8), 6);
  r["bg_common_right_btn_down"] = roundedOutline(White.withAlpha(0.3), White.withAlpha(0.8), 6);
}

const std::map<std::string, Painter>& table() {
  static const std::map<std::string, Painter> recipes = [] {
    std::map<std::string, Painter> r;
    buttons(r);
    backgrounds(r);
    icons(r);
    roles(r);
    recordingScreens(r);
    return r;
  }();
  return recipes;
}

}  // namespace

std::optional<Painter> recipeFor(std::string_view key) {
  if (auto face = smileyEmoji(key)) return emoji(*face);
  const auto& recipes = table();
  if (auto found = recipes.find(std::string(key)); found != recipes.end()) return found->second;
  return std::nullopt;
}

}  // namespace zorva::artwork
