// The art's sources: the palette, one SVG strip per sprite rendered with librsvg, and drawings by code
// (cairo, fixed seeds) for the pictures no hand would draw point by point.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The palette: named colours, each 0xRRGGBB. Every colour of every SVG is one of them.
struct ArtColour {
    std::string name;
    uint32_t rgb = 0;
};
struct ArtPalette {
    std::vector<ArtColour> colours;
    bool Has(uint32_t rgb) const;
    bool Named(const std::string& name) const;
    // The colour of that name; 0 (black) for an unknown name, which Art_ReadPalette's checks rule out for
    // the names the drawings use.
    uint32_t Get(const std::string& name) const;
};
// "name #rrggbb" a line, '#' at the start of a line a comment; false with a message for a malformed line.
bool Art_ReadPalette(const std::string& text, ArtPalette& palette, std::string& error);

// An image in texels 0xAABBGGRR (red in the low byte, as the page writer takes them), not premultiplied.
struct ArtImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> texels;
};

// One of cairo's premultiplied 0xAARRGGBB pixels as a texel.
uint32_t Art_Unpremultiply(uint32_t argb);
// A cairo image surface (ARGB32) as an image.
void Art_FromSurface(void* surface, ArtImage& out);

// What an SVG may not hold: text, images, external references, colours outside the palette. Every
// problem found is appended, one message each; the strip must be `frames` × `width` by `height`.
void Art_CheckSvg(const std::string& text, const ArtPalette& palette, int32_t width, int32_t height, int32_t frames,
    std::vector<std::string>& problems);
// Renders the SVG at its declared size; false with a message when librsvg cannot.
bool Art_RenderSvg(const std::string& text, int32_t width, int32_t height, ArtImage& out, std::string& error);

// A drawing by code: the whole strip (`frames` × `width` by `height`) for the sprite of that name.
struct ArtDrawing {
    const char* sprite;
    void (*draw)(void* cairo, const ArtPalette& palette, int32_t width, int32_t height, int32_t frames);
};
// The drawing for the sprite; nullptr when the sprite is drawn from its SVG.
const ArtDrawing* Art_FindDrawing(const std::string& sprite);
// The colour names the drawings use, so a palette lacking one is refused before anything is drawn.
const std::vector<std::string>& Art_DrawingColours();
bool Art_Draw(const ArtDrawing& drawing, const ArtPalette& palette, int32_t width, int32_t height, int32_t frames,
    ArtImage& out);

// Repeatable noise for the drawings: the same seed gives the same numbers on every machine.
struct ArtRandom {
    uint64_t state;
    explicit ArtRandom(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 32);
    }
    double Unit() { return Next() / 4294967296.0; } // [0, 1)
};

// The box of the pixels with alpha above 0 within one frame of a strip; false when the frame is clear.
bool Art_FrameBox(const ArtImage& strip, int32_t frameWidth, int32_t frame, int32_t box[4]);

// A labelled sheet of every frame, scaled to fit cells, as a PNG file (for looking at, not for the game).
struct ArtSheetEntry {
    int32_t sprite = 0, frames = 0, width = 0, height = 0;
    const ArtImage* strip = nullptr;
};
std::vector<uint8_t> Art_ContactSheet(const std::vector<ArtSheetEntry>& entries);
