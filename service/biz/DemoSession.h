#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorva {

class RunLoop;
class ImBiz;
class ImBizNetBridge;

// What a demonstration login found.
struct DemoLoginResult {
  bool loggedIn = false;
  std::vector<std::int32_t> buddies;
};

// A network centre for the messaging core that selects exactly address:port: no gateway, no name
// lookup, no other address to fall back on (a local or test service).
std::shared_ptr<ImBizNetBridge> installFixedAddressBridge(ImBiz& biz, const std::string& address, std::uint16_t port);

// Logs in to the service at address:port with the account's database in the application's
// documents folder, runs the main loop until the buddy list has arrived (or the time-out passes:
// generous, since a loaded machine may take many seconds for the sign-in),
// logs "buddy list received: N buddies: ..." and logs out again. Runs on the main loop's thread.
DemoLoginResult runDemoLogin(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                             const std::string& account, const std::string& password,
                             std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace zorva
