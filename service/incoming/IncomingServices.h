#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "service/incoming/IncomingPorts.h"
#include "service/incoming/LockedCurrentChannelInfo.h"

namespace zorva {

// The collaborators of the incoming handlers outside the messaging core and the store. Every member
// is filled at construction: the service's own parts (the sensitive-word list, the transfer tasks;
// the handler adds the core's picture fetch), plain models, and for the sides a client may run
// without (screens, directory, audio, chat media) their named stand-ins.
struct IncomingServices {
  IncomingServices();

  std::shared_ptr<CurrentChannelInfo> channel;
  std::shared_ptr<Current1On1ChannelInfo> call;
  std::shared_ptr<ChannelNavController> channelNav;
  std::shared_ptr<AudioMgr> audio;
  std::shared_ptr<ZorvaIPhoneAppDelegate> app;
  std::shared_ptr<FileMsgHandlerPort> fileMsg;
  std::shared_ptr<IncomingTransferPort> transfer;
  // The sensitive-word filter applied to incoming text: the shared user's list.
  std::function<std::string(const std::string&)> wordFilter;
  // Restarts the media downloads of stored messages that still lack their media (the messaging
  // core's FetchMsgPicture); called on the main thread after each IM login.
  std::function<void()> fetchMsgPicture;
  // Random 32-bit numbers (the order of the recording download servers).
  std::function<std::uint32_t()> random;
};

// The transfer-task manager as the handlers use it.
class NetworkTaskTransferPort : public IncomingTransferPort {
 public:
  bool addDownloadImageTask(const std::string& url, Value values, const std::string& action,
                            bool directDown) override;
  bool addDownloadAlbumTask(std::int32_t uid, std::int32_t picId, const std::string& type, Value values,
                            const std::string& action) override;
  bool addUploadGalleryImageTask(const std::string& fullFilePath, const std::string& origFilePath,
                                 std::int32_t picId) override;
};

}  // namespace zorva
