#pragma once
// A whole run without dialog, as a freshly loaded module does it for the
// host: kernels reset, then the module's own run (renderRun). The command
// line and the tests use it.
#include <cstdint>

#include "engine/pipeline/render_job.h"

namespace lumivex {

struct FinalRenderInput {
  HostImage image;
  int32_t planes = 3;      // 3 or 4
  bool sixteenBit = false;
  const uint8_t* record = nullptr;  // 64 bytes; null: the default preset
  HostCallbacks* callbacks = nullptr;
  PassPipeline* pipeline = nullptr;  // null: the engine's own
};

// noErr, userCanceledErr, memFullErr or filterBadParameters.
int16_t renderFinal(const FinalRenderInput& input);

}  // namespace lumivex
