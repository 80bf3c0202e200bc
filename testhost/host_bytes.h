#pragma once
// The bytes of one buffer the host hands to a filter. A guarded buffer ends
// exactly at a no-access page, so a read or write past its end faults at
// once instead of going unnoticed.
#include <cstddef>
#include <cstdint>

namespace lumivex {

class HostBytes {
 public:
  HostBytes() = default;
  HostBytes(const HostBytes&) = delete;
  HostBytes& operator=(const HostBytes&) = delete;
  HostBytes(HostBytes&& other) noexcept { take(other); }
  HostBytes& operator=(HostBytes&& other) noexcept;
  ~HostBytes() { release(); }

  // size bytes of fill; a guarded buffer of size 0 still has an address.
  // false when the memory could not be had.
  bool assign(size_t size, uint8_t fill, bool guarded);
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }

 private:
  void release();
  void take(HostBytes& other);
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* region_ = nullptr;  // VirtualAlloc region of a guarded buffer
  bool heap_ = false;
};

}  // namespace lumivex
