#pragma once

// The port lower layers use to show a short message (a toast) without knowing the screens.
// The application installs the real toast; until then messages go to the log.

#include <memory>
#include <string>

namespace zorva::ui {

enum class ToastKind : int { Warning = 0, Ok = 1, Bad = 2 };

class Toaster {
 public:
  virtual ~Toaster() = default;
  virtual void showToast(ToastKind kind, const std::string& text) = 0;

  // The installed toaster (a logging one until set). Main thread only.
  static Toaster& shared();
  static void setShared(std::shared_ptr<Toaster> toaster);

  static void showWarning(const std::string& text) { shared().showToast(ToastKind::Warning, text); }
  static void showOK(const std::string& text) { shared().showToast(ToastKind::Ok, text); }
  static void showBad(const std::string& text) { shared().showToast(ToastKind::Bad, text); }
};

}  // namespace zorva::ui
