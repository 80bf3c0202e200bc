// Per-pixel cost of the two pixel operations on the sample photo, fast form
// against the plain reference, for the kernels that common settings give;
// then the fractal tile sums alone in every kernel form (only these with
// --tile-sums).
#include <ctime>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ops/fractal_pixel.h"
#include "engine/ops/ray_kernel.h"
#include "engine/ops/smooth_pixel.h"
#include "engine/rows/fractal_tile_sums.h"
#include "engine/simd/kernel_dispatch.h"
#include "imageio/image_file.h"

namespace lumivex {
namespace {

using PixelOp = int (*)(const RayKernel&, int32_t, int32_t, const int16_t*, int16_t*);

// Visits pixels row by row from row 0, column 0. The row order matters to byRows, which builds its
// padded copy on the first call and reuses it for the rest of the image.
double nsPerPixelOnce(PixelOp op, const RayKernel& k, const std::vector<int16_t>& in,
                      std::vector<int16_t>& out) {
  // CPU time of this thread: the figure stays meaningful on a busy machine.
  timespec t0, t1;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  for (int32_t r = 0; r < k.height; ++r)
    for (int32_t c = 0; c < k.width; ++c) op(k, r, c, in.data(), out.data());
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  // Seconds and nanoseconds are subtracted separately, so the nanosecond part may be negative:
  // from 1.9 s to 2.1 s gives 1 - 0.8 = 0.2 s.
  const double s = double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
  return s * 1e9 / (double(k.width) * k.height);
}

// Best of three: other work on the machine only ever adds time.
double nsPerPixel(PixelOp op, const RayKernel& k, const std::vector<int16_t>& in,
                  std::vector<int16_t>& out) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) best = std::min(best, nsPerPixelOnce(op, k, in, out));
  return best;
}

// The row forms over the whole image, the padded copy included.
template <int (*rowForm)(const RayKernel&, const PaddedInput&, int32_t, int16_t*)>
int byRows(const RayKernel& k, int32_t row, int32_t column, const int16_t* in, int16_t* out) {
  // Kept between calls, one copy for each rowForm. It holds the image of the last call with row 0
  // and column 0, so a run that began elsewhere would work on the previous image.
  static PaddedInput padded;
  // A whole row is done at column 0. The other columns return at once, so the driver for single
  // pixels can time row forms too and still divide by the full pixel count.
  if (column != 0) return 1;
  if (row == 0) padded.build(in, k.width, k.height, marginFor(k));
  return rowForm(k, padded, row, out);
}

// Reset, parameters, prepare, in that order. Lines mode, side mix and blur are the same for every
// case, so the cases differ only in what is passed in.
RayKernel kernel(int32_t radius, int32_t shape, double base, int32_t order, double amount,
                 double mode, int32_t w, int32_t h) {
  RayKernel k;
  k.resetForRun();
  k.base = base;
  k.interleavedOrder = order;
  k.p[kParamLinesMode] = 1;
  k.p[kParamSideMix] = 50;
  k.p[kParamTextureAmount] = amount;
  k.p[kParamTextureMode] = mode;
  k.p[kParamBlur] = 20;
  k.prepare(radius, shape, w, h);
  return k;
}

// The directional sums of one row, tiles in runs, then pairs, a last odd one
// alone as fractalRow takes them; with `keep`, every tile's sums appended to it.
template <typename Sample>
void rowTileSums(KernelForm form, const PaddedInput& in, const Sample* const rowPlanes[3], const TileSteps& steps,
                 std::vector<int32_t>* keep) {
  const TileSumsFn<Sample> sumTile = tileSumsFor<Sample>(form);
  const TilePairSumsFn<Sample> sumPair = tilePairSumsFor<Sample>(form);
  const TileRunSumsFn<Sample> sumRun = tileRunSumsFor<Sample>(form);
  // Scratch that the next group of tiles overwrites, so `keep` has to copy the sums out before the
  // column moves on. Being static, it also ties this function to one thread at a time.
  static TileSums tiles[kTileRun];
  // Only the start of the last tile has to lie inside the row. If kTile were 8 and the width 20, a
  // pair would fit at column 8, as its second tile starts at 16, though it ends at 24.
  const auto fits = [&](int32_t column, int32_t count) { return column + (count - 1) * kTile < in.width(); };
  for (int32_t column = 0; column < in.width();) {
    const Sample* planes[3] = {rowPlanes[0] + column, rowPlanes[1] + column, rowPlanes[2] + column};
    // The longest group that fits is taken first. The loop condition already ensures that one tile
    // starts inside the row, so the count is never zero.
    const int32_t count = fits(column, kTileRun) ? kTileRun : fits(column, 2) ? 2 : 1;
    if (count == kTileRun)
      sumRun(planes, steps, tiles);
    else if (count == 2)
      sumPair(planes, steps, tiles);
    else
      sumTile(planes, steps, tiles[0]);
    // With a null `keep` the loop ends before its first step, so a timed run does no copying.
    for (int32_t t = 0; keep && t < count; ++t) {
      // Reads the struct as one flat run of int32_t. This needs TileSums to hold nothing but
      // int32_t values, without gaps, or the comparison between forms would take in bytes that are
      // not sums.
      const int32_t* first = &tiles[t].a[0][0][0];
      keep->insert(keep->end(), first, first + sizeof(TileSums) / sizeof(int32_t));
    }
    column += count * kTile;
  }
}

