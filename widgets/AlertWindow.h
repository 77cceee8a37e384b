#pragma once

// The shared toast: a 160-point dark box with an icon and a short text that fades in, stays two
// seconds and fades out. Its backing is opaque and grows downward under a text too long for the
// box, so the text never lies over what is behind the toast. With no parent given it shows above the on-screen keyboard when that is
// up, else in the key window. Installed as the toolkit's Toaster, so lower layers' toasts show.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toaster.h"
#include "platform/ui/View.h"

namespace zorva::ui {

class AlertWindow : public View {
  ZORVA_UI_CLASS(AlertWindow, View)
 public:
  static constexpr double Side = 160;
  static constexpr double ShowSeconds = 2.0;
  static constexpr double FadeSeconds = 0.25;
  static constexpr double BackdropAlpha = 1.0;
  static constexpr double LabelWidth = 150;
  // The label's height is that of its text wrapped at this narrower width: taller than the text
  // needs at the label's own width, so a long text never lacks a line.
  static constexpr double MeasureWidth = 100;

  // The shared toast, made on first use.
  static std::shared_ptr<AlertWindow> shareAlert();
  // Makes the shared toast the application's Toaster.
  static void installAsToaster();

  AlertWindow();
  ~AlertWindow() override;

  void showWarning(const std::optional<std::string>& text) { showByType(0, text, nullptr); }
  void showOK(const std::optional<std::string>& text) { showByType(1, text, nullptr); }
  void showBad(const std::optional<std::string>& text) { showByType(2, text, nullptr); }
  void show(const std::optional<std::string>& text, View* parent) { showByType(0, text, parent); }
  void showByType(int kind, const std::optional<std::string>& text, View* parent);
  // A position coordinate of 1 or more replaces the centred one. A missing text shows nothing.
  void showByPos(const std::optional<std::string>& text, View* parent, Point position, int kind);
  void hide();
  void removeSelf();

  int iconType() const { return iconType_; }
  const Label& label() const { return *label_; }
  const ImageView& icon() const { return *icon_; }
  const ImageView& backdrop() const { return *backdrop_; }

  // The icon image of a kind (unknown kinds: the warning icon).
  static const char* iconName(int kind);
  // The label's height for a text at the width it is shown at.
  static double labelHeight(const std::string& text);
  // The toast's height for a text: 160, or more when the text runs below the box.
  static double heightFor(const std::string& text);
  // Where the toast goes with no parent given: the keyboard's window when it is up, else the key window.
  static View* defaultParent();

 private:
  void initView();
  int iconType_ = 0;
  std::shared_ptr<ImageView> backdrop_;
  std::shared_ptr<ImageView> icon_;
  std::shared_ptr<Label> label_;
};

}  // namespace zorva::ui
