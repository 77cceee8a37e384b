#include "recordings/FileService.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "foundation/digest/Digest.h"
#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

std::mutex sharedMutex;
std::shared_ptr<FileService> sharedService;

// Seconds between 1970-01-01 and 2001-01-01 (UTC).
constexpr std::int64_t kReferenceDateOffset = 978307200;

std::string uidText(std::int32_t uid) { return fmt::format("{}", uid); }
std::string ridText(std::uint64_t rid) { return fmt::format("{}", rid); }

fs::path ensured(fs::path folder) {
  FileService::createPathIfNeeded(folder);
  return folder;
}

}  // namespace

FileService::FileService(Environment environment)
    : env_(std::move(environment)), cacheRoot_(env_.documents / "soc"), localRoot_(env_.documents / "soc_local") {
  // The own folders are named by the signed-in user: without the user a take would be filed under
  // nobody's folders and lost to the user's lists.
  if (!env_.myUid || !env_.myImid)
    throw std::invalid_argument("the recordings files need the signed-in user's uid and imid");
  if (!env_.clock) throw std::invalid_argument("the recordings files need a clock");
}

std::shared_ptr<FileService> FileService::shareFileService() {
  std::lock_guard lock(sharedMutex);
  return sharedService;
}

void FileService::setShared(std::shared_ptr<FileService> service) {
  std::lock_guard lock(sharedMutex);
  sharedService = std::move(service);
}

FileService::Path FileService::getRootDir() const { return ensured(cacheRoot_); }
FileService::Path FileService::getLocalRecordRootDir() const { return ensured(localRoot_); }

void FileService::createPathIfNeeded(const Path& path) {
  std::error_code error;
  fs::create_directories(path, error);
}

FileService::Path FileService::cachePath(const std::string& relative) const { return cacheRoot_ / relative; }
FileService::Path FileService::localDir(const std::string& relative) const { return ensured(localRoot_ / relative); }

std::optional<Value> FileService::read(const Path& file) const {
  std::lock_guard lock(mutex_);
  return KeyedArchive::unarchiveObjectWithFile(file);
}

void FileService::write(const Path& file, const Value& value) {
  std::lock_guard lock(mutex_);
  createPathIfNeeded(file.parent_path());
  if (!KeyedArchive::archiveRootObject(value, file))
    Utils::logf(LogModule::kService, LogLevel::kError, "cannot write {}", file.string());
}

template <class Record>
std::optional<Record> FileService::readRecord(const Path& file) const {
  auto value = read(file);
  if (!value) return std::nullopt;
  return Record::decode(*value);
}

std::optional<FileService::IdList> FileService::readIds(const Path& file) const {
  auto value = read(file);
  if (!value) return std::nullopt;
  return decodeIdList(*value);
}

// ---- cache

std::optional<FileService::IdList> FileService::getHotestIdList() const {
  return readIds(cachePath("pub/hotest_list.dat"));
}
void FileService::saveHotestIdList(const IdList& list) { write(cachePath("pub/hotest_list.dat"), encodeIdList(list)); }
std::optional<FileService::IdList> FileService::getLatestIdList() const {
  return readIds(cachePath("pub/latest_list.dat"));
}
void FileService::saveLatestIdList(const IdList& list) { write(cachePath("pub/latest_list.dat"), encodeIdList(list)); }

bool FileService::isRecordingExists(std::uint64_t rid) const {
  return Utils::isFileExisted(cachePath("pub/" + ridText(rid) + "/recoding_info.dat"));
}

std::optional<RecordingInfoCoder> FileService::getRecordingInfo(std::uint64_t rid) const {
  return readRecord<RecordingInfoCoder>(cachePath("pub/" + ridText(rid) + "/recoding_info.dat"));
}

void FileService::saveRecordingInfo(std::uint64_t rid, const RecordingInfoCoder& info) {
  RecordingInfoCoder filtered = info;
  if (env_.titleFilter && filtered.title) {
    if (auto replaced = env_.titleFilter(*filtered.title)) filtered.title = std::move(*replaced);
  }
  write(cachePath("pub/" + ridText(rid) + "/recoding_info.dat"), filtered.encode());
}

