/*
 * Smooths the pixels of one row in vector lanes, 8 or 16 columns at a time. From each centre it
 * walks outward along opposite rays; each slot starts with a budget of 1000, every step is charged
 * by how its samples compare with the centre, and a lane leaves the slot once its budget falls
 * below 10. The lanes sum in 32 bits without checks, so smoothVectorExact must have accepted the
 * kernel and sample range beforehand. smoothColumns picks the loop by form and sample type and
 * returns how many columns, counted from the left, it has written.
 */
#include "engine/rows/smooth_row_vector.h"

#include <algorithm>

#include "engine/ops/kernel_math.h"
#include "engine/simd/form_regions.h"
#include "engine/simd/form_table.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumivex {

// Tells whether no 32-bit lane can overflow for this kernel with samples up to maxAbs in
// magnitude. A full budget turns a step weight w into w * 1000 / 100 = 10 w, and a pair adds two
// samples: weights summing to 100 with maxAbs 255 bound a total by 80 * 100 * 510 = 4080000.
bool smoothVectorExact(const RayKernel& k, int32_t maxAbs) {
  int64_t weights = 0, maxWeight = 0, maxLength = 0;
  for (int32_t s = 0; s < k.stepCount; ++s) {
    if (k.stepWeights[s] < 0 || k.stepLengths[s] < 0) return false;
    weights += k.stepWeights[s];
    maxWeight = std::max<int64_t>(maxWeight, k.stepWeights[s]);
    maxLength = std::max<int64_t>(maxLength, k.stepLengths[s]);
  }
  // Bounds the six costs added into one stepCost. It has to come before the next test, whose
  // 64-bit product then stays below 2^62.
  if (k.maxCost < 0 || 6 * int64_t{k.maxCost} > INT32_MAX) return false;
  // energy - cost x length, with energy <= 1000 and six cost entries
  if (6 * int64_t{k.maxCost} * maxLength + 1000 > INT32_MAX) return false;
  // weight x energy before the division by 100
  if (maxWeight * 1000 > INT32_MAX) return false;
  // the sums of 8 slots: each sample pair weighs at most 10 w[k]
  return 8 * 10 * weights * 2 * int64_t{maxAbs} <= INT32_MAX && 8 * 10 * weights <= INT32_MAX;
}

#if defined(__x86_64__)

namespace {

// x / 100 for 0 <= x < 2^32 in each lane: (x * 1374389535) >> 37.
LUMIVEX_BEGIN_AVX2
inline __m256i divideBy100(__m256i x) {
  // The factor is 2^37 / 100 = 1374389534.72 rounded up. The excess of 0.28 x / 2^37 stays below
  // 0.01 for any 32-bit x, too little to lift a quotient to the next integer; 12345 gives 123.
  const __m256i magic = _mm256_set1_epi32(1374389535);
  // The widening multiply reads just the even 32-bit lanes, so the odd lanes are shifted down for
  // a second multiply and their quotients moved back up before the blend.
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, magic), 37);
  const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), magic), 37);
  return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

