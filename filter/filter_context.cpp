#include "filter/filter_context.h"

#include <cstring>

#include "filter/module_state.h"

namespace lumivex {

void initFilterContext(FilterContext& context, FilterRecord* filterRecord, int32_t planes) {
  context = FilterContext{};
  context.render.layout = kFieldLayout;
  context.render.recordLength = kRecordLength;
  context.render.planes = planes;
  context.render.secondVersionByte = kSecondVersionByte;
  context.render.state = &gModule.render;
  context.filterRecord = filterRecord;
  std::strncpy(context.keyPath, kFilterKeyPath, kKeyPathCapacity - 1);
  context.versionBytes[0] = kVersionByte;
  context.versionBytes[1] = kSecondVersionByte;
  context.fitFactor = 1.0f;
  context.dialogRequested = 0;
  context.defaultPresetDistance = kDefaultPresetDistance;
}

}  // namespace lumivex
