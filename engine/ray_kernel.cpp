#include "engine/ray_kernel.h"

namespace lumivex {

RayKernel gKernels[4];

void RayKernel::resetForRun() {}
bool RayKernel::paramsChanged(double) { return true; }
void RayKernel::prepare(int32_t, int32_t, int32_t, int32_t) {}

}  // namespace lumivex
