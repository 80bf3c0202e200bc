#pragma once
// GDI objects alive in this process. Wine's GetGuiResources counts nothing,
// so there the handle table is walked: a handle's low word names its entry.
#include <windows.h>

namespace lumivex {

inline int liveGdiObjects() {
  if (const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return int(counted);
  int count = 0;
  for (ULONG_PTR i = 1; i < 0x10000; ++i)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(i))) ++count;
  return count;
}

}  // namespace lumivex
