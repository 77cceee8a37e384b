#include "recordings/ui/RecordingViews.h"

#include "platform/ui/Image.h"
#include "platform/ui/Style.h"

namespace zorva::recui {

std::shared_ptr<ui::Label> label(ui::Rect frame, double fontSize, ui::Color color, ui::TextAlignment alignment) {
  auto made = std::make_shared<ui::Label>(frame);
  made->setFont(ui::Font::system(fontSize));
  made->setTextColor(color);
  made->setTextAlignment(alignment);
  made->setBackgroundColor(ui::Color::clear());
  return made;
}

std::shared_ptr<ui::Button> button(ui::Rect frame, const std::string& title, std::string_view background) {
  auto made = std::make_shared<ui::Button>(frame);
  made->setTitle(title, ui::ControlState::Normal);
  made->setTitleColor(ui::Color::rgb255(255, 255, 255), ui::ControlState::Normal);
  made->titleLabel().setFont(ui::Font::boldSystem(15));
  if (!background.empty()) {
    made->setBackgroundImage(stretched(background, 8, 8), ui::ControlState::Normal);
    const auto pressed = std::string(background) + "_down";
    if (ui::Image::inManifest(pressed)) made->setBackgroundImage(stretched(pressed, 8, 8), ui::ControlState::Highlighted);
  }
  return made;
}

std::shared_ptr<ui::ImageView> picture(ui::Rect frame, std::string_view name) {
  auto made = std::make_shared<ui::ImageView>(frame);
  made->setImage(ui::Image::named(name));
  return made;
}

TitleBar titleBar(double width, double height, const std::string& title) {
  TitleBar made;
  made.bar = std::make_shared<ui::View>(ui::Rect::make(0, 0, width, height));
  made.bar->setBackgroundColor(ui::style::color::brand);
  auto text = label(ui::Rect::make(80, 10, width - 160, 24), ui::style::fontSize::barTitle, ui::style::color::textOnBrand,
                    ui::TextAlignment::Center);
  text->setFont(ui::Font::boldSystem(ui::style::fontSize::barTitle));
  text->setText(title);
  made.bar->addSubview(text);
  made.back = button(ui::Rect::make(8, 7, 52, 30), "返回", "bg_common_right_btn");
  made.bar->addSubview(made.back);
  return made;
}

std::shared_ptr<const ui::Image> stretched(std::string_view name, int leftCap, int topCap) {
  auto image = ui::Image::named(name);
  return image ? image->stretchable(leftCap, topCap) : nullptr;
}

}  // namespace zorva::recui
