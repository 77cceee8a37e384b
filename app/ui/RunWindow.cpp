#include "app/ui/RunWindow.h"

#include <asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <system_error>

#include "app/ClientStart.h"
#include "app/ui/EscapeKey.h"
#include "app/ui/MainWindowAppPort.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/qt/QtSession.h"
#include "platform/ui/qt/WindowHost.h"

namespace zorva::app {

std::unique_ptr<ClientStart> startWindowClient(RunLoop& loop, WindowClientOptions options) {
  ClientStart::Options start{options.service, {}, nullptr, true};
  start.voiceNotes = true;
  start.voice = true;  // calls
  start.soundDevice = options.soundDevice;
  start.gateway = options.gateway;
  start.settings.quit = std::move(options.quit);
  auto client = std::make_unique<ClientStart>(loop, std::move(start));
  if (!client->start()) return nullptr;
  if (options.openLogin) client->windowPort().openLoginScreen(false);
  return client;
}

ClientWindow::ClientWindow(RunLoop& loop, Options options) : loop_(loop), options_(std::move(options)) {}

std::unique_ptr<ClientWindow> ClientWindow::open(RunLoop& loop, Options options, std::string& error) {
  std::unique_ptr<ClientWindow> window(new ClientWindow(loop, std::move(options)));
  window->session_ = ui::QtSession::start(window->options_.platform, error);
  if (!window->session_) return nullptr;
  if (!window->session_->joinRunLoop(loop, error)) return nullptr;
  if (!ui::Application::hasShared() || &ui::Application::shared().runLoop() != &loop) {
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
  }
  auto& application = ui::Application::shared();
  // The host first: the client launches while the window is not yet up (inactive), and becomes
  // active when the window is shown and focused.
  window->host_ = std::make_unique<ui::WindowHost>(*window->session_, application, window->options_.scale);
  WindowClientOptions client = window->options_.client;
  ClientWindow* self = window.get();
  client.quit = [self] { self->end(); };
  window->client_ = startWindowClient(loop, std::move(client));
  if (!window->client_) {
    error = "the client did not start";
    return nullptr;
  }
  application.iconBadgeSink = [host = window->host_.get()](int badge) {
    host->setTitle(badge > 0 ? "zorva (" + std::to_string(badge) + ")" : "zorva");
  };
  window->host_->setCloseHandler([self] { self->end(); });
  window->host_->setKeyHandler(&ui::handleKeyInput);
  window->host_->setEscapeHandler([&application] { goBackOnEscape(application); });
  return window;
}

ClientWindow::~ClientWindow() {
  client_.reset();
  if (ui::Application::hasShared()) ui::Application::shared().iconBadgeSink = nullptr;
  host_.reset();
  ui::Application::setShared(nullptr);
  if (session_) session_->leaveRunLoop();
}

void ClientWindow::end() {
  ended_ = true;
  loop_.stop();
}

void ClientWindow::show() {
  host_->show();
  if (options_.report) {
    const auto& service = options_.client.service;
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", options_.scale);
    options_.report("window shown on the " + session_->platformName() + " platform at scale " + scale + "; signing in to " +
                    service.address + ":" + std::to_string(service.port));
  }
}

void ClientWindow::run() {
  // Ctrl+C or a polite kill ends the client as closing the window does: through its termination.
  asio::signal_set stopSignals(loop_.io(), SIGINT, SIGTERM);
  stopSignals.async_wait([this](const std::error_code& error, int) {
    if (!error) end();
  });
  loop_.run();
  stopSignals.cancel();
}

int runWindow(RunLoop& loop, ClientWindow::Options options) {
  std::string error;
  auto window = ClientWindow::open(loop, std::move(options), error);
  if (!window) {
    std::fprintf(stderr, "cannot show the window: %s\n%s\n", error.c_str(), kWaysWithoutDisplay);
    // What the failed open set up goes with it.
    return 1;
  }
  window->show();
  window->run();
  return 0;
}

}  // namespace zorva::app
