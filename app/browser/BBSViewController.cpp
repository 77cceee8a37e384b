#include "app/browser/BBSViewController.h"

#include <mutex>

#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr Rect kWebWithBars = Rect::make(0, 44, 320, 372);
constexpr Rect kWebAlone = Rect::make(0, 0, 320, 460);

std::shared_ptr<Button> barButton(Rect frame, const std::string& title) {
  auto button = std::make_shared<Button>(frame, ButtonType::Custom);
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(Color::white(), ControlState::Normal);
  button->setTitleColor(Color::gray(), ControlState::Disabled);
  return button;
}

}  // namespace

bool isWebAddress(const std::string& url) {
  const std::string lower = text::asciiLower(url);
  std::size_t rest = 0;
  if (lower.rfind("http://", 0) == 0)
    rest = 7;
  else if (lower.rfind("https://", 0) == 0)
    rest = 8;
  else
    return false;
  if (url.find_first_of(" \t\r\n") != std::string::npos) return false;
  const std::size_t hostEnd = url.find_first_of("/?#", rest);
  return (hostEnd == std::string::npos ? url.size() : hostEnd) > rest;
}

BBSViewController::BBSViewController(std::optional<std::string> url, std::optional<std::string> title, Actions actions)
    : ViewController("BBSViewController"), mUrl_(std::move(url)), mTitle_(std::move(title)), actions_(std::move(actions)) {}

BBSViewController::~BBSViewController() = default;

namespace {
std::mutex gRegistrationPageMutex;
std::string& embeddedRegistrationPage() {
  static std::string page;
  return page;
}
}  // namespace

std::string BBSViewController::registrationPage() {
  if (std::string page = UserDefaults::standard().string("RegisterPageUrl"); !page.empty()) return page;
  std::lock_guard lock(gRegistrationPageMutex);
  return embeddedRegistrationPage().empty() ? std::string(kDefaultPage) : embeddedRegistrationPage();
}

void BBSViewController::setEmbeddedRegistrationPage(std::string url) {
  std::lock_guard lock(gRegistrationPageMutex);
  embeddedRegistrationPage() = std::move(url);
}

std::string BBSViewController::getBBSUrl() const { return mUrl_ ? *mUrl_ : registrationPage(); }

void BBSViewController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(Color::white());
  WebViewForBBS_ = std::make_shared<WebView>(kWebWithBars);
  root->addSubview(WebViewForBBS_);

  topView_ = std::make_shared<View>(Rect::make(0, 0, 320, 44));
  topView_->setBackgroundColor(style::color::brand);
  mTitleLabel_ = std::make_shared<Label>(Rect::make(60, 0, 200, 44));
  mTitleLabel_->setText(kDefaultTitle);
  mTitleLabel_->setFont(Font::boldSystem(18));
  mTitleLabel_->setTextColor(Color::white());
  mTitleLabel_->setBackgroundColor(Color::clear());
  mTitleLabel_->setTextAlignment(TextAlignment::Center);
  close_ = barButton(Rect::make(6, 7, 50, 30), "返回");
  close_->addAction([this](Control&) { backToPrevView(); }, ControlEvent::TouchUpInside);
  menu_ = barButton(Rect::make(264, 7, 50, 30), "菜单");
  menu_->addAction([this](Control&) { menuButtonPressed(); }, ControlEvent::TouchUpInside);
  topView_->addSubview(mTitleLabel_);
  topView_->addSubview(close_);
  topView_->addSubview(menu_);
  root->addSubview(topView_);

  bottomView_ = std::make_shared<View>(Rect::make(0, 416, 320, 44));
  bottomView_->setBackgroundColor(style::color::night);
  webViewBackButton_ = barButton(Rect::make(10, 7, 60, 30), "后退");
  webViewBackButton_->addAction([this](Control&) { webViewBack(); }, ControlEvent::TouchUpInside);
  webViewForwardButton_ = barButton(Rect::make(80, 7, 60, 30), "前进");
  webViewForwardButton_->addAction([this](Control&) { webViewForward(); }, ControlEvent::TouchUpInside);
  webViewReloadButton_ = barButton(Rect::make(150, 7, 60, 30), "刷新");
  webViewReloadButton_->addAction([this](Control&) { webViewReload(); }, ControlEvent::TouchUpInside);
  loadingIndicator_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::White);
  loadingIndicator_->setFrame(Rect::make(220, 12, 20, 20));
  loadingIndicator_->setHidesWhenStopped(true);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{webViewBackButton_, webViewForwardButton_,
                                                                        webViewReloadButton_, loadingIndicator_})
    bottomView_->addSubview(view);
  root->addSubview(bottomView_);

  // Folds the bars away and back; it stays over the page so that the bars can come back.
  fold_ = barButton(Rect::make(270, 416, 44, 44), "全屏");
  fold_->layer().cornerRadius = style::radius::medium;
  fold_->addAction([this](Control&) { showHideBar(); }, ControlEvent::TouchUpInside);
  root->addSubview(fold_);
  setView(root);
}

