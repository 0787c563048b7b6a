// The art stage: every sprite frame drawn and packed onto texture pages.
#include "gamedata/gamedata_chunks.h"
#include "gamebuild/stages.h"

namespace {

// least real: every frame is one flat colour chosen by sprite index and frame; the drawn art (SVG sources
// rendered by librsvg, drawings by code through cairo) replaces it.
uint32_t FlatColour(int32_t sprite, int32_t frame)
{
    const uint32_t r = uint32_t(64 + (sprite * 53) % 160 + 11 * frame) & 0xFF;
    const uint32_t g = uint32_t(64 + (sprite * 97) % 160 + 7 * frame) & 0xFF;
    const uint32_t b = uint32_t(64 + (sprite * 151) % 160 + 5 * frame) & 0xFF;
    return 0xFF000000u | (b << 16) | (g << 8) | r;
}

} // namespace

GBArt Stage_Art(const GBManifest& m)
{
    GBArt art;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (size_t i = 0; i < m.sprites.items.size(); i++) {
        if (!m.sprites.present[i])
            continue;
        const GBSprite& s = m.sprites.items[i];
        for (int32_t f = 0; f < s.frames; f++) {
            art.frames.push_back({int32_t(i), f, {}});
            sizes.emplace_back(s.width, s.height);
        }
    }
    int32_t pageCount = 0;
    std::vector<GBPlace> places = Stage_Pack(sizes, pageCount);
    std::vector<std::vector<uint32_t>> texels(size_t(pageCount),
        std::vector<uint32_t>(size_t(GB_PAGE_SIZE) * GB_PAGE_SIZE, 0));
    for (size_t k = 0; k < art.frames.size(); k++) {
        GBArtFrame& frame = art.frames[k];
        frame.place = places[k];
        const uint32_t colour = FlatColour(frame.sprite, frame.frame);
        std::vector<uint32_t>& page = texels[size_t(frame.place.page)];
        for (int32_t y = 0; y < frame.place.height; y++)
            for (int32_t x = 0; x < frame.place.width; x++)
                page[size_t(frame.place.y + y) * GB_PAGE_SIZE + size_t(frame.place.x + x)] = colour;
    }
    for (const std::vector<uint32_t>& page : texels)
        art.pages.push_back(GD_PngImage(GB_PAGE_SIZE, GB_PAGE_SIZE, page));
    return art;
}