void rowTileSums(KernelForm form, const PaddedInput& in, int32_t row, const TileSteps& steps,
                 std::vector<int32_t>* keep) {
  // The generic lambda takes the planes in whichever sample type the padded input holds, and that
  // type picks the rowTileSums template and its kernels.
  withRowPlanes(in, row, [&](const auto& planes) { rowTileSums(form, in, planes, steps, keep); });
}

// The directional sums alone over `rows` rows in the middle of a band tall
// enough that no ray meets the border; `sums` gets them all, from a run
// outside the timing.
double tileSumsNsPerPixel(KernelForm form, const RayKernel& k, const PaddedInput& in, int32_t firstRow,
                          int32_t rows, std::vector<int32_t>& sums) {
  // Cleared for each repeat, so that after three runs `sums` holds the sums of one run and can be
  // compared with another form's.
  sums.clear();
  double seconds = 0;
  for (int32_t row = firstRow; row < firstRow + rows; ++row) {
    RowOffsets offsets;
    offsets.build(k, in, row, true);
    // Relies on offsets.steps being at least k.stepCount. Entries past stepCount stay zero, so
    // those extra steps carry no weight.
    std::vector<int16_t> weights(static_cast<size_t>(offsets.steps), 0);
    for (int32_t s = 0; s < k.stepCount; ++s) weights[s] = static_cast<int16_t>(k.stepWeights[s]);
    std::vector<int32_t> pairs(weights.size() / 2);
    // Packs two 16-bit weights into each 32-bit value, the even one in the low half: 3 and -2 give
    // 0xFFFE0003. Going through uint16_t stops a negative low weight from spreading its sign bits
    // over the high half.
    for (size_t p = 0; p < pairs.size(); ++p)
      pairs[p] = static_cast<int32_t>(static_cast<uint16_t>(weights[2 * p]) |
                                      (static_cast<uint32_t>(static_cast<uint16_t>(weights[2 * p + 1])) << 16));
    // Holds bare pointers into offsets, pairs and weights, which have to stay alive and unresized
    // until both runs below are done.
    const TileSteps steps{offsets.forward.data(), offsets.backward.data(), pairs.data(), weights.data(),
                          offsets.steps};
    timespec t0, t1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    rowTileSums(form, in, row, steps, nullptr);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    seconds += double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
    rowTileSums(form, in, row, steps, &sums);
  }
  return seconds * 1e9 / (double(in.width()) * rows);
}

// The fractal passes' kernels of the default preset at the Fit preview and
// the final renders, on the photo repeated to the render's width.
void tileSumsTable(const std::vector<int16_t>& in, int32_t w, int32_t h) {
  std::printf("\ndirectional tile sums alone, CPU ns per pixel (vector forms best of 3)\n");
  struct SumsCase { const char* name; int32_t width, radius; double base; };
  for (const SumsCase& c : {SumsCase{"Fit 900x600, R22", 900, 22, -1}, SumsCase{"Fit 900x600, R103", 900, 103, -2},
                            SumsCase{"1 MP 1224 wide, R29", 1224, 29, -1},
                            SumsCase{"12 MP 4242 wide, R103", 4242, 103, -2}}) {
    // With radius 22 the band is 62 rows high and rows 22 to 37 are measured. That leaves 22 rows
    // above them and 24 below for the rays.
    const int32_t rows = 16, height = 2 * c.radius + rows + 2;
    const RayKernel k = kernel(c.radius, 0, c.base, 0, 0, 0, c.width, height);
    std::vector<int16_t> band(size_t(c.width) * height * 3);
    // The photo repeats in both directions through the remainders: on a photo 1000 pixels wide,
    // column 1224 takes column 224.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        for (int ch = 0; ch < 3; ++ch)
          band[(size_t(y) * c.width + x) * 3 + ch] = in[(size_t(y % h) * w + x % w) * 3 + ch];
    // `expected` lives across both sample types, so the sums from byte planes are checked against
    // the portable sums from 16-bit planes.
    std::vector<int32_t> expected, got;
    for (const PlaneSamples samples : {PlaneSamples::int16, PlaneSamples::bytesWhenInRange}) {
      PaddedInput padded;
      padded.build(band.data(), c.width, height, marginFor(k), samples);
      // The label asks the built input which samples it holds, since bytesWhenInRange is a request
      // that depends on the values.
      std::printf("%-24s N=%-3d %-6s", c.name, k.stepCount, padded.bytes() ? "bytes" : "16-bit");
      for (int32_t f = 0; f < kKernelFormCount; ++f) {
        const KernelForm form = static_cast<KernelForm>(f);
        if (!processorRuns(form)) continue;
        double best = 1e300;
        for (int i = 0; i < (form == KernelForm::portable ? 1 : 3); ++i)
          best = std::min(best, tileSumsNsPerPixel(form, k, padded, c.radius, rows, got));
        // The portable form has to come before the vector forms in the enumeration: until it has
        // run, `expected` is empty and every other result would print DIFFER.
        if (form == KernelForm::portable && expected.empty()) expected = got;
        std::printf("  %s %.1f%s", kernelFormName(form), best, got == expected ? "" : " DIFFER");
      }
      std::printf("\n");
    }
  }
}

}  // namespace
}  // namespace lumivex

