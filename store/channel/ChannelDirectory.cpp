#include "store/channel/ChannelDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>

#include "foundation/logging/Log.h"
#include "platform/Files.h"
#include "foundation/device/Version.h"

namespace zorva {
namespace {

constexpr const char* kModelName = "Zorva";
constexpr const char* kSchema =
    "CREATE TABLE z_model(name TEXT, version TEXT);"
    "CREATE TABLE z_channel(sid INTEGER PRIMARY KEY, asid INTEGER, count INTEGER, role INTEGER, topSid INTEGER,"
    " timeStamp INTEGER, title TEXT, logoUrl TEXT, logoFile TEXT);"
    "CREATE TABLE z_media_server(id INTEGER PRIMARY KEY, parent INTEGER, ipv4 INTEGER, ispType INTEGER,"
    " tcpPort TEXT, udpPort TEXT);"
    "CREATE INDEX z_media_server_parent ON z_media_server(parent);"
    "CREATE TABLE z_top_list(name TEXT PRIMARY KEY, listStr TEXT);";

struct GridDefault {
  const char* image;
  const char* title;
};
constexpr GridDefault kGridDefaults[9] = {
    {"icon_channel_kgwt.png", "动听现场"}, {"icon_channel_mc.png", "MC吼麦"},   {"icon_channel_dt.png", "互动聊吧"},
    {"icon_channel_xxcd.png", "学习充电"}, {"icon_channel_lanqiu.png", "劲爆体育"}, {"icon_channel_zjll.png", "最近访问"},
    {"icon_yuyin_xiaoxi.png", "社区消息"}, {"icon_yuyin_pindao.png", "我的频道"}, {"icon_yuyin_huiyin.png", "voz"},
};

std::vector<std::string> splitDots(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    pieces.emplace_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return pieces;
}

std::string joinDots(const std::vector<std::string>& pieces) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) text += '.';
    text += pieces[i];
  }
  return text;
}

std::int32_t pieceValue(const std::string& piece) { return Utils::intValue(piece); }

std::string portsText(const std::vector<std::int32_t>& ports) {
  std::string text;
  for (auto port : ports) text += std::to_string(port) + ".";
  return text;
}

std::vector<std::int32_t> portsFromText(std::string_view text) {
  std::vector<std::int32_t> ports;
  for (const auto& piece : splitDots(text)) {
    if (!piece.empty()) ports.push_back(pieceValue(piece));
  }
  return ports;
}

std::vector<std::int32_t> sidsOf(const std::vector<DBTChannel>& channels) {
  std::vector<std::int32_t> sids;
  for (const auto& channel : channels) sids.push_back(channel.sid);
  return sids;
}

}  // namespace

ChannelDirectory::ChannelDirectory(std::filesystem::path file, std::shared_ptr<StorePort> port)
    : file_(std::move(file)), port_(requiredStorePort(std::move(port), "the channel directory")) {}

void ChannelDirectory::setPort(std::shared_ptr<StorePort> port) {
  std::lock_guard guard(mutex_);
  port_ = requiredStorePort(std::move(port), "the channel directory");
}

void ChannelDirectory::prepareAtStartup(const std::filesystem::path& file, StorePort& port) {
  const auto version = port.getAttr(kVersionAttr);
  if (!version || !version->is_string() || version->get<std::string>() != kVersion) {
    deleteSqliteOfCoreData(file);
    port.setAppAttr(kVersionAttr, Value(kVersion));
  }
}

bool ChannelDirectory::deleteSqliteOfCoreData(const std::filesystem::path& file) {
  if (!files::exists(file)) return false;
  return files::remove(file);
}

void ChannelDirectory::fail(std::string_view what) {
  failed_ = true;
  db_.close();
  port_->removeAppAttr(kVersionAttr);
  port_->synchronize();
  Utils::logf(LogModule::kChannel, LogLevel::kFatal, "Unresolved error {}, {}", what, file_.string());
}

bool ChannelDirectory::openLocked() {
  if (failed_) return false;
  if (opened_) return true;
  if (!db_.open(file_, true)) {
    fail("cannot open the channel store");
    return false;
  }
  const auto tables = db_.queryInt("select count(*) from sqlite_master").value_or(0);
  if (tables == 0) {
    Transaction transaction(db_);
    if (db_.exec(kSchema) != SQLITE_OK || !db_.run("insert into z_model(name, version) values(?, ?)",
                                                   {std::string(kModelName), std::string(kVersion)}) ||
        !transaction.commit()) {
      fail("cannot create the channel store");
      return false;
    }
  } else {
    auto stmt = db_.prepare("select name, version from z_model");
    if (!stmt || stmt.step() != SQLITE_ROW || stmt.getText(0) != kModelName || stmt.getText(1) != kVersion) {
      fail("the channel store was made with another model");
      return false;
    }
  }
  opened_ = true;
  return true;
}

