#pragma once
// Drives a loaded filter module through one filter run the way an image
// editor does: about; parameters when a dialog is wanted; prepare; start;
// continue until the three rectangles are empty; finish. The FilterRecord
// is filled as a real host fills it, and every way a host can differ (null
// tables, null buffers, padded rows, another key order) is an option.
#include <string>
#include <vector>

#include "abi/plugin_abi.h"
#include "imageio/gray_image.h"
#include "imageio/image.h"
#include "testhost/dialog_script.h"
#include "testhost/host_services.h"
#include "testhost/message_box_answerer.h"
#include "testhost/plugin_module.h"

namespace lumivex {

// Ways a host can hand over something else than the filter asked for; the
// host's own fields always describe what it really delivers.
enum class DeliveryFault {
  none,
  fewerInPlanes,    // one plane less than requested, in
  fewerOutPlanes,   // one plane less than requested, out
  shortInRows,      // inRowBytes one byte short of a row of pixels
  shortOutRows,     // outRowBytes one byte short
  shortMaskRows,    // maskRowBytes one byte short
  shorterInRect,    // inRect one row short of the image
  narrowerOutRect,  // outRect one column short of the image
  wrongColumnBytes, // inColumnBytes of one plane less than delivered
};

struct HostRunOptions {
  int imageMode = -1;   // -1: RGB or RGB48 from the image
  int planes = -1;      // -1: the image's planes
  int filterCase = -1;  // -1: chosen from the planes and the mask, as a host does
  bool dialog = false;  // call the parameters selector before prepare
  DialogAnswer dialogAnswer = DialogAnswer::apply;
  int playInfo = -1;    // -1: plugInDialogDisplay with a dialog, else plugInDialogDontDisplay

  bool descriptorParameters = true;  // false: the record's descriptorParameters is null
  bool hasDescriptor = false;        // hand the module `descriptor` below, in delivery order
  std::vector<DescriptorItem> descriptor;

  int abortAfter = 0;  // abortProc answers true from its N-th call on; 0 never

  bool nullProcs = false;  // all four below at once
  bool nullCallbacks = false;    // no abortProc and progressProc
  bool nullHandleProcs = false;  // no handleProcs
  bool nullReadProcs = false;    // no readDescriptorProcs
  bool nullWriteProcs = false;   // no writeDescriptorProcs
  bool nullPlatformData = false;
  bool nullInData = false;
  bool nullOutData = false;
  bool nullMaskData = false;
  int rowPadding = 0;      // extra bytes at the end of every input and mask row
  int outRowPadding = -1;  // extra bytes at the end of every output row; -1: rowPadding
  bool floating = false;   // isFloating: the selection belongs to a floating layer
  // While autoMask is set after the run, blend the output with the source by
  // the selection mask, as an editor does.
  bool honourAutoMask = true;
  DeliveryFault fault = DeliveryFault::none;
  bool guardPages = false;  // every buffer ends at a no-access page

  // Non-empty: the dialog is driven by these steps instead of being answered.
  std::vector<ScriptStep> dialogScript;
  int dialogTimeoutMs = 120000;  // then the dialog is cancelled; 0 waits for ever
  bool echoScript = false;       // the script's lines also go to stdout as they come

  // A document of this size with no pixels behind it: each buffer holds one
  // row but reports the row bytes of the whole image. Only in a 32-bit host,
  // whose module cannot allocate the working buffers of such a document and
  // so fails before it reads a pixel.
  int hugeWidth = 0;
  int hugeHeight = 0;

  // Offer bigDocumentData, as hosts that take documents beyond 32767 pixels
  // a side do (the 16-bit fields then hold the size clamped).
  bool bigDocument = false;
  int64_t maxSpace = 0;  // bytes reported as maxSpace and maxSpace64; 0: 1 GB
};

struct SelectorCall {
  int16_t selector;
  OSErr result;
};

struct HostRunResult {
  OSErr result = noErr;  // the run's outcome: first failing selector's result, else noErr
  std::string hostError; // set when the host itself could not go on (then result is paramErr)
  std::vector<SelectorCall> calls;
  int continueCalls = 0;
  int progressCalls = 0;
  int abortCalls = 0;

  // What start asked for.
  Rect16 startInRect{}, startOutRect{}, startMaskRect{};
  int16_t inLoPlane = 0, inHiPlane = -1, outLoPlane = 0, outHiPlane = -1;
  // The rectangles when the run ended.
  Rect16 inRect{}, outRect{}, maskRect{};
  bool autoMask = false;  // as the filter left it
  bool usedBigCoordinates = false;  // the filter set PluginUsing32BitCoordinates

  bool descriptorWritten = false;
  std::vector<DescriptorItem> descriptorOut;
  int16_t recordInfo = -1;
  int integerReads = 0;

  int leakedHandles = 0;  // handles still alive after the host released its own
  int leakedTokens = 0;   // descriptor tokens opened and never closed

  std::vector<MessageBoxSeen> messageBoxes;
  std::vector<std::string> scriptLog;  // what the dialog script printed
  int dialogsAnswered = 0;
  Image output;  // the document after the run (unchanged unless the run succeeded)
  // The document as the module's writes left it: the destination buffers of
  // every continue call written back, whatever the call returned. A module
  // that fails must not have touched it either.
  Image moduleOutput;
};

HostRunResult runFilter(const PluginModule& module, const Image* input, const GrayImage* mask,
                        const HostRunOptions& options);

// The 16 integers of a 64-byte record as descriptor items 'kk00'..'kk0?'.
std::vector<DescriptorItem> recordDescriptor(const uint8_t* record, size_t length);

// A one-line summary: result=… progress_calls=… abort_calls=… descriptor=….
std::string summaryLine(const HostRunResult& run);

}  // namespace lumivex
