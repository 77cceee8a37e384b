#include "platform/ui/Vibration.h"

#include <utility>

namespace zorva::ui {
namespace {

struct VibrationOutputs {
  Vibration::Output attention, buzz;
};

VibrationOutputs& vibrationOutputs() {
  static VibrationOutputs outputs;
  return outputs;
}

}  // namespace

void Vibration::setAttention(Output attention) { vibrationOutputs().attention = std::move(attention); }
void Vibration::setBuzz(Output buzz) { vibrationOutputs().buzz = std::move(buzz); }
bool Vibration::hasAttention() { return static_cast<bool>(vibrationOutputs().attention); }
bool Vibration::hasBuzz() { return static_cast<bool>(vibrationOutputs().buzz); }

int Vibration::vibrate() {
  // Copies: an output may install another while it runs.
  const auto outputs = vibrationOutputs();
  int ran = 0;
  for (const auto* output : {&outputs.attention, &outputs.buzz}) {
    if (!*output) continue;
    (*output)();
    ++ran;
  }
  return ran;
}

bool Vibration::requestAttention() {
  const auto attention = vibrationOutputs().attention;
  if (!attention) return false;
  attention();
  return true;
}

}  // namespace zorva::ui
