// The main screen on Linux: the default screen of the X display, when DISPLAY
// names one that answers.
#include <X11/Xlib.h>

#include <cstdlib>

#include "pf_gl.h"

namespace pf {

namespace {

// Depth counts the meaningful bits, while a pixel may take more room: depth 24 is commonly stored
// in 32 bits. Without a matching format the depth itself is returned.
int bitsPerPixelForDepth(Display *display, int depth) {
  int count = 0;
  XPixmapFormatValues *formats = XListPixmapFormats(display, &count);
  int bits = depth;
  for (int i = 0; formats && i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bits;
}

class X11ScreenInfo : public ScreenInfo {
 public:
  // Connects anew on each call and keeps no connection, so all queries must come before
  // XCloseDisplay. An empty DISPLAY counts as unset.
  std::optional<Screen> mainScreen() override {
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) return std::nullopt;
    Display *display = XOpenDisplay(name);
    if (!display) return std::nullopt;
    const int screen = DefaultScreen(display);
    Screen info;
    info.width = DisplayWidth(display, screen);
    info.height = DisplayHeight(display, screen);
    info.bitsPerPixel = bitsPerPixelForDepth(display, DefaultDepth(display, screen));
    XCloseDisplay(display);
    return info;
  }
};

}  // namespace

std::unique_ptr<ScreenInfo> makeX11ScreenInfo() { return std::make_unique<X11ScreenInfo>(); }

}  // namespace pf
