#pragma once

// The account screens' keyboard avoidance is the widgets' one.

#include "widgets/KeyboardAvoider.h"

namespace zorva::app {
using ui::KeyboardAvoider;
}  // namespace zorva::app
