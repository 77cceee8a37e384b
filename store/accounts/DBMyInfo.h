#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/Database.h"
#include "store/StorePorts.h"

namespace zorva {

// A saved account as the accounts queries return it.
struct LoginInfo {
  std::int32_t last_login_time = 0;
  std::int32_t uid = 0;
  std::string name;
  // Absent when the row holds no password (NULL); an empty password is a password.
  std::optional<std::string> password;
};

// The device-wide accounts database "pdata" (from the template "public.db") and, in its shared instance,
// the own account of the running login. The file is readable by its owner only: it holds the passwords
// that automatic login needs. Every call may come from any thread.
class DBMyInfo {
 public:
  static constexpr const char* kFileName = "pdata";
  static constexpr const char* kTemplateName = "public.db";

  // Throws std::invalid_argument without a port.
  DBMyInfo(std::filesystem::path documents, std::filesystem::path resources, std::shared_ptr<StorePort> port);
  // The application's port (a guest's account is never saved); throws std::invalid_argument when null.
  void setPort(std::shared_ptr<StorePort> port);
  const StorePort& port() const;

  static std::shared_ptr<DBMyInfo> ShareDBCenter();
  static void setShared(std::shared_ptr<DBMyInfo> info);
  // The signed-in user's uid in the shared store, 0 without one.
  static std::int32_t sharedUid();

  // Creates "pdata" when missing, opens it and adds the phone columns. False when any step fails.
  bool InitAndCopy();
  bool OpenDB(std::string_view name);
  void CloseDB();
  bool isOpen() const;
  bool exeSql(std::string_view sql);
  bool exeSqlWith(std::string_view sql, const std::vector<SqlValue>& values);

  bool SaveMyInfo();
  std::optional<LoginInfo> GetLastLoginInfo();
  std::optional<std::vector<LoginInfo>> GetAllLoginInfo();
  std::int32_t GetUidForUser(const std::string& name);
  bool DelLastLoginInfo(std::int32_t uid);
  bool UpdateDBPhone_010905();
  // The device's phone number and its owner's name, in the row of uid 0.
  bool SavePhone(const std::optional<std::string>& phone, const std::optional<std::string>& name);
  std::optional<std::string> ReadPhone();
  std::optional<std::string> ReadPhoneName(const std::optional<std::string>& phone);
  // Whether the text's first 11 characters are a stored phone number; false for 10 characters or fewer.
  bool IsPhoneUser(const std::string& text);

  // Own-account fields of the running login.
  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<std::string> password() const;
  void setPassword(std::optional<std::string> value);
  std::string cookie() const;
  void setCookie(std::string value);
  std::int32_t uid() const;
  void setUid(std::int32_t value);
  std::int32_t imid() const;
  void setImid(std::int32_t value);
  std::int32_t cookieKeyver() const;
  void setCookieKeyver(std::int32_t value);
  std::int32_t clientIsp() const;
  void setClientIsp(std::int32_t value);
  std::int32_t serverTime() const;
  void setServerTime(std::int32_t value);
  // Server address lists by name: "imageDownloadUrlList", "voiceUploadUrlList", "recordUploadUrlList", ...
  // The service fills them; a list keeps its first kMaxUrlListLength addresses.
  static constexpr std::size_t kMaxUrlListLength = 64;
  std::vector<std::string> urlList(const std::string& listName) const;
  void setUrlList(const std::string& listName, std::vector<std::string> urls);
  // The current channel's performer cards: performer id -> picture addresses.
  using ChannelCards = std::map<std::uint32_t, std::vector<std::string>>;
  ChannelCards currentChannelCardUrl() const;
  void setCurrentChannelCardUrl(ChannelCards cards);
  // Replaces one performer's card.
  void setChannelCard(std::uint32_t singer, std::vector<std::string> pictures);

 private:
  std::optional<LoginInfo> readInfo(const Statement& stmt) const;

  mutable std::recursive_mutex mutex_;
  std::filesystem::path documents_;
  std::filesystem::path resources_;
  std::shared_ptr<StorePort> port_;
  Database db_;
  std::optional<std::string> name_;
  std::optional<std::string> password_;
  std::string cookie_;
  std::int32_t uid_ = 0;
  std::int32_t imid_ = 0;
  std::int32_t cookieKeyver_ = 0;
  std::int32_t clientIsp_ = 0;
  std::int32_t serverTime_ = 0;
  std::map<std::string, std::vector<std::string>> urlLists_;
  ChannelCards currentChannelCardUrl_;
};

}  // namespace zorva
