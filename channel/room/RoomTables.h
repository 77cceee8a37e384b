#pragma once
// The list of a room page: a plain table filling the page, the page its data source and delegate,
// with the pull-to-refresh header above its content (as high as the table).
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableView.h"
#include "widgets/EGORefreshTableHeaderView.h"

namespace zorva::channel {

template <class Page>
std::shared_ptr<ui::TableView> addPageTable(Page& page, std::shared_ptr<ui::EGORefreshTableHeaderView>& header) {
  auto self = std::static_pointer_cast<Page>(page.sharedFromThis());
  auto table = std::make_shared<ui::TableView>(page.bounds());
  table->setDataSource(self);
  table->setDelegate(self);
  page.addSubview(table);
  table->reloadData();
  if (!header) {
    const auto h = table->bounds().size.height;
    header = std::make_shared<ui::EGORefreshTableHeaderView>(ui::Rect::make(0, -h, 320, h));
    header->setDelegate(self);
    table->addSubview(header);
  }
  return table;
}

// What a page shows in place of its list when the service never answered for it: the text, and a
// touch on it asks again.
inline std::shared_ptr<ui::Button> listNotLoadedButton(const std::string& text, std::function<void()> retry) {
  auto button = std::make_shared<ui::Button>(ui::Rect::make(0, 0, 320, 60));
  for (auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted})
    button->setTitle(text, state);
  button->setTitleColor(ui::style::color::textSecondary, ui::ControlState::Normal);
  button->setTitleColor(ui::style::color::text, ui::ControlState::Highlighted);
  button->titleLabel().setFont(ui::Font::system(ui::style::fontSize::footnote));
  button->addAction([retry = std::move(retry)](ui::Control&) { retry(); }, ui::ControlEvent::TouchUpInside);
  return button;
}

}  // namespace zorva::channel
