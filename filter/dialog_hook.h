#pragma once
// The filter dialog as the continue selector sees it: runs modally over the
// run's context, owned by the host window, and returns the run result
// (noErr after Apply, userCanceledErr after Cancel, memFullErr when a
// preview render fails).
#include <windows.h>

#include <cstdint>

#include "filter/filter_context.h"

namespace lumivex {

int16_t runFilterDialog(FilterContext& context, HINSTANCE instance, HWND owner);

}  // namespace lumivex
