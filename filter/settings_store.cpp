#include "filter/settings_store.h"

#include <windows.h>

#include <cstring>

#include "abi/document_geometry.h"
#include "abi/plugin_abi.h"
#include "engine/presets/factory_presets.h"
#include "engine/settings/descriptor_integers.h"
#include "platform/registry_key.h"

namespace lumivex {

namespace {

char kEmptyClass[] = "";

bool canReadDescriptor(const PIDescriptorParameters& params) {
  const ReadDescriptorProcs* procs = params.readDescriptorProcs;
  return procs && params.descriptor && procs->numReadDescriptorProcs >= 4 && procs->openReadDescriptorProc &&
         procs->closeReadDescriptorProc && procs->getKeyProc && procs->getIntegerProc;
}

bool canWriteDescriptor(const PIDescriptorParameters& params) {
  const WriteDescriptorProcs* procs = params.writeDescriptorProcs;
  return procs && procs->numWriteDescriptorProcs >= 3 && procs->openWriteDescriptorProc &&
         procs->closeWriteDescriptorProc && procs->putIntegerProc;
}

bool canDisposeHandles(const FilterRecord& filterRecord) {
  const HandleProcs* procs = filterRecord.handleProcs;
  return procs && procs->numHandleProcs >= 2 && procs->disposeProc;
}

// The descriptor handle belongs to the host: it is let go only once it has
// been disposed of through the host's own procedure. Without one it stays
// where the host put it, and the host releases it.
bool releaseDescriptor(const FilterRecord& filterRecord, PIDescriptorParameters& params) {
  if (!params.descriptor) return true;
  if (!canDisposeHandles(filterRecord)) return false;
  filterRecord.handleProcs->disposeProc(params.descriptor);
  params.descriptor = nullptr;
  return true;
}

// Takes the integers in the order the host delivers them; the keys are not
// compared. Missing integers leave zeros, which fail the checksum.
void readDescriptorIntegers(const ReadDescriptorProcs& procs, PIReadDescriptor token, uint8_t* record) {
  std::memset(record, 0, kRecordLength);
  for (int i = 0; i < kDescriptorIntegers; ++i) {
    OSType key = 0, type = 0;
    int32_t flags = 0, value = 0;
    procs.getKeyProc(token, &key, &type, &flags);
    if (procs.getIntegerProc(token, &value) != noErr) break;
    setDescriptorInteger(record, i, value);
  }
}

// True when the descriptor held a valid record, which is then in record.
bool readDescriptorRecord(FilterContext& context, PIDescriptorParameters& params, uint8_t* record) {
  const ReadDescriptorProcs& procs = *params.readDescriptorProcs;
  OSType keys[kDescriptorKeyArrayLength + 1];
  for (int i = 0; i < kDescriptorKeyArrayLength; ++i) keys[i] = descriptorKey(i);
  keys[kDescriptorKeyArrayLength] = 0;

  PIReadDescriptor token = procs.openReadDescriptorProc(params.descriptor, keys);
  if (!token) return false;
  readDescriptorIntegers(procs, token, record);
  // Stored as "Last Used" only when the run succeeds (storeOnTheWayOut).
  const bool valid = isValidRecord(record);
  procs.closeReadDescriptorProc(token);
  releaseDescriptor(*context.filterRecord, params);
  return valid;
}

}  // namespace

void writeLastUsed(const char* keyPath, const uint8_t* record) {
  RegistryKey key;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, kEmptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      key.receive(), &disposition) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key.get(), "Last Used", 0, REG_BINARY, record, kRecordLength);
}

void loadStartRecord(FilterContext& context) {
  uint8_t start[kRecordLength] = {};
  bool haveStart = false;
  FilterRecord* filterRecord = context.filterRecord;
  PIDescriptorParameters* params = filterRecord ? filterRecord->descriptorParameters : nullptr;
  if (params) {
    if (params->playInfo == plugInDialogDisplay) context.dialogRequested = 1;
    if (canReadDescriptor(*params)) haveStart = readDescriptorRecord(context, *params, start);
  }
  context.startFromHost = haveStart;
  if (!haveStart) {
    factoryPresetRecord(kDefaultPresetIndex, start);
    haveStart = isValidRecord(start);
  }
  std::memset(context.render.workingBlock, 0, kWorkingBlockBytes);
  if (haveStart) std::memcpy(context.render.workingBlock, start, kRecordLength);
  context.fitFactor = 1.0f;
}

void storeOnTheWayOut(FilterContext& context, int16_t result) {
  FilterRecord* filterRecord = context.filterRecord;
  // The entry empties the rectangles only after a run that succeeded.
  if (result != noErr || !filterRecord || documentRect(*filterRecord, DocumentRect::in).right != 0) return;
  uint8_t* record = context.render.workingBlock;
  sealRecord(record, true);
  if (context.keyPath[0]) writeLastUsed(context.keyPath, record);

  PIDescriptorParameters* params = filterRecord->descriptorParameters;
  if (!params || !canWriteDescriptor(*params)) return;
  // A new descriptor would replace one that cannot be disposed of: keep the host's.
  if (params->descriptor && !canDisposeHandles(*filterRecord)) return;
  const WriteDescriptorProcs& procs = *params->writeDescriptorProcs;
  PIWriteDescriptor token = procs.openWriteDescriptorProc();
  if (!token) return;
  for (int i = 0; i < kDescriptorIntegers; ++i) procs.putIntegerProc(token, descriptorKey(i), descriptorInteger(record, i));
  releaseDescriptor(*filterRecord, *params);
  Handle written = nullptr;
  procs.closeWriteDescriptorProc(token, &written);
  params->descriptor = written;
  params->recordInfo = plugInDialogOptional;
}

}  // namespace lumivex
