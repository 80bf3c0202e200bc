#pragma once
// Where a run's settings record comes from and where it goes: the host's
// scripting descriptor, the registry value "Last Used" and the default preset.
#include <cstdint>

#include "filter/filter_context.h"

namespace lumivex {

constexpr int kDescriptorKeyArrayLength = 32;

// Loads the start record into the working block: a valid record from the
// host's descriptor, else the default preset. Sets dialogRequested when the
// host asks for the dialog. The descriptor is disposed of after reading when
// the host offers a dispose procedure, and left to the host otherwise.
void loadStartRecord(FilterContext& context);

// After a successful run (result noErr, rectangles emptied) seals the record
// with the mark and stores it as "Last Used" and into the host's descriptor.
// Does nothing otherwise.
void storeOnTheWayOut(FilterContext& context, int16_t result);

// RegCreateKeyExA + RegSetValueExA of the 64 record bytes under HKEY_CURRENT_USER.
void writeLastUsed(const char* keyPath, const uint8_t* record);

}  // namespace lumivex
