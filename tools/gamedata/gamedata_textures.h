// Writers of the texture chunks beside TPAG and TXTR: texture groups ("TGIN"), embedded entries ("EMBI"),
// and the raw and PVR page images the texture loader accepts besides PNG.
#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/gamedata_writer.h"

struct GDTextureGroup {
    const char* name = nullptr;     // null writes name offset 0
    // Index lists; an empty one is written as offset 0.
    std::vector<uint32_t> textures; // positions in the TXTR chunk
    std::vector<uint32_t> sprites;
    std::vector<uint32_t> skeletonSprites;
    std::vector<uint32_t> fonts;
    std::vector<uint32_t> tilesets;
};
// "TGIN": version, count, group offsets, then each group's six offsets, its name and its five lists.
void GD_WriteTextureGroups(GDWriter& w, const std::vector<GDTextureGroup>& groups, uint32_t version = 1);

struct GDEmbeddedImage {
    const char* name = nullptr; // null writes offset 0
    size_t entry = 0;           // file offset of a TPAG item; 0 for none
};
// "EMBI": version, count, then {name offset, entry offset} pairs.
void GD_WriteEmbeddedImages(GDWriter& w, const std::vector<GDEmbeddedImage>& images, uint32_t version = 1);

// "RAW " image: width, height, texel kind (1 for 16-bit RGBA4444 texels, else 32-bit), then the texels:
// 0xAABBGGRR words, or 0xRGBA nibbles (red in the top nibble) for the 16-bit kind. Rows top first.
std::vector<uint8_t> GD_RawImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
    bool sixteenBit = false);
// A 52-byte PVR header (height at 4, width at 8, "PVR!" at 44) and `filler` bytes of compressed data.
std::vector<uint8_t> GD_PvrImage(uint32_t width, uint32_t height, size_t filler);
