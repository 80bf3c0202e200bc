#pragma once
// One operation's implementations, one per vector form, filled in one place
// (the operation's own file). An empty entry means the operation has no code
// of its own for that form; the form below it runs instead, and the table
// says so. The choice is checked against the processor here and only here.
#include <cstdint>

#include "engine/simd/kernel_dispatch.h"

// A form's entry where this architecture compiles it, else empty.
#if defined(__SSE2__)
#define LUMIVEX_SSE2_FORM(fn) (fn)
#else
#define LUMIVEX_SSE2_FORM(fn) nullptr
#endif
#if defined(__x86_64__)
#define LUMIVEX_AVX2_FORM(fn) (fn)
#define LUMIVEX_AVX512_FORM(fn) (fn)
#else
#define LUMIVEX_AVX2_FORM(fn) nullptr
#define LUMIVEX_AVX512_FORM(fn) nullptr
#endif

namespace lumivex {

// What every table tells about itself, for the benchmark's listing.
struct FormOffer {
  const char* operation;
  bool offered[kKernelFormCount];
};

// The best form at or below `wanted` that the offer has and the processor runs.
KernelForm formChosen(const FormOffer& offer, KernelForm wanted);

// Every operation's table, in the order they were registered.
int32_t formOfferCount();
const FormOffer& formOfferAt(int32_t index);

namespace detail {
void registerFormOffer(const FormOffer* offer);
}

template <typename Fn>
class FormTable {
 public:
  // Entries in the order of KernelForm: portable, SSE2, AVX2, AVX-512.
  // The portable entry is required.
  FormTable(const char* operation, Fn portable, Fn sse2, Fn avx2, Fn avx512)
      : fns_{portable, sse2, avx2, avx512},
        offer_{operation, {portable != nullptr, sse2 != nullptr, avx2 != nullptr, avx512 != nullptr}} {
    detail::registerFormOffer(&offer_);
  }
  FormTable(const FormTable&) = delete;
  FormTable& operator=(const FormTable&) = delete;

  Fn operator[](KernelForm wanted) const { return fns_[static_cast<int32_t>(formChosen(offer_, wanted))]; }
  const FormOffer& offer() const { return offer_; }

 private:
  Fn fns_[kKernelFormCount];
  FormOffer offer_;
};

}  // namespace lumivex
