#pragma once
// The callback tables a host hands to a filter: handles and the scripting
// descriptor. The callbacks carry no context, so one HostServices object is
// "current" at a time (a host drives one filter at a time on one thread).
#include <cstdint>
#include <vector>

#include "abi/plugin_abi.h"

namespace lumivex {

struct DescriptorItem {
  OSType key = 0;
  OSType type = typeInteger;
  int32_t value = 0;
};

class HostServices {
 public:
  HostServices();
  ~HostServices();
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  HandleProcs* handleProcs() { return &handleProcs_; }
  ReadDescriptorProcs* readProcs() { return &readProcs_; }
  WriteDescriptorProcs* writeProcs() { return &writeProcs_; }

  // Handles made through the table (by the host or the filter).
  Handle newHandle(const uint8_t* bytes, size_t size);
  void disposeHandle(Handle h);
  bool isLiveHandle(Handle h) const;
  int liveHandles() const { return int(live_.size()); }

  // A descriptor handle holding the items in delivery order, and its inverse.
  Handle makeDescriptor(const std::vector<DescriptorItem>& items);
  bool readDescriptor(Handle h, std::vector<DescriptorItem>& items) const;

  int openReadTokens() const { return openReadTokens_; }
  int openWriteTokens() const { return openWriteTokens_; }
  int integerReads() const { return integerReads_; }
  int descriptorsWritten() const { return descriptorsWritten_; }

 private:
  friend struct HostServicesCallbacks;
  HandleProcs handleProcs_{};
  ReadDescriptorProcs readProcs_{};
  WriteDescriptorProcs writeProcs_{};
  std::vector<Handle> live_;
  int openReadTokens_ = 0;
  int openWriteTokens_ = 0;
  int integerReads_ = 0;
  int descriptorsWritten_ = 0;
};

}  // namespace lumivex
