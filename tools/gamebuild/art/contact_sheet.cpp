// The contact sheet: every frame of the art, scaled into a cell on a clear ground, labelled "sprite.frame" on a
// grey plate, so the whole set can be looked over at a glance. Only the cells' pixels are touched: the rest of
// the sheet stays as allocated.
#include <cairo.h>

#include <algorithm>
#include <string>

#include "gamebuild/art/art.h"
#include "gamebuild/stages.h"

namespace {

constexpr int CELL = 128, LABEL = 14, COLUMNS = 16;

// Labels in a 3 × 5 pixel figure set of our own (no font enters the build): digits and the point.
const char* const FIGURES[11] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
    "101101111001001", "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111",
    "000000000000010"};

void Label(cairo_t* cr, double x, double y, const std::string& text)
{
    constexpr double DOT = 2;
    for (char c : text) {
        const char* figure = FIGURES[c == '.' ? 10 : c - '0'];
        for (int k = 0; k < 15; k++)
            if (figure[k] == '1')
                cairo_rectangle(cr, x + (k % 3) * DOT, y + (k / 3) * DOT, DOT, DOT);
        x += 4 * DOT;
    }
    cairo_fill(cr);
}

} // namespace

std::vector<uint8_t> Art_ContactSheet(const std::vector<ArtSheetEntry>& entries)
{
    int cells = 0;
    for (const ArtSheetEntry& e : entries)
        cells += e.frames;
    const int rows = std::max(1, (cells + COLUMNS - 1) / COLUMNS);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, COLUMNS * CELL, rows * (CELL + LABEL));
    cairo_t* cr = cairo_create(sheet);
    int cell = 0;
    for (const ArtSheetEntry& e : entries) {
        // The strip as a cairo surface (premultiplied again).
        cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, e.strip->width, e.strip->height);
        cairo_surface_flush(strip);
        unsigned char* data = cairo_image_surface_get_data(strip);
        const int stride = cairo_image_surface_get_stride(strip);
        for (int y = 0; y < e.strip->height; y++)
            for (int x = 0; x < e.strip->width; x++) {
                const uint32_t t = e.strip->texels[size_t(y) * size_t(e.strip->width) + size_t(x)];
                const uint32_t a = t >> 24, r = (t & 0xFF) * a / 255, g = ((t >> 8) & 0xFF) * a / 255,
                               b = ((t >> 16) & 0xFF) * a / 255;
                reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride))[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        cairo_surface_mark_dirty(strip);
        for (int f = 0; f < e.frames; f++, cell++) {
            const double cx = (cell % COLUMNS) * CELL, cy = (cell / COLUMNS) * (CELL + LABEL);
            const double scale = std::min(1.0, (CELL - 4.0) / std::max(e.width, e.height));
            cairo_save(cr);
            cairo_rectangle(cr, cx + 2, cy + 2, e.width * scale, e.height * scale);
            cairo_clip(cr);
            cairo_translate(cr, cx + 2, cy + 2);
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, strip, -double(f) * e.width, 0);
            // Thumbnails: bilinear sampling is enough, and far cheaper than the box filter of cairo's default.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
            cairo_rectangle(cr, cx, cy + CELL, CELL, LABEL);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            Label(cr, cx + 3, cy + CELL + 2, std::to_string(e.sprite) + "." + std::to_string(f));
        }
        cairo_surface_destroy(strip);
    }
    cairo_destroy(cr);
    cairo_surface_flush(sheet);
    // Written straight from the surface, with the fastest compression: the sheet is only looked at.
    const unsigned char* data = cairo_image_surface_get_data(sheet);
    const int stride = cairo_image_surface_get_stride(sheet);
    std::vector<uint8_t> png = Stage_PngRows(COLUMNS * CELL, rows * (CELL + LABEL), [&](int32_t y, uint8_t* row) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < COLUMNS * CELL; x++) {
            const uint32_t t = Art_Unpremultiply(from[x]);
            for (int b = 0; b < 4; b++)
                row[4 * x + b] = uint8_t(t >> (8 * b));
        }
    }, 1);
    cairo_surface_destroy(sheet);
    return png;
}
