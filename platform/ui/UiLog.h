#pragma once

// Where the toolkit reports problems it recovers from (a broken interface file, a toast with no
// toaster). Standard error until the application routes it to its log.

#include <functional>
#include <string_view>

namespace zorva::ui {

void uiLog(std::string_view message);
void setUiLogSink(std::function<void(std::string_view)> sink);

}  // namespace zorva::ui
