#pragma once
// The setup's product check box: a toolkit push switch that also carries the
// product's name, so the install command knows what a cleared box excludes.
#include "toolkit/jselector.h"
#include "toolkit/text_math.h"

namespace lumivex::setup {

constexpr int kProductNameBytes = 40;

class ProductSelector : public JSelector {
 public:
  // start is the minimum and the starting value.
  ProductSelector(CanvasState* canvas, int x, int y, int width, int height, uint32_t skinId, uint32_t textOffsets,
                  const char* text, int count, const char* caption, uint64_t command, int32_t style,
                  const char* name, int start)
      : JSelector(canvas, x, y, width, height, skinId, textOffsets, text, count, caption, command, style) {
    copyBounded(productName, sizeof productName, name);
    minimum = start;
    value = start;
  }
  char productName[kProductNameBytes];
};

}  // namespace lumivex::setup
