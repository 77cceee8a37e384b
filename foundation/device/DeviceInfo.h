#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Facts about the device: machine name, model type and display name, registration text, MAC text.
namespace zorva::Utils {

inline constexpr int kDefaultScreenWidth = 320;

// A system variable; "hw.machine" is the machine name (the kernel's machine type here, unless a
// machine name was configured). Empty when unknown.
std::string getSysInfoByName(std::string_view name);
std::string getplatform();
// The device type of the running machine, or of a machine name and main-screen width in points.
int getplatformType();
int getplatformType(std::string_view machine, int screenWidth);
std::string getplatformString(int type);
std::string getDeviceDisplayName();
// Overrides the machine name and the main-screen width (points) that the device answers.
void setMachineName(std::string machine);

// "一键注册" when the device can send text messages, else "注册"; decided once.
std::string getRegTextByPlatform();
// The Ethernet-type interfaces' link-level addresses as lower-case hex without separators, in
// interface order; made once.
std::string getMacAddress();
// The device's address in the network: this client has none to give, always the empty text.
std::string getAddress();

}  // namespace zorva::Utils
