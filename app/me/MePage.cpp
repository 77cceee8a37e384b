#include "app/me/MePage.h"

#include "app/account/PhoneBindingKit.h"
#include "platform/ui/Style.h"

namespace zorva::app {

std::shared_ptr<ui::View> makeMePage(const std::string& title, std::function<void()> back) {
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(ui::style::color::page);
  auto button = makeButton({}, "返回");
  button->addAction([back = std::move(back)](ui::Control&) { back(); }, ui::ControlEvent::TouchUpInside);
  root->addSubview(makeTitleBar(makeLabel({}, title, 18), button));
  return root;
}

std::shared_ptr<ui::ImagePickerController> presentPicker(ui::ViewController& page,
                                                         std::weak_ptr<ui::ImagePickerDelegate> delegate,
                                                         ui::ImagePickerSourceType source, bool clip) {
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(source);
  picker->allowsEditing = clip;
  picker->setDelegate(std::move(delegate));
  page.presentModalViewController(picker, true);
  return picker;
}

void dismissPicker(ui::ViewController& page, std::shared_ptr<ui::ImagePickerController>& picker) {
  page.dismissModalViewControllerAnimated(true);
  picker.reset();
}

}  // namespace zorva::app
