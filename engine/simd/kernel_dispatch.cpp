/*
 * Decides which vector form the kernels use. A form set by setKernelForm wins; otherwise the
 * choice made from the environment and the processor is worked out on first need and kept. Both
 * routes step down through bestBelow until processorRuns agrees, so a request for a wider form
 * than the processor has ends at a narrower one. The processor is queried once and the answers are
 * cached.
 */
#include "engine/simd/kernel_dispatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace lumivex {

namespace {

constexpr const char* kNames[kKernelFormCount] = {"portable", "sse2", "avx2", "avx512vnni"};

KernelForm bestBelow(KernelForm form) {
  // Relies on the enum running from narrowest to widest. On a processor with AVX2 but no VNNI, 3
  // becomes 2; portable, at 0, ends the search.
  int32_t f = static_cast<int32_t>(form);
  while (f > 0 && !processorRuns(static_cast<KernelForm>(f))) --f;
  return static_cast<KernelForm>(f);
}

KernelForm fromEnvironment() {
  KernelForm form = KernelForm::avx512vnni;
  const char* text = std::getenv("LUMIVEX_KERNELS");
  // An unknown name leaves form untouched, so it acts like an unset variable and the widest
  // runnable form is chosen.
  if (text && *text) kernelFormFromName(text, form);
  return bestBelow(form);
}

// Holds the forced form's number, or -1 when nothing is forced.
std::atomic<int32_t> gForced{-1};

}  // namespace

namespace {

// Each form's whole instruction set: AVX2 with fused multiply-add, AVX-512
// with its byte and word instructions and VNNI.
bool processorHas(KernelForm form) {
#if defined(__x86_64__) || defined(__i386__)
  switch (form) {
    case KernelForm::portable:
      return true;
    case KernelForm::sse2:
      return __builtin_cpu_supports("sse2");
#if defined(__x86_64__)
    case KernelForm::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case KernelForm::avx512vnni:
      // AVX2 and FMA are required too, because the AVX-512 regions are compiled with both enabled.
      return processorHas(KernelForm::avx2) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vnni");
#else
    // The 32-bit build keeps to SSE2: its few vector registers gain little
    // from the wider forms.
    case KernelForm::avx2:
    case KernelForm::avx512vnni:
      return false;
#endif
  }
  return false;
#else
  return form == KernelForm::portable;
#endif
}

struct ProcessorForms {
  bool runs[kKernelFormCount];
  ProcessorForms() {
    for (int32_t f = 0; f < kKernelFormCount; ++f) runs[f] = processorHas(static_cast<KernelForm>(f));
  }
};

}  // namespace

bool processorRuns(KernelForm form) {
  static const ProcessorForms forms;
  const int32_t f = static_cast<int32_t>(form);
  return f >= 0 && f < kKernelFormCount && forms.runs[f];
}

KernelForm activeKernelForm() {
  // Relaxed order is enough: the number stands alone and no other data is published with it.
  const int32_t forced = gForced.load(std::memory_order_relaxed);
  if (forced >= 0) return static_cast<KernelForm>(forced);
  // The environment is read once, at the first call with nothing forced. Changing the variable
  // later has no effect, even after resetKernelForm.
  static const KernelForm chosen = fromEnvironment();
  return chosen;
}

KernelForm setKernelForm(KernelForm form) {
  const KernelForm usable = bestBelow(form);
  gForced.store(static_cast<int32_t>(usable));
  return usable;
}

void resetKernelForm() { gForced.store(-1); }

const char* kernelFormName(KernelForm form) {
  const int32_t f = static_cast<int32_t>(form);
  return f >= 0 && f < kKernelFormCount ? kNames[f] : "?";
}

bool kernelFormFromName(const char* text, KernelForm& form) {
  for (int32_t f = 0; f < kKernelFormCount; ++f) {
    // The match is exact and case-sensitive: "AVX2" names no form.
    if (text && std::strcmp(text, kNames[f]) == 0) {
      form = static_cast<KernelForm>(f);
      return true;
    }
  }
  return false;
}

}  // namespace lumivex
