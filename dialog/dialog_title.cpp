#include "dialog/dialog_title.h"

#include <array>
#include <cstddef>

#include "platform/product_version.h"

namespace lumivex {

namespace {

constexpr unsigned char kScramble = 0x5A;

// The title texts are kept scrambled in the module and unscrambled when shown.
template <size_t N>
struct Scrambled {
  std::array<unsigned char, N - 1> bytes{};
  constexpr explicit Scrambled(const char (&text)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) bytes[i] = static_cast<unsigned char>(text[i]) ^ kScramble;
  }
  std::string text() const {
    std::string out(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<char>(bytes[i] ^ kScramble);
    return out;
  }
};

constexpr Scrambled kFirstText("Vanterra Lumivex ");
constexpr Scrambled kSecondText("  -  fractal line filter");

#if defined(_WIN64)
constexpr char kBuildTag[] = " (64-bit)";
#else
constexpr char kBuildTag[] = " (32-bit)";
#endif

}  // namespace

std::string dialogTitle(bool sixteenBit) {
  return kFirstText.text() + LUMIVEX_VERSION_TEXT + kBuildTag + kSecondText.text() + (sixteenBit ? "      RGB/16" : "      RGB/8");
}

}  // namespace lumivex
