#pragma once
// The document's size and the three rectangles of a filter run, in whichever
// coordinates the run uses: the 32-bit fields of bigDocumentData when the
// host offers them (documents beyond 32767 pixels a side), the 16-bit fields
// of the record otherwise. The module and the test host read and write them
// only through these.
#include <algorithm>
#include <cstdint>

#include "abi/plugin_abi.h"

namespace lumivex {

enum class DocumentRect { in, out, mask };

inline VRect toVRect(const Rect16& r) { return {r.top, r.left, r.bottom, r.right}; }

inline int16_t clampedCoordinate(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

inline Rect16 clampedRect16(const VRect& r) {
  return {clampedCoordinate(r.top), clampedCoordinate(r.left), clampedCoordinate(r.bottom), clampedCoordinate(r.right)};
}

inline bool isEmptyRect(const VRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The plug-in has said it addresses the document through the 32-bit fields.
inline bool usesBigCoordinates(const FilterRecord& r) {
  return r.bigDocumentData && r.bigDocumentData->PluginUsing32BitCoordinates != 0;
}

// Height (v) and width (h) of the document.
inline VPoint documentSize(const FilterRecord& r) {
  if (r.bigDocumentData) return r.bigDocumentData->imageSize32;
  return {r.imageSize.v, r.imageSize.h};
}

inline Rect16& rect16Of(FilterRecord& r, DocumentRect which) {
  return which == DocumentRect::in ? r.inRect : which == DocumentRect::out ? r.outRect : r.maskRect;
}

inline VRect& rect32Of(BigDocumentStruct& big, DocumentRect which) {
  return which == DocumentRect::in ? big.inRect32 : which == DocumentRect::out ? big.outRect32 : big.maskRect32;
}

inline VRect documentRect(const FilterRecord& r, DocumentRect which) {
  if (usesBigCoordinates(r)) return rect32Of(*r.bigDocumentData, which);
  return toVRect(rect16Of(const_cast<FilterRecord&>(r), which));
}

// The 16-bit field always (clamped where a side is beyond its range), the
// 32-bit one too when the host offers it.
inline void setDocumentRect(FilterRecord& r, DocumentRect which, const VRect& rect) {
  rect16Of(r, which) = clampedRect16(rect);
  if (r.bigDocumentData) rect32Of(*r.bigDocumentData, which) = rect;
}

}  // namespace lumivex
