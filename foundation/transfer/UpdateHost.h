#pragma once

// The host that serves the update file and the files the client itself refers to (the secretary's
// greeting picture and voice note): the setting "UpdateHost", else the embedded world's host when
// the program runs against it, else the service's own. Without a trailing slash.

#include <string>

namespace zorva {

inline constexpr const char* kUpdateHostSetting = "UpdateHost";
inline constexpr const char* kDefaultUpdateHost = "http://update.zorva.invalid";

std::string updateHostSetting();
// Set by the program when it starts the embedded world ("" goes back to the service's).
void setEmbeddedUpdateHost(std::string host);
// The update file's address on that host.
std::string updateFileUrlSetting();

}  // namespace zorva
