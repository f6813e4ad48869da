// Helpers of the window tests: letting the event loop run, real input through the X test
// extension, and reading what is on the screen.
#ifndef TESTS_WINDOW_GUI_TEST_UTIL_H
#define TESTS_WINDOW_GUI_TEST_UTIL_H

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>

#include <ostream>

// Colours print as their components in test messages.
inline void PrintTo(const wxColour& colour, std::ostream* out) {
    *out << "rgb(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue())
         << ")";
}

// After wx: Xlib defines macros (None, Status, Bool) that wx headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gui_test {

// Runs the event loop for about `ms` milliseconds, so that input, paints and size
// changes arrive.
inline void Pump(int ms = 150) {
    const wxLongLong end = wxGetLocalTimeMillis() + ms;
    do {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    } while (wxGetLocalTimeMillis() < end);
}

// Ticks every 10 ms and keeps the longest gap between two ticks: how long the window
// thread was away from its events.
class Heartbeat : public wxTimer {
  public:
    Heartbeat() { Start(10); }
    void Notify() override {
        const auto now = std::chrono::steady_clock::now();
        if (ticks > 0) {
            longest = std::max(longest, now - last);
        }
        last = now;
        ++ticks;
    }
    int ticks = 0;
    std::chrono::steady_clock::time_point last;
    std::chrono::steady_clock::duration longest{0};
};

// Moves the real pointer to a screen point and lets the events arrive.
inline void MoveTo(wxUIActionSimulator& input, const wxPoint& screen) {
    input.MouseMove(screen);
    Pump();
}

// The screen's pixels at the rectangle, in screen coordinates.
inline wxImage GrabScreen(const wxRect& rect) {
    // Straight from the X server: reading the root window through wxScreenDC on GTK 3 can
    // give what was on the screen before the last repaints.
    wxImage image(rect.width, rect.height);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return image;
    }
    XSync(display, False);
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                               rect.height, AllPlanes, ZPixmap);
    if (pixels != nullptr) {
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long pixel = XGetPixel(pixels, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
            }
        }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}

// The colour of one pixel of an image.
inline wxColour PixelAt(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A picture of the given size whose every pixel tells its place: red = x, green = y, so
// any piece cut out of it shows where it came from.
inline wxBitmap GradientBitmap(int width, int height) {
    wxImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.SetRGB(x, y, static_cast<unsigned char>(x & 0xff),
                         static_cast<unsigned char>(y & 0xff), 0x80);
        }
    }
    return wxBitmap(image);
}

// A picture of one colour.
inline wxBitmap SolidBitmap(int width, int height, const wxColour& colour) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

}  // namespace gui_test

#endif
