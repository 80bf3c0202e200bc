// Shows the toolkit gallery. --screenshot-after MS prints "ready" when the
// window has been up for MS milliseconds (the moment to take a screenshot)
// and closes it a few seconds later; --close-after MS closes it sooner or
// later. Without options the window closes itself after a minute, so no run
// ever waits for a person.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "toolkit/gallery/gallery_dialog.h"

int main(int argc, char** argv) {
  lumivex::GalleryOptions options;
  options.closeAfterMs = 60000;
  options.quitOnClose = true;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot-after") == 0) {
      options.announceAfterMs = std::atoi(argv[i + 1]);
      options.closeAfterMs = options.announceAfterMs + 5000;
    } else if (std::strcmp(argv[i], "--close-after") == 0) {
      options.closeAfterMs = std::atoi(argv[i + 1]);
    }
  }
  HWND window = lumivex::createGallery(GetModuleHandleA(nullptr), options);
  if (!window) return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return 0;
}
