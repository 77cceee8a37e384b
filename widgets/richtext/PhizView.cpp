#include "widgets/richtext/PhizView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "widgets/richtext/PhizTable.h"

namespace zorva::ui {

std::shared_ptr<PhizView> PhizView::create(Rect frame) {
  auto view = std::make_shared<PhizView>(frame);
  std::weak_ptr<PhizView> weak = view;
  for (int i = 0; i < PhizTable::Count; ++i) {
    auto button = std::make_shared<Button>(buttonFrame(i), ButtonType::Custom);
    button->setImage(Image::named(PhizTable::pictureName(i)), ControlState::Normal);
    button->setTag(i);
    button->addTarget(view, [weak](Control& sender) {
      if (auto self = weak.lock()) self->onPhizPress(static_cast<const Button&>(sender));
    }, ControlEvent::TouchUpInside);
    view->addSubview(button);
  }
  return view;
}

Rect PhizView::buttonFrame(int index) {
  const int row = index / kColumns;
  const int column = index % kColumns;
  return Rect::make(column * kColumnStep, row * kRowStep, kSide, kSide);
}

void PhizView::onPhizPress(const Button& button) {
  const auto code = PhizTable::code(button.tag());
  if (!code.empty()) selected_ = std::string(code);
}

}  // namespace zorva::ui
