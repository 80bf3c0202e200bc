#pragma once
// The six passes that turn the source into the finished picture:
//   0 source -> buffer 0 (8-bit scale)
//   1 W1 smoothing of buffer 0, sharpened against the source -> buffer 1
//   2 F1 lines and textures of buffer 1, first tone curve -> buffer 2
//   3 W2 smoothing of buffer 2, sharpened against buffer 2 -> buffer 3
//   4 F2 lines of buffer 3 -> buffer 4
//   5 second tone curve of buffer 4, mixed with the source, masked -> destination
// Kernel passes whose kernel is clean keep last render's buffer.
#include <cstdint>

#include "engine/pipeline/render_job.h"

namespace lumivex {

// Geometry of the target, where to read, and the four kernels' parameters.
int32_t prepareRender(RenderJob& job);

// One pixel (job.row, job.column) of pass job.pass, computed the plain way.
// The fast pipeline must give the same bytes.
void renderStep(RenderJob& job);

// A pipeline that runs renderStep pixel by pixel: the reference for tests.
PassPipeline& referencePipeline();

// The sharpening gain of pass 1 or 3 (after its width kernel); 0 for the
// other passes.
int32_t passSharpenGain(const RenderJob& job, int32_t pass);

// True while a render inside the dialog shows the untouched source.
bool previewToggleOff(const RenderJob& job);

}  // namespace lumivex
