#pragma once
// The per-run context of one continue selector: the working block with the
// current settings record (inside the engine's RenderContext), the links to
// the run's render job and dialog objects, and the settings store's
// parameters.
#include <cstdint>

#include "engine/pipeline/render_job.h"

namespace lumivex {

struct FilterRecord;
class JPreview;
class ProgressStrip;
class Canvas;

constexpr int kKeyPathCapacity = 128;
constexpr int32_t kDefaultPresetDistance = 19;

struct FilterContext {
  // Field layout, working block, record length, planes and the host's
  // buffers and callbacks as the render job sees them.
  RenderContext render;
  RenderJob* renderJob = nullptr;
  JPreview* preview = nullptr;             // while the dialog is open
  ProgressStrip* progressStrip = nullptr;  // while the dialog is open
  Canvas* canvas = nullptr;                // while the dialog's canvas exists
  FilterRecord* filterRecord = nullptr;
  char keyPath[kKeyPathCapacity] = {};
  uint8_t versionBytes[2] = {};
  float fitFactor = 1.0f;
  int32_t dialogRequested = 0;
  int32_t defaultPresetDistance = 0;
  // The start record came from the host (a recorded action, a repeated
  // filter): the dialog opens on it rather than on the stored presets.
  bool startFromHost = false;

  uint8_t* record() { return render.workingBlock; }
};

// Step one of building the context: links cleared, fixed parameters stored,
// no record loaded yet (see loadStartRecord).
void initFilterContext(FilterContext& context, FilterRecord* filterRecord, int32_t planes);

}  // namespace lumivex
