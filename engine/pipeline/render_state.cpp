#include "engine/pipeline/render_state.h"

#include "engine/ops/ray_kernel.h"

namespace lumivex {

void resetKernelsForRun() {
  for (RayKernel& kernel : gKernels) kernel.resetForRun();
}

}  // namespace lumivex