bool ChannelDirectory::available() {
  std::lock_guard guard(mutex_);
  return openLocked();
}

bool ChannelDirectory::failed() const {
  std::lock_guard guard(mutex_);
  return failed_;
}

bool ChannelDirectory::saveContext() {
  std::lock_guard guard(mutex_);
  return openLocked();  // every change is written when it is made
}

std::optional<DBTChannel> ChannelDirectory::channelLocked(std::int32_t sid) {
  auto stmt = db_.prepare(
      "select sid, asid, count, role, topSid, timeStamp, title, logoUrl, logoFile from z_channel where sid=?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, sid);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  DBTChannel channel;
  channel.sid = stmt.getInt(0);
  channel.asid = stmt.getInt64(1);
  channel.count = stmt.getInt(2);
  channel.role = stmt.getInt(3);
  channel.topSid = stmt.getInt(4);
  channel.timeStamp = stmt.getInt(5);
  channel.title = stmt.getText(6);
  channel.logoUrl = stmt.getText(7);
  channel.logoFile = stmt.getText(8);
  auto servers = db_.prepare("select ipv4, ispType, tcpPort, udpPort from z_media_server where parent=? order by id");
  servers.bind(1, sid);
  while (servers.step() == SQLITE_ROW) {
    channel.mediaProxyList.push_back(
        {servers.getInt(0), servers.getInt(1), portsFromText(servers.getText(2)), portsFromText(servers.getText(3))});
  }
  return channel;
}

std::optional<DBTChannel> ChannelDirectory::GetChannel(std::int32_t sid) {
  std::lock_guard guard(mutex_);
  if (!openLocked()) return std::nullopt;
  return channelLocked(sid);
}

bool ChannelDirectory::AddChannel(const DBTChannel& channel) {
  std::lock_guard guard(mutex_);
  if (!openLocked()) return false;
  Transaction transaction(db_);
  bool ok = db_.run(
      "insert or replace into z_channel(sid, asid, count, role, topSid, timeStamp, title, logoUrl, logoFile) "
      "values(?,?,?,?,?,?,?,?,?)",
      {channel.sid, channel.asid, channel.count, channel.role, channel.topSid, channel.timeStamp, channel.title,
       channel.logoUrl, channel.logoFile});
  ok = ok && db_.run("delete from z_media_server where parent=?", {channel.sid});
  for (const auto& server : channel.mediaProxyList) {
    ok = ok && db_.run("insert into z_media_server(parent, ipv4, ispType, tcpPort, udpPort) values(?,?,?,?,?)",
                       {channel.sid, server.ipv4, server.ispType, portsText(server.tcpPorts), portsText(server.udpPorts)});
  }
  if (!ok || !transaction.commit()) {
    fail("saving a channel failed");
    return false;
  }
  return true;
}

std::vector<DBTChannel> ChannelDirectory::allChannels() {
  std::lock_guard guard(mutex_);
  std::vector<DBTChannel> all;
  if (!openLocked()) return all;
  std::vector<std::int32_t> sids;
  auto stmt = db_.prepare("select sid from z_channel order by rowid");
  if (!stmt) return all;
  while (stmt.step() == SQLITE_ROW) sids.push_back(stmt.getInt(0));
  for (const auto sid : sids) {
    if (auto channel = channelLocked(sid)) all.push_back(std::move(*channel));
  }
  return all;
}

std::optional<DBTChannel> ChannelDirectory::getCurrentTopChannel() { return GetChannel(port_->currentTopSid()); }

std::optional<std::string> ChannelDirectory::listTextLocked(std::string_view name) {
  auto stmt = db_.prepare("select listStr from z_top_list where name=?");
  if (!stmt) return std::nullopt;
  stmt.bind(1, name);
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  return stmt.getText(0);
}

std::optional<std::string> ChannelDirectory::listText(std::string_view name) {
  std::lock_guard guard(mutex_);
  if (!openLocked()) return std::nullopt;
  return listTextLocked(name);
}

bool ChannelDirectory::writeListLocked(std::string_view name, const std::string& text) {
  if (!db_.run("insert or replace into z_top_list(name, listStr) values(?, ?)", {std::string(name), text})) {
    fail("saving a channel list failed");
    return false;
  }
  return true;
}

bool ChannelDirectory::updateTopList(std::string_view name, const std::vector<std::int32_t>& sids) {
  std::lock_guard guard(mutex_);
  if (!openLocked()) return false;
  std::vector<std::string> pieces;
  for (auto sid : sids) pieces.push_back(std::to_string(sid));
  return writeListLocked(name, joinDots(pieces));
}

bool ChannelDirectory::UpdateMyFavorite(const std::vector<DBTChannel>& channels) {
  return updateTopList("favorite", sidsOf(channels));
}

bool ChannelDirectory::UpdateRecommend(const std::vector<DBTChannel>& channels) {
  return updateTopList("recommend", sidsOf(channels));
}

bool ChannelDirectory::UpdateGuild(const std::vector<DBTChannel>& channels) {
  std::lock_guard guard(mutex_);
  const bool ok = updateTopList("guild", sidsOf(channels));
  guildSet_.reset();
  getGuildDic();
  return ok;
}

std::optional<std::vector<DBTChannel>> ChannelDirectory::getListOfTopCh(std::string_view name) {
  std::lock_guard guard(mutex_);
  if (!openLocked()) return std::nullopt;
  const auto text = listTextLocked(name);
  if (!text) return std::nullopt;
  std::vector<DBTChannel> channels;
  for (const auto& piece : splitDots(*text)) {
    if (piece.empty() || pieceValue(piece) <= 0) continue;
    if (auto channel = channelLocked(pieceValue(piece))) channels.push_back(std::move(*channel));
  }
  return channels;
}

std::optional<std::vector<DBTChannel>> ChannelDirectory::getRecent() {
  auto list = getListOfTopCh("recent");
  if (list) std::erase_if(*list, [](const DBTChannel& channel) { return channel.asid == 0; });
  return list;
}

void ChannelDirectory::addChannelToRecent(std::int32_t sid) {
  std::lock_guard guard(mutex_);
  if (!openLocked()) return;
  const auto text = listTextLocked("recent").value_or("");
  auto pieces = splitDots(text);
  const auto found = std::find_if(pieces.begin(), pieces.end(),
                                  [&](const std::string& piece) { return !piece.empty() && pieceValue(piece) == sid; });
  if (found == pieces.end()) {
    writeListLocked("recent", std::to_string(sid) + "." + text);
    return;
  }
  pieces.erase(found);
  pieces.insert(pieces.begin(), std::to_string(sid));
  writeListLocked("recent", joinDots(pieces));
}

void ChannelDirectory::removeChannelInRecent(std::int32_t sid) {
  std::lock_guard guard(mutex_);
  if (!openLocked()) return;
  auto pieces = splitDots(listTextLocked("recent").value_or(""));
  const auto key = std::to_string(sid);
  std::erase(pieces, key);
  writeListLocked("recent", joinDots(pieces));
}

void ChannelDirectory::deleteUserFavoriteAndGuild() {
  std::lock_guard guard(mutex_);
  if (!openLocked()) return;
  if (!db_.run("delete from z_top_list where name in ('favorite', 'guild')", {})) fail("deleting lists failed");
}

std::set<std::int32_t> ChannelDirectory::getGuildDic() {
  std::lock_guard guard(mutex_);
  if (!guildSet_) {
    guildSet_.emplace();
    if (const auto guild = getGuild()) {
      for (const auto& channel : *guild) guildSet_->insert(channel.sid);
    }
  }
  return *guildSet_;
}

Value ChannelDirectory::getDicOf9Grid(std::size_t index) {
  std::lock_guard guard(mutex_);
  if (index >= grid_.size()) return Value();
  auto& cell = grid_[index];
  if (cell.is_object() && !cell.empty()) return cell;
  cell = defaultDicOf9Grid(index);
  return cell;
}

Value ChannelDirectory::defaultDicOf9Grid(std::size_t index) {
  if (index >= std::size(kGridDefaults)) return Value();
  return Value{{"bgName", kGridDefaults[index].image},
               {"bgHighName", ""},
               {"title", kGridDefaults[index].title},
               {"countNum", -1}};
}

void ChannelDirectory::setDicOf9Grid(std::size_t index, const Value& cell) {
  std::lock_guard guard(mutex_);
  if (index < grid_.size()) grid_[index] = cell;
}

Value ChannelDirectory::getAryOf9Grid() {
  std::lock_guard guard(mutex_);
  return Value(grid_);
}

std::vector<std::int32_t> ChannelDirectory::getAryFromString(std::string_view text) {
  std::vector<std::int32_t> values;
  for (const auto& piece : splitDots(text)) values.push_back(pieceValue(piece));
  return values;
}

std::string ChannelDirectory::getStringFromAry(const std::vector<std::int32_t>& values) {
  std::vector<std::string> pieces;
  for (auto value : values) pieces.push_back(std::to_string(value));
  return joinDots(pieces);
}

void ChannelDirectory::setNewLoginStatusText(const std::string& text) {
  std::shared_ptr<StorePort> port;
  {
    std::lock_guard lock(mutex_);
    port = port_;
  }
  // Outside the lock: the screens may read the directory while they show the text.
  port->setNewLoginProgressText(text);
  port->setNewStatusTitle(text);
}

}  // namespace zorva
