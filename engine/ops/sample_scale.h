#pragma once
// The engine works on 15-bit samples, 0..kSampleMax: 8-bit samples are
// scaled by kByteStep (255 becomes 32640), 16-bit host samples are limited to
// kSampleMax (the host's white, 32768, reads as 32767). A 15-bit sample
// becomes 8-bit by dropping its low kByteShift bits.
#include <cstdint>

namespace lumivex {

constexpr int32_t kSampleMax = 32767;
constexpr int32_t kByteStep = 128;
constexpr int32_t kByteShift = 7;
static_assert(kByteStep == 1 << kByteShift, "one 8-bit level is 2^kByteShift samples");
static_assert(255 * kByteStep <= kSampleMax, "every 8-bit level has a 15-bit sample");

}  // namespace lumivex
