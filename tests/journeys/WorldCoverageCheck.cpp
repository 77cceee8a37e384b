// Does the embedded world send every kind of envelope the client handles? Run after all the
// journeys (CTest's fixtures order it so): it reads what their worlds sent (WorldRecord.cpp) and
// fails on each kind the client's dispatch table has a handler for that no journey's world sent,
// unless the list below names it with the reason the world cannot sensibly send it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "protocol/envelope/UriNameUtils.h"
#include "service/incoming/ImReceivedPakHandler.h"

namespace zorva {
namespace {

struct Unsent {
  std::int32_t uri;
  const char* why;
};

// Handled kinds that the world does not send, each with its reason: answers to requests the client
// never makes (the service answers only what is asked), and the outcome of a request it cannot make.
constexpr Unsent kWorldCannotSend[] = {
    {22, "answers SubsessionListReq, which the client never sends (the room asks for the "
         "whole tree with SubsessionListallReq)"},
    {33, "answers SessionPWDReq, which the client never sends; the "
         "room world answers it all the same"},
    {74, "answers ImUsersLocationReq, which the client never sends"},
    {101, "answers ImUpdateMyLocationReq, which the client never builds into a request it sends"},
    {175, "answers FriendUserInfoReq, which the client never sends"},
    {183, "answers CheckAccountExistReq, which the client never sends"},
    {271, "a group refusing the person's request to join it: the client has no way to ask to join a group, "
          "and the notice only acts on a group the client stores, which it stores only once it is a member"},
    {237, "answers the account query of the one-key registration, which follows a text message the person "
          "sends from the phone: the desktop sends none, so its 注册 opens the web registration page"},
};

// Handled kinds the world sends, yet no journey that runs meets them yet: what is still to do (none
// now; a kind goes here with its reason while its journey is left out).
constexpr std::array<Unsent, 0> kStillToDo{};

std::set<int> recordedUris(std::size_t& files) {
  std::set<int> uris;
  files = 0;
  const std::filesystem::path folder(ZORVA_JOURNEY_WORLD_RECORD_DIR);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".uris") continue;
    ++files;
    std::ifstream in(entry.path());
    for (int uri = 0; in >> uri;) uris.insert(uri);
  }
  return uris;
}

std::string named(std::int32_t uri) {
  return std::to_string(uri) + " " + std::string(UriNameUtils::getUriName(uri));
}

bool listed(const auto& list, std::int32_t uri) {
  for (const auto& entry : list)
    if (entry.uri == uri) return true;
  return false;
}

class JourneysWorldCoverage : public ::testing::Test {
 protected:
  void SetUp() override {
    sent_ = recordedUris(files_);
    ASSERT_GT(files_, 0U) << "no journey left a record of what its world sent in " << ZORVA_JOURNEY_WORLD_RECORD_DIR
                          << " (run the journeys first: ctest runs them before this check)";
  }
  std::size_t files_ = 0;
  std::set<int> sent_;
};

TEST_F(JourneysWorldCoverage, EveryHandledKindIsSentByTheWorldOrNamedWithItsReason) {
  std::ostringstream missing;
  for (std::int32_t uri = ImReceivedPakHandler::kFirstUri;
       uri < ImReceivedPakHandler::kFirstUri + static_cast<std::int32_t>(ImReceivedPakHandler::kTableSize); ++uri) {
    if (!ImReceivedPakHandler::hasHandler(uri) || sent_.count(uri) != 0) continue;
    if (listed(kWorldCannotSend, uri) || listed(kStillToDo, uri)) continue;
    missing << "\n  " << named(uri);
  }
  EXPECT_TRUE(missing.str().empty()) << "the client handles these kinds, yet no journey's world sent them "
                                        "(teach the world to send each where the service does, or name it "
                                        "with its reason):"
                                     << missing.str();
}

TEST_F(JourneysWorldCoverage, TheListsNameOnlyHandledKindsTheWorldDoesNotSend) {
  const auto check = [&](const auto& list, const char* which) {
    for (const auto& entry : list) {
      EXPECT_TRUE(ImReceivedPakHandler::hasHandler(entry.uri)) << named(entry.uri) << " in " << which << " has no handler";
      EXPECT_EQ(sent_.count(entry.uri), 0U) << named(entry.uri) << " in " << which
                                            << " is sent by the world now: take it off the list";
      EXPECT_NE(std::string(entry.why), "") << named(entry.uri) << " in " << which << " gives no reason";
    }
  };
  check(kWorldCannotSend, "the kinds the world cannot send");
  check(kStillToDo, "the kinds still to do");
}

}  // namespace
}  // namespace zorva
