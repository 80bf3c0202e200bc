#pragma once
// Field numbers: a setting's index in the render job's parameter array, which
// is the element index of its widget in the filter dialog's canvas and the
// element index of its field in the settings record's layout table.
namespace lumivex {

enum Field : int {
  kPreviewToggle = 0,
  kLinesModeLeft = 6,
  kLinesModeRight = 7,
  kSharpnessLeft = 8,
  kSharpnessRight = 9,
  kLineWidthLeft = 10,
  kLineWidthRight = 11,
  kFractalRadiusLeft = 12,
  kFractalRadiusRight = 13,
  kDiffusionLeft = 14,
  kDiffusionRight = 15,
  kDepthLeft = 16,
  kDepthRight = 17,
  kScarifyLeft = 18,
  kScarifyRight = 19,
  kMix = 20,
  kColorize = 21,
  kNoise = 22,
  kNoiseMode = 23,
  kBlur = 24,
};

}  // namespace lumivex
