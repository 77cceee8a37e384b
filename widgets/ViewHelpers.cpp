#include "widgets/ViewHelpers.h"

#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace zorva::ui {

namespace {
// A copy of the subview list: a message may change the tree while it is passed on.
std::vector<std::shared_ptr<View>> subviewsOf(View& view) { return view.subviews(); }

void passOn(View& view, DataMessage message) {
  for (const auto& sub : subviewsOf(view)) sendDataMessage(*sub, message);
}
}  // namespace

void removeAllSubViews(View& view) {
  for (const auto& sub : subviewsOf(view)) sub->removeFromSuperview();
}

View* getParentView(const View& view, std::string_view className) {
  for (View* up = view.superview(); up; up = up->superview()) {
    if (up->isKindOf(className)) return up;
    if (up->isKindOf("Window")) return nullptr;
  }
  return nullptr;
}

View* getSubViewOfClass(const View& view, std::string_view className) {
  for (const auto& sub : view.subviews())
    if (sub->isKindOf(className)) return sub.get();
  return nullptr;
}

void ViewDataMessages::onLoadSubViews() { passOn(dataView(), DataMessage::OnLoadSubViews); }
void ViewDataMessages::unLoadSubViews() { passOn(dataView(), DataMessage::UnLoadSubViews); }
void ViewDataMessages::onLoadData() { passOn(dataView(), DataMessage::OnLoadData); }
void ViewDataMessages::unLoadData() {
  passOn(dataView(), DataMessage::UnLoadData);
  refreshViewWithData();
}
void ViewDataMessages::refreshViewWithData() { passOn(dataView(), DataMessage::RefreshViewWithData); }
void ViewDataMessages::frameHasBeenChanged() { passOn(dataView(), DataMessage::FrameHasBeenChanged); }
void ViewDataMessages::keyBoardHasBeenShowed() { passOn(dataView(), DataMessage::KeyBoardHasBeenShowed); }
void ViewDataMessages::keyBoardHasBeenHidden() { passOn(dataView(), DataMessage::KeyBoardHasBeenHidden); }

void sendDataMessage(View& view, DataMessage message) {
  auto* own = dynamic_cast<ViewDataMessages*>(&view);
  if (!own) {
    passOn(view, message);
    if (message == DataMessage::UnLoadData) passOn(view, DataMessage::RefreshViewWithData);
    return;
  }
  switch (message) {
    case DataMessage::OnLoadSubViews: own->onLoadSubViews(); break;
    case DataMessage::UnLoadSubViews: own->unLoadSubViews(); break;
    case DataMessage::OnLoadData: own->onLoadData(); break;
    case DataMessage::UnLoadData: own->unLoadData(); break;
    case DataMessage::RefreshViewWithData: own->refreshViewWithData(); break;
    case DataMessage::FrameHasBeenChanged: own->frameHasBeenChanged(); break;
    case DataMessage::KeyBoardHasBeenShowed: own->keyBoardHasBeenShowed(); break;
    case DataMessage::KeyBoardHasBeenHidden: own->keyBoardHasBeenHidden(); break;
  }
}

void removeAllSplashViewInSubViews(View& view) {
  for (const auto& sub : subviewsOf(view)) {
    if (sub->isKindOf("SplashView"))
      sub->removeFromSuperview();
    else
      removeAllSplashViewInSubViews(*sub);
  }
}

}  // namespace zorva::ui

namespace zorva::Utils {

void setupStretchBackImageForButton(ui::Button& button, std::int32_t width, std::int32_t height) {
  for (const auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted}) {
    if (const auto image = button.backgroundImageForState(state))
      button.setBackgroundImage(image->stretchable(width, height), state);
  }
}

}  // namespace zorva::Utils
