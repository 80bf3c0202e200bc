#pragma once
// The filter dialog's elements by their index in the canvas's list. The
// settings record names settings by these indexes (0 and 6..24).
namespace lumivex {

enum DialogElement : int {
  kPreviewToggleElement = 0,
  kNavigatorElement = 1,
  kScale100Element = 2,
  kScale200Element = 3,
  kScale50Element = 4,
  kScaleFitElement = 5,
  kLinesModeLeftElement = 6,
  kLinesModeRightElement = 7,
  kSharpnessLeftElement = 8,
  kSharpnessRightElement = 9,
  kLineWidthLeftElement = 10,
  kLineWidthRightElement = 11,
  kRadiusLeftElement = 12,
  kRadiusRightElement = 13,
  kDiffusionLeftElement = 14,
  kDiffusionRightElement = 15,
  kDepthLeftElement = 16,
  kDepthRightElement = 17,
  kScarifyLeftElement = 18,
  kScarifyRightElement = 19,
  kMixElement = 20,
  kColorizeElement = 21,
  kNoiseElement = 22,
  kNoiseModeElement = 23,
  kBlurElement = 24,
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
