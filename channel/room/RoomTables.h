#pragma once
// The list of a room page: a plain table filling the page, the page its data source and delegate,
// with the pull-to-refresh header above its content (as high as the table).
#include <memory>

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

}  // namespace zorva::channel
