#pragma once
// The client's role mapping: one effective role for a member in a sub-channel from the role values
// stored per channel id, and the role icon of an effective role and a gender.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "channel/model/ChannelRecords.h"

namespace zorva::channel {

struct MajiaType {
  // What the mapping needs besides the record: whether the user is in a channel at all, and the
  // parent id of a sub-channel (none when the store has no record of it).
  struct Context {
    bool inChannel = false;
    std::function<std::optional<std::int32_t>(std::int32_t sid)> parentOf;
  };

  // The effective role of `role` in sub-channel sid of top channel topSid (short id topAsid):
  // 25 out of a channel or without a record; the top channel's role (by id, else by short id)
  // unless it is a plain member's 100; for a plain member the largest of 100, the sub-channel's own
  // role and its parent's (one level), a 150 one level below the top counting as 175.
  static std::int32_t getRealRoleNew(const ChannelRole* role, std::int32_t sid, std::int32_t topSid,
                                     std::int32_t topAsid, const Context& context);
  // The same with the current channel model and the store's sub-channel buffer.
  static std::int32_t getRealRoleNew(const ChannelRole* role, std::int32_t sid, std::int32_t topSid,
                                     std::int32_t topAsid);
  // Icon index 1..22 of the 24-point role icons.
  static int getMajia24ImageCol(std::int32_t role, std::int32_t gender);
  // "majia_image_%d.png" of that index.
  static std::string getMajia24ImageName(std::int32_t role, std::int32_t gender);
  static std::int32_t newValueOfRoleInt(std::int32_t role) { return role; }
};

// A role-keyed entry of a list: its place in the list and the effective role held there.
using RoleOrderEntry = std::pair<std::size_t, std::int32_t>;

// The order of two role-keyed entries in display order, highest role first: `greater` (the entry
// goes after the other) when its role is lower, `less` when higher, `equivalent` when the roles are
// equal, so that a stable sort by it keeps entries of equal role in the order of the list.
constexpr std::weak_ordering compareWith(const RoleOrderEntry& entry, const RoleOrderEntry& other) {
  return other.second <=> entry.second;
}

}  // namespace zorva::channel
