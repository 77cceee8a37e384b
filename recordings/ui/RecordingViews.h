#pragma once
// Small makers of the views the recording screens lay out in code.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace zorva::recui {

std::shared_ptr<ui::Label> label(ui::Rect frame, double fontSize, ui::Color color,
                                 ui::TextAlignment alignment = ui::TextAlignment::Left);
// A button with a title on a stretchable background and its "_down" form when pressed.
std::shared_ptr<ui::Button> button(ui::Rect frame, const std::string& title, std::string_view background);
std::shared_ptr<ui::ImageView> picture(ui::Rect frame, std::string_view name);
// The blue title bar of a recordings screen, with its title and its "返回" button (the caller
// gives the button its action).
struct TitleBar {
  std::shared_ptr<ui::View> bar;
  std::shared_ptr<ui::Button> back;
};
TitleBar titleBar(double width, double height, const std::string& title);
// The named image as a stretchable image with the given caps.
std::shared_ptr<const ui::Image> stretched(std::string_view name, int leftCap, int topCap);

}  // namespace zorva::recui