std::optional<FileService::IdList> FileService::getCommentIdList(std::uint64_t rid) const {
  return readIds(cachePath("pub/" + ridText(rid) + "/comment_list.dat"));
}
void FileService::saveCommentIdList(std::uint64_t rid, const IdList& list) {
  write(cachePath("pub/" + ridText(rid) + "/comment_list.dat"), encodeIdList(list));
}

std::optional<CommentInfoDictCoder> FileService::getCommentInfoDict(std::uint64_t rid) const {
  return readRecord<CommentInfoDictCoder>(cachePath("pub/" + ridText(rid) + "/all_comments_info.dat"));
}

CommentInfoDictCoder FileService::saveCommentInfoDict(std::uint64_t rid, const CommentInfoDictCoder& info) {
  std::lock_guard lock(mutex_);
  auto cached = getCommentInfoDict(rid);
  CommentInfoDictCoder written = info;
  if (cached) {
    written = std::move(*cached);
    if (info.commentInfoDict) {
      if (!written.commentInfoDict) written.commentInfoDict.emplace();
      for (const auto& [key, comment] : *info.commentInfoDict) (*written.commentInfoDict)[key] = comment;
    }
  }
  write(cachePath("pub/" + ridText(rid) + "/all_comments_info.dat"), written.encode());
  return written;
}

std::optional<CommentInfoDictCoder> FileService::updateCommentInfoDict(
    std::uint64_t rid, const std::function<void(CommentInfoDictCoder&)>& change) {
  std::lock_guard lock(mutex_);
  auto cached = getCommentInfoDict(rid);
  if (!cached) return std::nullopt;
  change(*cached);
  write(cachePath("pub/" + ridText(rid) + "/all_comments_info.dat"), cached->encode());
  return cached;
}

std::optional<FileService::IdList> FileService::getPerformedIdList(std::int32_t uid) const {
  return readIds(cachePath("pub/users/" + uidText(uid) + "/performed.dat"));
}
void FileService::savePerformedList(std::int32_t uid, const IdList& list) {
  write(cachePath("pub/users/" + uidText(uid) + "/performed.dat"), encodeIdList(list));
}
std::optional<FileService::IdList> FileService::getPublishedIdList(std::int32_t uid) const {
  return readIds(cachePath("pub/users/" + uidText(uid) + "/published.dat"));
}
void FileService::savePublishedList(std::int32_t uid, const IdList& list) {
  write(cachePath("pub/users/" + uidText(uid) + "/published.dat"), encodeIdList(list));
}

std::optional<PersonProfile> FileService::getPersonProfile(std::int32_t uid) const {
  return readRecord<PersonProfile>(cachePath(uidText(uid) + "/profile.dat"));
}
void FileService::savePersonProfile(const PersonProfile& profile, std::int32_t uid) {
  write(cachePath(uidText(uid) + "/profile.dat"), profile.encode());
}

PersonProfile FileService::updatePersonProfile(std::int32_t uid, const std::function<void(PersonProfile&)>& change) {
  std::lock_guard lock(mutex_);
  PersonProfile profile = getPersonProfile(uid).value_or(PersonProfile{});
  change(profile);
  savePersonProfile(profile, uid);
  return profile;
}

std::optional<FileService::UidList> FileService::getFollowList(std::int32_t uid) const {
  auto value = read(cachePath(uidText(uid) + "/mine_follow_list.dat"));
  if (!value) return std::nullopt;
  return decodeUidList(*value);
}
void FileService::saveFollowList(std::int32_t uid, const UidList& list) {
  write(cachePath(uidText(uid) + "/mine_follow_list.dat"), encodeUidList(list));
}

std::optional<FileService::IdList> FileService::getSubscriberRecordingList(std::int32_t uid) const {
  return readIds(cachePath(uidText(uid) + "/subscriber_recording_list.dat"));
}
void FileService::saveSubscriberRecordingList(std::int32_t uid, const IdList& list) {
  write(cachePath(uidText(uid) + "/subscriber_recording_list.dat"), encodeIdList(list));
}

