#include "filter/host_adapter.h"

#include "abi/document_geometry.h"

namespace lumivex {

namespace {

bool isWholeImage(const FilterRecord& record, DocumentRect which) {
  const VRect r = documentRect(record, which);
  const VPoint size = documentSize(record);
  return r.top == 0 && r.left == 0 && r.bottom == size.v && r.right == size.h;
}

// A step of 0 means the host did not set it.
bool stepIs(int32_t reported, int32_t expected) { return reported == 0 || reported == expected; }

}  // namespace

bool modulesOwnMasking(const FilterRecord& record) { return record.haveMask && !record.isFloating; }

HostImage hostImageOf(const FilterRecord& record) {
  HostImage image;
  image.inData = static_cast<const uint8_t*>(record.inData);
  image.outData = static_cast<uint8_t*>(record.outData);
  image.haveMask = modulesOwnMasking(record);
  image.maskData = image.haveMask ? static_cast<const uint8_t*>(record.maskData) : nullptr;
  const VPoint size = documentSize(record);
  image.width = size.h;
  image.height = size.v;
  image.inRowBytes = record.inRowBytes;
  image.outRowBytes = record.outRowBytes;
  image.maskRowBytes = record.maskRowBytes;
  return image;
}

bool deliveredAsRequested(const FilterRecord& record, int32_t planes, bool sixteenBit) {
  const int32_t sampleBytes = sixteenBit ? 2 : 1;
  const int32_t pixelBytes = planes * sampleBytes;
  if (!isWholeImage(record, DocumentRect::in) || !isWholeImage(record, DocumentRect::out)) return false;
  if (record.haveMask && !isWholeImage(record, DocumentRect::mask)) return false;
  if (record.inLoPlane != 0 || record.inHiPlane != planes - 1) return false;
  if (record.outLoPlane != 0 || record.outHiPlane != planes - 1) return false;
  return stepIs(record.inColumnBytes, pixelBytes) && stepIs(record.outColumnBytes, pixelBytes) &&
         stepIs(record.inPlaneBytes, sampleBytes) && stepIs(record.outPlaneBytes, sampleBytes);
}

}  // namespace lumivex
