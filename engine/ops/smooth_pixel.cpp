#include "engine/ops/smooth_pixel.h"

#include <algorithm>

#include "engine/ops/kernel_math.h"
#include "engine/ops/ray_addressing.h"
#include "engine/rows/padded_input.h"
#include "engine/rows/smooth_row_vector.h"
#include "engine/simd/kernel_dispatch.h"

namespace lumivex {

namespace {

// Only the cost-table lookup is limited to the table's range; the sums keep
// the values as they are.
inline int32_t toneIndex(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// samples(i, a, b) gives the two samples of (slot, step) entry i. Int is
// int64_t in general; int32_t where smoothVectorExact shows that nothing
// leaves its range (then the results are the same, and 32-bit processors
// need no 64-bit multiplications and divisions).
template <typename Int = int64_t, typename Samples>
void smoothWalk(const RayKernel& k, const Samples& samples, const int16_t* centre, int16_t* out) {
  const int32_t N = k.stepCount;
  const int32_t* weights = k.stepWeights.data();
  const int32_t* lengths = k.stepLengths.data();
  const int32_t* cost0 = k.cost.data() + 256 * toneIndex(centre[0]);
  const int32_t* cost1 = k.cost.data() + 256 * toneIndex(centre[1]);
  const int32_t* cost2 = k.cost.data() + 256 * toneIndex(centre[2]);
  // Wider than the int32 of the plain arithmetic so that huge radii stay
  // defined; equal wherever that arithmetic does not overflow.
  Int total0 = 0, total1 = 0, total2 = 0, totalWeight = 0;
  for (int32_t o = 0; o < kRaySlots; o += 2) {
    Int energy = 1000;
    Int slotWeight = 0, sum0 = 0, sum1 = 0, sum2 = 0;
    const size_t row = static_cast<size_t>(o) * N;
    for (int32_t s = 0; s < N; ++s) {
      int32_t a[3], b[3];
      samples(row + s, a, b);
      const Int weight = (Int{weights[s]} * energy) / 100;
      const Int cost = Int{cost0[toneIndex(b[0])]} + cost0[toneIndex(a[0])] + cost1[toneIndex(b[1])] +
                       cost1[toneIndex(a[1])] + cost2[toneIndex(b[2])] + cost2[toneIndex(a[2])];
      // A cost above 2^31 empties any budget of a step of length >= 1, so the
      // cap keeps the product in range without changing the outcome.
      energy -= static_cast<Int>(std::min<int64_t>(cost, int64_t{1} << 31)) * lengths[s];
      if (energy < 10) break;
      slotWeight += weight;
      sum0 += weight * (a[0] + b[0]);
      sum1 += weight * (a[1] + b[1]);
      sum2 += weight * (a[2] + b[2]);
    }
    total0 += sum0;
    total1 += sum1;
    total2 += sum2;
    totalWeight += slotWeight;
  }
  if (totalWeight > 0) {
    out[0] = toSample15(int64_t{total0} * 64 / totalWeight);
    out[1] = toSample15(int64_t{total1} * 64 / totalWeight);
    out[2] = toSample15(int64_t{total2} * 64 / totalWeight);
  } else {
    out[0] = toSample15(int64_t{centre[0]} * kByteStep);
    out[1] = toSample15(int64_t{centre[1]} * kByteStep);
    out[2] = toSample15(int64_t{centre[2]} * kByteStep);
  }
}

template <typename Addressing>
void smoothAt(const RayKernel& k, const Addressing& address, const int16_t* input, const int16_t* centre,
              int16_t* out) {
  smoothWalk(
      k,
      [&](size_t i, int32_t a[3], int32_t b[3]) {
        const int16_t* pa = address.forward(input, centre, i);
        const int16_t* pb = address.backward(input, centre, i);
        for (int c = 0; c < 3; ++c) a[c] = pa[c], b[c] = pb[c];
      },
      centre, out);
}

}  // namespace

int smoothRow(const RayKernel& k, const PaddedInput& in, int32_t row, int16_t* output) {
  return smoothRowInto(k, in, row, output + 3 * int64_t{in.width()} * row);
}

namespace {

template <typename Sample>
void smoothPlanesRow(const RayKernel& k, const PaddedInput& in, const Sample* const planes[3], int32_t row,
                     int16_t* outRow) {
  RowOffsets offsets;
  offsets.build(k, in, row, false);
  const int32_t* forward = offsets.forward.data();
  const int32_t* backward = offsets.backward.data();
  const int64_t first = int64_t{in.width()} * row;
  // 32-bit arithmetic suffices for this kernel over these samples.
  const bool narrow = smoothVectorExact(k, in.maxAbs());
  int32_t column = 0;
  if (narrow) {
    const SmoothRowArgs<Sample> args{&k,     {planes[0], planes[1], planes[2]}, forward, backward, in.source() + 3 * first,
                                     outRow, in.width(), in.within(0, 255)};
    column = smoothColumns(activeKernelForm(), args);
  }
  for (; column < in.width(); ++column) {
    const int16_t* centre = in.source() + 3 * (first + column);
    const auto samples = [&](size_t i, int32_t a[3], int32_t b[3]) {
      for (int c = 0; c < 3; ++c) {
        a[c] = planes[c][column + forward[i]];
        b[c] = planes[c][column + backward[i]];
      }
    };
    if (narrow)
      smoothWalk<int32_t>(k, samples, centre, outRow + 3 * column);
    else
      smoothWalk<int64_t>(k, samples, centre, outRow + 3 * column);
  }
}

}  // namespace

int smoothRowInto(const RayKernel& k, const PaddedInput& in, int32_t row, int16_t* outRow) {
  if (!k.dirty) return 0;
  withRowPlanes(in, row, [&](const auto& planes) { smoothPlanesRow(k, in, planes, row, outRow); });
  return 1;
}

int smoothPixelReference(const RayKernel& k, int32_t row, int32_t column,
                         const int16_t* input, int16_t* output) {
  if (!k.dirty) return 0;
  const int64_t i = int64_t{k.width} * row + column;
  smoothAt(k, ClampedAddressing(k, row, column), input, input + 3 * i, output + 3 * i);
  return 1;
}

int smoothPixel(const RayKernel& k, int32_t row, int32_t column, const int16_t* input,
                int16_t* output) {
  if (!k.dirty) return 0;
  const int64_t i = int64_t{k.width} * row + column;
  if (nearBorder(k, row, column)) {
    smoothAt(k, ClampedAddressing(k, row, column), input, input + 3 * i, output + 3 * i);
  } else {
    smoothAt(k, InteriorAddressing{k.linearOffset.data()}, input, input + 3 * i,
               output + 3 * i);
  }
  return 1;
}

}  // namespace lumivex
