#pragma once
// The client's role mapping: one effective role for a member in a sub-channel from the role values
// stored per channel id, and the role icon of an effective role and a gender.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// Role-keyed entries in display order: a strict ordering by role value, highest first, for a
// stable sort (entries of equal role keep their order).
inline bool compareRoleDescending(std::int32_t a, std::int32_t b) { return a > b; }

}  // namespace zorva::channel
