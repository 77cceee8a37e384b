#include "protocol/messages/profile/FriendPictures.h"

#include <algorithm>
#include <unordered_set>

namespace zorva {

std::optional<std::vector<FriendPictures::Item>> FriendPictures::albumOf(const pb::FriendUserPicturesAck& answer,
                                                                         std::uint32_t uid) {
  const auto& invalid = answer.invaliduidlist();
  if (std::find(invalid.begin(), invalid.end(), uid) != invalid.end()) return std::vector<Item>{};
  for (const pb::FriendPictureInfo& info : answer.infolist()) {
    if (info.uid() != uid) continue;
    std::vector<Item> album;
    std::unordered_set<std::int32_t> seen;
    for (const pb::FriendPictureItem& item : info.itemlist()) {
      if (item.pictureid() == kPortraitPictureId || !seen.insert(item.pictureid()).second) continue;
      album.push_back({item.pictureid(), item.verificationstatus()});
    }
    return album;
  }
  return std::nullopt;
}

std::vector<std::string> FriendPictures::downloadCandidates(const std::vector<std::string>& bases, std::int32_t uid,
                                                            std::int32_t pictureId, std::string_view size) {
  std::vector<std::string> candidates;
  candidates.reserve(bases.size());
  for (const std::string& base : bases) {
    candidates.push_back(base + "?uid=" + std::to_string(uid) + "&picid=" + std::to_string(pictureId) +
                         "&size=" + std::string(size));
  }
  return candidates;
}

std::string FriendPictures::uploadedAddress(std::string_view uploadUrl, std::int32_t uid, std::int32_t pictureId) {
  static constexpr std::string_view kPut = "put_pic.php";
  static constexpr std::string_view kGet = "get_pic.php";
  std::string address(uploadUrl);
  for (std::size_t at = address.find(kPut); at != std::string::npos; at = address.find(kPut, at + kGet.size())) {
    address.replace(at, kPut.size(), kGet);
  }
  return address + "?uid=" + std::to_string(uid) + "&picid=" + std::to_string(pictureId) + "&size=";
}

}  // namespace zorva
