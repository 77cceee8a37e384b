#include "platform/UserDefaults.h"

#include <charconv>

#include "platform/Files.h"
#include "platform/KeyedArchive.h"

namespace zorva {

namespace {

std::mutex gStandardMutex;
std::shared_ptr<UserDefaults> gStandard;

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)), values_(Value::object()) {
  if (auto stored = KeyedArchive::unarchiveObjectWithFile(file_); stored && stored->is_object()) {
    values_ = std::move(*stored);
  }
}

UserDefaults::~UserDefaults() { synchronize(); }

UserDefaults& UserDefaults::standard() {
  std::lock_guard lock(gStandardMutex);
  if (!gStandard) gStandard = std::make_shared<UserDefaults>(AppFolders::shared().root() / "defaults.plist");
  return *gStandard;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
  std::lock_guard lock(gStandardMutex);
  gStandard = std::move(defaults);
}

Value UserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto found = values_.find(key);
  return found == values_.end() ? Value() : *found;
}

bool UserDefaults::contains(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

std::string UserDefaults::string(std::string_view key) const {
  Value value = object(key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return {};
}

std::int64_t UserDefaults::integer(std::string_view key) const {
  Value value = object(key);
  if (value.is_number_float()) {
    // A stored real outside the 64-bit range (a damaged file) reads as 0, not as whatever the cast makes.
    const double real = value.get<double>();
    return real >= -9223372036854775808.0 && real < 9223372036854775808.0 ? static_cast<std::int64_t>(real) : 0;
  }
  if (value.is_number()) return value.get<std::int64_t>();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    std::int64_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
  }
  return 0;
}

double UserDefaults::real(std::string_view key) const {
  Value value = object(key);
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return std::strtod(value.get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}

bool UserDefaults::boolean(std::string_view key) const {
  Value value = object(key);
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    return text == "YES" || text == "yes" || text == "true" || integer(key) != 0;
  }
  return false;
}

void UserDefaults::set(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  values_[std::string(key)] = std::move(value);
  dirty_ = true;
}

void UserDefaults::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (values_.erase(std::string(key)) > 0) dirty_ = true;
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  if (!dirty_) return true;
  if (!KeyedArchive::archiveRootObject(values_, file_)) return false;
  dirty_ = false;
  return true;
}

}  // namespace zorva