inline __m256i load8(const int16_t* p) {
  return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Loads exactly 8 bytes and widens them without sign, so 200 stays 200.
inline __m256i load8(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Limits values to 0..255, the columns of a cost table row; an index beyond that would land in
// another tone's row or outside the table.
inline __m256i toneIndex(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

}  // namespace

// kInTable: the samples need no limiting to the cost table's range.
template <typename Sample, bool kInTable>
int32_t smoothColumnsAvx2In(const SmoothRowArgs<Sample>& args) {
  const RayKernel& k = *args.kernel;
  const int32_t N = k.stepCount;
  const int32_t* weights = k.stepWeights.data();
  const int32_t* lengths = k.stepLengths.data();
  const int* cost = k.cost.data();
  const __m256i ten = _mm256_set1_epi32(10);
  int32_t x = 0;
  // Only full groups of 8 are taken, as nothing here masks off lanes past the end; up to 7 columns
  // remain for the caller.
  for (; x + 8 <= args.columns; x += 8) {
    alignas(32) int32_t centre[3][8];
    for (int j = 0; j < 8; ++j)
      for (int c = 0; c < 3; ++c) centre[c][j] = args.centres[3 * (x + j) + c];
    __m256i row[3], index[3], reach[3], flat2[3];
    for (int c = 0; c < 3; ++c) {
      index[c] = toneIndex(_mm256_load_si256(reinterpret_cast<const __m256i*>(centre[c])));
      row[c] = _mm256_slli_epi32(index[c], 8);
      reach[c] = _mm256_i32gather_epi32(k.flatReach.data(), index[c], 4);
      // The table has 256 entries per centre tone, so tone 100 has its row at 25600 and its own
      // entry at 25700. The entry is doubled because a step charges a forward and a backward
      // sample.
      const __m256i flat = _mm256_i32gather_epi32(cost, _mm256_add_epi32(row[c], index[c]), 4);
      flat2[c] = _mm256_add_epi32(flat, flat);
    }
    __m256i total[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    __m256i totalWeight = _mm256_setzero_si256();
    // Takes every second slot, the 8 slots that smoothVectorExact allows for. Each one reads both
    // ways from the centre.
    for (int32_t o = 0; o < kRaySlots; o += 2) {
      __m256i energy = _mm256_set1_epi32(1000);
      __m256i active = _mm256_set1_epi32(-1);
      __m256i slotWeight = _mm256_setzero_si256();
      __m256i sum[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
      // Slots lie N entries apart here. Tables from RowOffsets::build with evenSteps and an odd N
      // have N + 1 per slot and would not fit this indexing.
      const int32_t* fwd = args.forward + static_cast<size_t>(o) * N;
      const int32_t* bwd = args.backward + static_cast<size_t>(o) * N;
      for (int32_t s = 0; s < N; ++s) {
        __m256i a[3], b[3];
        for (int c = 0; c < 3; ++c) {
          // One offset serves all 8 lanes because neighbouring columns are neighbours in the
          // plane; the repeated margins stand in for clamping the columns.
          a[c] = load8(args.planes[c] + x + fwd[s]);
          b[c] = load8(args.planes[c] + x + bwd[s]);
        }
        // The weight comes from the budget before this step is paid, yet counts only if the lane
        // survives the step. With step weight 50, a budget of 1000 gives 500; if the step costs
        // 600, the next step of that weight gets 50 * 400 / 100 = 200.
        const __m256i weight = divideBy100(_mm256_mullo_epi32(_mm256_set1_epi32(weights[s]), energy));
        __m256i stepCost = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
          const __m256i ib = kInTable ? b[c] : toneIndex(b[c]);
          const __m256i ia = kInTable ? a[c] : toneIndex(a[c]);
          // Both samples of every active lane close to the centre: each costs
          // the centre's own entry, and no lookup is needed.
          const __m256i far = _mm256_or_si256(
              _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(ia, index[c])), reach[c]),
              _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(ib, index[c])), reach[c]));
          // Only active lanes are tested, so a stopped lane with a distant sample cannot force the
          // gathers.
          if (_mm256_testz_si256(far, active)) {
            stepCost = _mm256_add_epi32(stepCost, flat2[c]);
            continue;
          }
          // Lanes that have stopped read nothing.
          stepCost = _mm256_add_epi32(stepCost, _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), cost,
                                                                            _mm256_add_epi32(row[c], ib), active, 4));
          stepCost = _mm256_add_epi32(stepCost, _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), cost,
                                                                            _mm256_add_epi32(row[c], ia), active, 4));
        }
        // Stopped lanes may still be charged the flat cost, so their budget and later weights mean
        // nothing. This does no harm because active only ever loses lanes and masks what is added
        // below.
        energy = _mm256_sub_epi32(energy, _mm256_mullo_epi32(stepCost, _mm256_set1_epi32(lengths[s])));
        // A lane whose budget falls below 10 stops here, without this step.
        active = _mm256_andnot_si256(_mm256_cmpgt_epi32(ten, energy), active);
        if (_mm256_testz_si256(active, active)) break;
        const __m256i used = _mm256_and_si256(weight, active);
        slotWeight = _mm256_add_epi32(slotWeight, used);
        // The sums take the samples as stored; limiting to 0..255 serves the cost lookup alone.
        for (int c = 0; c < 3; ++c)
          sum[c] = _mm256_add_epi32(sum[c], _mm256_mullo_epi32(used, _mm256_add_epi32(a[c], b[c])));
      }
      for (int c = 0; c < 3; ++c) total[c] = _mm256_add_epi32(total[c], sum[c]);
      totalWeight = _mm256_add_epi32(totalWeight, slotWeight);
    }
    alignas(32) int32_t t[3][8], w[8];
    for (int c = 0; c < 3; ++c) _mm256_store_si256(reinterpret_cast<__m256i*>(t[c]), total[c]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(w), totalWeight);
    // Each weight covers two samples, so the mean at 15-bit scale is t * 128 / (2 w), hence the
    // 64: a pair of 100 and 102 at weight 500 gives 101000 * 64 / 500 = 12928, which is 101 * 128.
    // The product is 64-bit because t may already fill 32 bits. A pixel whose slots all stopped at
    // once has weight 0 and keeps its centre.
    for (int j = 0; j < 8; ++j) {
      int16_t* out = args.out + 3 * (x + j);
      for (int c = 0; c < 3; ++c)
        out[c] = w[j] > 0 ? toSample15(int64_t{t[c][j]} * 64 / w[j]) : toSample15(int64_t{centre[c][j]} * kByteStep);
    }
  }
  return x;
}
LUMIVEX_END_FORM

