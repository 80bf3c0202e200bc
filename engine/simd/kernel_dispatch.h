#pragma once
// Which form of the vectorised kernel loops runs: chosen once from the
// processor's features, or forced by LUMIVEX_KERNELS (tests and benchmarks
// run every form in turn). Every form gives the same bytes.
#include <cstdint>

namespace lumivex {

enum class KernelForm : int32_t { portable = 0, sse2 = 1, avx2 = 2, avx512vnni = 3 };
constexpr int32_t kKernelFormCount = 4;

// The form in use: LUMIVEX_KERNELS when set to a form this processor runs,
// else the best one it runs.
KernelForm activeKernelForm();
// Forces a form (tests, benchmarks); a form the processor cannot run gives
// the best one below it. Returns the form now in use.
KernelForm setKernelForm(KernelForm form);
// Back to the environment's choice.
void resetKernelForm();

bool processorRuns(KernelForm form);
const char* kernelFormName(KernelForm form);
// The form named by text ("portable", "sse2", "avx2", "avx512vnni"); false when none.
bool kernelFormFromName(const char* text, KernelForm& form);

}  // namespace lumivex
