#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/messages/profile/Profile.pb.h"

namespace zorva {

// A user's album as the pictures answer gives it, and the HTTP addresses of its pictures.
class FriendPictures {
 public:
  // The portrait is uploaded under this id and is never an album picture.
  static constexpr std::int32_t kPortraitPictureId = 1;

  struct Item {
    std::int32_t pictureId = 0;
    int verificationStatus = 0;  // 0 under review, 1 approved, 2 rejected
    bool operator==(const Item&) const = default;
  };

  // The user's album in answer order, without the portrait and without repeated ids (the first
  // wins); empty when the answer lists the user as having no album; nothing when the answer does
  // not speak of the user.
  static std::optional<std::vector<Item>> albumOf(const pb::FriendUserPicturesAck& answer, std::uint32_t uid);

  // One download address per base, in the bases' order; `size` is "small" or "full".
  static std::vector<std::string> downloadCandidates(const std::vector<std::string>& bases, std::int32_t uid,
                                                     std::int32_t pictureId, std::string_view size);
  // Where an own upload to `uploadUrl` can be read back.
  static std::string uploadedAddress(std::string_view uploadUrl, std::int32_t uid, std::int32_t pictureId);
};

}  // namespace zorva
