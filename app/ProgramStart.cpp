#include "app/ProgramStart.h"

#include <string>
#include <string_view>

#include "app/browser/BBSViewController.h"
#include "channel/directory/ChannelNavController.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/logging/StandardOutput.h"
#include "media/base/MediaLog.h"
#include "media/codecs/TableSetCodecs.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "platform/ui/UiLog.h"
#include "protocol/envelope/ProtocolLog.h"
#include "service/contacts/MUser.h"

namespace zorva::app {

void chooseStandardOutput(bool headless, int standardOutput, int standardError) {
  Utils::setStandardOutputDescriptor(headless ? standardError : standardOutput);
}

void prepareProgram() {
  ProtocolLog::setSink([](int module, int level, std::string_view text) {
    Utils::log(static_cast<std::uint32_t>(module), static_cast<std::uint32_t>(level), text);
  });
  // The media engine says what it does through the log from the start, not on standard output.
  media::media_set_log_hook(mediaLogSink);
  // So does the UI toolkit (a broken interface file, a toast with no toaster).
  ui::setUiLogSink([](std::string_view text) { Utils::logf(LogModule::kService, LogLevel::kWarning, "ui: {}", text); });
  const auto& folders = AppFolders::shared();
  auto& defaults = UserDefaults::standard();
  const std::string lastBoot = defaults.string("LastBootVersion");
  const std::string version = Utils::bundleVersion();
  defaults.set("LastBootVersion", version);
  defaults.synchronize();
  Utils::logf(LogModule::kService, LogLevel::kInfo, "zorva {} (previous start: {}), documents in {}", version,
              lastBoot.empty() ? "none" : lastBoot, folders.documents().string());
  // The account whose screens change without animations: a deployment's setting, none unless set.
  if (defaults.contains(kNoAnimationAccountSetting)) {
    Utils::setNoAnimationAccount(static_cast<std::int32_t>(defaults.integer(kNoAnimationAccountSetting)));
  } else {
    Utils::setNoAnimationAccount(std::nullopt);
  }
  // The codecs' table files: from the folder the setting "CodecTablesFolder" names, else data/codecs.
  std::string codecTables = defaults.string("CodecTablesFolder");
  if (codecTables.empty()) codecTables = (folders.resources() / "codecs").string();
  for (const auto& set : media::codec_load_table_sets(codecTables)) {
    Utils::logf(LogModule::kAudio, LogLevel::kInfo, "{}", media::describe(set));
  }
}

void useEmbeddedWorldHosts(std::string directoryHost, std::string registrationPage) {
  // The world's directory host publishes the sensitive-word list too.
  MUser::sharedUser()->setWordListUrl(directoryHost.empty() ? MUser::Settings{}.wordListUrl
                                                            : directoryHost + MUser::kWordListPath);
  channel::setEmbeddedDirectoryHost(std::move(directoryHost));
  BBSViewController::setEmbeddedRegistrationPage(std::move(registrationPage));
}

}  // namespace zorva::app
