#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/link/ZTcp.h"

namespace zorva {

// Looks a host name up (blocking); its IPv4 addresses as dotted text, or nothing on failure.
class HostResolver {
 public:
  virtual ~HostResolver() = default;
  virtual std::optional<std::vector<std::string>> resolve(const std::string& host) = 0;
  // The system resolver.
  static std::shared_ptr<HostResolver> system();
};

// The account database's parameter table, where the last lookup result is cached.
class ParamStore {
 public:
  virtual ~ParamStore() = default;
  virtual std::optional<std::string> ReadParam(const std::string& key) = 0;
  virtual void WriteParam(const std::string& key, const std::string& value) = 0;
};

// The receiver of a server selection's result, with what the selection reads of the client.
class SelectImHostDelegate {
 public:
  virtual ~SelectImHostDelegate() = default;
  virtual void SelectImHostResult(bool success, std::shared_ptr<ZTcp> link) = 0;
  // A selection starts: the login-over flags are cleared.
  virtual void selectionStarted() = 0;
  virtual int netMediaType() const = 0;
  // The carrier's name in English, for the failure report.
  virtual std::string spNameInEnglish() const = 0;
  // Both passes failed: the failure report text, and whether the login statistic is due.
  virtual void selectionFailed(const std::string& report, bool sendStatistic) = 0;
};

}  // namespace zorva
