#pragma once
// Whether a filter run over the whole document can have the memory it needs,
// decided before the host is asked for a single buffer: a document that
// cannot fit ends the run at its start with memFullErr, never halfway.
#include <cstdint>

#include "abi/plugin_abi.h"

namespace lumivex {

// The bytes of the host's input, output and mask buffers for the whole
// document.
uint64_t hostBufferBytes(const FilterRecord& record, int32_t planes, bool sixteenBit);

// False when those buffers exceed the space the host reports for the
// plug-in, or, in a 32-bit process, when they and the engine's working
// buffers exceed the address space still free. maxSpace64 counts when the
// host's buffer table is of the generation that has it; the 32-bit maxSpace
// only beside bigDocumentData, since older hosts report it in kilobytes.
bool documentFitsMemory(const FilterRecord& record, int32_t planes, bool sixteenBit);

}  // namespace lumivex
