#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "protocol/messages/common/Common.pb.h"
#include "service/incoming/IncomingPorts.h"

namespace zorva {

// A channel model whose fields are guarded by one lock, so the queue worker may write what the main
// thread reads. The media server list is the join answer's: a media-info notice's additions, removals
// and renewals are logged and leave it as it is until the next join answer.
class LockedCurrentChannelInfo : public CurrentChannelInfo, public Current1On1ChannelInfo {
 public:
  // The service fills the media server list; it keeps at most this many servers.
  static constexpr std::size_t kMaxMediaServers = 64;

  std::int32_t topSid() const override;
  void setTopSid(std::int32_t sid) override;
  std::int32_t topAsid() const;
  void setTopAsid(std::int32_t asid);
  std::int32_t currentSid() const override;
  void setCurrentSid(std::int32_t sid) override;
  std::int32_t asid() const override;
  void setAsid(std::int32_t asid) override;
  std::uint32_t timestamp() const override;
  void setTimestamp(std::uint32_t stamp) override;
  void setMediaServer(const std::vector<pb::ServerInfo>& servers) override;
  void AddMediaServer(const std::vector<pb::ServerInfo>& servers) override;
  void RemoveMediaServer(const std::vector<pb::ServerInfo>& servers) override;
  void RenewMediaServer(const std::vector<pb::ServerInfo>& servers) override;
  void addFlags(std::int32_t flags) override;
  // As the call's record: nothing (see Current1On1ChannelInfo); Reset is the channel model's.
  void ResetData() override {}

  std::vector<pb::ServerInfo> mediaServer() const;
  std::int32_t flags() const;
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::int32_t topSid_ = 0;
  std::int32_t topAsid_ = 0;
  std::int32_t currentSid_ = 0;
  std::int32_t asid_ = 0;
  std::uint32_t timestamp_ = 0;
  std::int32_t flags_ = 0;
  std::vector<pb::ServerInfo> servers_;
};

}  // namespace zorva
