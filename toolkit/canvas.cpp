#include "toolkit/canvas.h"

#include <cstdlib>

#include "platform/registry_key.h"
#include "platform/registry_names.h"
#include "toolkit/gdi_holders.h"
#include "toolkit/jelement.h"
#include "toolkit/skin_strip.h"
#include "toolkit/text_math.h"

namespace lumivex {


const char* const kToolkitFontFaces[2] = {"Tahoma", "DejaVu Sans Condensed"};

namespace {
int CALLBACK noteFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool faceInstalled(HDC dc, const char* face) {
  LOGFONTA wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExA(dc, &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}
}  // namespace

const char* toolkitFontFace() {
  static const char* chosen = nullptr;
  if (!chosen) {
    chosen = kToolkitFontFaces[0];
    if (HDC screen = GetDC(nullptr)) {
      for (const char* face : kToolkitFontFaces) {
        if (faceInstalled(screen, face)) {
          chosen = face;
          break;
        }
      }
      ReleaseDC(nullptr, screen);
    }
  }
  return chosen;
}

ToolkitResources& toolkitResources() {
  static ToolkitResources resources;
  return resources;
}

namespace {
void deleteFonts(ToolkitResources& shared) {
  if (shared.normalFont) DeleteObject(shared.normalFont);
  if (shared.underlinedFont) DeleteObject(shared.underlinedFont);
  shared.normalFont = nullptr;
  shared.underlinedFont = nullptr;
}
}  // namespace

// The module's static objects are destroyed when it unloads.
ToolkitResources::~ToolkitResources() { deleteFonts(*this); }

void releaseToolkitResources() { deleteFonts(toolkitResources()); }

HDC toolkitWindowDc(HWND window) {
  HDC dc = GetDC(window);
  if (dc) {
    if (toolkitResources().normalFont) SelectObject(dc, toolkitResources().normalFont);
    SetBkMode(dc, TRANSPARENT);
  }
  return dc;
}

namespace {

// Hosts' folder discovery reads the plug-in folder from here.
void recordPluginsDir(HINSTANCE module) {
  char path[400] = {};
  GetModuleFileNameA(module, path, sizeof path);
  path[sizeof path - 1] = '\0';
  cutToFolder(path);
  RegistryKey key;
  char emptyClass[] = "";
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kMakerKeyPath, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, key.receive(), nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key.get(), "PluginsDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                 static_cast<DWORD>(lstrlenA(path)));
}

HFONT makeFont(bool underlined) {
  LOGFONTA font = {};
  font.lfHeight = 13;
  font.lfUnderline = underlined ? 1 : 0;
  lstrcpynA(font.lfFaceName, toolkitFontFace(), LF_FACESIZE);
  return CreateFontIndirectA(&font);
}

}  // namespace

Canvas::Canvas(CanvasState* canvasState, HINSTANCE module, CanvasOwner* owner) : state(canvasState) {
  state->moduleInstance = module;
  state->elementCount = 0;
  state->ownerContext = owner;
  if (owner) {
    owner->setCanvasLink(this);
    recordPluginsDir(module);
  }
  state->presetListControl = 0;
  presetIndex = 0;
  state->backgroundSkin = nullptr;
  state->currentDc = nullptr;
  state->backBufferDc = nullptr;
  state->hintOwner = nullptr;
  backBuffer = nullptr;
  srand(GetTickCount());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallEntryWow64Path);
}

void Canvas::attach(HWND window, uint32_t backgroundSkinId, uint32_t linkCursorId, const RECT* hintRect) {
  state->window = window;
  ToolkitResources& shared = toolkitResources();
  if (!shared.normalFont) shared.normalFont = makeFont(false);
  if (!shared.underlinedFont) shared.underlinedFont = makeFont(true);
  if (!shared.linkCursor) shared.linkCursor = LoadCursorA(state->moduleInstance, MAKEINTRESOURCEA(linkCursorId));
  if (hintRect)
    state->hintRect = *hintRect;
  else
    SetRect(&state->hintRect, 0, 0, 0, 0);
  createBackBuffer(window);

  auto* background = new SkinStrip;
  if (state->currentDc) {
    background->load(state->moduleInstance, state->currentDc, backgroundSkinId);
  } else {
    WindowDc dc(window);
    background->load(state->moduleInstance, dc.get(), backgroundSkinId);
  }
  state->backgroundSkin = background;
}

void Canvas::createBackBuffer(HWND window) {
  if (state->backBufferDc) DeleteDC(state->backBufferDc);
  if (backBuffer) DeleteObject(backBuffer);
  state->backBufferDc = nullptr;
  backBuffer = nullptr;

  GetWindowRect(window, &clientRect);
  POINT corner = {clientRect.right, clientRect.bottom};
  ScreenToClient(window, &corner);
  clientRect = {0, 0, corner.x, corner.y};

  WindowDc dc(window);
  const BITMAPINFOHEADER header = topDown24(clientRect.right, clientRect.bottom);
  backBuffer = CreateDIBitmap(dc.get(), &header, 0, nullptr, nullptr, DIB_RGB_COLORS);
  state->backBufferDc = CreateCompatibleDC(dc.get());
  if (!state->backBufferDc) return;
  if (backBuffer) SelectObject(state->backBufferDc, backBuffer);
  if (toolkitResources().normalFont) SelectObject(state->backBufferDc, toolkitResources().normalFont);
  SetBkMode(state->backBufferDc, TRANSPARENT);
}

HDC Canvas::beginPaint() {
  Sleep(50);
  BeginPaint(state->window, &paint);
  // A paint can come inside another use of the slot (a popup's modal loop
  // during a mouse dispatch); the slot gets back what it held.
  paintOuterDc = state->currentDc;
  state->currentDc = toolkitWindowDc(state->window);
  if (state->ownerContext) state->ownerContext->previewPaintStarting();
  return state->currentDc;
}

void Canvas::drawAll() {
  if (state->backgroundSkin && state->currentDc) state->backgroundSkin->tile(state->currentDc, paint.rcPaint);
  for (int i = 0; i < state->elementCount; ++i) {
    JElement* element = state->elements[i];
    // A render started by an element's drawing may dispatch input, which
    // borrows the current DC; it is restored before control returns here.
    if (element && element->visibleFlag && state->currentDc) element->drawOn(state->currentDc);
  }
}

void Canvas::endPaint() {
  if (state->currentDc) ReleaseDC(state->window, state->currentDc);
  state->currentDc = paintOuterDc;
  paintOuterDc = nullptr;
  EndPaint(state->window, &paint);
}

int Canvas::dispatchMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!isMouseMessage(message) || state->elementCount == 0) return 0;
  // The dispatch's DC is held here, not only in the shared slot, which a
  // paint inside an element's modal loop, or an exception, may leave
  // otherwise; a paint in progress gets its own DC back.
  struct DispatchDc {
    CanvasState& state;
    HWND window;
    HDC outer;
    HDC own;
    ~DispatchDc() {
      if (own) ReleaseDC(window, own);
      state.currentDc = outer;
    }
  } dc{*state, window, state->currentDc, toolkitWindowDc(window)};
  state->currentDc = dc.own;
  int taken = 0;
  for (int i = 0; i < state->elementCount && !taken; ++i) {
    JElement* element = state->elements[i];
    if (element && element->inputFlag && element->onMouse(window, message & 0xFFFF, wParam, lParam)) taken = 1;
  }
  return taken;
}

void Canvas::dispose() {
  if (state->backgroundSkin) {
    state->backgroundSkin->release();
    delete state->backgroundSkin;
    state->backgroundSkin = nullptr;
  }
  if (state->backBufferDc) DeleteDC(state->backBufferDc);
  state->backBufferDc = nullptr;
  if (backBuffer) DeleteObject(backBuffer);
  backBuffer = nullptr;
  for (int i = 0; i < state->elementCount; ++i) {
    JElement* element = state->elements[i];
    state->elements[i] = nullptr;
    delete element;
  }
  // No dangling pointers stay behind for a dispatch after the dialog ended.
  state->elementCount = 0;
  state->hintOwner = nullptr;
  if (state->ownerContext) state->ownerContext->setCanvasLink(nullptr);
}

}  // namespace lumivex
