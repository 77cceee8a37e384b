#include "app/screens/WidgetScreens.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/Style.h"
#include "widgets/AlertWindow.h"
#include "widgets/EGORefreshTableHeaderView.h"
#include "widgets/SmileIconView.h"
#include "widgets/SmileIconViewController.h"
#include "widgets/UserLevel.h"
#include "widgets/WaitingViewController.h"

namespace zorva::app {
namespace {

using namespace ui;

constexpr Color Backdrop = style::color::page;

// The window is key before anything is shown in it: the toast and the overlay go to the key window.
std::shared_ptr<Window> widgetPageWindow() {
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(Backdrop);
  window->makeKeyAndVisible();
  return window;
}

// Keeps a controller whose view is shown by hand alive as long as the window holds this view.
class ControllerKeeper : public View {
 public:
  explicit ControllerKeeper(std::shared_ptr<ViewController> controller) : controller_(std::move(controller)) {
    setHidden(true);
  }

 private:
  std::shared_ptr<ViewController> controller_;
};

std::shared_ptr<Label> caption(const std::string& text, Rect frame) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  label->setFont(Font::system(15));
  label->setBackgroundColor(Color::clear());
  return label;
}

std::shared_ptr<Window> toastScreen() {
  auto window = widgetPageWindow();
  window->addSubview(caption("提示框", Rect::make(20, 40, 280, 22)));
  auto toast = std::make_shared<ui::AlertWindow>();
  toast->showOK("保存成功，这是一条比较长的提示文字");
  return window;
}

// A toast over a screen full of text: its backing hides what lies behind, so its own text reads.
std::shared_ptr<Window> toastOverTextScreen() {
  auto window = widgetPageWindow();
  const char* const rows[] = {"设置密码", "请输入反馈内容", "原密码", "新密码", "再输入一次", "确认修改"};
  double y = 40;
  for (int i = 0; i < 18; ++i) {
    auto row = caption(std::string(rows[i % 6]) + "  " + rows[(i + 1) % 6], Rect::make(20, y, 280, 22));
    row->setFont(Font::system(20));
    window->addSubview(row);
    y += 24;
  }
  auto toast = std::make_shared<ui::AlertWindow>();
  toast->showWarning("密码更改成功");
  return window;
}

std::shared_ptr<Window> waitingScreen() {
  auto window = widgetPageWindow();
  window->addSubview(caption("等待浮层", Rect::make(20, 40, 280, 22)));
  auto overlay = std::make_shared<WaitingViewController>();
  overlay->text = "正在上传相片";
  overlay->timeoutInterval = 10;
  // Shown under the status bar, as a controller's view in the application frame.
  auto view = overlay->viewPtr();
  view->setFrame(Rect::make(0, StatusBarHeight, ScreenWidth, ScreenHeight - StatusBarHeight));
  window->addSubview(view);
  window->addSubview(std::make_shared<ControllerKeeper>(overlay));
  return window;
}

std::shared_ptr<Window> smileyScreen(int page) {
  auto window = widgetPageWindow();
  window->addSubview(caption(page == 0 ? "表情：第 1 页" : "表情：第 2 页", Rect::make(20, 40, 280, 22)));
  auto picker = SmileIconViewController::create(
      Rect::make(0, ScreenHeight - SmileIconViewController::PageHeight, SmileIconViewController::PageWidth,
                 SmileIconViewController::PageHeight));
  window->addSubview(picker);
  picker->scrollView().setContentOffset(Point{SmileIconViewController::PageWidth * page, 0});
  return window;
}

// The older picker with a finger on a smiley: the bubble previews it above the finger.
std::shared_ptr<Window> oldSmileyScreen() {
  auto window = widgetPageWindow();
  window->addSubview(caption("表情（旧版）", Rect::make(20, 40, 280, 22)));
  constexpr double height = 216;
  auto picker = SmileIconView::create(Rect::make(0, ScreenHeight - height, ScreenWidth, height), nullptr);
  window->addSubview(picker);
  Rect hit;
  const int index = picker->GetImgID(Point{3 * 32 + 10, 2 * 40 + 12 + 10}, &hit);
  picker->btnDown(index, hit);
  // The bubble stands where a text view shows its accessory view: over the picker's top edge.
  auto& bubble = picker->bubble();
  bubble.setFrame(Rect::make(0, ScreenHeight - height, ScreenWidth, 0));
  window->addSubview(bubble.sharedFromThis());
  return window;
}

std::shared_ptr<Window> refreshScreen() {
  auto window = widgetPageWindow();
  auto scroll = std::make_shared<ScrollView>(Rect::make(0, StatusBarHeight, ScreenWidth, ScreenHeight - StatusBarHeight));
  scroll->setBackgroundColor(Color::white());
  scroll->setContentSize(Size{ScreenWidth, 1000});
  auto header = std::make_shared<EGORefreshTableHeaderView>(Rect::make(0, -460, ScreenWidth, 460));
  scroll->addSubview(header);
  for (int row = 0; row < 12; ++row) {
    scroll->addSubview(caption("动态 " + std::to_string(row + 1), Rect::make(20, 10 + row * 44.0, 280, 24)));
  }
  window->addSubview(scroll);
  // Pulled past the threshold and held: the header says to let go.
  scroll->beginDrag();
  scroll->setContentOffset(Point{0, -80});
  header->egoRefreshScrollViewDidScroll(*scroll);
  return window;
}

std::shared_ptr<Window> levelScreen() {
  auto window = widgetPageWindow();
  double y = 40;
  for (const int exp : {0, 120, 2600, 40000, 500000}) {
    window->addSubview(caption("经验 " + std::to_string(exp), Rect::make(20, y, 110, 22)));
    auto badge = std::make_shared<UserLevelUIView>(Rect::make(130, y + 1, 180, 20));
    badge->setExp(exp);
    window->addSubview(badge);
    y += 40;
  }
  return window;
}

}  // namespace

std::vector<NamedScreen> widgetScreens() {
  return {
      {"toast", toastScreen},
      {"toast-over-text", toastOverTextScreen},
      {"waiting", waitingScreen},
      {"smiley-page0", [] { return smileyScreen(0); }},
      {"smiley-page1", [] { return smileyScreen(1); }},
      {"smiley-old-picker", oldSmileyScreen},
      {"refresh", refreshScreen},
      {"level", levelScreen},
  };
}

}  // namespace zorva::app
