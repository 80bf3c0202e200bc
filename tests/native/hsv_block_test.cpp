// The block forms of the integer HSV conversions against the plain ones, in
// every kernel form, and the fractal kernels' textures (which run them) row
// by row against the per-pixel reference for every texture and lines mode.
#include "engine/rows/hsv_block.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "engine/ops/fractal_pixel.h"
#include "engine/ops/hsv_int.h"
#include "kernel_fixtures.h"

namespace lumivex {
namespace {

TEST(HsvBlock, DivisionBy32767IsExactOverItsWholeRange) {
  int wrong = 0;
  for (int32_t x = 0; x <= 32767 * 32767 && wrong < 5; ++x)
    if (div32767(x) != x / 32767) ADD_FAILURE() << x << ": " << div32767(x), ++wrong;
}

// Runs `convert` on `in` split into blocks in every kernel form and checks
// each value against `plain`.
template <typename Block, typename Plain>
void expectBlocksMatch(const std::vector<HsvPlanes>& in, Block convert, Plain plain) {
  for (int32_t f = 0; f < kKernelFormCount; ++f) {
    const KernelForm form = static_cast<KernelForm>(f);
    if (!processorRuns(form)) continue;
    int wrong = 0;
    for (const HsvPlanes& block : in) {
      HsvPlanes got;
      convert(form, block, got);
      for (int32_t i = 0; i < kHsvBlock && wrong < 5; ++i) {
        int32_t e[3];
        plain(block.c[0][i], block.c[1][i], block.c[2][i], e[0], e[1], e[2]);
        for (int c = 0; c < 3; ++c) {
          if (got.c[c][i] == e[c]) continue;
          ADD_FAILURE() << kernelFormName(form) << ": (" << block.c[0][i] << ", " << block.c[1][i] << ", "
                        << block.c[2][i] << ") channel " << c << " gives " << got.c[c][i] << ", expected " << e[c];
          ++wrong;
        }
      }
    }
  }
}

// Values in blocks: the triplets of `next` until it returns false.
template <typename Next>
std::vector<HsvPlanes> blocksOf(Next next) {
  std::vector<HsvPlanes> blocks;
  int32_t i = kHsvBlock;
  int32_t v[3];
  while (next(v)) {
    if (i == kHsvBlock) blocks.emplace_back(), i = 0;
    for (int c = 0; c < 3; ++c) blocks.back().c[c][i] = v[c];
    ++i;
  }
  for (; i < kHsvBlock; ++i)
    for (int c = 0; c < 3; ++c) blocks.back().c[c][i] = 0;
  return blocks;
}

// Every triplet of the lowest and highest 48 levels (ties, greys, the
// extremes of each quotient), then random colours.
TEST(HsvBlock, RgbToHsvGivesThePlainValues) {
  std::vector<int32_t> levels;
  for (int32_t v = 0; v < 48; ++v) levels.push_back(v), levels.push_back(32767 - v);
  levels.push_back(16383), levels.push_back(16384);
  const size_t n = levels.size();
  std::mt19937 rng(32767);
  size_t k = 0;
  const auto blocks = blocksOf([&](int32_t v[3]) {
    if (k < n * n * n) {
      v[0] = levels[k % n], v[1] = levels[k / n % n], v[2] = levels[k / n / n];
    } else {
      for (int c = 0; c < 3; ++c) v[c] = int32_t(rng() % 32768);
    }
    return ++k <= n * n * n + 1000000;
  });
  expectBlocksMatch(blocks, rgbToHsvBlock, rgbToHsvInt);
}

// Every hue of the accepted range, with saturations and values from the
// edges, in range and beyond, and random.
TEST(HsvBlock, HsvToRgbGivesThePlainValues) {
  const int32_t edges[] = {0, 1, 2, 16383, 16384, 32766, 32767, 32768, -1, 70000, INT32_MIN, INT32_MAX};
  std::mt19937 rng(196608);
  int32_t h = -196608;
  const auto blocks = blocksOf([&](int32_t v[3]) {
    v[0] = h;
    v[1] = rng() % 4 == 0 ? edges[rng() % 12] : int32_t(rng() % 32768);
    v[2] = rng() % 4 == 0 ? edges[rng() % 12] : int32_t(rng() % 32768);
    return ++h <= 393216;
  });
  expectBlocksMatch(blocks, hsvToRgbBlock, hsvToRgbInt);
}

// Amounts from the edges of their range, colours and cores random and from
// the edges, against the portable form's int64 arithmetic.
TEST(HsvBlock, BlendGivesTheIntegerValues) {
  const int32_t edges[] = {0, 1, 32767, 32766, 16384};
  const int32_t amounts[] = {0, 1, -1, 99, 100, 101, 2097152, -2097152, 2097151, 65536 * 3 + 7};
  std::mt19937 rng(2097152);
  for (int round = 0; round < 2000; ++round) {
    int32_t amount[kHsvBlock];
    HsvPlanes colour, core, expected, got;
    for (int32_t i = 0; i < kHsvBlock; ++i) {
      amount[i] = rng() % 2 ? amounts[rng() % 10] : int32_t(rng() % 4194305) - 2097152;
      for (int c = 0; c < 3; ++c) {
        colour.c[c][i] = rng() % 4 ? int32_t(rng() % 32768) : edges[rng() % 5];
        core.c[c][i] = rng() % 4 ? int32_t(rng() % 32768) : edges[rng() % 5];
      }
    }
    blendBlock(KernelForm::portable, amount, colour, core, expected);
    for (int32_t f = 1; f < kKernelFormCount; ++f) {
      const KernelForm form = static_cast<KernelForm>(f);
      if (!processorRuns(form)) continue;
      blendBlock(form, amount, colour, core, got);
      for (int c = 0; c < 3; ++c)
        for (int32_t i = 0; i < kHsvBlock; ++i)
          ASSERT_EQ(got.c[c][i], expected.c[c][i])
              << kernelFormName(form) << ": amount " << amount[i] << " colour " << colour.c[c][i] << " core "
              << core.c[c][i];
    }
  }
}

Image fractalReference(const RayKernel& k, const Image& in) {
  Image out(in.width, in.height, -7);
  for (int32_t r = 0; r < in.height; ++r)
    for (int32_t c = 0; c < in.width; ++c) fractalPixelReference(k, r, c, in.data.data(), out.data.data());
  return out;
}

// Every texture in every lines mode, on rows longer than a tile with a last
// partial one, with amounts that show each texture's colour, take it away,
// and reach the limit of the amount.
TEST(TextureTiles, EveryTextureAndLinesModeMatchesTheReference) {
  const Image img = randomImage(77, 9, 1155);
  for (int mode = 0; mode <= 8; ++mode) {
    for (double lines : {0.0, 1.0, 2.0}) {
      for (double amount : {45.0, 100.0, -300.0, 1e9}) {
        KernelSetup s = fractalSetup(9);
        s.linesMode = lines;
        s.sideMix = 30;
        s.blur = 20;
        s.textureAmount = amount;
        s.textureMode = mode;
        const RayKernel k = makeKernel(s, img.width, img.height);
        const Image expected = fractalReference(k, img);
        forEachKernelForm([&] {
          EXPECT_EQ(byRows(k, img, fractalRow).data, expected.data) << mode << " " << lines << " " << amount;
        });
      }
    }
  }
}

}  // namespace
}  // namespace lumivex
