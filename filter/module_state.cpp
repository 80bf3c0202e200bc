#include "filter/module_state.h"

#include "abi/plugin_abi.h"

namespace lumivex {

ModuleState gModule;

HWND ownerWindow(const void* platformData) {
  if (!platformData) return nullptr;
  return reinterpret_cast<HWND>(static_cast<const PlatformData*>(platformData)->hwnd);
}

}  // namespace lumivex
