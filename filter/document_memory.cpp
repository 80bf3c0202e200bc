#include "filter/document_memory.h"

#include <windows.h>

#include "abi/document_geometry.h"
#include "engine/pipeline/working_buffers.h"

namespace lumivex {

namespace {

constexpr int kWorkingBufferCount = 5;

// What the host says the plug-in may use, in bytes; 0 when it says nothing
// that can be trusted.
uint64_t hostSpace(const FilterRecord& record) {
  if (record.bufferProcs && record.bufferProcs->numBufferProcs >= 8 && record.maxSpace64 > 0)
    return static_cast<uint64_t>(record.maxSpace64);
  if (record.bigDocumentData && record.maxSpace > 0) return static_cast<uint64_t>(record.maxSpace);
  return 0;
}

uint64_t freeAddressSpace() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullAvailVirtual : 0;
}

}  // namespace

uint64_t hostBufferBytes(const FilterRecord& record, int32_t planes, bool sixteenBit) {
  const VPoint size = documentSize(record);
  const uint64_t pixels = static_cast<uint64_t>(std::max(size.h, 0)) * static_cast<uint64_t>(std::max(size.v, 0));
  return 2 * pixels * static_cast<uint64_t>(planes) * (sixteenBit ? 2 : 1) + (record.haveMask ? pixels : 0);
}

bool documentFitsMemory(const FilterRecord& record, int32_t planes, bool sixteenBit) {
  const uint64_t hostBytes = hostBufferBytes(record, planes, sixteenBit);
  const uint64_t space = hostSpace(record);
  if (space != 0 && hostBytes > space) return false;
  if (sizeof(void*) == 4) {
    const VPoint size = documentSize(record);
    const uint64_t working = kWorkingBufferCount * workingBufferBytes(0, size.h, size.v);
    if (hostBytes + working > freeAddressSpace()) return false;
  }
  return true;
}

}  // namespace lumivex
