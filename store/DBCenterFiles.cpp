// Cached pictures and portraits, and the store's answers to the foundation.
#include "foundation/files/MediaFiles.h"
#include "foundation/ports/DBCenterPort.h"
#include "platform/Files.h"
#include "store/DBCenter.h"

namespace zorva {
namespace {

class FoundationPort : public DBCenterPort {
 public:
  explicit FoundationPort(std::weak_ptr<DBCenter> store) : store_(std::move(store)) {}
  std::filesystem::path getDBDocumentDir() const override {
    const auto store = store_.lock();
    return store ? store->GetDBDocumentDir() : std::filesystem::path();
  }
  int getFriendUnreadMsgCount() const override {
    const auto store = store_.lock();
    return store ? store->GetFriendUnreadMsgCount() : 0;
  }
  int getCountForColonyHasUnreadMessages() const override {
    const auto store = store_.lock();
    return store ? store->getCountForColonyHasUnreadMessages() : 0;
  }

 private:
  std::weak_ptr<DBCenter> store_;
};

}  // namespace

void DBCenter::installFoundationPort(const std::shared_ptr<DBCenter>& store) {
  DBCenterPort::setShared(std::make_shared<FoundationPort>(store));
}

std::optional<std::filesystem::path> DBCenter::MD5IconName(std::string_view address) const {
  // Named like every fetched picture: after the last path component of its address.
  return Utils::fetchedMediaFilePath(documents_ / "image", address);
}

bool DBCenter::SaveDBImage(std::string_view name, std::string_view bytes) const {
  const auto path = MD5IconName(name);
  return path && files::createDirectories(path->parent_path()) && files::writeAtomically(*path, bytes);
}

std::optional<std::string> DBCenter::ReadDBImage(std::string_view name) const {
  const auto path = MD5IconName(name);
  if (!path) return std::nullopt;
  return files::read(*path);
}

bool DBCenter::DelDBImage(std::string_view name) const {
  const auto path = MD5IconName(name);
  return path && files::exists(*path) && files::remove(*path);
}

bool DBCenter::DelUserIcon(std::string_view fileName) const {
  if (!Utils::isSafeFileName(fileName)) return false;
  const auto path = documents_ / "usericon" / std::string(fileName);
  return files::exists(path) && files::remove(path);
}

}  // namespace zorva
