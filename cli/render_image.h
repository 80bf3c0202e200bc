#pragma once
// The module's final render over the pixels of an image file.
#include <cstdint>

#include "engine/pipeline/render_job.h"
#include "imageio/gray_image.h"
#include "imageio/image.h"

namespace lumivex {

// destination holds source.data.size() bytes; mask and record may be null
// (no selection; the default preset). noErr, userCanceledErr or memFullErr.
int16_t renderImage(const Image& source, uint8_t* destination, const GrayImage* mask,
                    const uint8_t* record, HostCallbacks* callbacks = nullptr);

}  // namespace lumivex
