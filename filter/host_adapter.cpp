#include "filter/host_adapter.h"

namespace lumivex {

HostImage hostImageOf(const FilterRecord& record) {
  HostImage image;
  image.inData = static_cast<const uint8_t*>(record.inData);
  image.outData = static_cast<uint8_t*>(record.outData);
  image.haveMask = record.haveMask != 0;
  image.maskData = image.haveMask ? static_cast<const uint8_t*>(record.maskData) : nullptr;
  image.width = record.imageSize.h;
  image.height = record.imageSize.v;
  image.inRowBytes = record.inRowBytes;
  image.maskRowBytes = record.maskRowBytes;
  return image;
}

}  // namespace lumivex
