#include "app/screens/AccountMoreScreens.h"

#include <memory>
#include <string>
#include <utility>

#include "app/account/BindMobileController.h"
#include "app/account/ChangePasswordController.h"
#include "app/account/OneKeyRegController.h"
#include "app/account/OneKeyRegOk.h"
#include "app/browser/BBSViewController.h"
#include "app/browser/UserGuildController.h"
#include "app/delegate/AppDelegate.h"
#include "app/delegate/UserInfoRegistry.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "foundation/device/DeviceInfo.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalPanel.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebEngine.h"
#include "platform/ui/Window.h"
#include "platform/ui/Style.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "service/biz/ImBiz.h"
#include "widgets/AlertWindow.h"

namespace zorva::app {
namespace {

using namespace ui;

// Keeps what a picture's screen needs (its core, an overlay's controller) as long as the window.
class Keeper : public View {
 public:
  Keeper(std::shared_ptr<ImBiz> biz, std::shared_ptr<ViewController> extra) : biz_(std::move(biz)), extra_(std::move(extra)) {
    setHidden(true);
  }

 private:
  std::shared_ptr<ImBiz> biz_;
  std::shared_ptr<ViewController> extra_;
};

// A core that sends nothing, signed in or not.
std::shared_ptr<ImBiz> pictureCore(bool signedIn) {
  auto biz = std::make_shared<ImBiz>(Application::shared().runLoop());
  biz->state.loginedSuccess = signedIn;
  biz->passportValue = "13800138000a";
  return biz;
}

// The window is key before the screen is built, so toasts and alerts land on it.
std::shared_ptr<Window> screenWindow(const std::shared_ptr<ViewController>& root, std::shared_ptr<ImBiz> biz,
                                     std::shared_ptr<ViewController> extra = nullptr) {
  // Nothing of the picture before stays up: its alerts, sheets and keyboard go.
  ModalPanel::releaseAll();
  if (Responder* focused = Application::shared().firstResponder()) focused->resignFirstResponder();
  ui::AlertWindow::installAsToaster();
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(Color::white());
  window->makeKeyAndVisible();
  window->setRootViewController(root);
  window->addSubview(std::make_shared<Keeper>(std::move(biz), std::move(extra)));
  return window;
}

// ---- browser and guide

constexpr const char* kForumPage =
    "<html><head><title>Zorva 论坛</title></head><body><h3>热门话题</h3>"
    "<p><a href='https://bbs.example/t/1'>周末一起来唱歌吧</a></p>"
    "<p><a href='https://bbs.example/t/2'>新人报到，请多关照</a></p>"
    "<p>本页面由论坛提供，点击菜单可以在浏览器中打开。</p></body></html>";

std::shared_ptr<Window> browserScreen(bool menu) {
  auto engine = std::make_shared<FakeWebEngine>();
  engine->pages["https://bbs.example/"] = kForumPage;
  auto previous = WebEngine::factory();
  WebEngine::factory() = [engine] { return engine; };
  auto browser = std::make_shared<BBSViewController>(std::string("https://bbs.example/"), std::string("查看页面"),
                                                     BBSViewController::Actions{});
  auto window = screenWindow(browser, nullptr);
  WebEngine::factory() = previous;
  if (menu) browser->menuButtonPressed();
  return window;
}

std::shared_ptr<Window> guideScreen() {
  auto guide = std::make_shared<UserGuildController>([](int) {});
  return screenWindow(guide, nullptr);
}

// ---- change password

enum class State { Empty, Filled, Waiting, Error, Other };

std::shared_ptr<Window> changePasswordScreen(State state, bool update = false) {
  auto biz = pictureCore(true);
  auto screen = std::make_shared<ChangePasswordController>(biz, ChangePasswordController::Actions{});
  auto window = screenWindow(screen, biz);
  screen->reloadView(!update);
  if (update) return window;
  if (state != State::Empty) {
    screen->passwordField1().setText("zorva2024");
    screen->passwordField2().setText(state == State::Error ? "zorva2025" : "zorva2024");
  }
  if (state == State::Waiting || state == State::Error) screen->onSubmit();
  return window;
}

// ---- phone binding

std::shared_ptr<Window> bindScreen(State state) {
  auto biz = pictureCore(true);
  auto screen = std::make_shared<BindMobileController>(biz, BindMobileController::Actions{});
  auto window = screenWindow(screen, biz);
  if (state == State::Error) {
    screen->phoneField().setText("2391234");
    screen->onBtnMobileNextFromPhone(true);
    return window;
  }
  if (state == State::Empty) return window;
  screen->phoneField().setText("13912345678");
  if (state == State::Filled) return window;
  if (state == State::Waiting) {
    screen->onBtnMobileNextFromPhone(true);
    return window;
  }
  // The number belongs to an account that logs in with it.
  pb::ImPhoneVerifyAck ack;
  ack.set_result(pb::ImPhoneVerifyAckResultBoundToOther);
  ack.set_oldowner("13912345678x");
  screen->BizNotificationToUI(pb::ImPhoneVerifyAckResultBoundToOther, pb::ZProto_TypeImPhoneVerifyAck, {ack});
  return window;
}

std::shared_ptr<Window> bindVerifyScreen() {
  auto biz = pictureCore(true);
  auto screen = std::make_shared<BindMobileController>(biz, BindMobileController::Actions{});
  auto window = screenWindow(screen, biz);
  screen->phoneField().setText("13912345678");
  screen->BizNotificationToUI(0, pb::ZProto_TypeImPhoneVerifyAck, {});
  screen->codeField().setText("5678");
  return window;
}

// ---- one-key registration over a host screen, and the welcome screen

std::shared_ptr<Window> oneKeyScreen(State state) {
  auto biz = pictureCore(false);
  OneKeyRegController::Environment env;
  env.biz = biz;
  env.carrierName = [] { return std::optional<std::string>("中国移动"); };
  env.canSendText = [] { return true; };
  env.macAddress = [] { return std::string("0a1b2c3d4e5f"); };
  auto overlay = std::make_shared<OneKeyRegController>(std::move(env));
  auto host = std::make_shared<ViewController>();
  auto window = screenWindow(host, biz, overlay);
  host->view().setBackgroundColor(style::color::page);
  overlay->show(host.get());
  if (state == State::Filled) {
    pb::ClientConfigAck numbers;
    numbers.set_cmcc("10657500000001");
    overlay->BizNotificationToUI(0, pb::ZProto_TypeClientConfigAck, {numbers});
  } else if (state == State::Error) {
    pb::QueryUserPassAck refused;
    refused.set_result(pb::QueryUserPassAckResult1);
    overlay->BizNotificationToUI(0, pb::ZProto_TypeQueryUserPassAck, {refused});
  }
  return window;
}

std::shared_ptr<Window> welcomeScreen(State state) {
  auto biz = pictureCore(false);
  auto welcome = std::make_shared<OneKeyRegOk>(biz, OneKeyRegOk::Actions{});
  auto window = screenWindow(welcome, biz);
  welcome->Reload(std::string("13800138000a"));
  if (state == State::Empty) return window;
  welcome->nicknameField().setText("唱歌的小熊");
  welcome->onSelBoy();
  if (state == State::Error) welcome->onSubmit();
  return window;
}

}  // namespace

std::vector<NamedScreen> accountMoreScreens() {
  return {
      {"browser", [] { return browserScreen(false); }},
      {"browser-menu", [] { return browserScreen(true); }},
      {"guide", guideScreen},
      {"change-password", [] { return changePasswordScreen(State::Empty); }},
      {"change-password-update", [] { return changePasswordScreen(State::Empty, true); }},
      {"change-password-filled", [] { return changePasswordScreen(State::Filled); }},
      {"change-password-waiting", [] { return changePasswordScreen(State::Waiting); }},
      {"change-password-error", [] { return changePasswordScreen(State::Error); }},
      {"bind-phone", [] { return bindScreen(State::Empty); }},
      {"bind-phone-filled", [] { return bindScreen(State::Filled); }},
      {"bind-phone-waiting", [] { return bindScreen(State::Waiting); }},
      {"bind-phone-error", [] { return bindScreen(State::Error); }},
      {"bind-phone-takeover", [] { return bindScreen(State::Other); }},
      {"bind-phone-verify", bindVerifyScreen},
      {"onekey-waiting", [] { return oneKeyScreen(State::Waiting); }},
      {"onekey-confirm", [] { return oneKeyScreen(State::Filled); }},
      {"onekey-error", [] { return oneKeyScreen(State::Error); }},
      {"welcome", [] { return welcomeScreen(State::Empty); }},
      {"welcome-filled", [] { return welcomeScreen(State::Filled); }},
      {"welcome-error", [] { return welcomeScreen(State::Error); }},
  };
}

}  // namespace zorva::app
