#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

class RunLoop;

// What a demonstration login found.
struct DemoLoginResult {
  bool loggedIn = false;
  std::vector<std::int32_t> buddies;
};

// Logs in to the service at address:port with the account's database in the application's
// documents folder, runs the main loop until the buddy list has arrived (or the time-out passes),
// logs "buddy list received: N buddies: ..." and logs out again. Runs on the main loop's thread.
DemoLoginResult runDemoLogin(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                             const std::string& account, const std::string& password,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace zorva
