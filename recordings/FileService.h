#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "recordings/SocRecords.h"

namespace zorva {

// The one owner of the recordings cache ({documents}/soc/) and of the user's own recording files
// ({documents}/soc_local/). Nothing stays in memory: each read decodes its file again and each save
// rewrites the whole file aside and puts it in place. A missing or undecodable file reads as
// nothing. Every call may come from any thread; a read-change-save of one file (the merge of
// comment texts, a profile counter) runs under the service's lock.
//
// File names that reach this class from the service (the name of a recording's address) are used
// only when they are one plain path component; otherwise the call does nothing and fails.
class FileService {
 public:
  using Path = std::filesystem::path;
  using IdList = std::vector<std::uint64_t>;
  using UidList = std::vector<std::int32_t>;
  // Gives the text that replaces a title before it is cached, or nothing to keep it.
  using TitleFilter = std::function<std::optional<std::string>(const std::string&)>;

  struct Environment {
    Path documents;
    // The signed-in user's uid and imid (both required).
    std::function<std::int32_t()> myUid;
    std::function<std::int32_t()> myImid;
    TitleFilter titleFilter;
    std::shared_ptr<Clock> clock = Clock::system();
    // The perform screen's recording file, which moveTempPerformToUnpublished files.
    Path tempPerformFile;
  };

  // Throws std::invalid_argument without the user's uid and imid or the clock.
  explicit FileService(Environment environment);

  // The service the recordings side installed (installRecordings); none until then.
  static std::shared_ptr<FileService> shareFileService();
  static void setShared(std::shared_ptr<FileService> service);

  // ---- roots (created on use)
  Path getRootDir() const;
  Path getLocalRecordRootDir() const;
  static void createPathIfNeeded(const Path& path);

  // ---- cache
  std::optional<IdList> getHotestIdList() const;
  void saveHotestIdList(const IdList& list);
  std::optional<IdList> getLatestIdList() const;
  void saveLatestIdList(const IdList& list);
  bool isRecordingExists(std::uint64_t recordingId) const;
  std::optional<RecordingInfoCoder> getRecordingInfo(std::uint64_t recordingId) const;
  void saveRecordingInfo(std::uint64_t recordingId, const RecordingInfoCoder& info);
  std::optional<IdList> getCommentIdList(std::uint64_t recordingId) const;
  void saveCommentIdList(std::uint64_t recordingId, const IdList& list);
  std::optional<CommentInfoDictCoder> getCommentInfoDict(std::uint64_t recordingId) const;
  // Merges the entries into the cached record (an entry of the same comment replaces the cached
  // one) and answers the record written.
  CommentInfoDictCoder saveCommentInfoDict(std::uint64_t recordingId, const CommentInfoDictCoder& info);
  // Changes the cached record of the recording under the lock; nothing when none is cached.
  std::optional<CommentInfoDictCoder> updateCommentInfoDict(std::uint64_t recordingId,
                                                            const std::function<void(CommentInfoDictCoder&)>& change);
  std::optional<IdList> getPerformedIdList(std::int32_t uid) const;
  void savePerformedList(std::int32_t uid, const IdList& list);
  std::optional<IdList> getPublishedIdList(std::int32_t uid) const;
  void savePublishedList(std::int32_t uid, const IdList& list);
  std::optional<PersonProfile> getPersonProfile(std::int32_t uid) const;
  void savePersonProfile(const PersonProfile& profile, std::int32_t uid);
  // Reads the profile (a new one when none is cached), changes it and saves it, under the lock.
  PersonProfile updatePersonProfile(std::int32_t uid, const std::function<void(PersonProfile&)>& change);
  std::optional<UidList> getFollowList(std::int32_t uid) const;
  void saveFollowList(std::int32_t uid, const UidList& list);
  std::optional<IdList> getSubscriberRecordingList(std::int32_t uid) const;
  void saveSubscriberRecordingList(std::int32_t uid, const IdList& list);
  std::optional<SubscriberCreaterListCoder> getSubscriberCreaterList(std::int32_t uid, std::uint64_t recordingId) const;
  void saveSubscriberCreaterList(std::int32_t uid, std::uint64_t recordingId, const SubscriberCreaterListCoder& list);
  // The tag list; creates the "pub" folder also when reading.
  std::optional<std::vector<RecordingTag>> getTagList() const;
  void saveTagList(const TagListCoder& tags);
  Path getUserPublicDir(std::int32_t uid) const;
  std::optional<IdList> getFansList(std::int32_t uid) const;
  void saveFansList(std::int32_t uid, const IdList& list);
  // Always the signed-in user's folder, whatever recording it concerns.
  Path getCommentedFriendListDir() const;
  // The same folder: friends' comments are kept per signed-in user, never per recording.
  Path getCommentedFriendDir(std::uint64_t recordingId) const;
  std::optional<std::vector<FriendCommentCoder>> getCommentedFriendListForRecording(std::uint64_t recordingId) const;
  void saveCommentedFriendList(const std::vector<FriendCommentCoder>& list, std::uint64_t recordingId);