int32_t smoothColumnsAvx2(const SmoothRowArgs<int16_t>& args) {
  return args.samplesInTable ? smoothColumnsAvx2In<int16_t, true>(args) : smoothColumnsAvx2In<int16_t, false>(args);
}

// Bytes are cost-table indices by construction.
int32_t smoothColumnsAvx2(const SmoothRowArgs<uint8_t>& args) { return smoothColumnsAvx2In<uint8_t, true>(args); }


namespace {

LUMIVEX_BEGIN_AVX512
inline __m512i divideBy100x16(__m512i x) {
  const __m512i magic = _mm512_set1_epi32(1374389535);
  const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(x, magic), 37);
  const __m512i odd = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(x, 32), magic), 37);
  return _mm512_mask_blend_epi32(0xAAAA, even, _mm512_slli_epi64(odd, 32));
}

inline __m512i load16(const int16_t* p) {
  return _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

inline __m512i load16(const uint8_t* p) {
  return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline __m512i toneIndex16(__m512i v) {
  return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

// Per-lane constants of the cost arithmetic, as two halves of 8 doubles.
struct CostLanes {
  // Element 0 serves lanes 0..7 and element 1 lanes 8..15; costLanesOf and formulaCost16 must
  // split the lanes alike.
  __m512d slope[2], base[2];
};

// The cost of each lane's sample at distance d from its centre, in the double
// operations of RayKernel::costSlope's formula, in the same order.
inline __m512i formulaCost16(__m512i d, const CostLanes& lanes,
                                                                         __m512d scale) {
  const __m512d thousand = _mm512_set1_pd(1000);
  __m256i half[2];
  for (int h = 0; h < 2; ++h) {
    const __m256i dh = h == 0 ? _mm512_castsi512_si256(d) : _mm512_extracti64x4_epi64(d, 1);
    const __m512d q = _mm512_mul_pd(_mm512_cvtepi32_pd(dh), lanes.slope[h]);
    const __m512d q2 = _mm512_mul_pd(q, q);
    // Computes 1000 q^4 as (1000 q2) q2. Another grouping could round differently, and the
    // truncation below would turn that into a cost one off. With slope 0.5, base 0 and scale 1, a
    // distance of 2 gives q = 1 and cost 1000.
    const __m512d t = _mm512_mul_pd(_mm512_mul_pd(thousand, q2), q2);
    half[h] = _mm512_cvttpd_epi32(_mm512_mul_pd(scale, _mm512_add_pd(lanes.base[h], t)));
  }
  return _mm512_inserti64x4(_mm512_castsi256_si512(half[0]), half[1], 1);
}

// Fetches the two constants of each centre tone once per pixel group, so the steps need no
// gathers. The indices must already be valid tones, as nothing is limited here.
CostLanes costLanesOf(const RayKernel& k, __m512i index) {
  CostLanes lanes;
  for (int h = 0; h < 2; ++h) {
    const __m256i ih = h == 0 ? _mm512_castsi512_si256(index) : _mm512_extracti64x4_epi64(index, 1);
    lanes.slope[h] = _mm512_i32gather_pd(ih, k.costSlope.data(), 8);
    lanes.base[h] = _mm512_i32gather_pd(ih, k.costBase.data(), 8);
  }
  return lanes;
}

}  // namespace

// Computes 16 costs at once by the formula, reading and writing all 16 elements. Centres index the
// constants directly and must be valid tones.
void costsAvx512(const RayKernel& k, const int32_t* centres,
                                                              const int32_t* samples, int32_t* costs) {
  const __m512i centre = _mm512_loadu_si512(centres);
  const __m512i d = _mm512_abs_epi32(_mm512_sub_epi32(_mm512_loadu_si512(samples), centre));
  _mm512_storeu_si512(costs, formulaCost16(d, costLanesOf(k, centre), _mm512_set1_pd(k.costScale)));
}

// kByFormula: the kernel's costs are computed (see RayKernel::costByFormula),
// else gathered from its table.
template <typename Sample, bool kInTable, bool kByFormula>
int32_t smoothColumnsAvx512In(const SmoothRowArgs<Sample>& args) {
  const RayKernel& k = *args.kernel;
  const int32_t N = k.stepCount;
  const int32_t* weights = k.stepWeights.data();
  const int32_t* lengths = k.stepLengths.data();
  const int* cost = k.cost.data();
  const __m512i ten = _mm512_set1_epi32(10);
  const __m512d scale = _mm512_set1_pd(k.costScale);
  for (int32_t x = 0; x < args.columns; x += 16) {
    const int32_t count = std::min(16, args.columns - x);
    // The last group may be partial: with 20 columns it starts at 16 with count 4 and mask 0x000F.
    // The shift by 16 for a full group is defined because 1u has 32 bits.
    const __mmask16 lanes = static_cast<__mmask16>((1u << count) - 1);
    // Zeroed because a partial group leaves lanes unfilled, and those still feed the gathers
    // below; 0 is a valid index.
    alignas(64) int32_t centre[3][16] = {};
    for (int j = 0; j < count; ++j)
      for (int c = 0; c < 3; ++c) centre[c][j] = args.centres[3 * (x + j) + c];
    // Samples within reach[c] of index[c] cost the centre's own entry.
    __m512i index[3], reach[3], flat2[3], row[3];
    CostLanes costLanes[3];
    for (int c = 0; c < 3; ++c) {
      index[c] = toneIndex16(_mm512_load_si512(centre[c]));
      row[c] = _mm512_slli_epi32(index[c], 8);
      reach[c] = _mm512_i32gather_epi32(index[c], k.flatReach.data(), 4);
      const __m512i flat = _mm512_i32gather_epi32(_mm512_add_epi32(row[c], index[c]), cost, 4);
      flat2[c] = _mm512_add_epi32(flat, flat);
      if (kByFormula) costLanes[c] = costLanesOf(k, index[c]);
    }
    const __m512i flatSum = _mm512_add_epi32(_mm512_add_epi32(flat2[0], flat2[1]), flat2[2]);
    __m512i total[3] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
    __m512i totalWeight = _mm512_setzero_si512();
    for (int32_t o = 0; o < kRaySlots; o += 2) {
      __m512i energy = _mm512_set1_epi32(1000);
      // Starting from the mask keeps columns past the end out of every sum.
      __mmask16 active = lanes;
      __m512i slotWeight = _mm512_setzero_si512();
      __m512i sum[3] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
      const int32_t* fwd = args.forward + static_cast<size_t>(o) * N;
      const int32_t* bwd = args.backward + static_cast<size_t>(o) * N;
      for (int32_t s = 0; s < N; ++s) {
        __m512i a[3], b[3];
        for (int c = 0; c < 3; ++c) {
          // Reads 16 elements even for a partial group; the overhang to the right of each padded
          // row leaves room for that.
          a[c] = load16(args.planes[c] + x + fwd[s]);
          b[c] = load16(args.planes[c] + x + bwd[s]);
        }
        const __m512i weight = divideBy100x16(_mm512_mullo_epi32(_mm512_set1_epi32(weights[s]), energy));
        __m512i stepCost = _mm512_setzero_si512();
        if (kByFormula) {
          // One test for all six samples: a branch per channel costs more in
          // mispredictions than computing a near channel's costs.
          __m512i da[3], db[3];
          // Narrowed by each of the six comparisons. It equals active at the end only if no active
          // lane has a sample beyond its reach.
          __mmask16 near = active;
          for (int c = 0; c < 3; ++c) {
            da[c] = _mm512_abs_epi32(_mm512_sub_epi32(kInTable ? a[c] : toneIndex16(a[c]), index[c]));
            db[c] = _mm512_abs_epi32(_mm512_sub_epi32(kInTable ? b[c] : toneIndex16(b[c]), index[c]));
            near = _mm512_mask_cmple_epu32_mask(near, da[c], reach[c]);
            near = _mm512_mask_cmple_epu32_mask(near, db[c], reach[c]);
          }
          if (near == active) {
            stepCost = flatSum;
          } else {
            // Costs are computed for stopped lanes too; the masked additions below discard the
            // effect.
            for (int c = 0; c < 3; ++c) {
              stepCost = _mm512_add_epi32(stepCost, formulaCost16(db[c], costLanes[c], scale));
              stepCost = _mm512_add_epi32(stepCost, formulaCost16(da[c], costLanes[c], scale));
            }
          }
        } else {
          for (int c = 0; c < 3; ++c) {
            const __m512i ib = kInTable ? b[c] : toneIndex16(b[c]);
            const __m512i ia = kInTable ? a[c] : toneIndex16(a[c]);
            // Both samples of every active lane close to the centre: no lookup.
            __mmask16 near = _mm512_mask_cmple_epu32_mask(active, _mm512_abs_epi32(_mm512_sub_epi32(ia, index[c])), reach[c]);
            near = _mm512_mask_cmple_epu32_mask(near, _mm512_abs_epi32(_mm512_sub_epi32(ib, index[c])), reach[c]);
            if (near == active) {
              stepCost = _mm512_add_epi32(stepCost, flat2[c]);
              continue;
            }
            stepCost = _mm512_add_epi32(stepCost, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), active,
                                                                              _mm512_add_epi32(row[c], ib), cost, 4));
            stepCost = _mm512_add_epi32(stepCost, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), active,
                                                                              _mm512_add_epi32(row[c], ia), cost, 4));
          }
        }
        energy = _mm512_sub_epi32(energy, _mm512_mullo_epi32(stepCost, _mm512_set1_epi32(lengths[s])));
        // A lane whose budget falls below 10 stops here, without this step.
        active = _mm512_mask_cmpge_epi32_mask(active, energy, ten);
        if (active == 0) break;
        slotWeight = _mm512_mask_add_epi32(slotWeight, active, slotWeight, weight);
        for (int c = 0; c < 3; ++c)
          sum[c] = _mm512_mask_add_epi32(sum[c], active, sum[c], _mm512_mullo_epi32(weight, _mm512_add_epi32(a[c], b[c])));
      }
      for (int c = 0; c < 3; ++c) total[c] = _mm512_add_epi32(total[c], sum[c]);
      totalWeight = _mm512_add_epi32(totalWeight, slotWeight);
    }
    alignas(64) int32_t t[3][16], w[16];
    for (int c = 0; c < 3; ++c) _mm512_store_si512(t[c], total[c]);
    _mm512_store_si512(w, totalWeight);
    // Stops at count, so a partial group writes nothing past the row's end.
    for (int j = 0; j < count; ++j) {
      int16_t* out = args.out + 3 * (x + j);
      for (int c = 0; c < 3; ++c)
        out[c] = w[j] > 0 ? toSample15(int64_t{t[c][j]} * 64 / w[j]) : toSample15(int64_t{centre[c][j]} * kByteStep);
    }
  }
  return args.columns;
}
LUMIVEX_END_FORM

