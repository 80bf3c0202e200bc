#include "testhost/host_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumivex {
namespace {

HostServices* current = nullptr;

// What a Handle points to: the data pointer first, as filters expect.
struct HandleBlock {
  uint8_t* data;
  int32_t size;
};

constexpr size_t kItemBytes = 12;

struct ReadToken {
  std::vector<DescriptorItem> items;
  size_t next = 0;
  const DescriptorItem* currentItem = nullptr;
  OSType* keyArray = nullptr;
  OSErr stickyError = noErr;
};

struct WriteToken {
  std::vector<DescriptorItem> items;
};

void markKey(OSType* keyArray, OSType key) {
  if (!keyArray) return;
  for (OSType* k = keyArray; *k != 0; ++k) {
    if (*k == key) {
      *k = typeNull;
      return;
    }
  }
}

}  // namespace

struct HostServicesCallbacks {
  // ---- handles ----
  static Handle LUMIVEX_HOSTCALL newProc(int32_t size) {
    if (!current || size < 0) return nullptr;
    return current->newHandle(nullptr, size_t(size));
  }
  static void LUMIVEX_HOSTCALL disposeProc(Handle h) {
    if (current && h) current->disposeHandle(h);
  }
  static int32_t LUMIVEX_HOSTCALL getSizeProc(Handle h) {
    if (!current || !current->isLiveHandle(h)) return 0;
    return reinterpret_cast<HandleBlock*>(h)->size;
  }
  static OSErr LUMIVEX_HOSTCALL setSizeProc(Handle h, int32_t newSize) {
    if (!current || !current->isLiveHandle(h) || newSize < 0) return nilHandleErr;
    auto* block = reinterpret_cast<HandleBlock*>(h);
    auto* data = static_cast<uint8_t*>(std::realloc(block->data, size_t(newSize) + 1));
    if (!data) return memFullErr;
    if (newSize > block->size) std::memset(data + block->size, 0, size_t(newSize - block->size));
    block->data = data;
    block->size = newSize;
    return noErr;
  }
  static Ptr LUMIVEX_HOSTCALL lockProc(Handle h, Boolean) {
    if (!current || !current->isLiveHandle(h)) return nullptr;
    return reinterpret_cast<HandleBlock*>(h)->data;
  }
  static void LUMIVEX_HOSTCALL unlockProc(Handle) {}
  static void LUMIVEX_HOSTCALL recoverSpaceProc(int32_t) {}

  // ---- reading a descriptor ----
  static PIReadDescriptor LUMIVEX_HOSTCALL openRead(Handle descriptor, OSType* keyArray) {
    if (!current || !descriptor) return nullptr;
    auto* token = new ReadToken;
    if (!current->readDescriptor(descriptor, token->items)) {
      delete token;
      return nullptr;
    }
    token->keyArray = keyArray;
    ++current->openReadTokens_;
    return token;
  }
  static OSErr LUMIVEX_HOSTCALL closeRead(PIReadDescriptor t) {
    if (!t) return paramErr;
    auto* token = static_cast<ReadToken*>(t);
    OSErr sticky = token->stickyError;
    delete token;
    if (current) --current->openReadTokens_;
    return sticky;
  }
  static Boolean LUMIVEX_HOSTCALL getKey(PIReadDescriptor t, OSType* key, OSType* type, int32_t* flags) {
    if (!t) return 0;
    auto* token = static_cast<ReadToken*>(t);
    if (token->next >= token->items.size()) {
      token->currentItem = nullptr;
      return 0;
    }
    token->currentItem = &token->items[token->next++];
    if (key) *key = token->currentItem->key;
    if (type) *type = token->currentItem->type;
    if (flags) *flags = 0;
    markKey(token->keyArray, token->currentItem->key);
    return 1;
  }
  static OSErr LUMIVEX_HOSTCALL getInteger(PIReadDescriptor t, int32_t* value) {
    if (!t || !value) return paramErr;
    auto* token = static_cast<ReadToken*>(t);
    if (current) ++current->integerReads_;
    if (!token->currentItem) {
      token->stickyError = errMissingParameter;
      return errMissingParameter;
    }
    *value = token->currentItem->value;
    return noErr;
  }

