// Feeds arbitrary bodies through the whole path of a directory answer: the HTTP answer's reader
// (ChCustomRequest::readAnswer), the category lists' callback that stores a list or fails it, and
// the recommended channels' reader. Every answer ends in one outcome; a failed one stores nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "channel/directory/ChCustomRequest.h"
#include "channel/directory/ChannelCategoryLists.h"
#include "platform/UserDefaults.h"
#include "service/contacts/MUser.h"

namespace {

using zorva::channel::ChannelCategoryLists;

struct World {
  World() {
    const auto folder = std::filesystem::temp_directory_path() / ("zorva-directory-reader-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    zorva::UserDefaults::setStandard(std::make_shared<zorva::UserDefaults>(folder / "defaults.plist"));
    zorva::MUser::setShared(std::make_shared<zorva::MUser>());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  zorva::HttpResponse response;
  response.status = 200;
  response.body.assign(reinterpret_cast<const char*>(data), size);
  response.headers.emplace_back("Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT");
  auto [answer, error] = zorva::channel::ChCustomRequest::readAnswer(response);
  if (error) std::abort();
  if (!answer.real && answer.refused.empty()) std::abort();

  int outcomes = 0;
  ChannelCategoryLists::Outcome last;
  ChannelCategoryLists::Parts parts;
  parts.host = "http://directory.invalid";
  parts.user = zorva::MUser::sharedUser();
  parts.outcome = [&](const ChannelCategoryLists::Outcome& outcome) {
    ++outcomes;
    last = outcome;
  };
  // No run loop: a retry stops at its conditional check.
  parts.needRefetch = [](const std::string&, const std::string&) { return false; };
  auto lists = std::make_shared<ChannelCategoryLists>(std::move(parts));
  lists->customCallBack(answer, error, lists->categoryUrl(1));
  if (outcomes != 1) std::abort();
  if (!last.error.empty() && last.channels != 0) std::abort();
  (void)lists->onlineCountOfIndex(ChannelCategoryLists::viewIndex(1));

  zorva::channel::FetchRecommendChannelList recommended("http://directory.invalid", [] { return nullptr; });
  std::string why;
  if (recommended.ParseChannelJason(response.body, &why) || why.empty()) std::abort();
  return 0;
}
