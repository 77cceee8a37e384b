// The recordings service's answers and pushes past their message decoding: each input is one
// recordings envelope, handed to the reply handler as it comes from the messaging core, which
// writes the cache on disk (id lists, records, comments, counters) and emits its result signals on
// the main loop. Whatever the answer holds (ids, pages, counts, comments out of any range), the
// handler runs to its end and the cache it wrote reads back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "protocol/recordings/ZSocCodec.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocReceivedPakHandler.h"

namespace {

using namespace zorva;

class Host : public SocBizHost {
 public:
  bool loginedSuccess() const override { return true; }
  bool isOnline(bool) override { return true; }
  bool isGuest() const override { return false; }
  std::int32_t myUid() const override { return 77; }
  void sendDataWithEncrypt(std::string) override {}
  void playVibrate() override {}
};

struct World {
  World() {
    folder = std::filesystem::temp_directory_path() / ("zorva-soc-replies-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    loop.bindToCurrentThread();
    FileService::Environment env;
    env.documents = folder;
    env.myUid = [] { return 77; };
    env.myImid = [] { return 5077; };
    env.clock = clock;
    files = std::make_shared<FileService>(env);
    biz = SocBiz::create(host, loop, files);
    handler = std::make_shared<SocReceivedPakHandler>(biz, files, loop, [](bool, const std::string&) {});
    loop.runUntilIdle();
  }

  std::filesystem::path folder;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<FileService> files;
  std::shared_ptr<SocBiz> biz;
  std::shared_ptr<SocReceivedPakHandler> handler;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = new World();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = ZSocCodec::parse(bytes);
  if (!parsed.ok()) return 0;
  world->handler->processPack(parsed.value());
  world->loop.runUntilIdle();
  // What the handler cached reads back as records and lists.
  (void)world->files->getHotestIdList();
  (void)world->files->getLatestIdList();
  return 0;
}
