#pragma once

#include "platform/Value.h"

namespace zorva {

// Receives finished downloads on the main thread instead of a notification.
class NetworkTaskDelegate {
 public:
  virtual ~NetworkTaskDelegate() = default;
  // values is the caller's dictionary (null when none was given), with "key_last_m" on success.
  virtual void DownloadFinished(bool success, const Value& values) = 0;
};

}  // namespace zorva
