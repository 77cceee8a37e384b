#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zorva {

// Deployment settings of the HTTP transfers. Install once at start-up; tests replace them.
struct TransferSettings {
  // Host-name suffixes of the eight numbered picture and voice servers, entry 0 to 7 (the
  // deployment's; the defaults name no real host).
  std::vector<std::string> mediaHosts;
  // "host[:port]" of one server that takes every chat picture and voice note in place of the eight
  // (a deployment with a single media server); empty: the eight.
  std::string mediaHost;
  // The six portrait store hosts, store 1 to 6.
  std::vector<std::string> portraitHosts;
  // The mobile web host sent as "Referer" with singer-card pictures.
  std::string mobileWebHost;
  // "host[:port]" of the feedback service.
  std::string feedbackHost;
  // Downloads and replies larger than this fail instead of filling memory.
  std::size_t maxDownloadBytes = 32u << 20;
  // The forms' "password" part: the password's digest (the SHA-1 text the login sends), never the
  // password itself, which would cross plain HTTP in the clear; the embedded upload peer checks that
  // digest beside the cookie. A deployment whose servers take the cookie alone turns this off and
  // the part goes out empty.
  bool sendPasswordInUploadForms = true;
  // The "User-Agent" of the upload forms.
  std::string userAgent = "Apache-HttpClient/iphone";

  static TransferSettings defaults();
  static std::shared_ptr<const TransferSettings> shared();
  static void setShared(std::shared_ptr<const TransferSettings> settings);
};

}  // namespace zorva