  // ---- writing a descriptor ----
  static PIWriteDescriptor LUMIVEX_HOSTCALL openWrite() {
    if (!current) return nullptr;
    ++current->openWriteTokens_;
    return new WriteToken;
  }
  static OSErr LUMIVEX_HOSTCALL closeWrite(PIWriteDescriptor t, Handle* newDescriptor) {
    if (!t) return paramErr;
    auto* token = static_cast<WriteToken*>(t);
    OSErr err = noErr;
    if (newDescriptor && current) {
      *newDescriptor = current->makeDescriptor(token->items);
      if (!*newDescriptor) err = memFullErr;
      ++current->descriptorsWritten_;
    }
    delete token;
    if (current) --current->openWriteTokens_;
    return err;
  }
  static OSErr LUMIVEX_HOSTCALL putInteger(PIWriteDescriptor t, OSType key, int32_t value) {
    if (!t) return paramErr;
    static_cast<WriteToken*>(t)->items.push_back(DescriptorItem{key, typeInteger, value});
    return noErr;
  }
};

HostServices::HostServices() {
  using C = HostServicesCallbacks;
  handleProcs_.handleProcsVersion = 1;
  handleProcs_.numHandleProcs = 8;
  handleProcs_.newProc = C::newProc;
  handleProcs_.disposeProc = C::disposeProc;
  handleProcs_.getSizeProc = C::getSizeProc;
  handleProcs_.setSizeProc = C::setSizeProc;
  handleProcs_.lockProc = C::lockProc;
  handleProcs_.unlockProc = C::unlockProc;
  handleProcs_.recoverSpaceProc = C::recoverSpaceProc;
  handleProcs_.disposeRegularHandleProc = C::disposeProc;

  // Only the integer procedures are real; the filter reads and writes
  // nothing else, and a null entry is what a minimal host offers.
  readProcs_.readDescriptorProcsVersion = 0;
  readProcs_.numReadDescriptorProcs = 18;
  readProcs_.openReadDescriptorProc = C::openRead;
  readProcs_.closeReadDescriptorProc = C::closeRead;
  readProcs_.getKeyProc = C::getKey;
  readProcs_.getIntegerProc = C::getInteger;

  writeProcs_.writeDescriptorProcsVersion = 0;
  writeProcs_.numWriteDescriptorProcs = 16;
  writeProcs_.openWriteDescriptorProc = C::openWrite;
  writeProcs_.closeWriteDescriptorProc = C::closeWrite;
  writeProcs_.putIntegerProc = C::putInteger;

  current = this;
}

HostServices::~HostServices() {
  while (!live_.empty()) disposeHandle(live_.back());
  if (current == this) current = nullptr;
}

Handle HostServices::newHandle(const uint8_t* bytes, size_t size) {
  if (size > 0x7FFFFFFF) return nullptr;
  auto* block = static_cast<HandleBlock*>(std::malloc(sizeof(HandleBlock)));
  if (!block) return nullptr;
  block->data = static_cast<uint8_t*>(std::calloc(size + 1, 1));  // never a null data pointer
  if (!block->data) {
    std::free(block);
    return nullptr;
  }
  if (bytes && size) std::memcpy(block->data, bytes, size);
  block->size = int32_t(size);
  Handle h = reinterpret_cast<Handle>(block);
  live_.push_back(h);
  return h;
}

void HostServices::disposeHandle(Handle h) {
  auto it = std::find(live_.begin(), live_.end(), h);
  if (it == live_.end()) return;  // unknown or already disposed: ignore, as hosts do
  live_.erase(it);
  auto* block = reinterpret_cast<HandleBlock*>(h);
  std::free(block->data);
  std::free(block);
}

bool HostServices::isLiveHandle(Handle h) const {
  return h && std::find(live_.begin(), live_.end(), h) != live_.end();
}

Handle HostServices::makeDescriptor(const std::vector<DescriptorItem>& items) {
  std::vector<uint8_t> bytes(items.size() * kItemBytes);
  for (size_t i = 0; i < items.size(); ++i) {
    std::memcpy(&bytes[i * kItemBytes], &items[i].key, 4);
    std::memcpy(&bytes[i * kItemBytes + 4], &items[i].type, 4);
    std::memcpy(&bytes[i * kItemBytes + 8], &items[i].value, 4);
  }
  return newHandle(bytes.data(), bytes.size());
}

bool HostServices::readDescriptor(Handle h, std::vector<DescriptorItem>& items) const {
  items.clear();
  if (!isLiveHandle(h)) return false;
  const auto* block = reinterpret_cast<const HandleBlock*>(h);
  size_t count = size_t(block->size) / kItemBytes;
  items.resize(count);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&items[i].key, block->data + i * kItemBytes, 4);
    std::memcpy(&items[i].type, block->data + i * kItemBytes + 4, 4);
    std::memcpy(&items[i].value, block->data + i * kItemBytes + 8, 4);
  }
  return true;
}

}  // namespace lumivex
