#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "store/channel/ChannelRecords.h"

namespace zorva {

class DBCenter;

// The current top channel's sub-channel tree: records, the parent-to-children relation with its display
// order, the fetch state, and three archive files per top channel. One lock guards every buffer, so the
// service queue and the main thread may call any operation.
class SubChannelBuffer {
 public:
  enum State : std::int32_t {
    AllSubChannelsGetState_noValue = 0,
    AllSubChannelsGetState_alreadyGetListFromServer = 2,
    AllSubChannelsGetState_alreadyGetAllNameFromServer = 3,
    AllSubChannelsGetState_readFromDisk = 4,
  };
  struct Relation {
    std::map<std::int32_t, std::int32_t> sortOf;  // child sid -> sort
    std::vector<std::int32_t> order;              // children in display order
  };

  SubChannelBuffer(DBCenter& store, std::filesystem::path documents);

  void initBuffer();
  void removeBuffer();
  void initAllBufferWhenNil();

  // A new record; it waits in the pending set while no sub-channel buffer exists.
  std::shared_ptr<DBTSubchannel> newSubchannel();
  std::shared_ptr<DBTSubchannel> GetSubchannel(std::int32_t sid) const;
  // Files the record under its sid (called once its sid is set).
  void setSubChannelToDic(const std::shared_ptr<DBTSubchannel>& record);
  // Gives a record made in the client its id and files it under that id: the road by which every
  // new record gets its sid. `fill` completes the record between the two, so it is whole before it
  // is filed.
  void setSid(const std::shared_ptr<DBTSubchannel>& record, std::int32_t sid,
              const std::function<void(DBTSubchannel&)>& fill = {});
  // Reads a buffered record under the buffer lock; false when the sid is not buffered.
  bool updateSubchannel(std::int32_t sid, const std::function<void(DBTSubchannel&)>& change);
  // Files a changed copy of a buffered record in its place and answers it (none when the sid is not
  // buffered). Records handed out never change: a reader on another thread keeps its version.
  std::shared_ptr<DBTSubchannel> replaceSubchannel(std::int32_t sid, const std::function<void(DBTSubchannel&)>& change);
  bool SaveSubchannel(const std::vector<std::shared_ptr<DBTSubchannel>>& records, std::int32_t topSid);
  // Answer true and do nothing, on purpose: the channel answers change the buffered records
  // themselves (each change filed as the record's new version), so nothing is left to store.
  bool UpdateSubchannel(const std::shared_ptr<DBTSubchannel>& record);
  bool SaveSubchannel(const std::shared_ptr<DBTSubchannel>& record);
  bool SaveSubchannel(const std::vector<std::shared_ptr<DBTSubchannel>>& records);
  // Sub-channels of a names answer that came without a name are filed with an empty one.
  bool SaveSubchannelNames(const std::vector<std::int32_t>& answeredSids = {});
  std::vector<std::int32_t> getNoNameSubChannel() const;
  std::vector<std::int32_t> getAllSubChannelNum() const;

  void addRelationOfChannel();
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> getSubChannelArray(std::int32_t parentSid);
  bool isParentSubChannel(std::int32_t sid) const;
  std::int32_t getSubChannelGetState() const;
  void setNewStateToNoValue();
  std::int32_t currTopSid() const;
  std::size_t pendingCount() const;

  void saveSubChannelToDisk();
  void readBufferFromDisk();
  // Removes the three files of the channel joined.
  void deleteDiskBuffer();
  std::filesystem::path folder() const { return documents_ / "channelBuffer"; }

  void queryChannelOnlineCount(std::int32_t sid);
  void cleanOnLineCountOfSid(std::int32_t sid);
  std::int32_t getMySubChannelOnLineCount(std::int32_t sid) const;

 private:
  void saveLocked();
  void deleteDiskLocked();
  std::vector<std::int32_t> listedSids(bool onlyWithoutName) const;
  std::int32_t onlineCount(std::int32_t sid) const;

  DBCenter& store_;
  std::filesystem::path documents_;
  mutable std::recursive_mutex mutex_;
  std::optional<std::map<std::int32_t, std::shared_ptr<DBTSubchannel>>> subChDic_;
  std::set<std::shared_ptr<DBTSubchannel>> subChTempSet_;
  std::optional<std::set<std::int32_t>> currSubChannelSidDic_;
  std::optional<std::map<std::int32_t, Relation>> channelRelationDic_;
  std::int32_t currTopSid_ = 0;
  std::int32_t state_ = AllSubChannelsGetState_noValue;
};

}  // namespace zorva
