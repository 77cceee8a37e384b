#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zorva {

class DBTUser_UI;

// What screens hear from a user fetcher; every operation is optional.
class DBTUser_UI_Delegate {
 public:
  virtual ~DBTUser_UI_Delegate() = default;
  virtual void infoFetched(DBTUser_UI& /*user*/) {}
  virtual void detailFetched(DBTUser_UI& /*user*/) {}
  virtual void portraitFetched(DBTUser_UI& /*user*/) {}
  virtual void photoAlbumFetched(DBTUser_UI& /*user*/) {}
  virtual void micStatusFetched(DBTUser_UI& /*user*/) {}
};

// The screens registered per user id (the application shell's list); a screen hears from every
// fetcher of the ids it registered for. Screens are not kept alive.
class DBTUserUIRegistry {
 public:
  struct Container {
    std::int32_t uid = 0;
    std::weak_ptr<DBTUser_UI_Delegate> delegate;
  };

  static DBTUserUIRegistry& shared();

  // No two containers with the same delegate and uid.
  void addDelegate(const std::shared_ptr<DBTUser_UI_Delegate>& delegate, std::int32_t uid);
  void removeDelegate(const DBTUser_UI_Delegate* delegate);
  std::vector<Container> copy() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Container> containers_;
};

}  // namespace zorva
