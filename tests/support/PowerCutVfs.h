#pragma once

// A SQLite file system for tests that tells what a power cut would leave: installed as the default,
// it passes every call to the one it replaces and remembers, for each file, what every write since
// that file's last sync overwrote. `imageAfterPowerCut` gives a file's bytes as the disk holds them
// for sure (the content at its last sync), so a test can open that image and see what would have
// survived at any moment. A file's content when it is opened counts as synced. Thread-safe.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zorva::test {

class PowerCutVfs {
 public:
  PowerCutVfs() : base_(sqlite3_vfs_find(nullptr)) {
    vfs_ = *base_;
    vfs_.pNext = nullptr;
    vfs_.zName = "zorva-power-cut";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &PowerCutVfs::open;
    vfs_.xDelete = &PowerCutVfs::remove;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~PowerCutVfs() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  PowerCutVfs(const PowerCutVfs&) = delete;
  PowerCutVfs& operator=(const PowerCutVfs&) = delete;

  // The name of the file system this one wraps: a test opens an image through it.
  const char* baseName() const { return base_->zName; }

  // The bytes of the file as of its last sync; the file as it stands when it was never opened here.
  std::string imageAfterPowerCut(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::lock_guard lock(mutex_);
    const auto found = logs_.find(file.string());
    if (found == logs_.end()) return bytes;
    const Log& log = found->second;
    for (auto undo = log.undo.rbegin(); undo != log.undo.rend(); ++undo) {
      const auto end = static_cast<std::size_t>(undo->offset) + undo->old.size();
      if (bytes.size() < end) bytes.resize(end);
      bytes.replace(static_cast<std::size_t>(undo->offset), undo->old.size(), undo->old);
    }
    bytes.resize(static_cast<std::size_t>(log.syncedSize));
    return bytes;
  }

  // Whether the file was opened through this file system.
  bool tracks(const std::filesystem::path& file) const {
    std::lock_guard lock(mutex_);
    return logs_.count(file.string()) != 0;
  }

  // Bytes written to the file since its last sync (0: a power cut now loses nothing of it).
  std::size_t unsyncedWrites(const std::filesystem::path& file) const {
    std::lock_guard lock(mutex_);
    const auto found = logs_.find(file.string());
    return found == logs_.end() ? 0 : found->second.written;
  }

 private:
  struct Undo {
    sqlite3_int64 offset;
    std::string old;  // the bytes the write replaced (none past the end of the file then)
  };
  struct Log {
    std::vector<Undo> undo;
    sqlite3_int64 syncedSize = 0;
    std::size_t written = 0;
  };
  // Laid out by SQLite in memory it allocates: the wrapped file follows this record.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    PowerCutVfs* owner;
    const char* path;  // valid until the file is closed; none for a temporary file
  };

  static File* self(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
  static sqlite3_file* real(sqlite3_file* file) { return self(file)->real; }

  static sqlite3_int64 sizeOf(sqlite3_file* file) {
    sqlite3_int64 size = 0;
    file->pMethods->xFileSize(file, &size);
    return size;
  }

  // Remembers what [offset, offset + amount) holds now, before a write or a truncation changes it.
  void remember(File& file, sqlite3_int64 offset, sqlite3_int64 amount) {
    if (file.path == nullptr) return;
    const sqlite3_int64 size = sizeOf(file.real);
    std::string old;
    if (offset < size) {
      old.resize(static_cast<std::size_t>(std::min(amount, size - offset)));
      file.real->pMethods->xRead(file.real, old.data(), static_cast<int>(old.size()), offset);
    }
    std::lock_guard lock(mutex_);
    Log& log = logs_[file.path];
    log.undo.push_back({offset, std::move(old)});
    log.written += static_cast<std::size_t>(amount);
  }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* owner = static_cast<PowerCutVfs*>(vfs->pAppData);
    File* shim = self(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->owner = owner;
    shim->path = name;
    shim->real->pMethods = nullptr;
    const int rc = owner->base_->xOpen(owner->base_, name, shim->real, flags, outFlags);
    if (rc != SQLITE_OK) {
      if (shim->real->pMethods != nullptr) shim->real->pMethods->xClose(shim->real);
      file->pMethods = nullptr;
      return rc;
    }
    {
      std::lock_guard lock(owner->mutex_);
      if (owner->methods_.iVersion == 0) owner->methods_ = methodsFor(*shim->real->pMethods);
      if (name != nullptr && owner->logs_.find(name) == owner->logs_.end())
        owner->logs_[name].syncedSize = sizeOf(shim->real);
    }
    file->pMethods = &owner->methods_;
    return SQLITE_OK;
  }

  // A deleted file is gone, whatever was synced of it; one made again under its name starts anew.
  static int remove(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    auto* owner = static_cast<PowerCutVfs*>(vfs->pAppData);
    {
      std::lock_guard lock(owner->mutex_);
      owner->logs_.erase(name);
    }
    return owner->base_->xDelete(owner->base_, name, syncDirectory);
  }

  static sqlite3_io_methods methodsFor(const sqlite3_io_methods& wrapped) {
    sqlite3_io_methods methods{};
    methods.iVersion = std::min(wrapped.iVersion, 3);
    methods.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
    methods.xRead = [](sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
      return real(f)->pMethods->xRead(real(f), out, amount, offset);
    };
    methods.xWrite = [](sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset) {
      self(f)->owner->remember(*self(f), offset, amount);
      return real(f)->pMethods->xWrite(real(f), in, amount, offset);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      self(f)->owner->remember(*self(f), size, std::max<sqlite3_int64>(sizeOf(real(f)) - size, 0));
      return real(f)->pMethods->xTruncate(real(f), size);
    };
    methods.xSync = [](sqlite3_file* f, int flags) {
      const int rc = real(f)->pMethods->xSync(real(f), flags);
      if (rc == SQLITE_OK && self(f)->path != nullptr) {
        PowerCutVfs& owner = *self(f)->owner;
        const sqlite3_int64 size = sizeOf(real(f));
        std::lock_guard lock(owner.mutex_);
        Log& log = owner.logs_[self(f)->path];
        log = Log{};
        log.syncedSize = size;
      }
      return rc;
    };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); };
    methods.xLock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); };
    methods.xUnlock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return real(f)->pMethods->xCheckReservedLock(real(f), out);
    };
    methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return real(f)->pMethods->xFileControl(real(f), op, arg);
    };
    methods.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) {
      return real(f)->pMethods->xDeviceCharacteristics(real(f));
    };
    if (methods.iVersion >= 2) {
      methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
      };
      methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      };
      methods.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
      methods.xShmUnmap = [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); };
    }
    if (methods.iVersion >= 3) {
      methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return real(f)->pMethods->xFetch(real(f), offset, amount, out);
      };
      methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return real(f)->pMethods->xUnfetch(real(f), offset, page);
      };
    }
    return methods;
  }

  sqlite3_vfs* base_;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  mutable std::mutex mutex_;
  std::map<std::string, Log> logs_;
};

}  // namespace zorva::test
