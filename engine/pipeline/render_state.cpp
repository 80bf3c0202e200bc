#include "engine/render_state.h"

#include "engine/ray_kernel.h"

namespace lumivex {

RenderState gRenderState;

void resetKernelsForRun() {
  for (RayKernel& kernel : gKernels) kernel.resetForRun();
}

}  // namespace lumivex