std::optional<SubscriberCreaterListCoder> FileService::getSubscriberCreaterList(std::int32_t uid,
                                                                                std::uint64_t rid) const {
  return readRecord<SubscriberCreaterListCoder>(
      cachePath(uidText(uid) + "/" + ridText(rid) + "/subscriber_comments_list.dat"));
}
void FileService::saveSubscriberCreaterList(std::int32_t uid, std::uint64_t rid, const SubscriberCreaterListCoder& list) {
  write(cachePath(uidText(uid) + "/" + ridText(rid) + "/subscriber_comments_list.dat"), list.encode());
}

std::optional<std::vector<RecordingTag>> FileService::getTagList() const {
  createPathIfNeeded(cachePath("pub"));
  auto tags = readRecord<TagListCoder>(cachePath("pub/tag_list.dat"));
  if (!tags) return std::nullopt;
  return std::move(tags->tagArray);
}
void FileService::saveTagList(const TagListCoder& tags) { write(cachePath("pub/tag_list.dat"), tags.encode()); }

FileService::Path FileService::getUserPublicDir(std::int32_t uid) const { return ensured(cachePath(uidText(uid))); }

std::optional<FileService::IdList> FileService::getFansList(std::int32_t uid) const {
  return readIds(cachePath(uidText(uid) + "/fanslist.dat"));
}
void FileService::saveFansList(std::int32_t uid, const IdList& list) {
  write(cachePath(uidText(uid) + "/fanslist.dat"), encodeIdList(list));
}

FileService::Path FileService::getCommentedFriendListDir() const {
  return ensured(cachePath(uidText(env_.myUid()) + "/friends_comment"));
}

std::optional<std::vector<FriendCommentCoder>> FileService::getCommentedFriendListForRecording(
    std::uint64_t rid) const {
  auto value = read(getCommentedFriendListDir() / (ridText(rid) + ".dat"));
  if (!value) return std::nullopt;
  return decodeRecordList<FriendCommentCoder>(*value);
}

void FileService::saveCommentedFriendList(const std::vector<FriendCommentCoder>& list, std::uint64_t rid) {
  write(getCommentedFriendListDir() / (ridText(rid) + ".dat"), encodeRecordList(list));
}

FileService::Path FileService::getCommentedFriendDir(std::uint64_t /*recordingId*/) const {
  return getCommentedFriendListDir();
}

// ---- local recordings

FileService::Path FileService::getLocalRecordTmpFileName() const { return localDir("temp") / "temp.rec"; }

void FileService::clearLocalRecordTmpFile() {
  std::error_code error;
  fs::remove(localRoot_ / "temp" / "temp.rec", error);
}

FileService::Path FileService::getUnpublishedDir(std::int32_t uid) const { return localDir("unpublished/" + uidText(uid)); }
FileService::Path FileService::getUploadingDir(std::int32_t uid) const { return localDir("uploading/" + uidText(uid)); }
FileService::Path FileService::getUploadedDir(std::int32_t uid) const { return localDir("uploaded/" + uidText(uid)); }
FileService::Path FileService::getRecordMetaDir(std::int32_t uid) const { return localDir("meta_info/" + uidText(uid)); }
FileService::Path FileService::getUploadingMetaDir(std::int32_t uid) const {
  return localDir("uploading_meta/" + uidText(uid));
}
FileService::Path FileService::getPublishedDir() const { return localDir("published"); }

bool FileService::takeNameInUse(std::int32_t uid, const std::string& name) const {
  for (const Path& folder : {getUnpublishedDir(uid), getUploadingDir(uid), getUploadedDir(uid), getRecordMetaDir(uid)})
    if (Utils::isFileExisted(folder / name)) return true;
  // An upload record keeps its name too: a new take of that name could not start its upload.
  return Utils::isFileExisted(getUploadingMetaDir(uid) / (name + ".uploading"));
}

std::string FileService::newTakeName(std::int32_t uid, std::int32_t imid) const {
  const auto unixSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(env_.clock->wallNow().time_since_epoch()).count();
  const auto seconds = static_cast<std::int32_t>(unixSeconds - kReferenceDateOffset);
  std::string name = fmt::format("{}_{}.rec", imid, seconds);
  // Two takes of one second must not share a name: the second would overwrite or lose the first.
  for (int suffix = 2; takeNameInUse(uid, name); ++suffix) name = fmt::format("{}_{}_{}.rec", imid, seconds, suffix);
  return name;
}

