// Images of the art stage: cairo surfaces as texels, and the boxes of their frames.
#include <cairo.h>

#include <algorithm>

#include "gamebuild/art/art.h"

// Turns cairo's image surfaces into straight-alpha texels and finds the box of visible pixels
// within one frame of a strip. Art_FromSurface passes each pixel through Art_Unpremultiply, which
// divides the alpha out and swaps red and blue, so that red ends in the low byte. Art_FrameBox
// looks only at the alpha, the top byte of a texel.
uint32_t Art_Unpremultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 0)
        return 0;
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (a != 255) {
        // Adding half of a rounds to the nearest value: at a = 128 a stored 64 becomes (16320 +
        // 64) / 128 = 128.
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
    }
    return (a << 24) | (b << 16) | (g << 8) | r;
}

void Art_FromSurface(void* s, ArtImage& out)
{
    cairo_surface_t* surface = static_cast<cairo_surface_t*>(s);
    cairo_surface_flush(surface);
    out.width = cairo_image_surface_get_width(surface);
    out.height = cairo_image_surface_get_height(surface);
    // Filled as converted: no pass of zeros first.
    out.texels.clear();
    out.texels.reserve(size_t(out.width) * size_t(out.height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < out.height; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < out.width; x++)
            out.texels.push_back(Art_Unpremultiply(row[x]));
    }
}

bool Art_FrameBox(const ArtImage& strip, int32_t frameWidth, int32_t frame, int32_t box[4])
{
    // The box starts inverted, so the first visible pixel replaces all four edges; a right edge
    // still at -1 means there was none, and box is left untouched.
    int32_t left = frameWidth, top = strip.height, right = -1, bottom = -1;
    const int32_t x0 = frame * frameWidth;
    for (int32_t y = 0; y < strip.height; y++)
        for (int32_t x = 0; x < frameWidth; x++)
            if (strip.texels[size_t(y) * size_t(strip.width) + size_t(x0 + x)] >> 24) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return false;
    box[0] = left;
    box[1] = top;
    box[2] = right;
    box[3] = bottom;
    return true;
}
