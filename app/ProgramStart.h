#pragma once

#include <unistd.h>

#include <string>

// What every start of the program does before it chooses its mode, shared by the program's entry
// point and the journey tests so that both start alike: the protocol and media logs go to the
// logger, the boot version is noted in the defaults, the account that gets no animations is read
// from the setting "NoAnimationAccount" and the codecs' table files are loaded; and,
// when the program runs against its embedded world, the world's web hosts.

namespace zorva::app {

// The setting naming the one account whose screens change without animations (a whole number; absent:
// every account gets them).
inline constexpr const char* kNoAnimationAccountSetting = "NoAnimationAccount";

void prepareProgram();

// Points the program's standard-output lines (Utils::printToStandardOutput, and the symbol lines of a
// crash report) at standard output, or in a headless run at standard error: a headless run's standard
// output carries only its report lines, and a script reading the report would take a stray line for
// one of them.
void chooseStandardOutput(bool headless, int standardOutput = STDOUT_FILENO, int standardError = STDERR_FILENO);

// Points the program at the embedded world's web hosts (the channel directory, which publishes the
// sensitive-word list too, and the registration page); empty addresses put the built-in ones back.
void useEmbeddedWorldHosts(std::string directoryHost, std::string registrationPage);

}  // namespace zorva::app
