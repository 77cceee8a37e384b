#include "platform/ui/Toaster.h"

#include <cstdio>
#include <string>

#include "platform/ui/UiLog.h"

namespace zorva::ui {

namespace {
std::function<void(std::string_view)>& logSink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

class LoggingToaster final : public Toaster {
 public:
  void showToast(ToastKind kind, const std::string& text) override {
    static constexpr const char* kinds[] = {"warning", "ok", "bad"};
    const int index = static_cast<int>(kind);
    uiLog(std::string("toast (") + (index >= 0 && index < 3 ? kinds[index] : "warning") + "): " + text);
  }
};

std::shared_ptr<Toaster>& slot() {
  static std::shared_ptr<Toaster> toaster = std::make_shared<LoggingToaster>();
  return toaster;
}
}  // namespace

void uiLog(std::string_view message) {
  if (logSink()) {
    logSink()(message);
    return;
  }
  std::fprintf(stderr, "ui: %.*s\n", static_cast<int>(message.size()), message.data());
}

void setUiLogSink(std::function<void(std::string_view)> sink) { logSink() = std::move(sink); }

Toaster& Toaster::shared() { return *slot(); }

void Toaster::setShared(std::shared_ptr<Toaster> toaster) {
  slot() = toaster ? std::move(toaster) : std::make_shared<LoggingToaster>();
}

}  // namespace zorva::ui
