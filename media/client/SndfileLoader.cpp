// libsndfile is opened on the first call into it (LazyLibraries.h): with its codecs (FLAC, Vorbis,
// Opus, MP3) it cost every program start about 0.8 MB of resident memory, and only the audio
// manager's sound files read through it. A function used for the first time anywhere in the
// project is added here (the link fails until it is).
#include <sndfile.h>

#include "platform/LazyLibraries.h"

namespace {

const zorva::LazyLibraries kSndfileLibraries{{"libsndfile.so.1"}, "scripts/install-deps.sh"};

}  // namespace

#define ZORVA_SNDFILE_CALL(name) ZORVA_LAZY_CALL(kSndfileLibraries, name)

extern "C" {

SNDFILE* sf_open(const char* path, int mode, SF_INFO* sfinfo) { return ZORVA_SNDFILE_CALL(sf_open)(path, mode, sfinfo); }
sf_count_t sf_readf_short(SNDFILE* sndfile, short* ptr, sf_count_t frames) {
  return ZORVA_SNDFILE_CALL(sf_readf_short)(sndfile, ptr, frames);
}
int sf_close(SNDFILE* sndfile) { return ZORVA_SNDFILE_CALL(sf_close)(sndfile); }

}  // extern "C"
