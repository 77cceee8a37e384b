#include "platform/ui/InterfaceLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Files.h"
#include "platform/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::ui {
namespace {

class LoginPanel : public ViewController {
  ZORVA_UI_CLASS(LoginPanel, ViewController)
  ZORVA_UI_OUTLETS(LoginPanel, ViewController)
 public:
  explicit LoginPanel(std::string nibName = {}) : ViewController(std::move(nibName)) {}
  static void declareOutlets(Outlets<LoginPanel>& t) {
    t.outlet("loginButton", &LoginPanel::loginButton)
        .outlet("nameLabel", &LoginPanel::nameLabel)
        .action("onLogin", &LoginPanel::onLogin);
  }
  void onLogin(Object& sender) { lastSender = &sender, ++logins; }
  std::shared_ptr<Button> loginButton;
  std::weak_ptr<Label> nameLabel;
  Object* lastSender = nullptr;
  int logins = 0;
};

// A cell made from a file, with outlets of its own and a note of awakeFromNib.
class NameCell : public View {
  ZORVA_UI_CLASS(NameCell, View)
  ZORVA_UI_OUTLETS(NameCell, View)
 public:
  static void declareOutlets(Outlets<NameCell>& t) { t.outlet("title", &NameCell::title); }
  void awakeFromNib() override { awoken = title != nullptr; }
  Label* title = nullptr;
  bool awoken = false;
};

Value parse(const char* text) { return Value::parse(text); }

// Interface files in a temporary folder for one test.
class TempDirFolder {
 public:
  TempDirFolder() : previous_(InterfaceLoader::folder()) { InterfaceLoader::setFolder(dir_.path()); }
  ~TempDirFolder() { InterfaceLoader::setFolder(previous_); }
  void write(const std::string& name, const std::string& json) {
    std::ofstream(dir_.path() / (name + ".json")) << json;
  }

 private:
  zorva::test::TempDir dir_;
  std::filesystem::path previous_;
};

class Loader : public test::UiFixture {
 protected:
  Loader() {
    ClassRegistry::shared().registerClass<LoginPanel>();
    ClassRegistry::shared().registerClass<NameCell>();
  }
  std::shared_ptr<LoginPanel> owner = std::make_shared<LoginPanel>();
};

TEST_F(Loader, ConnectsOutletsAndActions) {
  const auto result = InterfaceLoader::loadJson(parse(R"({"owner": "LoginPanel", "objects": [
      {"class": "View", "outlet": "view", "frame": [0, 0, 320, 460], "subviews": [
        {"class": "Label", "outlet": "nameLabel", "frame": [10, 10, 200, 20], "text": "帐号", "font": {"size": 14}},
        {"class": "Button", "outlet": "loginButton", "frame": [10, 100, 300, 44], "tag": 5,
         "title": {"normal": "登录"}, "actions": {"touchUpInside": "onLogin"}}]}]})"),
                                                owner.get(), "login");
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_TRUE(owner->loginButton);
  ASSERT_FALSE(owner->nameLabel.expired());
  EXPECT_EQ(owner->nameLabel.lock()->text(), "帐号");
  EXPECT_EQ(owner->loginButton->currentTitle(), "登录");
  EXPECT_EQ(driver.outlet(*owner, "loginButton"), owner->loginButton.get());

  window->setRootViewController(owner);
  ASSERT_TRUE(driver.tap(*owner->loginButton)) << driver.lastError();
  EXPECT_EQ(owner->logins, 1);
  EXPECT_EQ(owner->lastSender, owner->loginButton.get());
  EXPECT_EQ(driver.byTag(5), owner->loginButton.get());
  EXPECT_EQ(driver.byText("帐号"), owner->nameLabel.lock().get());
}

TEST_F(Loader, MistakesAreLoadErrors) {
  struct Case {
    const char* name;
    const char* json;
    const char* mentions;
  };
  const Case cases[] = {
      {"undeclared outlet", R"({"objects": [{"class": "Label", "outlet": "passwordLabel"}]})", "passwordLabel"},
      {"undeclared action",
       R"({"objects": [{"class": "Button", "actions": {"touchUpInside": "onRegister"}}]})", "onRegister"},
      {"outlet of the wrong class", R"({"objects": [{"class": "Label", "outlet": "loginButton"}]})", "cannot hold"},
      {"unknown class", R"({"objects": [{"class": "FancyView"}]})", "FancyView"},
      {"unknown property", R"({"objects": [{"class": "Label", "txet": "x"}]})", "txet"},
      {"bad value", R"({"objects": [{"class": "View", "frame": [0, 0, 10]}]})", "frame"},
      {"unknown image", R"({"objects": [{"class": "ImageView", "image": "no_such_picture.png"}]})", "no_such_picture"},
      {"unknown event",
       R"({"objects": [{"class": "Button", "actions": {"touchUpSideways": "onLogin"}}]})", "touchUpSideways"},
      {"wrong owner", R"({"owner": "TabBarController", "objects": []})", "TabBarController"},
      {"subview not a view", R"({"objects": [{"class": "View", "subviews": [{"class": "ViewController"}]}]})", "subview"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = InterfaceLoader::loadJson(parse(c.json), owner.get(), c.name);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(c.mentions), std::string::npos) << result.error;
    EXPECT_TRUE(result.topLevelObjects.empty());
  }
}

