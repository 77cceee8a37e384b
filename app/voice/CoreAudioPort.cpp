#include "app/voice/CoreAudioPort.h"

#include "media/client/AudioMgr.h"
#include "platform/RunLoop.h"

namespace zorva::app {

void CoreAudioPort::keepPlayerUsingHighQuality(bool on) {
  RunLoop::performOnMain([audio = audio_, on] { audio->keepPlayerUsingHighQuality(on); }, false);
}

std::int32_t CoreAudioPort::switchPrerecordOn(bool on) { return audio_->switchPrerecordOn(on) ? 1 : 0; }

}  // namespace zorva::app
