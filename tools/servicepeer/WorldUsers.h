#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorva::servicepeer {

// The people of the local world, each with one name and one signature wherever a world shows
// them: the account that signs in, its buddies (also the guest's and the group's people), the
// channel's simulated members, the performers of the recordings and the people one can find and add. The worlds say who plays which
// part by number and take the names from here.
struct WorldUser {
  std::uint32_t uid;
  std::string nickname;
  std::string signature;
  // The details a profile shows: "yyyyMMdd" and the place ids of the province and city table.
  std::string birthday = "";
  std::uint32_t province = 0, city = 0;
};

// The uid every guest login is given: neither an account nor a user of the world holds it, so what
// the world records of a guest is never mistaken for a signed-in account's.
inline constexpr std::uint32_t kGuestUid = 25001;

const std::vector<WorldUser>& worldUsers();
// The user numbered uid; nullptr for a number the world does not know.
const WorldUser* findWorldUser(std::uint32_t uid);
// One of the world's users, named by a world's own table (an unknown number is a fault of that
// table: std::out_of_range).
const WorldUser& worldUser(std::uint32_t uid);

}  // namespace zorva::servicepeer
