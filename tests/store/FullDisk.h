#pragma once

// A disk that fills on demand: a SQLite file system, made the process's default, that refuses every
// write to a write-ahead log while it is full (SQLITE_FULL, as a full disk does). A transaction's
// pages reach the log only when it commits, so a commit made while the disk is full fails and the
// transaction is rolled back. Files opened before install() are not affected.
#include <sqlite3.h>

#include <atomic>

namespace zorva::test {

class FullDisk {
 public:
  // Makes the file system the default; once per process, further calls do nothing.
  static void install() {
    static const bool installed = [] {
      real() = sqlite3_vfs_find(nullptr);
      vfs() = *real();
      vfs().zName = "zorva-full-disk";
      vfs().xOpen = &open;
      return sqlite3_vfs_register(&vfs(), 1) == SQLITE_OK;
    }();
    (void)installed;
  }
  static void fill(bool full) { full_().store(full); }

 private:
  static sqlite3_vfs*& real() {
    static sqlite3_vfs* v = nullptr;
    return v;
  }
  static sqlite3_vfs& vfs() {
    static sqlite3_vfs v{};
    return v;
  }
  static std::atomic<bool>& full_() {
    static std::atomic<bool> full{false};
    return full;
  }
  static sqlite3_io_methods& logMethods() {
    static sqlite3_io_methods methods{};
    return methods;
  }
  static const sqlite3_io_methods*& realLogMethods() {
    static const sqlite3_io_methods* methods = nullptr;
    return methods;
  }
  static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (full_().load()) return SQLITE_FULL;
    return realLogMethods()->xWrite(file, data, amount, offset);
  }
  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    const int status = real()->xOpen(real(), name, file, flags, outFlags);
    if (status != SQLITE_OK || (flags & SQLITE_OPEN_WAL) == 0 || file->pMethods == nullptr) return status;
    if (realLogMethods() == nullptr) {
      realLogMethods() = file->pMethods;
      logMethods() = *file->pMethods;
      logMethods().xWrite = &write;
    }
    if (file->pMethods == realLogMethods()) file->pMethods = &logMethods();
    return status;
  }
};

}  // namespace zorva::test
