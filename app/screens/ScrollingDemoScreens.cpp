#include "app/screens/ScrollingDemoScreens.h"

#include <string>

#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/Style.h"

namespace zorva::app {

namespace {

using namespace ui;

// Contacts in ten sections of a hundred, with a disclosure mark and every tenth one checked.
class Contacts : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfSectionsInTableView(TableView&) override { return 10; }
  int numberOfRowsInSection(TableView&, int) override { return 100; }
  std::optional<std::string> titleForHeaderInSection(TableView&, int section) override {
    return "第 " + std::to_string(section + 1) + " 组";
  }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("contact");
    if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Subtitle, "contact");
    const int n = path.section * 100 + path.row;
    cell->textLabel()->setText("联系人 " + std::to_string(n + 1));
    cell->detailTextLabel()->setText(n % 3 ? "在线" : "离开 · 听音乐");
    cell->setAccessoryType(n % 10 == 0 ? CellAccessory::Checkmark : CellAccessory::DisclosureIndicator);
    return cell;
  }
  std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath path) override { return path.row % 5 ? 50.0 : 64.0; }
};

std::shared_ptr<Window> tableScreen() {
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(Color::white());
  auto table = std::make_shared<TableView>(Rect::make(0, StatusBarHeight, ScreenWidth, ScreenHeight - StatusBarHeight));
  auto contacts = std::make_shared<Contacts>();
  table->setDataSource(contacts);
  table->setDelegate(contacts);
  window->addSubview(table);
  table->scrollToRowAtIndexPath({4, 37}, ScrollPosition::Top, false);
  table->selectRowAtIndexPath(IndexPath{4, 39}, false, ScrollPosition::None);
  // The data source lives as long as the table shows it.
  static std::shared_ptr<Contacts> kept;
  kept = contacts;
  return window;
}

std::shared_ptr<Window> chineseInputScreen() {
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(style::color::page);
  auto title = std::make_shared<Label>(Rect::make(20, 40, 280, 24));
  title->setText("给好友留言");
  title->setFont(Font::boldSystem(18));
  title->setBackgroundColor(Color::clear());
  window->addSubview(title);
  auto field = std::make_shared<TextField>(Rect::make(20, 80, 280, 34));
  field->borderStyle = TextBorderStyle::RoundedRect;
  field->setFont(Font::system(16));
  field->setPlaceholder("说点什么吧");
  field->returnKeyType = ReturnKeyType::Send;
  window->addSubview(field);
  field->setText("今天晚上一起去打球吧，七点见！");
  field->focus();
  return window;
}

std::shared_ptr<Window> webScreen() {
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(Color::white());
  auto web = std::make_shared<WebView>(Rect::make(0, StatusBarHeight, ScreenWidth, ScreenHeight - StatusBarHeight));
  web->setEngine(std::make_shared<FakeWebEngine>());
  web->loadHTMLString(
      "<html><head><title>帮助</title></head><body><h2>使用帮助</h2>"
      "<p>在频道里按住说话按钮即可发言，松开后结束。</p>"
      "<p>好友列表里向左滑动一行可以删除好友。</p>"
      "<p>更多问题请看 <a href=\"faq.html\">常见问题</a> 或 <a href=\"http://example.invalid/\">官方网站</a>。</p>"
      "</body></html>",
      "http://localhost/help/");
  window->addSubview(web);
  return window;
}

}  // namespace

std::vector<NamedScreen> scrollingDemoScreens() {
  return {{"table", tableScreen}, {"chinese-input", chineseInputScreen}, {"web", webScreen}};
}

}  // namespace zorva::app
