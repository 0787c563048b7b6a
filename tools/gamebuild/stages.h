// The asset stages of the build: sprite frames on texture pages, font glyph sheets, sounds. Each stage's
// result is kept in a folder of the build tree, so that the assembly depends on files alone.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamebuild/manifest.h"

constexpr int32_t GB_PAGE_SIZE = 2048;
constexpr int32_t GB_PAGE_BORDER = 2; // transparent pixels around each image (texture interpolation is on)

// Where one image lies on a page.
struct GBPlace {
    int32_t page = 0, x = 0, y = 0, width = 0, height = 0;
};
// Packs images of the given sizes onto pages in a fixed order (height, width, then list position), shelf
// by shelf, each with its border. Returns one place per size.
std::vector<GBPlace> Stage_Pack(const std::vector<std::pair<int32_t, int32_t>>& sizes, int32_t& pageCount);

// An RGBA PNG of the given size; `row(y, pixels)` fills row y's width × 4 bytes before libpng takes it.
// `level` is zlib's compression level with rows unfiltered, or -1 for zlib's default with libpng's choice of
// filter for each row.
std::vector<uint8_t> Stage_PngRows(int32_t width, int32_t height, const std::function<void(int32_t, uint8_t*)>& row,
    int level = -1);

struct GBArtFrame {
    int32_t sprite = 0, frame = 0;
    GBPlace place;
};
// The box of the pixels with alpha above 0 over all of a sprite's frames (inclusive).
struct GBSpriteBox {
    int32_t sprite = 0, left = 0, top = 0, right = 0, bottom = 0;
};
struct GBArt {
    std::vector<std::vector<uint8_t>> pages; // PNG files
    std::vector<GBArtFrame> frames;          // by sprite index, then frame
    std::vector<GBSpriteBox> boxes;          // by sprite index
    std::vector<uint8_t> contactSheet;       // PNG file, for looking at; not part of the game
    std::vector<uint8_t> icon;               // PNG file of the icon sprite's first frame, or empty
};

struct GBGlyph {
    uint16_t character = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0; // x, y within the font's sheet
};
struct GBFontSheet {
    int32_t font = 0;
    GBPlace place;                           // the sheet on the font page
    std::vector<GBGlyph> glyphs;             // ascending by character
};
struct GBFonts {
    std::vector<std::vector<uint8_t>> pages; // PNG files
    std::vector<GBFontSheet> sheets;         // by font index
};

struct GBSoundData {
    int32_t sound = 0;
    bool ogg = false;           // music: Ogg Vorbis; effects: WAV
    std::vector<uint8_t> bytes;
};
struct GBSounds {
    std::vector<GBSoundData> sounds;         // by sound index
};

// Sprite strips from the manifest directory's art/ (palette.txt and one SVG per sprite) or drawn by code;
// problems for a missing or refused source.
GBArt Stage_Art(const GBManifest& m, std::vector<GBProblem>& problems);
// Glyph sheets from the faces the manifest names, found in `fontDirectory`; problems for a missing face.
GBFonts Stage_Fonts(const GBManifest& m, const std::string& fontDirectory, std::vector<GBProblem>& problems);
// Effects from the synthesiser's recipes, music from the manifest directory's music/; problems for a sound
// with neither.
GBSounds Stage_Sounds(const GBManifest& m, std::vector<GBProblem>& problems);

// Keeping a stage's result in a folder and reading it back; false (with a problem) when it cannot be.
bool Stage_SaveArt(const GBArt& art, const std::string& dir, std::vector<GBProblem>& problems);
bool Stage_LoadArt(GBArt& art, const std::string& dir, std::vector<GBProblem>& problems);
bool Stage_SaveFonts(const GBFonts& fonts, const std::string& dir, std::vector<GBProblem>& problems);
bool Stage_LoadFonts(GBFonts& fonts, const std::string& dir, std::vector<GBProblem>& problems);
bool Stage_SaveSounds(const GBSounds& sounds, const std::string& dir, std::vector<GBProblem>& problems);
bool Stage_LoadSounds(GBSounds& sounds, const std::string& dir, std::vector<GBProblem>& problems);

// Files: whole-file reading and writing, and renaming written files into place together.
bool Stage_ReadFile(const std::string& path, std::string& out);
bool Stage_WriteFile(const std::string& path, const void* data, size_t size);