  // ---- local recordings
  Path getLocalRecordTmpFileName() const;
  void clearLocalRecordTmpFile();
  // A name for a new take of the user in the unpublished folder: "{imid}_{seconds since 2001}.rec",
  // with "_2", "_3"... before the extension when a take of that second exists already in any of
  // the user's local folders.
  Path generateLocalRecordFileName(std::int32_t uid, std::int32_t imid) const;
  // Files the perform screen's recording under a new name; nothing when the move fails.
  std::optional<Path> moveTempPerformToUnpublished();
  Path getUnpublishedDir(std::int32_t uid) const;
  Path getUploadingDir(std::int32_t uid) const;
  Path getUploadedDir(std::int32_t uid) const;
  Path getRecordMetaDir(std::int32_t uid) const;
  Path getUploadingMetaDir(std::int32_t uid) const;
  Path getPublishedDir() const;
  std::optional<std::vector<std::string>> getUploadingFiles(std::int32_t uid) const;
  // Names of the plain files of a folder, sorted; nothing when it cannot be listed.
  static std::optional<std::vector<std::string>> listNames(const Path& folder);

  // The upload-state record of {name}: "{name}.uploading" in the uploading-meta folder of the uid.
  std::optional<UploadingInfoCoder> getUploadingInfoCoder(std::int32_t uid, const std::string& name) const;
  void saveUploadingInfoCoder(std::int32_t uid, const std::string& name, const UploadingInfoCoder& info);
  void removeUploadingInfoCoder(std::int32_t uid, const std::string& name);
  // Whether an upload-state record file exists for the name, readable or not.
  bool hasUploadingInfoFile(std::int32_t uid, const std::string& name) const;

  void saveRecordingMetaInfo(const RecordingInfoCoder& info, const Path& file);
  // Deletes the meta record of the name in the signed-in user's meta folder.
  void removeRecordingMetaInfo(const Path& file);
  Path getMetaFullPath(const Path& file, std::int32_t uid) const;
  std::optional<RecordingInfoCoder> getRecordingMetaInfo(const Path& file) const;
  // Whether a meta record file exists for the name, readable or not.
  bool hasRecordingMetaFile(const Path& file) const;
  bool renameLocalRecordMeta(const Path& from, const Path& to);

  std::vector<RecordingInfoCoder> GetLocalRecordingList(std::int32_t uid) const;
  std::vector<RecordingInfoCoder> GetLocalUploadingRecordingList(std::int32_t uid) const;
  std::vector<RecordingInfoCoder> GetLocalUploadedRecordingList(std::int32_t uid) const;
  std::vector<RecordingInfoCoder> GetLocalList(const Path& folder) const;
  std::int32_t getUnpublishedRecordsCount() const;
  Path GetUploadingFile(const Path& file, std::int32_t uid) const;
  Path GetUploadedFile(const Path& file, std::int32_t uid) const;
  bool localAudioFileUploadOkForUser(std::int32_t uid, const Path& oldFile, const Path& newFile);
  // Moves {name} of the uploaded folder to the published folder, under the local-copy name of
  // recordings whose address ends in {name}.
  bool localAudioFilePublishedOK(const std::string& name, std::int32_t uid);
  // Where the local copy of a published recording is kept: the published folder, a digest of the
  // address's file name and "_dup".
  Path getLocalFormatAudioFilePathFromUrl(const std::string& url) const;
  // A recording's file straight under the local root, named as the address's file.
  Path getRecordFilePathFromUrl(const std::string& url) const;

  // The text after the last "/", or the whole text.
  static std::string getFilenameFromPath(const std::string& path);
  // One plain path component: not empty, no separator, not "." or "..".
  static bool isPlainName(const std::string& name);
  // A file name taken from an address: the name itself, or its digest when it cannot name a file
  // of one folder (empty, "." or "..", a NUL byte, too long), so no address leads outside it.
  static std::string localNameOf(const std::string& name);

 private:
  Path cachePath(const std::string& relative) const;
  Path localDir(const std::string& relative) const;
  std::optional<Value> read(const Path& file) const;
  void write(const Path& file, const Value& value);
  template <class Record>
  std::optional<Record> readRecord(const Path& file) const;
  std::optional<IdList> readIds(const Path& file) const;
  Path metaPath(const std::string& name, std::int32_t uid) const;
  bool takeNameInUse(std::int32_t uid, const std::string& name) const;
  std::string newTakeName(std::int32_t uid, std::int32_t imid) const;

  Environment env_;
  Path cacheRoot_;
  Path localRoot_;
  mutable std::recursive_mutex mutex_;
};

}  // namespace zorva
