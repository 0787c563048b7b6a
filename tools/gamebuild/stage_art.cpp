// The art stage: every sprite's strip drawn (its SVG through librsvg, or its drawing by code through cairo),
// cut into frames and packed onto texture pages; each sprite's box and a contact sheet beside them.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "gamebuild/art/art.h"
#include "gamebuild/stages.h"

namespace {

// The strip of one sprite; false with problems when its source is missing or refused.
bool DrawSprite(const GBManifest& m, const ArtPalette& palette, const GBSprite& s, ArtImage& strip,
    std::vector<GBProblem>& problems)
{
    const std::string where = "sprite " + s.name + ": ";
    if (const ArtDrawing* drawing = Art_FindDrawing(s.name)) {
        for (const std::string& name : Art_DrawingColours())
            if (!palette.Named(name)) {
                problems.push_back({"art/palette.txt", 0, "no colour " + name + ", which the drawings use"});
                return false;
            }
        if (!Art_Draw(*drawing, palette, s.width, s.height, s.frames, strip)) {
            problems.push_back({m.file, s.line, where + "its drawing failed"});
            return false;
        }
        return true;
    }
    const std::string file = "art/" + s.name + ".svg";
    std::string text;
    if (!Stage_ReadFile(m.directory + "/" + file, text)) {
        problems.push_back({m.file, s.line, where + "no file " + file});
        return false;
    }
    std::vector<std::string> refused;
    Art_CheckSvg(text, palette, s.width, s.height, s.frames, refused);
    for (const std::string& r : refused)
        problems.push_back({file, 0, r});
    if (!refused.empty())
        return false;
    std::string error;
    if (!Art_RenderSvg(text, s.width * s.frames, s.height, strip, error)) {
        problems.push_back({file, 0, "librsvg: " + error});
        return false;
    }
    return true;
}

// Texels hold red in their low byte: on a little-endian machine their bytes are RGBA already and are
// copied whole; elsewhere they are written byte by byte, so every machine writes the same file.
void CopyTexels(const uint32_t* from, int32_t width, uint8_t* to)
{
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(to, from, size_t(width) * 4);
    else
        for (int32_t x = 0; x < width; x++)
            for (int b = 0; b < 4; b++)
                to[4 * x + b] = uint8_t(from[x] >> (8 * b));
}

// One frame of a sprite's strip as a PNG file of its own.
std::vector<uint8_t> Art_FramePng(const ArtImage& strip, int32_t frameWidth, int32_t frame)
{
    return Stage_PngRows(frameWidth, strip.height, [&](int32_t y, uint8_t* row) {
        CopyTexels(strip.texels.data() + size_t(y) * size_t(strip.width) + size_t(frame) * size_t(frameWidth),
                   frameWidth, row);
    });
}

} // namespace

GBArt Stage_Art(const GBManifest& m, std::vector<GBProblem>& problems)
{
    GBArt art;
    std::string paletteText, error;
    ArtPalette palette;
    if (!Stage_ReadFile(m.directory + "/art/palette.txt", paletteText))
        error = "cannot be read";
    else
        Art_ReadPalette(paletteText, palette, error);
    if (!error.empty()) {
        problems.push_back({"art/palette.txt", 0, error});
        return art;
    }

    std::vector<ArtImage> strips(m.sprites.items.size());
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (size_t i = 0; i < m.sprites.items.size(); i++) {
        if (!m.sprites.present[i])
            continue;
        const GBSprite& s = m.sprites.items[i];
        if (!DrawSprite(m, palette, s, strips[i], problems))
            continue;
        GBSpriteBox box{int32_t(i), s.width, s.height, -1, -1};
        for (int32_t f = 0; f < s.frames; f++) {
            art.frames.push_back({int32_t(i), f, {}});
            sizes.emplace_back(s.width, s.height);
            int32_t b[4];
            if (Art_FrameBox(strips[i], s.width, f, b)) {
                box.left = std::min(box.left, b[0]);
                box.top = std::min(box.top, b[1]);
                box.right = std::max(box.right, b[2]);
                box.bottom = std::max(box.bottom, b[3]);
            }
        }
        if (box.right < 0) {
            problems.push_back({m.file, s.line, "sprite " + s.name + ": every frame is clear"});
            continue;
        }
        art.boxes.push_back(box);
    }
    if (!problems.empty())
        return art;

    // The manifest's check has made sure the icon names a sprite.
    if (int32_t icon = m.sprites.Find(m.game.icon); icon >= 0)
        art.icon = Art_FramePng(strips[size_t(icon)], m.sprites.items[size_t(icon)].width, 0);

    int32_t pageCount = 0;
    std::vector<GBPlace> places = Stage_Pack(sizes, pageCount);
    std::vector<std::vector<size_t>> onPage(static_cast<size_t>(pageCount));
    for (size_t k = 0; k < art.frames.size(); k++) {
        art.frames[k].place = places[k];
        onPage[size_t(places[k].page)].push_back(k);
    }
    for (const std::vector<size_t>& frames : onPage)
        art.pages.push_back(Stage_PngRows(GB_PAGE_SIZE, GB_PAGE_SIZE, [&](int32_t y, uint8_t* row) {
            std::memset(row, 0, size_t(GB_PAGE_SIZE) * 4);
            for (size_t k : frames) {
                const GBArtFrame& frame = art.frames[k];
                const int32_t fy = y - frame.place.y;
                if (fy < 0 || fy >= frame.place.height)
                    continue;
                const ArtImage& strip = strips[size_t(frame.sprite)];
                const uint32_t* from = strip.texels.data() + size_t(fy) * size_t(strip.width) +
                    size_t(frame.frame) * size_t(frame.place.width);
                CopyTexels(from, frame.place.width, row + size_t(frame.place.x) * 4);
            }
        }));

    std::vector<ArtSheetEntry> entries;
    for (size_t i = 0; i < m.sprites.items.size(); i++)
        if (m.sprites.present[i]) {
            const GBSprite& s = m.sprites.items[i];
            entries.push_back({int32_t(i), s.frames, s.width, s.height, &strips[i]});
        }
    art.contactSheet = Art_ContactSheet(entries);
    return art;
}
