#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorva {

class RunLoop;

// What a reachability object watches: a host name, or an IPv4 address (host byte order).
struct ReachabilityTarget {
  std::string hostName;
  std::optional<std::uint32_t> address;
};

// Supplies the flags word of one target and reports its changes. The system's implementation
// reads the routing table and interfaces; tests install a fake.
class ReachabilitySource {
 public:
  using Factory = std::function<std::unique_ptr<ReachabilitySource>(const ReachabilityTarget&)>;
  using ChangeHandler = std::function<void(std::uint32_t flags)>;

  virtual ~ReachabilitySource() = default;
  // The flags now; nothing when they cannot be read.
  virtual std::optional<std::uint32_t> readFlags() = 0;
  // Starts reporting changes on the loop's thread; false when changes cannot be watched.
  virtual bool start(RunLoop& loop, ChangeHandler onChange) = 0;
  virtual void stop() = 0;

  // Makes the source for a new target; the default is the system's. Null restores the default.
  static void setFactory(Factory factory);
  static std::unique_ptr<ReachabilitySource> make(const ReachabilityTarget& target);
};

}  // namespace zorva
