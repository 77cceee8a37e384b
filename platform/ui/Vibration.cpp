#include "platform/ui/Vibration.h"

#include <utility>

namespace zorva::ui {
namespace {

struct VibrationSinks {
  Vibration::Output attention, buzz;
};

VibrationSinks& installedVibration() {
  static VibrationSinks sinks;
  return sinks;
}

}  // namespace

void Vibration::setAttention(Output attention) { installedVibration().attention = std::move(attention); }
void Vibration::setBuzz(Output buzz) { installedVibration().buzz = std::move(buzz); }
bool Vibration::hasAttention() { return static_cast<bool>(installedVibration().attention); }
bool Vibration::hasBuzz() { return static_cast<bool>(installedVibration().buzz); }

int Vibration::vibrate() {
  // Copies: an output may install another while it runs.
  const auto sinks = installedVibration();
  int ran = 0;
  for (const auto* output : {&sinks.attention, &sinks.buzz}) {
    if (!*output) continue;
    (*output)();
    ++ran;
  }
  return ran;
}

bool Vibration::requestAttention() {
  const auto attention = installedVibration().attention;
  if (!attention) return false;
  attention();
  return true;
}

}  // namespace zorva::ui