TEST_F(Loader, TopLevelObjectsByPositionAndClass) {
  TempDirFolder folder;
  folder.write("Cells", R"({"objects": [
      {"class": "Label", "text": "first"},
      {"class": "NameCell", "id": "cell", "connections": {"title": "title"}, "subviews": [
        {"class": "Label", "id": "title", "text": "张三"}]},
      {"class": "ImageView"}]})");
  const auto loaded = InterfaceLoader::load("Cells", nullptr);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  ASSERT_EQ(loaded.topLevelObjects.size(), 3u);
  EXPECT_EQ(loaded.topLevelObjects.front()->className(), "Label");
  EXPECT_EQ(loaded.topLevelObjects.back()->className(), "ImageView");
  auto cell = std::dynamic_pointer_cast<NameCell>(loaded.topLevelObjects[1]);
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->awoken);
  EXPECT_EQ(cell->title->text(), "张三");
  EXPECT_FALSE(InterfaceLoader::load("../Cells", nullptr).ok());
  EXPECT_FALSE(InterfaceLoader::load("Missing", nullptr).ok());
}

TEST_F(Loader, ControllerViewFromANibNamedApart) {
  TempDirFolder folder;
  folder.write("TakePictureView", R"({"owner": "LoginPanel", "objects": [
      {"class": "View", "outlet": "view", "frame": [0, 0, 320, 460], "subviews": [
        {"class": "Button", "outlet": "loginButton", "frame": [0, 0, 100, 40]}]}]})");
  auto panel = std::make_shared<LoginPanel>("TakePictureView");
  EXPECT_FALSE(panel->isViewLoaded());
  ASSERT_EQ(panel->view().subviews().size(), 1u);
  EXPECT_EQ(panel->view().subviews()[0], panel->loginButton);
  EXPECT_EQ(panel->view().viewController(), panel.get());
  // A controller of another class cannot own the file: it gets an empty view, the error goes to the log.
  auto plain = std::make_shared<ViewController>("TakePictureView");
  EXPECT_TRUE(plain->view().subviews().empty());
}

TEST_F(Loader, ContainersListTheirControllers) {
  const auto result = InterfaceLoader::loadJson(parse(R"({"objects": [
      {"class": "TabBarController", "id": "tabs", "viewControllers": [
        {"class": "NavigationController", "tabBarItem": {"title": "消息", "badgeValue": "new"}, "viewControllers": [
          {"class": "ViewController", "title": "最近联系人"}]},
        {"class": "ViewController", "nibName": "DemoScreen", "tabBarItem": {"title": "我", "tag": 3},
         "hidesBottomBarWhenPushed": true}]}]})"),
                                                nullptr, "main");
  ASSERT_TRUE(result.ok()) << result.error;
  auto tabs = std::dynamic_pointer_cast<TabBarController>(result.topLevelObjects.at(0));
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->viewControllers().size(), 2u);
  auto* nav = dynamic_cast<NavigationController*>(tabs->viewControllers()[0].get());
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->tabBarItem().badgeValue, std::optional<std::string>("new"));
  EXPECT_EQ(nav->topViewController()->title(), "最近联系人");
  EXPECT_EQ(nav->topViewController()->tabBarController(), tabs.get());
  auto& me = *tabs->viewControllers()[1];
  EXPECT_EQ(me.nibName(), "DemoScreen");
  EXPECT_EQ(me.tabBarItem().tag, 3);

  const auto bad = InterfaceLoader::loadJson(
      parse(R"({"objects": [{"class": "ViewController", "viewControllers": [{"class": "ViewController"}]}]})"), nullptr,
      "plain");
  EXPECT_NE(bad.error.find("holds no child controllers"), std::string::npos) << bad.error;
}

// Every interface file shipped loads cleanly, each with a fresh owner of its declared class (a file
// whose owner class this program does not register is left to the program that does).
TEST_F(Loader, LintEveryInterfaceFile) {
  registerBuiltinClasses();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(InterfaceLoader::folder())) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    const std::string name = entry.path().stem().string();
    const auto text = files::read(entry.path());
    const Value document = text ? Value::parse(*text, nullptr, false) : Value();
    if (document.is_discarded() || !document.is_object()) {
      ADD_FAILURE() << name << ": not valid JSON";
      continue;
    }
    std::shared_ptr<Object> owner;
    if (document.contains("owner") && document["owner"].is_string()) {
      owner = ClassRegistry::shared().make(document["owner"].get<std::string>());
      if (!owner) continue;
    }
    const auto result = InterfaceLoader::loadJson(document, owner.get(), name);
    EXPECT_TRUE(result.ok()) << result.error;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zorva::ui
