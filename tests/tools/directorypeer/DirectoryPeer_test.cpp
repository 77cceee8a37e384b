// The embedded world's channel directory: what it serves is what the client's lists read, the
// stamp decides between 304 and a full answer, and bodies are compressed when the client accepts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/digest/Gzip.h"
#include "foundation/text/WordFilterWrapper.h"
#include "platform/Files.h"
#include "platform/ui/Image.h"
#include "service/contacts/MUser.h"
#include "tests/support/TempDir.h"
#include "tools/directorypeer/DirectoryPeer.h"
#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/RoomWorld.h"

namespace zorva::directorypeer {
namespace {

TEST(DirectoryPeerTest, ServesEveryCategoryWithItsStampAndCompression) {
  DirectoryPeer peer;
  ASSERT_NE(peer.start(), 0);
  httplib::Client client(peer.url());
  client.set_decompress(false);  // the test reads the bytes as sent
  // cid 4 is a single object; the others are lists; the demo channel is listed.
  bool demoListed = false;
  for (const int cid : {1, 4, 3, 7, 8}) {
    SCOPED_TRACE(cid);
    const auto answer = client.Get("/commend_channel/recommendcell.php?cid=" + std::to_string(cid));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_FALSE(answer->get_header_value("Last-Modified").empty());
    const auto json = nlohmann::json::parse(answer->body);
    EXPECT_EQ(json.is_object(), cid == 4);
    for (const auto& channel : json.is_array() ? json : nlohmann::json::array({json})) {
      const auto sid = channel["sid"].is_string() ? std::stoi(channel["sid"].get<std::string>()) : channel["sid"].get<int>();
      demoListed |= sid == static_cast<int>(servicepeer::ChannelWorld::kDemoChannel.topSid);
    }
  }
  EXPECT_TRUE(demoListed);
  // The same stamp: 304; a new version: the full list again.
  const std::string path = "/commend_channel/recommendcell.php?cid=1";
  const auto stamp = client.Get(path)->get_header_value("Last-Modified");
  EXPECT_EQ(client.Get(path, {{"If-Modified-Since", stamp}})->status, 304);
  peer.bumpVersion();
  EXPECT_EQ(client.Get(path, {{"If-Modified-Since", stamp}})->status, 200);
  // Compressed for a client that accepts it.
  for (const char* encoding : {"gzip", "deflate"}) {
    SCOPED_TRACE(encoding);
    httplib::Headers headers{{"Accept-Encoding", encoding}};
    const auto answer = client.Get("/recommendcell1", headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->get_header_value("Content-Encoding"), encoding);
    const auto body = gzipInflate(answer->body);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, DirectoryPeer::recommendJson(peer.url()));
  }
}

// Every channel of every list names its logo on the peer, and the peer serves it: a picture of its
// own for each channel.
TEST(DirectoryPeerTest, EveryListedChannelNamesItsLogoOnThePeer) {
  DirectoryPeer peer;
  ASSERT_NE(peer.start(), 0);
  httplib::Client client(peer.url());
  std::map<std::string, std::string> logos;  // address -> the bytes served there
  std::vector<std::string> lists;
  for (const int cid : {1, 4, 3, 7, 8}) lists.push_back("/commend_channel/recommendcell.php?cid=" + std::to_string(cid));
  lists.insert(lists.end(), {"/recommendcell1", "/recommendcell2"});
  for (const auto& list : lists) {
    SCOPED_TRACE(list);
    const auto answer = client.Get(list);
    ASSERT_TRUE(answer);
    const auto json = nlohmann::json::parse(answer->body);
    for (const auto& channel : json.is_array() ? json : nlohmann::json::array({json})) {
      ASSERT_TRUE(channel["logoUrl"].is_string()) << channel.dump();
      const auto address = channel["logoUrl"].get<std::string>();
      ASSERT_EQ(address.rfind(peer.url() + "/logo/", 0), 0u) << address;
      if (logos.count(address)) continue;
      const auto logo = client.Get(address.substr(peer.url().size()));
      ASSERT_TRUE(logo);
      EXPECT_EQ(logo->status, 200);
      EXPECT_EQ(logo->get_header_value("Content-Type"), "image/png");
      const auto& bytes = logo->body;
      const auto picture = ui::Bitmap::decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
      ASSERT_TRUE(picture) << address;
      EXPECT_EQ(picture->width(), DirectoryPeer::kLogoSide);
      EXPECT_EQ(picture->height(), DirectoryPeer::kLogoSide);
      logos[address] = bytes;
    }
  }
  EXPECT_EQ(logos.size(), DirectoryPeer::channels().size()) << "every channel is listed somewhere";
  std::set<std::string> distinct;
  for (const auto& [address, bytes] : logos) distinct.insert(bytes);
  EXPECT_EQ(distinct.size(), logos.size());
  EXPECT_EQ(client.Get("/logo/1.png")->status, 404);
}

// The word list as the client stores and loads it: every listed word is found, and of the room's
// lines exactly the one meant to be dropped holds one.
TEST(DirectoryPeerTest, PublishesTheWordListTheClientsFilterLoads) {
  DirectoryPeer peer;
  ASSERT_NE(peer.start(), 0);
  httplib::Client client(peer.url());
  const auto answer = client.Get(DirectoryPeer::kWordListPath);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_FALSE(answer->get_header_value("Last-Modified").empty()) << "a list without a stamp is never downloaded";
  test::TempDir dir;
  const auto file = dir / MUser::kListFileName;
  ASSERT_TRUE(files::writeAtomically(file, MUser::Base64Decode(answer->body) + std::string(1, '\0')));
  WordFilterWrapper filter;
  ASSERT_TRUE(filter.loadFromFilter(file.string()));
  for (const auto& word : DirectoryPeer::sensitiveWords()) EXPECT_TRUE(filter.needFilter("说" + word + "了")) << word;
  const auto lines = servicepeer::RoomWorld::Options{}.lines;
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(filter.needFilter(lines[i]), i == 1) << lines[i];
}

}  // namespace
}  // namespace zorva::directorypeer
