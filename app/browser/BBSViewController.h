#pragma once

// The in-app browser: a web view with back, forward and reload buttons, a loading indicator, a
// title bar that folds away, and a menu that hands the address the screen was opened with to the
// system browser. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class TabBar;
}

namespace zorva::app {

class BBSViewController : public ui::ViewController,
                          public ui::WebViewDelegate,
                          public ui::ActionSheetDelegate,
                          public SwitchableScreen {
  ZORVA_UI_CLASS(BBSViewController, ViewController)
 public:
  // The service's web registration page on its account web host (a deployment value).
  static constexpr const char* kDefaultPage = "https://account.zorva.example/m_register.do";
  static constexpr const char* kDefaultTitle = "Zorva注册";
  static constexpr const char* kOpenInBrowser = "浏览器中打开";

  struct Actions {
    std::function<void()> close;                  // switchFromBBSView
    std::function<ui::TabBar*()> tabBar;          // where the menu shows from (none: this screen)
  };

  // The registration page: the setting "RegisterPageUrl", else the embedded world's page (set by
  // the program when it runs against it), else kDefaultPage.
  static std::string registrationPage();
  static void setEmbeddedRegistrationPage(std::string url);

  // No address opens the default page; no title keeps the screen's own.
  BBSViewController(std::optional<std::string> url, std::optional<std::string> title, Actions actions);
  ~BBSViewController() override;

  std::string getBBSUrl() const;
  void checkIfCanDo();
  void backToPrevView();
  void webViewBack();
  void webViewForward();
  void webViewReload();
  void showHideBar();
  void menuButtonPressed();

  void loadView() override;
  void viewDidLoad() override;
  void webViewDidStartLoad(ui::WebView& view) override;
  void webViewDidFinishLoad(ui::WebView& view) override;
  void didFailLoadWithError(ui::WebView& view, const std::string& error) override;
  void actionSheet(ui::ActionSheet& sheet, int index) override;

  ui::View& topView() { return *topView_; }
  ui::View& bottomView() { return *bottomView_; }
  ui::WebView& webView() { return *WebViewForBBS_; }
  ui::Button& backButton() { return *webViewBackButton_; }
  ui::Button& forwardButton() { return *webViewForwardButton_; }
  ui::Button& reloadButton() { return *webViewReloadButton_; }
  ui::Button& foldButton() { return *fold_; }
  ui::Button& menuButton() { return *menu_; }
  ui::ActivityIndicatorView& loadingIndicator() { return *loadingIndicator_; }
  ui::Label& titleLabel() { return *mTitleLabel_; }

 private:
  void loadingEnded();

  std::optional<std::string> mUrl_;
  std::optional<std::string> mTitle_;
  Actions actions_;
  std::shared_ptr<ui::View> topView_, bottomView_;
  std::shared_ptr<ui::WebView> WebViewForBBS_;
  std::shared_ptr<ui::Button> webViewBackButton_, webViewForwardButton_, webViewReloadButton_, close_, fold_, menu_;
  std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator_;
  std::shared_ptr<ui::Label> mTitleLabel_;
};

// An address the system browser may be given: http or https with a host.
bool isWebAddress(const std::string& url);

}  // namespace zorva::app