void BBSViewController::viewDidLoad() {
  checkIfCanDo();
  const std::string url = getBBSUrl();
  if (mTitle_) mTitleLabel_->setText(*mTitle_);
  WebViewForBBS_->setWebDelegate(std::static_pointer_cast<BBSViewController>(shared_from_this()));
  WebViewForBBS_->scalesPageToFit = true;
  WebViewForBBS_->setUserInteractionEnabled(true);
  // The page goes through the web engine, whose https connections check the server's
  // certificate; nothing on this screen accepts a certificate on the server's word.
  if (isWebAddress(url)) WebViewForBBS_->loadRequest(url);
}

void BBSViewController::checkIfCanDo() {
  webViewBackButton_->setEnabled(WebViewForBBS_->canGoBack());
  webViewForwardButton_->setEnabled(WebViewForBBS_->canGoForward());
}

void BBSViewController::webViewDidStartLoad(WebView&) {
  loadingIndicator_->startAnimating();
  loadingIndicator_->setHidden(false);
}

void BBSViewController::loadingEnded() {
  loadingIndicator_->stopAnimating();
  checkIfCanDo();
  loadingIndicator_->setHidden(true);
}

void BBSViewController::webViewDidFinishLoad(WebView&) { loadingEnded(); }

// The page shown before stays; nothing more is said.
void BBSViewController::didFailLoadWithError(WebView&, const std::string&) { loadingEnded(); }

void BBSViewController::backToPrevView() {
  if (actions_.close) actions_.close();
}

void BBSViewController::webViewBack() {
  if (WebViewForBBS_->canGoBack()) WebViewForBBS_->goBack();
}

void BBSViewController::webViewForward() {
  if (WebViewForBBS_->canGoForward()) WebViewForBBS_->goForward();
}

void BBSViewController::webViewReload() { WebViewForBBS_->reload(); }

void BBSViewController::showHideBar() {
  auto& animator = Application::shared().animator();
  animator.beginAnimations("Curl");
  animator.setAnimationDuration(0.2);
  animator.setAnimationCurve(AnimationCurve::EaseIn);
  const double alpha = topView_->alpha() == 0 ? 1 : 0;
  topView_->setAlpha(alpha);
  bottomView_->setAlpha(alpha);
  WebViewForBBS_->setFrame(alpha == 0 ? kWebAlone : kWebWithBars);
  // Without its bar under it the button sits on the page: it takes a dark backing of its own, or its
  // white title would vanish on a white page and the bars could not be brought back.
  fold_->setBackgroundColor(alpha == 0 ? style::color::overlay : Color::clear());
  animator.commitAnimations();
}

void BBSViewController::menuButtonPressed() {
  auto sheet = std::make_shared<ActionSheet>("请选择需要的操作",
                                             std::static_pointer_cast<BBSViewController>(shared_from_this()),
                                             std::string("取消"), std::string(kOpenInBrowser));
  TabBar* bar = actions_.tabBar ? actions_.tabBar() : nullptr;
  if (bar)
    sheet->showFromTabBar(*bar);
  else
    sheet->showInView(view());
}

void BBSViewController::actionSheet(ActionSheet& sheet, int index) {
  if (index == sheet.cancelButtonIndex()) return;
  // The address the screen was opened with, whatever links were followed since; only web
  // addresses leave.
  const std::string url = getBBSUrl();
  if (isWebAddress(url)) Application::shared().openURL(url);
}

}  // namespace zorva::app
