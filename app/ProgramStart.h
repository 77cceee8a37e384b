#pragma once

// What every start of the program does before it chooses its mode, shared by the program's entry
// point and the journey tests so that both start alike: the protocol and media logs go to the
// logger, the boot version is noted in the defaults and the codecs' table files are loaded.

namespace zorva::app {

inline constexpr const char* kBundleVersion = "1.0.0";  // as data/Info.plist and the launch settings say
inline constexpr const char* kBundleBuild = "1";

void prepareProgram();

}  // namespace zorva::app
