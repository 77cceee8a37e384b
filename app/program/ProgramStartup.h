#pragma once

// What the program does after its folders and main run loop are set and before it runs a mode, in
// one place for the program's entry point and the journey tests: the shared preparation (the logs,
// the boot version, the codecs' tables), the embedded world on loopback when no service is named
// (with its web hosts for the channel directory and the registration page), and the scale of
// named images. The world and its hosts go with the value.

#include <cstdint>
#include <memory>
#include <string>

#include "app/ServiceAddress.h"

namespace zorva::localpeers {
class EmbeddedWorld;
class LocalPeers;
}  // namespace zorva::localpeers

namespace zorva::app {

class ProgramStartup {
 public:
  struct Options {
    // The service; port 0: the embedded world.
    ServiceAddress service;
    // An account the embedded world knows besides the demo account, with its password.
    std::string account;
    std::string password;
    // Window or picture pixels per point: named images come at 2x from 2 on.
    double scale = 1;
  };

  // Null with the reason in error when the embedded world could not start.
  static std::unique_ptr<ProgramStartup> start(const Options& options, std::string& error);
  ~ProgramStartup();
  ProgramStartup(const ProgramStartup&) = delete;
  ProgramStartup& operator=(const ProgramStartup&) = delete;

  const ServiceAddress& service() const { return service_; }
  // The embedded world (null when another service is named).
  localpeers::EmbeddedWorld* world() { return world_.get(); }
  localpeers::LocalPeers* peers();

 private:
  ProgramStartup() = default;

  ServiceAddress service_;
  std::unique_ptr<localpeers::EmbeddedWorld> world_;
};

}  // namespace zorva::app
