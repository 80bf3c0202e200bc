#pragma once
// The filter dialog's elements by their index in the canvas's list. A
// setting's widget sits at its field number.
#include "engine/settings/field_numbers.h"

namespace lumivex {

enum DialogElement : int {
  kPreviewToggleElement = kPreviewToggle,
  kNavigatorElement = 1,
  kScale100Element = 2,
  kScale200Element = 3,
  kScale50Element = 4,
  kScaleFitElement = 5,
  kLinesModeLeftElement = kLinesModeLeft,
  kLinesModeRightElement = kLinesModeRight,
  kSharpnessLeftElement = kSharpnessLeft,
  kSharpnessRightElement = kSharpnessRight,
  kLineWidthLeftElement = kLineWidthLeft,
  kLineWidthRightElement = kLineWidthRight,
  kRadiusLeftElement = kFractalRadiusLeft,
  kRadiusRightElement = kFractalRadiusRight,
  kDiffusionLeftElement = kDiffusionLeft,
  kDiffusionRightElement = kDiffusionRight,
  kDepthLeftElement = kDepthLeft,
  kDepthRightElement = kDepthRight,
  kScarifyLeftElement = kScarifyLeft,
  kScarifyRightElement = kScarifyRight,
  kMixElement = kMix,
  kColorizeElement = kColorize,
  kNoiseElement = kNoise,
  kNoiseModeElement = kNoiseMode,
  kBlurElement = kBlur,
  kUndoElement = 25,
  kRedoElement = 26,
  kHelpElement = 27,
  kRandomElement = 28,
  kResetElement = 29,
  kPresetUpElement = 30,
  kPresetDownElement = 31,
  kMeterElement = 32,
  kCancelElement = 33,
  kApplyElement = 34,
  kHomeLinkElement = 35,
  kPreviewElement = 36,
};

// Controls of the dialog template "main".
constexpr int kPresetListControl = 1033;
constexpr int kHiddenButtonControl = 1034;

// Widget commands of the filter dialog.
enum DialogCommand : unsigned {
  kApplyCommand = 1,
  kCancelCommand = 2,
  kUndoCommand = 191,
  kRedoCommand = 192,
  kRandomCommand = 196,
  kResetCommand = 212,
  kHelpCommand = 215,
  kPresetUpCommand = 331,
  kPresetDownCommand = 332,
  kHomePageCommand = 1029,
  kSettingCommand = 2000,
  kPreviewToggleCommand = 2300,
  kNavigatorMovedCommand = 2399,
  kScale100Command = 2400,
  kScale200Command = 2500,
  kScale50Command = 2600,
  kScaleFitCommand = 2700,
};

constexpr unsigned kProgressTimer = 1000;

}  // namespace lumivex
