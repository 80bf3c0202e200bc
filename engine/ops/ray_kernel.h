#pragma once
// A ray kernel: the parameters, change detector and tables of one kernel pass
// (width kernels W1, W2; fractal kernels F1, F2). Four module-wide instances.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivex {

// A kernel samples along 16 direction slots.
constexpr int32_t kRaySlots = 16;

// The slots of a kernel's parameter block p[]. Every slot feeds the change
// detector; the named ones are read by the fractal kernels' pixels.
enum KernelParam : int32_t {
  kParamLinesMode = 2,
  kParamTwist = 4,
  kParamSideMix = 5,
  kParamTextureAmount = 6,
  kParamTextureMode = 7,
  kParamBlur = 8,
  kParamChain = 15,  // the previous kernel's checksum and other inputs: no input of the pixels
  kKernelParamCount = 16,
};

struct RayKernel {
  double p[kKernelParamCount] = {};
  double lastChecksum = -1.0;
  int32_t radius = -1;
  int32_t shape = -1;
  int32_t invalidate = -1;
  int32_t width = -1;
  int32_t height = -1;
  int32_t interleavedOrder = 1;
  double base = 1.3;
  int32_t dirty = 1;
  std::vector<int32_t> cost;         // 256 x 256, cost[c * 256 + n]
  std::vector<int32_t> stepEnds;     // E[k], k = 0 .. N + 1
  std::vector<int32_t> stepLengths;  // L[k], k = 0 .. N
  std::vector<int32_t> stepWeights;  // w[k], k = 0 .. N
  // Direction tables, sized from the steps in use: the entry of step k in
  // direction slot o sits at index o * stepCount + k.
  std::vector<int32_t> dx, dy;
  std::vector<std::ptrdiff_t> linearOffset;  // dy * width + dx, in pixels
  int32_t sampleCount = 0;
  int32_t totalWeight = 0;
  int32_t effectiveRadius = 3;  // R
  int32_t stepCount = 0;        // N
  // flatReach[c]: every sample n with |n - c| <= flatReach[c] costs exactly
  // cost[c][c], so a step whose samples all lie that close needs no lookup.
  std::vector<int32_t> flatReach;
  // The cost table as arithmetic on d = |n - c|, for vector forms that compute
  // faster than they gather: q = d * costSlope[c], q2 = q * q, entry =
  // trunc(costScale * (costBase[c] + 1000 * q2 * q2)), in that order of double
  // operations. costByFormula: every entry comes out the same that way.
  std::vector<double> costSlope, costBase;
  double costScale = 0;
  bool costByFormula = false;
  int32_t maxCost = 0;          // largest cost-table entry (bounds the row forms' arithmetic)
  // The (shape, R) the cost table was built for: it depends on nothing else.
  int32_t costShape = 0, costRadius = -1;

  void resetForRun();
  bool paramsChanged(double extra);
  void prepare(int32_t radius, int32_t shape, int32_t width, int32_t height);
};

enum KernelIndex { kW1 = 0, kF1 = 1, kW2 = 2, kF2 = 3 };
extern RayKernel gKernels[4];

}  // namespace lumivex