// The exit code is 1 only when the photo cannot be read. Whether the forms agree is told by the
// printed words alone.
int main(int argc, char** argv) {
  using namespace lumivex;
  Image photo;
  std::string error;
  if (!readImage(std::string(LUMIVEX_SAMPLES_DIR) + "/tulips.png", photo, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const int32_t w = photo.width, h = photo.height;
  std::vector<int16_t> in(size_t(w) * h * 3), out(in.size()), ref(in.size());
  // Copies the first three planes and steps by photo.planes. With four planes, pixel 2 is read
  // from index 8 and stored at index 6.
  for (size_t i = 0; i < size_t(w) * h; ++i)
    for (int c = 0; c < 3; ++c) in[3 * i + c] = photo.data[i * photo.planes + c];

  if (argc > 1 && std::strcmp(argv[1], "--tile-sums") == 0) {
    tileSumsTable(in, w, h);
    return 0;
  }
  std::printf("%dx%d photo, CPU ns per pixel (fast / reference)\n", w, h);
  struct WidthCase { const char* name; int32_t radius, shape; };
  for (const WidthCase& c : {WidthCase{"smooth R34 shape 10", 34, 10},
                             WidthCase{"smooth R64 shape 10", 64, 10},
                             WidthCase{"smooth R139 shape 71", 139, 71}}) {
    const RayKernel k = kernel(c.radius, c.shape, 1.9, 1, 0, 0, w, h);
    const double fast = nsPerPixel(smoothPixel, k, in, out);
    // The reference has its own buffer, which stays as it is while `out` is written again by the
    // row forms, so one plain run serves all the comparisons of a case.
    const double plain = nsPerPixel(smoothPixelReference, k, in, ref);
    std::printf("%-34s %8.1f / %8.1f %s\n", c.name, fast, plain, out == ref ? "same" : "DIFFER");
    const double rows = nsPerPixel(byRows<smoothRow>, k, in, out);
    std::printf("%-34s %8.1f            %s\n", "  by rows", rows, out == ref ? "same" : "DIFFER");
  }
  struct FractalCase { const char* name; int32_t radius; double amount, mode; };
  for (const FractalCase& c : {FractalCase{"fractal R18 (radius 50)", 18, 0, 0},
                               FractalCase{"fractal R35 (radius 100)", 35, 0, 0},
                               FractalCase{"fractal R18 texture mode 2", 18, 60, 2},
                               FractalCase{"fractal R18 texture mode 3", 18, 35.36, 3}}) {
    const RayKernel k = kernel(c.radius, 0, -1, 0, c.amount, c.mode, w, h);
    const double fast = nsPerPixel(fractalPixel, k, in, out);
    const double plain = nsPerPixel(fractalPixelReference, k, in, ref);
    std::printf("%-34s %8.1f / %8.1f %s\n", c.name, fast, plain, out == ref ? "same" : "DIFFER");
    for (int32_t f = 0; f < kKernelFormCount; ++f) {
      const KernelForm form = static_cast<KernelForm>(f);
      if (!processorRuns(form)) continue;
      // The chosen form stays in force beyond this call, so it is set before each timing and reset
      // after the loop. Otherwise the next case would start under the last form tried here.
      setKernelForm(form);
      const double rows = nsPerPixel(byRows<fractalRow>, k, in, out);
      std::printf("  by rows, %-24s %8.1f            %s\n", kernelFormName(form), rows, out == ref ? "same" : "DIFFER");
    }
    resetKernelForm();
  }

  tileSumsTable(in, w, h);
  return 0;
}
