#pragma once
// The channel rows a page of the channel tab shows, found by their channel.
#include <cstdint>

#include "channel/directory/ChannelDirectoryViews.h"

namespace zorva::channel::test {

inline ChannelItemContentView* rowOf(ui::View& view, std::int32_t sid) {
  if (auto* row = dynamic_cast<ChannelItemContentView*>(&view); row && row->data().sid == sid) return row;
  for (const auto& sub : view.subviews()) {
    if (auto* found = rowOf(*sub, sid)) return found;
  }
  return nullptr;
}

}  // namespace zorva::channel::test
