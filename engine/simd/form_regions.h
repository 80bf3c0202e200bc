#pragma once
// The instruction sets of the vector forms, and the one way code is compiled
// for them: a region opened by LUMIVEX_BEGIN_AVX2 or LUMIVEX_BEGIN_AVX512 and
// closed by LUMIVEX_END_FORM. Everything defined inside runs only once
// processorRuns() has said yes to that form. The SSE2 form needs no region:
// both architectures compile for SSE2 throughout.

#define LUMIVEX_PRAGMA(text) _Pragma(#text)

#define LUMIVEX_BEGIN_AVX2 \
  LUMIVEX_PRAGMA(GCC push_options) LUMIVEX_PRAGMA(GCC target("avx2,fma")) LUMIVEX_PRAGMA(GCC diagnostic push)

// GCC's own AVX-512 headers start some results from deliberately undefined
// registers, which its warnings take for uninitialised variables.
#define LUMIVEX_BEGIN_AVX512                                                               \
  LUMIVEX_PRAGMA(GCC push_options)                                                         \
  LUMIVEX_PRAGMA(GCC target("avx2,fma,avx512f,avx512bw,avx512vnni"))                       \
  LUMIVEX_PRAGMA(GCC diagnostic push) LUMIVEX_PRAGMA(GCC diagnostic ignored "-Wuninitialized") \
  LUMIVEX_PRAGMA(GCC diagnostic ignored "-Wmaybe-uninitialized")

#define LUMIVEX_END_FORM LUMIVEX_PRAGMA(GCC diagnostic pop) LUMIVEX_PRAGMA(GCC pop_options)
