#include "filter/dialog_hook.h"

namespace lumivex {

// No dialog is built into the module yet: behave as when its template
// cannot be opened.
int16_t runFilterDialog(FilterContext& /*context*/, HINSTANCE /*instance*/, HWND owner) {
  MessageBoxA(owner, "E", nullptr, MB_OK);
  return userCanceledErr;
}

}  // namespace lumivex
