#pragma once
// Our declarations of the filter plug-in interface that image editors speak.
// Hosts pass their own structures, so every byte offset below is a contract:
// the offsets the module reads are pinned with static_asserts for both the
// 32-bit and the 64-bit layout.
//
// FilterRecord and BigDocumentStruct are 4-byte packed on both architectures
// (so on x64 many pointers sit on 4-byte boundaries); every other structure
// uses natural alignment. Callbacks and the entry point are cdecl on x86.
#include <cstddef>
#include <cstdint>

#include "abi/result_codes.h"  // noErr, memFullErr, userCanceledErr, filterBadParameters, filterBadMode

#if defined(_WIN32) && !defined(_WIN64)
#define LUMIVEX_HOSTCALL __cdecl
#else
#define LUMIVEX_HOSTCALL
#endif

namespace lumivex {

using OSErr = int16_t;
using Boolean = uint8_t;   // 0 false, anything else true; one byte in records
using Fixed = int32_t;     // 16.16
using OSType = uint32_t;   // four-character code, first character in the high byte
using Handle = uint8_t**;  // host block whose first member is the data pointer
using Ptr = uint8_t*;

constexpr OSType fourCharCode(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
         (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

// ---- small composite types (identical on both architectures) ----
struct Point16 {
  int16_t v;  // row first
  int16_t h;
};
struct Rect16 {
  int16_t top, left, bottom, right;
};
struct RGB16 {
  uint16_t red, green, blue;
};
struct PlugInMonitor {
  Fixed gamma, redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY, ambient;
};
struct VPoint {
  int32_t v, h;
};
struct VRect {
  int32_t top, left, bottom, right;
};

inline bool isEmptyRect(const Rect16& r) { return r.left >= r.right || r.top >= r.bottom; }

// ---- selectors, modes, cases, codes ----
enum FilterSelector : int16_t {
  filterSelectorAbout = 0,
  filterSelectorParameters = 1,
  filterSelectorPrepare = 2,
  filterSelectorStart = 3,
  filterSelectorContinue = 4,
  filterSelectorFinish = 5,
};

enum ImageMode : int16_t {
  plugInModeBitmap = 0,
  plugInModeGrayScale = 1,
  plugInModeIndexedColor = 2,
  plugInModeRGBColor = 3,
  plugInModeCMYKColor = 4,
  plugInModeHSLColor = 5,
  plugInModeHSBColor = 6,
  plugInModeMultichannel = 7,
  plugInModeDuotone = 8,
  plugInModeLabColor = 9,
  plugInModeGray16 = 10,
  plugInModeRGB48 = 11,
  plugInModeLab48 = 12,
  plugInModeCMYK64 = 13,
  plugInModeDeepMultichannel = 14,
  plugInModeDuotone16 = 15,
  plugInModeRGB96 = 16,
  plugInModeGray32 = 17,
};

enum FilterCase : int16_t {
  filterCaseUnsupported = -1,
  filterCaseNotSet = 0,
  filterCaseFlatImageNoSelection = 1,
  filterCaseFlatImageWithSelection = 2,
  filterCaseFloatingSelection = 3,
  filterCaseEditableTransparencyNoSelection = 4,
  filterCaseEditableTransparencyWithSelection = 5,
  filterCaseProtectedTransparencyNoSelection = 6,
  filterCaseProtectedTransparencyWithSelection = 7,
};

enum PlayInfo : int16_t {
  plugInDialogDontDisplay = 0,
  plugInDialogDisplay = 1,
  plugInDialogSilent = 2,
};

enum RecordInfo : int16_t {
  plugInDialogOptional = 0,
  plugInDialogRequired = 1,
  plugInDialogNone = 2,
};

constexpr OSErr paramErr = -50;
constexpr OSErr nilHandleErr = -109;
constexpr OSErr errMissingParameter = -1715;

constexpr OSType typeInteger = fourCharCode("long");
constexpr OSType typeNull = fourCharCode("null");
constexpr OSType typeImageReference = fourCharCode("#ImR");
constexpr OSType hostSignaturePhotoshop = fourCharCode("8BIM");
constexpr OSType pipelKindFilter = fourCharCode("8BFM");
constexpr OSType pipelCodeWin64 = fourCharCode("8664");
constexpr OSType pipelCodeWin32 = fourCharCode("wx86");

// ---- direct callbacks ----
struct PIDescriptorSimpleReference;  // only passed by pointer
struct PSPixelMap;
struct ColorServicesInfo;
// Only its header is read (whether the 64-bit space fields can be trusted);
// the procedures that follow are never called.
struct BufferProcs {
  int16_t bufferProcsVersion;
  int16_t numBufferProcs;
};
struct ResourceProcs;
struct PropertyProcs;
struct ImageServicesProcs;
struct ChannelPortProcs;
struct ReadImageDocumentDesc;
struct SPBasicSuite;

using TestAbortProc = Boolean(LUMIVEX_HOSTCALL*)();
using ProgressProc = void(LUMIVEX_HOSTCALL*)(int32_t done, int32_t total);
using HostProc = void(LUMIVEX_HOSTCALL*)(int16_t selector, intptr_t* data);
using ProcessEventProc = void(LUMIVEX_HOSTCALL*)(void* event);
using DisplayPixelsProc = OSErr(LUMIVEX_HOSTCALL*)(const PSPixelMap* source, const VRect* srcRect,
                                                   int32_t dstRow, int32_t dstCol, void* platformContext);
using AdvanceStateProc = OSErr(LUMIVEX_HOSTCALL*)();
using GetPropertyProc = OSErr(LUMIVEX_HOSTCALL*)(OSType signature, OSType key, int32_t index,
                                                 intptr_t* simpleValue, Handle* complexValue);
using ColorServicesProc = OSErr(LUMIVEX_HOSTCALL*)(ColorServicesInfo* info);

// The exported entry point: paramBlock is an AboutRecord* for selector 0 and
// a FilterRecord* otherwise.
using PluginEntryProc = void(LUMIVEX_HOSTCALL*)(int16_t selector, void* paramBlock, intptr_t* data,
                                                int16_t* result);

// ---- natural-alignment structures ----
struct PlatformData {
  intptr_t hwnd;  // owner window for dialogs; may be 0
};

struct AboutRecord {
  void* platformData;  // PlatformData*; may be null
  SPBasicSuite* sSPBasic;
  void* plugInRef;
  uint8_t reserved[244];
};

struct HandleProcs {
  int16_t handleProcsVersion;
  int16_t numHandleProcs;
  Handle(LUMIVEX_HOSTCALL* newProc)(int32_t size);
  void(LUMIVEX_HOSTCALL* disposeProc)(Handle h);
  int32_t(LUMIVEX_HOSTCALL* getSizeProc)(Handle h);
  OSErr(LUMIVEX_HOSTCALL* setSizeProc)(Handle h, int32_t newSize);
  Ptr(LUMIVEX_HOSTCALL* lockProc)(Handle h, Boolean moveHigh);
  void(LUMIVEX_HOSTCALL* unlockProc)(Handle h);
  void(LUMIVEX_HOSTCALL* recoverSpaceProc)(int32_t size);
  void(LUMIVEX_HOSTCALL* disposeRegularHandleProc)(Handle h);
};

using PIReadDescriptor = void*;   // opaque token: compare with null only
using PIWriteDescriptor = void*;

struct ReadDescriptorProcs {
  int16_t readDescriptorProcsVersion;
  int16_t numReadDescriptorProcs;
  PIReadDescriptor(LUMIVEX_HOSTCALL* openReadDescriptorProc)(Handle descriptor, OSType* keyArray);
  OSErr(LUMIVEX_HOSTCALL* closeReadDescriptorProc)(PIReadDescriptor token);
  Boolean(LUMIVEX_HOSTCALL* getKeyProc)(PIReadDescriptor token, OSType* key, OSType* type, int32_t* flags);
  OSErr(LUMIVEX_HOSTCALL* getIntegerProc)(PIReadDescriptor token, int32_t* value);
  OSErr(LUMIVEX_HOSTCALL* getFloatProc)(PIReadDescriptor token, double* value);
  OSErr(LUMIVEX_HOSTCALL* getUnitFloatProc)(PIReadDescriptor token, OSType* unit, double* value);
  OSErr(LUMIVEX_HOSTCALL* getBooleanProc)(PIReadDescriptor token, Boolean* value);
  OSErr(LUMIVEX_HOSTCALL* getTextProc)(PIReadDescriptor token, Handle* text);
  OSErr(LUMIVEX_HOSTCALL* getAliasProc)(PIReadDescriptor token, Handle* alias);
  OSErr(LUMIVEX_HOSTCALL* getEnumeratedProc)(PIReadDescriptor token, OSType* value);
  OSErr(LUMIVEX_HOSTCALL* getClassProc)(PIReadDescriptor token, OSType* classType);
  OSErr(LUMIVEX_HOSTCALL* getSimpleReferenceProc)(PIReadDescriptor token, PIDescriptorSimpleReference* ref);
  OSErr(LUMIVEX_HOSTCALL* getObjectProc)(PIReadDescriptor token, OSType* type, Handle* descriptor);
  OSErr(LUMIVEX_HOSTCALL* getCountProc)(PIReadDescriptor token, uint32_t* count);
  OSErr(LUMIVEX_HOSTCALL* getStringProc)(PIReadDescriptor token, uint8_t (*str)[256]);
  OSErr(LUMIVEX_HOSTCALL* getPinnedIntegerProc)(PIReadDescriptor token, int32_t min, int32_t max, int32_t* value);
  OSErr(LUMIVEX_HOSTCALL* getPinnedFloatProc)(PIReadDescriptor token, const double* min, const double* max,
                                              double* value);
  OSErr(LUMIVEX_HOSTCALL* getPinnedUnitFloatProc)(PIReadDescriptor token, const double* min, const double* max,
                                                  OSType* unit, double* value);
};

struct WriteDescriptorProcs {
  int16_t writeDescriptorProcsVersion;
  int16_t numWriteDescriptorProcs;
  PIWriteDescriptor(LUMIVEX_HOSTCALL* openWriteDescriptorProc)();
  OSErr(LUMIVEX_HOSTCALL* closeWriteDescriptorProc)(PIWriteDescriptor token, Handle* newDescriptor);
  OSErr(LUMIVEX_HOSTCALL* putIntegerProc)(PIWriteDescriptor token, OSType key, int32_t value);
  OSErr(LUMIVEX_HOSTCALL* putFloatProc)(PIWriteDescriptor token, OSType key, const double* value);
  OSErr(LUMIVEX_HOSTCALL* putUnitFloatProc)(PIWriteDescriptor token, OSType key, OSType unit, const double* value);
  OSErr(LUMIVEX_HOSTCALL* putBooleanProc)(PIWriteDescriptor token, OSType key, Boolean value);
  OSErr(LUMIVEX_HOSTCALL* putTextProc)(PIWriteDescriptor token, OSType key, Handle text);
  OSErr(LUMIVEX_HOSTCALL* putAliasProc)(PIWriteDescriptor token, OSType key, Handle alias);
  OSErr(LUMIVEX_HOSTCALL* putEnumeratedProc)(PIWriteDescriptor token, OSType key, OSType enumType, OSType value);
  OSErr(LUMIVEX_HOSTCALL* putClassProc)(PIWriteDescriptor token, OSType key, OSType classType);
  OSErr(LUMIVEX_HOSTCALL* putSimpleReferenceProc)(PIWriteDescriptor token, OSType key,
                                                  const PIDescriptorSimpleReference* ref);
  OSErr(LUMIVEX_HOSTCALL* putObjectProc)(PIWriteDescriptor token, OSType key, OSType type, Handle descriptor);
  OSErr(LUMIVEX_HOSTCALL* putCountProc)(PIWriteDescriptor token, OSType key, uint32_t count);
  OSErr(LUMIVEX_HOSTCALL* putStringProc)(PIWriteDescriptor token, OSType key, const uint8_t* pascalString);
  OSErr(LUMIVEX_HOSTCALL* putScopedClassProc)(PIWriteDescriptor token, OSType key, OSType classType);
  OSErr(LUMIVEX_HOSTCALL* putScopedObjectProc)(PIWriteDescriptor token, OSType key, OSType type, Handle descriptor);
};

struct PIDescriptorParameters {
  int16_t descriptorParametersVersion;
  int16_t playInfo;    // PlayInfo
  int16_t recordInfo;  // RecordInfo
  Handle descriptor;   // null when there is nothing to play back
  WriteDescriptorProcs* writeDescriptorProcs;  // write before read, as hosts lay it out
  ReadDescriptorProcs* readDescriptorProcs;
};

// ---- 4-byte packed structures ----
#pragma pack(push, 4)

struct BigDocumentStruct {
  int32_t PluginUsing32BitCoordinates;
  VPoint imageSize32;
  VRect filterRect32;
  VRect inRect32;
  VRect outRect32;
  VRect maskRect32;
  VPoint floatCoord32;
  VPoint wholeSize32;
};

struct FilterRecord {
  int32_t serial;
  TestAbortProc abortProc;
  ProgressProc progressProc;
  Handle parameters;
  Point16 imageSize;
  int16_t planes;
  Rect16 filterRect;
  RGB16 background;
  RGB16 foreground;
  int32_t maxSpace;
  int32_t bufferSpace;
  Rect16 inRect;
  int16_t inLoPlane;
  int16_t inHiPlane;
  Rect16 outRect;
  int16_t outLoPlane;
  int16_t outHiPlane;
  void* inData;
  int32_t inRowBytes;
  void* outData;
  int32_t outRowBytes;
  Boolean isFloating;
  Boolean haveMask;
  Boolean autoMask;
  Rect16 maskRect;
  void* maskData;
  int32_t maskRowBytes;
  uint8_t backColor[4];
  uint8_t foreColor[4];
  OSType hostSig;
  HostProc hostProc;
  int16_t imageMode;
  Fixed imageHRes;
  Fixed imageVRes;
  Point16 floatCoord;
  Point16 wholeSize;
  PlugInMonitor monitor;
  void* platformData;  // PlatformData*
  BufferProcs* bufferProcs;
  ResourceProcs* resourceProcs;
  ProcessEventProc processEvent;
  DisplayPixelsProc displayPixels;
  HandleProcs* handleProcs;
  Boolean supportsDummyChannels;
  Boolean supportsAlternateLayouts;
  int16_t wantLayout;
  int16_t filterCase;
  int16_t dummyPlaneValue;
  void* premiereHook;
  AdvanceStateProc advanceState;
  Boolean supportsAbsolute;
  Boolean wantsAbsolute;
  GetPropertyProc getPropertyObsolete;
  Boolean cannotUndo;
  Boolean supportsPadding;
  int16_t inputPadding;
  int16_t outputPadding;
  int16_t maskPadding;
  int8_t samplingSupport;
  int8_t reservedByte;
  Fixed inputRate;
  Fixed maskRate;
  ColorServicesProc colorServices;
  int16_t inLayerPlanes;
  int16_t inTransparencyMask;
  int16_t inLayerMasks;
  int16_t inInvertedLayerMasks;
  int16_t inNonLayerPlanes;
  int16_t outLayerPlanes;
  int16_t outTransparencyMask;
  int16_t outLayerMasks;
  int16_t outInvertedLayerMasks;
  int16_t outNonLayerPlanes;
  int16_t absLayerPlanes;
  int16_t absTransparencyMask;
  int16_t absLayerMasks;
  int16_t absInvertedLayerMasks;
  int16_t absNonLayerPlanes;
  int16_t inPreDummyPlanes;
  int16_t inPostDummyPlanes;
  int16_t outPreDummyPlanes;
  int16_t outPostDummyPlanes;
  int32_t inColumnBytes;
  int32_t inPlaneBytes;
  int32_t outColumnBytes;
  int32_t outPlaneBytes;
  ImageServicesProcs* imageServicesProcs;
  PropertyProcs* propertyProcs;
  int16_t inTileHeight;
  int16_t inTileWidth;
  Point16 inTileOrigin;
  int16_t absTileHeight;
  int16_t absTileWidth;
  Point16 absTileOrigin;
  int16_t outTileHeight;
  int16_t outTileWidth;
  Point16 outTileOrigin;
  int16_t maskTileHeight;
  int16_t maskTileWidth;
  Point16 maskTileOrigin;
  PIDescriptorParameters* descriptorParameters;
  uint8_t (*errorString)[256];
  ChannelPortProcs* channelPortProcs;
  ReadImageDocumentDesc* documentInfo;
  SPBasicSuite* sSPBasic;
  void* plugInRef;
  int32_t depth;
  Handle iCCprofileData;
  int32_t iCCprofileSize;
  int32_t canUseICCProfiles;
  int32_t hasImageScrap;
  BigDocumentStruct* bigDocumentData;
  PIDescriptorParameters* input3DScene;
  PIDescriptorParameters* output3DScene;
  Boolean createNewLayer;
  Handle iCCWorkingProfileData;
  int32_t iCCWorkingProfileSize;
  int64_t bufferSpace64;
  int64_t maxSpace64;
  uint8_t reserved[46];
};

#pragma pack(pop)

// ---- layout checks ----
namespace abi_check {
constexpr bool k64 = sizeof(void*) == 8;
constexpr size_t pick(size_t x86, size_t x64) { return k64 ? x64 : x86; }
}  // namespace abi_check

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "only 32- and 64-bit layouts are defined");
static_assert(sizeof(Point16) == 4 && sizeof(Rect16) == 8 && sizeof(RGB16) == 6, "small types");
static_assert(sizeof(PlugInMonitor) == 40 && sizeof(VRect) == 16 && sizeof(VPoint) == 8, "small types");
static_assert(offsetof(Point16, v) == 0 && offsetof(Point16, h) == 2, "Point16 is v then h");

#define LUMIVEX_CHECK_OFFSET(type, field, x86, x64) \
  static_assert(offsetof(type, field) == abi_check::pick(x86, x64), #type "::" #field " offset")

// FilterRecord: every field the module reads, plus the table's sentinels.
LUMIVEX_CHECK_OFFSET(FilterRecord, abortProc, 4, 4);
LUMIVEX_CHECK_OFFSET(FilterRecord, progressProc, 8, 12);
LUMIVEX_CHECK_OFFSET(FilterRecord, parameters, 12, 20);
LUMIVEX_CHECK_OFFSET(FilterRecord, imageSize, 16, 28);
LUMIVEX_CHECK_OFFSET(FilterRecord, planes, 20, 32);
LUMIVEX_CHECK_OFFSET(FilterRecord, filterRect, 22, 34);
LUMIVEX_CHECK_OFFSET(FilterRecord, background, 30, 42);
LUMIVEX_CHECK_OFFSET(FilterRecord, foreground, 36, 48);
LUMIVEX_CHECK_OFFSET(FilterRecord, maxSpace, 44, 56);
LUMIVEX_CHECK_OFFSET(FilterRecord, bufferSpace, 48, 60);
LUMIVEX_CHECK_OFFSET(FilterRecord, inRect, 52, 64);
LUMIVEX_CHECK_OFFSET(FilterRecord, inLoPlane, 60, 72);
LUMIVEX_CHECK_OFFSET(FilterRecord, inHiPlane, 62, 74);
LUMIVEX_CHECK_OFFSET(FilterRecord, outRect, 64, 76);
LUMIVEX_CHECK_OFFSET(FilterRecord, outLoPlane, 72, 84);
LUMIVEX_CHECK_OFFSET(FilterRecord, outHiPlane, 74, 86);
LUMIVEX_CHECK_OFFSET(FilterRecord, inData, 76, 88);
LUMIVEX_CHECK_OFFSET(FilterRecord, inRowBytes, 80, 96);
LUMIVEX_CHECK_OFFSET(FilterRecord, outData, 84, 100);
LUMIVEX_CHECK_OFFSET(FilterRecord, outRowBytes, 88, 108);
LUMIVEX_CHECK_OFFSET(FilterRecord, isFloating, 92, 112);
LUMIVEX_CHECK_OFFSET(FilterRecord, haveMask, 93, 113);
LUMIVEX_CHECK_OFFSET(FilterRecord, autoMask, 94, 114);
LUMIVEX_CHECK_OFFSET(FilterRecord, maskRect, 96, 116);
LUMIVEX_CHECK_OFFSET(FilterRecord, maskData, 104, 124);
LUMIVEX_CHECK_OFFSET(FilterRecord, maskRowBytes, 108, 132);
LUMIVEX_CHECK_OFFSET(FilterRecord, hostSig, 120, 144);
LUMIVEX_CHECK_OFFSET(FilterRecord, hostProc, 124, 148);
LUMIVEX_CHECK_OFFSET(FilterRecord, imageMode, 128, 156);
LUMIVEX_CHECK_OFFSET(FilterRecord, imageHRes, 132, 160);
LUMIVEX_CHECK_OFFSET(FilterRecord, wholeSize, 144, 172);
LUMIVEX_CHECK_OFFSET(FilterRecord, monitor, 148, 176);
LUMIVEX_CHECK_OFFSET(FilterRecord, platformData, 188, 216);
LUMIVEX_CHECK_OFFSET(FilterRecord, bufferProcs, 192, 224);
LUMIVEX_CHECK_OFFSET(FilterRecord, displayPixels, 204, 248);
LUMIVEX_CHECK_OFFSET(FilterRecord, handleProcs, 208, 256);
LUMIVEX_CHECK_OFFSET(FilterRecord, supportsDummyChannels, 212, 264);
LUMIVEX_CHECK_OFFSET(FilterRecord, filterCase, 216, 268);
LUMIVEX_CHECK_OFFSET(FilterRecord, premiereHook, 220, 272);
LUMIVEX_CHECK_OFFSET(FilterRecord, advanceState, 224, 280);
LUMIVEX_CHECK_OFFSET(FilterRecord, getPropertyObsolete, 232, 292);
LUMIVEX_CHECK_OFFSET(FilterRecord, inputRate, 248, 312);
LUMIVEX_CHECK_OFFSET(FilterRecord, colorServices, 256, 320);
LUMIVEX_CHECK_OFFSET(FilterRecord, inColumnBytes, 300, 368);
LUMIVEX_CHECK_OFFSET(FilterRecord, outPlaneBytes, 312, 380);
LUMIVEX_CHECK_OFFSET(FilterRecord, imageServicesProcs, 316, 384);
LUMIVEX_CHECK_OFFSET(FilterRecord, maskTileOrigin, 352, 428);
LUMIVEX_CHECK_OFFSET(FilterRecord, descriptorParameters, 356, 432);
LUMIVEX_CHECK_OFFSET(FilterRecord, errorString, 360, 440);
LUMIVEX_CHECK_OFFSET(FilterRecord, depth, 380, 480);
LUMIVEX_CHECK_OFFSET(FilterRecord, iCCprofileData, 384, 484);
LUMIVEX_CHECK_OFFSET(FilterRecord, canUseICCProfiles, 392, 496);
LUMIVEX_CHECK_OFFSET(FilterRecord, bigDocumentData, 400, 504);
LUMIVEX_CHECK_OFFSET(FilterRecord, createNewLayer, 412, 528);
LUMIVEX_CHECK_OFFSET(FilterRecord, iCCWorkingProfileData, 416, 532);
LUMIVEX_CHECK_OFFSET(FilterRecord, bufferSpace64, 424, 544);
LUMIVEX_CHECK_OFFSET(FilterRecord, maxSpace64, 432, 552);
LUMIVEX_CHECK_OFFSET(FilterRecord, reserved, 440, 560);
static_assert(sizeof(FilterRecord) == abi_check::pick(488, 608), "FilterRecord size");
static_assert(sizeof(BigDocumentStruct) == 92 && offsetof(BigDocumentStruct, wholeSize32) == 84,
              "BigDocumentStruct layout");

LUMIVEX_CHECK_OFFSET(AboutRecord, platformData, 0, 0);
LUMIVEX_CHECK_OFFSET(AboutRecord, sSPBasic, 4, 8);
LUMIVEX_CHECK_OFFSET(AboutRecord, plugInRef, 8, 16);
LUMIVEX_CHECK_OFFSET(AboutRecord, reserved, 12, 24);
static_assert(sizeof(AboutRecord) == abi_check::pick(256, 272), "AboutRecord size");
static_assert(sizeof(PlatformData) == sizeof(void*), "PlatformData is one pointer-sized window handle");

LUMIVEX_CHECK_OFFSET(PIDescriptorParameters, playInfo, 2, 2);
LUMIVEX_CHECK_OFFSET(PIDescriptorParameters, recordInfo, 4, 4);
LUMIVEX_CHECK_OFFSET(PIDescriptorParameters, descriptor, 8, 8);
LUMIVEX_CHECK_OFFSET(PIDescriptorParameters, writeDescriptorProcs, 12, 16);
LUMIVEX_CHECK_OFFSET(PIDescriptorParameters, readDescriptorProcs, 16, 24);
static_assert(sizeof(PIDescriptorParameters) == abi_check::pick(20, 32), "PIDescriptorParameters size");

LUMIVEX_CHECK_OFFSET(ReadDescriptorProcs, openReadDescriptorProc, 4, 8);
LUMIVEX_CHECK_OFFSET(ReadDescriptorProcs, closeReadDescriptorProc, 8, 16);
LUMIVEX_CHECK_OFFSET(ReadDescriptorProcs, getKeyProc, 12, 24);
LUMIVEX_CHECK_OFFSET(ReadDescriptorProcs, getIntegerProc, 16, 32);
LUMIVEX_CHECK_OFFSET(ReadDescriptorProcs, getPinnedUnitFloatProc, 72, 144);
static_assert(sizeof(ReadDescriptorProcs) == abi_check::pick(76, 152), "ReadDescriptorProcs size");

LUMIVEX_CHECK_OFFSET(WriteDescriptorProcs, openWriteDescriptorProc, 4, 8);
LUMIVEX_CHECK_OFFSET(WriteDescriptorProcs, closeWriteDescriptorProc, 8, 16);
LUMIVEX_CHECK_OFFSET(WriteDescriptorProcs, putIntegerProc, 12, 24);
LUMIVEX_CHECK_OFFSET(WriteDescriptorProcs, putScopedObjectProc, 64, 128);
static_assert(sizeof(WriteDescriptorProcs) == abi_check::pick(68, 136), "WriteDescriptorProcs size");

LUMIVEX_CHECK_OFFSET(HandleProcs, newProc, 4, 8);
LUMIVEX_CHECK_OFFSET(HandleProcs, disposeProc, 8, 16);
LUMIVEX_CHECK_OFFSET(HandleProcs, lockProc, 20, 40);
LUMIVEX_CHECK_OFFSET(HandleProcs, disposeRegularHandleProc, 32, 64);
static_assert(sizeof(HandleProcs) == abi_check::pick(36, 72), "HandleProcs size");

#undef LUMIVEX_CHECK_OFFSET

}  // namespace lumivex
