#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"
#include "store/Database.h"
#include "store/StorePorts.h"
#include "store/channel/ChannelRecords.h"

namespace zorva {

// The channel directory: channels and the four named channel lists, in their own SQLite file shared by
// every account. All access goes through one lock and records are handed out as values, so no stored
// object is shared between threads. Once the file fails, the directory is not used again in this run.
class ChannelDirectory {
 public:
  static constexpr const char* kFileName = "Zorva.sqlite";
  static constexpr const char* kVersionAttr = "coredata_Version";
  static constexpr const char* kVersion = "2.0";

  ChannelDirectory(std::filesystem::path file, std::shared_ptr<StorePort> port);
  void setPort(std::shared_ptr<StorePort> port);

  // Start-up rule: the file is deleted when the version attribute is missing or differs; then "2.0" is stored.
  static void prepareAtStartup(const std::filesystem::path& file, StorePort& port);
  static bool deleteSqliteOfCoreData(const std::filesystem::path& file);

  // Opens the file on first use; false after a failure.
  bool available();
  bool failed() const;
  bool saveContext();

  std::optional<DBTChannel> GetChannel(std::int32_t sid);
  // Stores the channel under its sid (insert or replace) with its media servers.
  bool AddChannel(const DBTChannel& channel);
  bool UpdateChannel(const DBTChannel& channel) { return AddChannel(channel); }
  std::optional<DBTChannel> getCurrentTopChannel();
  // Every stored channel, by id.
  std::vector<DBTChannel> allChannels();

  bool updateTopList(std::string_view name, const std::vector<std::int32_t>& sids);
  bool UpdateMyFavorite(const std::vector<DBTChannel>& channels);
  bool UpdateRecommend(const std::vector<DBTChannel>& channels);
  bool UpdateGuild(const std::vector<DBTChannel>& channels);
  std::optional<std::vector<DBTChannel>> getListOfTopCh(std::string_view name);
  std::optional<std::vector<DBTChannel>> getFavorite() { return getListOfTopCh("favorite"); }
  std::optional<std::vector<DBTChannel>> getGuild() { return getListOfTopCh("guild"); }
  std::optional<std::vector<DBTChannel>> getRecommend() { return getListOfTopCh("recommend"); }
  std::optional<std::vector<DBTChannel>> getRecent();
  void addChannelToRecent(std::int32_t sid);
  void removeChannelInRecent(std::int32_t sid);
  void deleteUserFavoriteAndGuild();
  std::set<std::int32_t> getGuildDic();
  // The stored list text, none when the list does not exist.
  std::optional<std::string> listText(std::string_view name);

  // The nine-grid cells (index 0 to 8): a cell with no key gets its defaults.
  Value getDicOf9Grid(std::size_t index);
  // A cell's defaults: {"bgName", "bgHighName", "title", "countNum" -1}; null past the last cell.
  // The one definition of the grid's entries (a screen without a store draws these).
  static Value defaultDicOf9Grid(std::size_t index);
  void setDicOf9Grid(std::size_t index, const Value& cell);
  // The nine cells as stored (a cell never asked for stays empty).
  Value getAryOf9Grid();

  // The login progress text: kept by the attribute store and shown as the channel tab's status title.
  void setNewLoginStatusText(const std::string& text);

  static std::vector<std::int32_t> getAryFromString(std::string_view text);
  static std::string getStringFromAry(const std::vector<std::int32_t>& values);

 private:
  bool openLocked();
  void fail(std::string_view what);
  std::optional<std::string> listTextLocked(std::string_view name);
  bool writeListLocked(std::string_view name, const std::string& text);
  std::optional<DBTChannel> channelLocked(std::int32_t sid);

  mutable std::recursive_mutex mutex_;
  std::filesystem::path file_;
  std::shared_ptr<StorePort> port_;
  Database db_;
  bool opened_ = false;
  bool failed_ = false;
  std::optional<std::set<std::int32_t>> guildSet_;
  std::vector<Value> grid_ = std::vector<Value>(9, Value::object());
};

}  // namespace zorva
