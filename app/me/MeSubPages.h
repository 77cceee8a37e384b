#pragma once

// The small pages the navigation facade opens from the Me side that hold nothing of their own yet:
// about, the gender choice, the push settings and the anti-disturb rule's score and question
// pages. Each is a Me page (title bar with a back button) that takes the facade's setters, shows
// what they gave and goes back through its own closer. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {

// What every one of these pages shares: the title, the closer and one line of text below the bar.
class MeSubPage : public ui::ViewController, public SwitchableScreen {
  ZORVA_UI_CLASS(MeSubPage, ViewController)
 public:
  using Facade = std::function<SwitchViewPort*()>;
  MeSubPage(std::string title, Facade facade, void (SwitchViewPort::*closer)());

  void loadView() override;
  // The back button: the page's closer on the facade.
  void onBack();
  const std::string& title() const { return title_; }
  // The line below the title bar (empty until the page has something to say).
  ui::Label& line() { return *line_; }
  // How many times the opener asked the page to show its data again.
  int refreshCount() const { return refreshes_; }

 protected:
  void setLine(const std::string& text);
  void noteRefresh();

 private:
  std::string title_;
  Facade facade_;
  void (SwitchViewPort::*closer_)();
  std::string text_;
  int refreshes_ = 0;
  std::shared_ptr<ui::Label> line_;
};

class AboutViewController : public MeSubPage {
  ZORVA_UI_CLASS(AboutViewController, MeSubPage)
 public:
  static constexpr const char* kTitle = "关于";
  explicit AboutViewController(Facade facade);
};

class SeleterGenderViewController : public MeSubPage {
  ZORVA_UI_CLASS(SeleterGenderViewController, MeSubPage)
 public:
  static constexpr const char* kTitle = "选择性别";
  explicit SeleterGenderViewController(Facade facade);
  void setSelectType(std::int32_t type) override { selectType_ = type; }
  void setSelectedValue(const std::string& value) override { selectedValue_ = value; }
  // Shows the value the opener gave.
  void refreshData() override;
  std::int32_t selectType() const { return selectType_; }
  const std::string& selectedValue() const { return selectedValue_; }

 private:
  std::int32_t selectType_ = 0;
  std::string selectedValue_;
};

class SetPushViewController : public MeSubPage {
  ZORVA_UI_CLASS(SetPushViewController, MeSubPage)
 public:
  static constexpr const char* kTitle = "推送设置";
  explicit SetPushViewController(Facade facade);
  void reload() override { noteRefresh(); }
};

class AntiDisturbLowestExpViewController : public MeSubPage {
  ZORVA_UI_CLASS(AntiDisturbLowestExpViewController, MeSubPage)
 public:
  static constexpr const char* kTitle = "设置积分限制";
  explicit AntiDisturbLowestExpViewController(Facade facade);
  void refreshShow() override { noteRefresh(); }
};

class AntiDisturbQuestionViewController : public MeSubPage {
  ZORVA_UI_CLASS(AntiDisturbQuestionViewController, MeSubPage)
 public:
  static constexpr const char* kTitle = "需要回答问题";
  explicit AntiDisturbQuestionViewController(Facade facade);
  void refreshShow() override { noteRefresh(); }
};

}  // namespace zorva::app
