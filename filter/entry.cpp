// The module's only export and its selector dispatch. ENTRYPOINT is the
// outer exception barrier: nothing thrown inside a selector unwinds into the
// host's frames (the continue selector has its own barrier around the run,
// so that a failed run still stores nothing and frees what it made).
#include <windows.h>

#include <cstdint>
#include <new>

#include "abi/plugin_abi.h"
#include "filter/module_state.h"
#include "filter/selectors.h"

using namespace lumivex;

namespace {

int16_t dispatch(int16_t selector, void* paramBlock) {
  auto* record = static_cast<FilterRecord*>(paramBlock);
  switch (selector) {
    case filterSelectorAbout:
      return noErr;
    case filterSelectorParameters:
      gModule.showDialog = 1;
      return noErr;
    case filterSelectorPrepare:
      return noErr;  // maxSpace and bufferSpace stay as the host set them
    case filterSelectorStart:
      return record ? startSelector(*record) : filterBadParameters;
    case filterSelectorContinue:
      return record ? continueSelector(*record) : filterBadParameters;
    default:
      return noErr;
  }
}

}  // namespace

extern "C" __declspec(dllexport) void ENTRYPOINT(int16_t selector, void* filterRecord, intptr_t* /*data*/,
                                                 int16_t* result) {
  gModule.runResult = noErr;
  int16_t outcome;
  try {
    outcome = dispatch(selector, filterRecord);
  } catch (...) {
    outcome = memFullErr;
  }
  if (result) *result = outcome;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) gModule.instance = instance;
  return TRUE;
}
