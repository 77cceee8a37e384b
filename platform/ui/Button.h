#pragma once

// A button: title, title colour, image and background image per control state, falling back to
// the normal state's; the title is drawn by its own label.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

namespace zorva::ui {

class Image;

class Button : public Control {
  ZORVA_UI_CLASS(Button, Control)
 public:
  Button();
  explicit Button(Rect frame, ButtonType type = ButtonType::Custom);

  void setTitle(std::optional<std::string> title, std::uint32_t state);
  void setTitleColor(std::optional<Color> color, std::uint32_t state);
  void setImage(std::shared_ptr<const Image> image, std::uint32_t state);
  void setBackgroundImage(std::shared_ptr<const Image> image, std::uint32_t state);
  // What was set for exactly this state (no fallback).
  std::optional<std::string> titleForState(std::uint32_t state) const;
  std::shared_ptr<const Image> imageForState(std::uint32_t state) const;
  std::shared_ptr<const Image> backgroundImageForState(std::uint32_t state) const;

  // For the current state, falling back to the normal state.
  std::string currentTitle() const;
  Color currentTitleColor() const;
  std::shared_ptr<const Image> currentImage() const;
  std::shared_ptr<const Image> currentBackgroundImage() const;

  // The label the title is drawn with (its font is the title font).
  Label& titleLabel() { return *titleLabel_; }
  const Label& titleLabel() const { return *titleLabel_; }
  // Where the image is drawn, in bounds coordinates (centred with the title, or alone).
  Rect imageRect() const;
  Rect titleRect() const;

  // A soft glow drawn under the touch while highlighted.
  bool showsTouchWhenHighlighted() const { return glow_; }
  void setShowsTouchWhenHighlighted(bool glow) { glow_ = glow; }
  EdgeInsets contentEdgeInsets;
  EdgeInsets titleEdgeInsets;
  EdgeInsets imageEdgeInsets;

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  void drawContent(Canvas& canvas) const override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;
  std::string describe() const override;

 private:
  template <class T>
  static const T* lookup(const std::map<std::uint32_t, T>& byState, std::uint32_t state);
  void refreshTitle();

  ButtonType type_ = ButtonType::Custom;
  std::map<std::uint32_t, std::string> titles_;
  std::map<std::uint32_t, Color> titleColors_;
  std::map<std::uint32_t, std::shared_ptr<const Image>> images_;
  std::map<std::uint32_t, std::shared_ptr<const Image>> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  bool glow_ = false;
};

}  // namespace zorva::ui
