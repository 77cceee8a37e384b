#pragma once

#include <any>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/OperationQueue.h"
#include "platform/Value.h"
#include "foundation/text/WordFilterWrapper.h"

namespace zorva {

class RunLoop;
struct HttpResponse;

// The process-wide attribute store (in-memory attributes and user-defaults backed application
// attributes) and the sensitive-word list applied to texts. Attribute calls may come from any
// thread (the map is locked); the word-list checks run on a worker and finish on the main loop.
class MUser {
 public:
  static constexpr const char* kLoginProgressText = "NewLoginProgressText";
  static constexpr const char* kDownloadFilterDate = "macro_downloadfilterDate";
  static constexpr const char* kModifyString = "macro_modifyString";
  static constexpr const char* kModifyStringVersion = "macro_modifyString_version";
  static constexpr const char* kListFileName = "downloadfilterkeyword.new_plist";
  static constexpr const char* kNoStampInCheck = "123";
  static constexpr const char* kNoStampInDownload = "abc";
  // The word list's path on the service's word-list host.
  static constexpr const char* kWordListPath = "/HighKWordlist.txt";

  // The word list's address and where its file lives; tests point both elsewhere.
  struct Settings {
    std::string wordListUrl = "http://filter.zorva.example/HighKWordlist.txt";
    std::optional<std::filesystem::path> documents;  // the store's documents folder by default
  };

  MUser();
  explicit MUser(Settings settings);
  ~MUser();
  static std::shared_ptr<MUser> sharedUser();
  static void setShared(std::shared_ptr<MUser> user);

  // ---- attributes
  void setAttr(std::any value, const std::string& key);
  std::optional<std::any> attr(const std::string& key) const;
  void removeAttr(const std::string& key);
  void setAppAttr(Value value, const std::string& key);
  std::optional<Value> appAttr(const std::string& key) const;
  void removeAppAttr(const std::string& key);
  void synchronize();
  void setNewLoginProgressText(const std::optional<std::string>& text);
  std::optional<std::string> getLoginProgressText() const;

  // ---- sensitive-word list
  void checkHighKeywordVersion();
  void checkFilter();
  bool loadFilterBy(const std::filesystem::path& path);
  void checkModify();
  void checkModifyString(const std::string& stamp);
  void getNewHighKeyword();
  // The download's answer, on the main loop: a successful one is stored as the list; any other answer,
  // or none, is a failure.
  void connectionDidFinishLoading(const HttpResponse& response);
  void connectionDidFailWithError(const HttpResponse& response);
  // Stores the downloaded body (Base64) as the list file and loads it.
  void updateHighWord(const std::string& responseData, const std::string& stamp);
  // A character's 6-bit value in the RFC 4648 alphabet, -1 for any other character.
  static int DecodeBase64Char(char c);
  static std::string Base64Decode(std::string_view text);
  bool needFilter(std::string_view text) const;
  // Where the word list is fetched from from now on (a deployment's, or the local world's, host).
  void setWordListUrl(std::string url);
  std::string wordListUrl() const;
  std::string filteredOriginalString(const std::string& text) const;
  // Whether the address's Last-Modified differs from lastTime; blocks for the answer.
  static bool needRefetchURL(const std::string& url, const std::string& lastTime);

  std::filesystem::path listFile() const;
  bool filterLoaded() const;
  // Waits for the background checks and downloads started so far (tests).
  void waitForBackgroundWork() { work_.waitUntilAllFinished(); }

 private:
  RunLoop& mainLoop() const;

  Settings settings_;
  mutable std::mutex mutex_;
  std::map<std::string, std::any> session_;
  std::shared_ptr<WordFilterWrapper> wordFilterWrapper_;
  OperationQueue work_{1, "MUser"};
};

}  // namespace zorva
