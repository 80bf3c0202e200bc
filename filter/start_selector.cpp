#include <algorithm>

#include "abi/document_geometry.h"
#include "abi/plugin_abi.h"
#include "engine/pipeline/render_state.h"
#include "filter/document_memory.h"
#include "filter/host_adapter.h"
#include "filter/module_state.h"
#include "filter/selectors.h"

namespace lumivex {

namespace {

bool isSupportedImage(const FilterRecord& record) {
  const bool rgb = record.imageMode == plugInModeRGBColor || record.imageMode == plugInModeRGB48;
  return rgb && record.planes >= 3;
}

// Colour plus transparency when the host offers an editable transparency
// beside three colour planes; never more than four planes.
int32_t requestedPlanes(const FilterRecord& record) {
  const bool editableTransparency = record.filterCase == filterCaseEditableTransparencyNoSelection ||
                                    record.filterCase == filterCaseEditableTransparencyWithSelection;
  if (record.planes == 3 && editableTransparency) return 4;
  return std::min<int32_t>(record.planes, 4);
}

}  // namespace

int16_t startSelector(FilterRecord& record) {
  gModule.planeCount = record.planes;
  resetKernelsForRun();
  if (!isSupportedImage(record)) {
    MessageBoxA(ownerWindow(record.platformData), "Please use images in RGB 8/16 mode", "Warning!",
                MB_OK | MB_ICONWARNING);
    return filterBadMode;
  }
  gModule.render.sixteenBit = record.imageMode == plugInModeRGB48 ? 1 : 0;
  gModule.planeCount = requestedPlanes(record);

  // Documents beyond 32767 pixels a side are addressed through the 32-bit
  // fields, which the host then reads instead of the 16-bit ones.
  if (record.bigDocumentData) record.bigDocumentData->PluginUsing32BitCoordinates = 1;
  if (!documentFitsMemory(record, gModule.planeCount, gModule.render.sixteenBit != 0)) return memFullErr;
  const VPoint size = documentSize(record);
  const VRect whole = {0, 0, size.v, size.h};
  setDocumentRect(record, DocumentRect::in, whole);
  setDocumentRect(record, DocumentRect::out, whole);
  setDocumentRect(record, DocumentRect::mask, record.haveMask ? whole : VRect{0, 0, 0, 0});
  record.inLoPlane = record.outLoPlane = 0;
  record.inHiPlane = record.outHiPlane = static_cast<int16_t>(gModule.planeCount - 1);
  // The final pass blends with the selection itself: a host that blended
  // again would apply a feathered selection twice.
  if (modulesOwnMasking(record)) record.autoMask = false;
  return noErr;
}

}  // namespace lumivex
