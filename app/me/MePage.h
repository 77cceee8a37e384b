#pragma once

// The frame of a page of the Me side: the page background and the title bar with a back button.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/SystemServices.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace zorva::app {

// The 320 × 460 root with its title bar; the back button runs back.
std::shared_ptr<ui::View> makeMePage(const std::string& title, std::function<void()> back);

// The picture picker of the source, shown over the page for the delegate (clip: the picked picture
// is clipped to a square first); the page keeps it until dismissPicker.
std::shared_ptr<ui::ImagePickerController> presentPicker(ui::ViewController& page,
                                                         std::weak_ptr<ui::ImagePickerDelegate> delegate,
                                                         ui::ImagePickerSourceType source, bool clip);
void dismissPicker(ui::ViewController& page, std::shared_ptr<ui::ImagePickerController>& picker);

}  // namespace zorva::app