template <typename Sample, bool kInTable>
int32_t smoothColumnsAvx512Costs(const SmoothRowArgs<Sample>& args) {
  // Chooses the cost method once per call, which keeps the test out of the step loop.
  return args.kernel->costByFormula ? smoothColumnsAvx512In<Sample, kInTable, true>(args)
                                    : smoothColumnsAvx512In<Sample, kInTable, false>(args);
}

// samplesInTable is the caller's promise that all samples lie in 0..255. Set wrongly, it lets the
// gathers read outside the centre's row of the table.
int32_t smoothColumnsAvx512(const SmoothRowArgs<int16_t>& args) {
  return args.samplesInTable ? smoothColumnsAvx512Costs<int16_t, true>(args)
                             : smoothColumnsAvx512Costs<int16_t, false>(args);
}

int32_t smoothColumnsAvx512(const SmoothRowArgs<uint8_t>& args) { return smoothColumnsAvx512Costs<uint8_t, true>(args); }

#endif

namespace {

template <typename Sample>
using ColumnsFn = int32_t (*)(const SmoothRowArgs<Sample>&);

// Stands in for the portable form: it writes nothing and reports 0 columns, leaving the whole row
// to the caller.
template <typename Sample>
int32_t noColumns(const SmoothRowArgs<Sample>&) {
  return 0;
}

// Builds the table for one sample type; the type of the table's entries selects the matching
// overload of each smoothColumns function.
template <typename Sample>
struct SmoothForms {
  FormTable<ColumnsFn<Sample>> table;
  explicit SmoothForms(const char* name)
      : table(name, noColumns<Sample>, nullptr, LUMIVEX_AVX2_FORM(smoothColumnsAvx2),
              LUMIVEX_AVX512_FORM(smoothColumnsAvx512)) {}
};

const SmoothForms<int16_t> kSmooth16("smoothing rows, 16-bit");
const SmoothForms<uint8_t> kSmooth8("smoothing rows, 8-bit");

}  // namespace

// Does not call smoothVectorExact itself. The result depends on the form: for 20 columns, AVX2
// returns 16 and AVX-512 returns 20, so callers must continue from the returned column.
int32_t smoothColumns(KernelForm form, const SmoothRowArgs<int16_t>& args) { return kSmooth16.table[form](args); }
int32_t smoothColumns(KernelForm form, const SmoothRowArgs<uint8_t>& args) { return kSmooth8.table[form](args); }

}  // namespace lumivex