FileService::Path FileService::generateLocalRecordFileName(std::int32_t uid, std::int32_t imid) const {
  std::lock_guard lock(mutex_);
  return getUnpublishedDir(uid) / newTakeName(uid, imid);
}

std::optional<FileService::Path> FileService::moveTempPerformToUnpublished() {
  std::lock_guard lock(mutex_);
  const std::int32_t uid = env_.myUid();
  const Path target = getUnpublishedDir(uid) / newTakeName(uid, env_.myImid());
  if (env_.tempPerformFile.empty() || !Utils::renameFile(env_.tempPerformFile, target)) return std::nullopt;
  return target;
}

std::optional<std::vector<std::string>> FileService::listNames(const Path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& entry : it) {
    std::error_code typeError;
    if (entry.is_directory(typeError)) continue;
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<std::string>> FileService::getUploadingFiles(std::int32_t uid) const {
  return listNames(getUploadingDir(uid));
}

FileService::Path FileService::metaPath(const std::string& name, std::int32_t uid) const {
  return getRecordMetaDir(uid) / name;
}

std::optional<UploadingInfoCoder> FileService::getUploadingInfoCoder(std::int32_t uid, const std::string& name) const {
  if (!isPlainName(name)) return std::nullopt;
  return readRecord<UploadingInfoCoder>(getUploadingMetaDir(uid) / (name + ".uploading"));
}

void FileService::saveUploadingInfoCoder(std::int32_t uid, const std::string& name, const UploadingInfoCoder& info) {
  if (!isPlainName(name)) return;
  write(getUploadingMetaDir(uid) / (name + ".uploading"), info.encode());
}

void FileService::removeUploadingInfoCoder(std::int32_t uid, const std::string& name) {
  if (!isPlainName(name)) return;
  std::lock_guard lock(mutex_);
  std::error_code error;
  fs::remove(getUploadingMetaDir(uid) / (name + ".uploading"), error);
}

bool FileService::hasUploadingInfoFile(std::int32_t uid, const std::string& name) const {
  return isPlainName(name) && Utils::isFileExisted(getUploadingMetaDir(uid) / (name + ".uploading"));
}

void FileService::removeRecordingMetaInfo(const Path& file) {
  const std::string name = getFilenameFromPath(file.string());
  if (!isPlainName(name)) return;
  std::lock_guard lock(mutex_);
  std::error_code error;
  fs::remove(metaPath(name, env_.myUid()), error);
}

void FileService::saveRecordingMetaInfo(const RecordingInfoCoder& info, const Path& file) {
  const std::string name = getFilenameFromPath(file.string());
  if (!isPlainName(name)) return;
  write(metaPath(name, env_.myUid()), info.encode());
}

FileService::Path FileService::getMetaFullPath(const Path& file, std::int32_t uid) const {
  return metaPath(getFilenameFromPath(file.string()), uid);
}

std::optional<RecordingInfoCoder> FileService::getRecordingMetaInfo(const Path& file) const {
  const std::string name = getFilenameFromPath(file.string());
  if (!isPlainName(name)) return std::nullopt;
  return readRecord<RecordingInfoCoder>(metaPath(name, env_.myUid()));
}

bool FileService::hasRecordingMetaFile(const Path& file) const {
  const std::string name = getFilenameFromPath(file.string());
  return isPlainName(name) && Utils::isFileExisted(metaPath(name, env_.myUid()));
}

bool FileService::renameLocalRecordMeta(const Path& from, const Path& to) {
  const std::string oldName = getFilenameFromPath(from.string());
  const std::string newName = getFilenameFromPath(to.string());
  if (!isPlainName(oldName) || !isPlainName(newName)) return false;
  std::lock_guard lock(mutex_);
  return Utils::renameFile(metaPath(oldName, env_.myUid()), metaPath(newName, env_.myUid()));
}

std::vector<RecordingInfoCoder> FileService::GetLocalRecordingList(std::int32_t uid) const {
  return GetLocalList(getUnpublishedDir(uid));
}
std::vector<RecordingInfoCoder> FileService::GetLocalUploadingRecordingList(std::int32_t uid) const {
  return GetLocalList(getUploadingDir(uid));
}
std::vector<RecordingInfoCoder> FileService::GetLocalUploadedRecordingList(std::int32_t uid) const {
  return GetLocalList(getUploadedDir(uid));
}

std::vector<RecordingInfoCoder> FileService::GetLocalList(const Path& folder) const {
  auto names = listNames(folder);
  if (!names) {
    createPathIfNeeded(folder);
    return {};
  }
  Utils::consoleLog(fmt::format("content is:({})", fmt::join(*names, ", ")));
  std::vector<RecordingInfoCoder> list;
  for (const std::string& name : *names) {
    const Path file = folder / name;
    RecordingInfoCoder record;
    record.fileSize = static_cast<std::int32_t>(Utils::getFileSize(file).value_or(0));
    record.recordingUrl = file.string();
    std::error_code error;
    const auto written = fs::last_write_time(file, error);
    if (!error) {
      const auto system = std::chrono::file_clock::to_sys(written);
      record.createTime = static_cast<std::int32_t>(
          std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count());
    }
    if (auto meta = getRecordingMetaInfo(file)) {
      record.duration = meta->duration;
      record.sid = meta->sid;
      record.createTime = meta->createTime;
      record.title = meta->title;
    }
    list.push_back(std::move(record));
  }
  return list;
}

std::int32_t FileService::getUnpublishedRecordsCount() const {
  const std::int32_t uid = env_.myUid();
  std::int32_t count = 0;
  for (const Path& folder : {getUnpublishedDir(uid), getUploadingDir(uid), getUploadedDir(uid)}) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
  }
  return count;
}

