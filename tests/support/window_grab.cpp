// window_grab TITLE FILE.ppm: reads the pixels of the top-level window with that title, as the X
// server holds them, and writes them as a binary PPM (P6). Exits 0 when written, 1 when no such window
// appeared within a minute or it could not be read or written, 2 on bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/window_close.h"

namespace {

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The first window with the title, waiting up to a minute for it to appear.
Window FindTitled(Display* display, const std::string& title)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<unsigned long> found = WindowClose_FindTitled(display, title);
        if (!found.empty())
            return Window(found.front());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// One colour channel of a pixel, scaled to 8 bits.
unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        shift++;
    unsigned long top = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_grab TITLE FILE.ppm\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_grab: no display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    int status = 1;
    Window window = FindTitled(display, argv[1]);
    XWindowAttributes attributes = {};
    XImage* image = nullptr;
    if (window != 0 && XGetWindowAttributes(display, window, &attributes))
        image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                          ZPixmap);
    if (image != nullptr) {
        std::vector<unsigned char> rgb;
        rgb.reserve(size_t(image->width) * size_t(image->height) * 3);
        for (int y = 0; y < image->height; y++)
            for (int x = 0; x < image->width; x++) {
                unsigned long pixel = XGetPixel(image, x, y);
                rgb.push_back(Channel(pixel, image->red_mask));
                rgb.push_back(Channel(pixel, image->green_mask));
                rgb.push_back(Channel(pixel, image->blue_mask));
            }
        if (FILE* file = std::fopen(argv[2], "wb")) {
            std::fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
            bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
            status = std::fclose(file) == 0 && written ? 0 : 1;
        }
        XDestroyImage(image);
    } else {
        std::fprintf(stderr, "window_grab: no readable window titled \"%s\"\n", argv[1]);
    }
    XCloseDisplay(display);
    return status;
}
