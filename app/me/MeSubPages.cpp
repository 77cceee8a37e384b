#include "app/me/MeSubPages.h"

#include "app/account/PhoneBindingKit.h"
#include "app/me/MePage.h"
#include "platform/ui/Style.h"

namespace zorva::app {

using namespace ui;

MeSubPage::MeSubPage(std::string title, Facade facade, void (SwitchViewPort::*closer)())
    : title_(std::move(title)), facade_(std::move(facade)), closer_(closer) {}

void MeSubPage::loadView() {
  auto root = makeMePage(title_, [this] { onBack(); });
  line_ = makeLabel(Rect::make(15, 60, 290, 20), text_, 14, style::color::textSecondary);
  root->addSubview(line_);
  setView(root);
}

void MeSubPage::onBack() {
  if (auto* facade = facade_ ? facade_() : nullptr) (facade->*closer_)();
}

void MeSubPage::setLine(const std::string& text) {
  text_ = text;
  if (line_) line_->setText(text);
}

void MeSubPage::noteRefresh() { ++refreshes_; }

AboutViewController::AboutViewController(Facade facade)
    : MeSubPage(kTitle, std::move(facade), &SwitchViewPort::switchFromAboutView) {}

SeleterGenderViewController::SeleterGenderViewController(Facade facade)
    : MeSubPage(kTitle, std::move(facade), &SwitchViewPort::switchFromSelectGenderView) {}

void SeleterGenderViewController::refreshData() {
  noteRefresh();
  setLine(selectedValue_);
}

SetPushViewController::SetPushViewController(Facade facade)
    : MeSubPage(kTitle, std::move(facade), &SwitchViewPort::popAndShowViewFromStack) {}

AntiDisturbLowestExpViewController::AntiDisturbLowestExpViewController(Facade facade)
    : MeSubPage(kTitle, std::move(facade), &SwitchViewPort::switchFromAntiDisturbLowestExp) {}

AntiDisturbQuestionViewController::AntiDisturbQuestionViewController(Facade facade)
    : MeSubPage(kTitle, std::move(facade), &SwitchViewPort::switchFromAntiDisturbQuestion) {}

}  // namespace zorva::app