FileService::Path FileService::GetUploadingFile(const Path& file, std::int32_t uid) const {
  return getUploadingDir(uid) / getFilenameFromPath(file.string());
}
FileService::Path FileService::GetUploadedFile(const Path& file, std::int32_t uid) const {
  return getUploadedDir(uid) / getFilenameFromPath(file.string());
}

bool FileService::localAudioFileUploadOkForUser(std::int32_t uid, const Path& oldFile, const Path& newFile) {
  const std::string oldName = getFilenameFromPath(oldFile.string());
  const std::string newName = getFilenameFromPath(newFile.string());
  if (!isPlainName(oldName) || !isPlainName(newName)) return false;
  std::lock_guard lock(mutex_);
  return Utils::renameFile(getUploadingDir(uid) / oldName, getUploadedDir(uid) / newName);
}

bool FileService::localAudioFilePublishedOK(const std::string& name, std::int32_t uid) {
  if (!isPlainName(name)) return false;
  const Path from = getUploadedDir(uid) / name;
  const Path to = getLocalFormatAudioFilePathFromUrl(name);
  Utils::logf(LogModule::kService, LogLevel::kInfo, "rename {} to {}", from.string(), to.string());
  std::lock_guard lock(mutex_);
  return Utils::renameFile(from, to);
}

FileService::Path FileService::getLocalFormatAudioFilePathFromUrl(const std::string& url) const {
  return getPublishedDir() / localNameOf(getFilenameFromPath(url) + "_dup");
}

FileService::Path FileService::getRecordFilePathFromUrl(const std::string& url) const {
  return getLocalRecordRootDir() / localNameOf(getFilenameFromPath(url));
}

std::string FileService::localNameOf(const std::string& name) {
  // The address's own file name, unless it cannot name a file here: then its digest, which always
  // can, keeping a "_dup" ending the name had.
  constexpr std::size_t kMaxFileName = 255;
  if (name.size() <= kMaxFileName && isPlainName(name)) return name;
  constexpr std::string_view kDup = "_dup";
  const bool dup = name.size() >= kDup.size() && name.compare(name.size() - kDup.size(), kDup.size(), kDup) == 0;
  return Utils::strMd5(name).value_or(std::string("empty")) + (dup ? std::string(kDup) : std::string());
}

std::string FileService::getFilenameFromPath(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileService::isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace zorva
