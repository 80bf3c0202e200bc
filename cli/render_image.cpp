#include "cli/render_image.h"

#include "engine/pipeline/final_render.h"

namespace lumivex {

int16_t renderImage(const Image& source, uint8_t* destination, const GrayImage* mask,
                    const uint8_t* record, HostCallbacks* callbacks) {
  FinalRenderInput input;
  input.image.inData = source.data.data();
  input.image.outData = destination;
  input.image.width = source.width;
  input.image.height = source.height;
  input.image.inRowBytes = source.rowBytes();
  input.image.outRowBytes = source.rowBytes();
  if (mask && !mask->data.empty()) {
    input.image.haveMask = true;
    input.image.maskData = mask->data.data();
    input.image.maskRowBytes = mask->width;
  }
  input.planes = source.planes;
  input.sixteenBit = source.sixteenBit;
  input.record = record;
  input.callbacks = callbacks;
  return renderFinal(input);
}

}  // namespace lumivex
