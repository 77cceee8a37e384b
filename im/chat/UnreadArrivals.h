#pragma once

// Where the unread rows the store holds for an open conversation go among the rows it shows, for
// the one-to-one and the group screens alike.
//
// The rows are keyed by the store's row id, and an unread row is not always the newest: a message
// with a picture or a voice note is stored when it arrives and only turns unread, on the same row,
// once its media is in, so a text that came after it may already be on show, and two downloads can
// end in either order. So a row already shown is never added again (it may still need its read
// mark: it was shown while its media was on its way), every other unread row goes where its row id
// puts it, and a row older than the oldest one shown belongs to a page not loaded yet (it is
// marked when that page loads).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorva::im {

struct UnreadArrivals {
  // The positions, in the rows as they now are, of the rows added (ascending).
  std::vector<std::size_t> added;
  // The positions of rows already shown that the store now holds as unread.
  std::vector<std::size_t> shown;
  bool empty() const { return added.empty() && shown.empty(); }
};

// Rows are any records with a store row id `nid` (rows not stored yet have none, 0, and keep their
// place at the end). With older pages still to load, the unread rows before the oldest row shown
// are left for those pages.
template <class Row>
UnreadArrivals placeUnreadRows(std::vector<Row>& rows, std::vector<Row> unread, bool olderPages) {
  std::sort(unread.begin(), unread.end(), [](const Row& a, const Row& b) { return a.nid < b.nid; });
  std::int32_t oldest = 0;
  if (olderPages) {
    for (const auto& row : rows) {
      if (row.nid > 0) oldest = oldest == 0 ? row.nid : std::min(oldest, row.nid);
    }
  }
  UnreadArrivals placed;
  std::vector<std::int32_t> shownIds, addedIds;
  for (auto& message : unread) {
    if (message.nid <= 0 || (oldest != 0 && message.nid < oldest)) continue;
    const auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.nid == message.nid; });
    if (same != rows.end()) {
      shownIds.push_back(message.nid);
      continue;
    }
    addedIds.push_back(message.nid);
    // Before the first stored row that is newer; after everything else.
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.nid > message.nid; });
    rows.insert(at, std::move(message));
  }
  // Positions are read once everything is in place.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto id = rows[i].nid;
    if (id <= 0) continue;
    if (std::find(addedIds.begin(), addedIds.end(), id) != addedIds.end()) placed.added.push_back(i);
    if (std::find(shownIds.begin(), shownIds.end(), id) != shownIds.end()) placed.shown.push_back(i);
  }
  return placed;
}

}  // namespace zorva::im
