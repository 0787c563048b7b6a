// Texture groups, embedded entries and the raw and PVR page images.
#include "gamedata/gamedata_textures.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes a list at the current offset into the placeholder, or leaves 0 for an empty one.
void GD_List(GDWriter& w, size_t slot, const std::vector<uint32_t>& values)
{
    if (values.empty())
        return;
    GD_PatchHere(w, slot);
    GD_U32(w, static_cast<uint32_t>(values.size()));
    for (uint32_t v : values)
        GD_U32(w, v);
}

void GD_PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // The buffer must already hold at + 4 bytes; nothing is grown here. The copy works at any
    // alignment.
    std::memcpy(b.data() + at, &v, 4);
}

} // namespace

void GD_WriteTextureGroups(GDWriter& w, const std::vector<GDTextureGroup>& groups, uint32_t version)
{
    GD_BeginChunk(w, "TGIN");
    GD_U32(w, version);
    std::vector<size_t> records = GD_BeginList(w, static_cast<uint32_t>(groups.size()));
    for (size_t i = 0; i < groups.size(); i++) {
        const GDTextureGroup& g = groups[i];
        GD_PatchHere(w, records[i]);
        GD_StringRef(w, g.name);
        // All five placeholders are reserved before the first list is written, which keeps the
        // name and the list offsets together as one 24-byte record. The order of the GD_List calls
        // fixes which slot belongs to which list.
        size_t lists[5];
        for (size_t& slot : lists)
            slot = GD_ReserveU32(w);
        GD_List(w, lists[0], g.textures);
        GD_List(w, lists[1], g.sprites);
        GD_List(w, lists[2], g.skeletonSprites);
        GD_List(w, lists[3], g.fonts);
        GD_List(w, lists[4], g.tilesets);
    }
    GD_EndChunk(w);
}

// The pairs stand directly after the count, with no table of record offsets. An entry is written
// as given and not patched later, so the page items must have been written before this chunk for
// their offsets to be known.
void GD_WriteEmbeddedImages(GDWriter& w, const std::vector<GDEmbeddedImage>& images, uint32_t version)
{
    GD_BeginChunk(w, "EMBI");
    GD_U32(w, version);
    GD_U32(w, static_cast<uint32_t>(images.size()));
    for (const GDEmbeddedImage& e : images) {
        GD_StringRef(w, e.name);
        GD_U32(w, static_cast<uint32_t>(e.entry));
    }
    GD_EndChunk(w);
}

std::vector<uint8_t> GD_RawImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
    bool sixteenBit)
{
    size_t texelBytes = sixteenBit ? 2 : 4, n = size_t(width) * height;
    // A 16-byte header plus the texels: a 2 × 2 image of 16-bit texels takes 16 + 4 × 2 = 24
    // bytes. The zero fill covers texels the caller did not supply, and surplus ones are ignored
    // by the loop below. Widening the width first keeps the product from being computed in 32
    // bits.
    std::vector<uint8_t> b(16 + n * texelBytes, 0);
    std::memcpy(b.data(), "RAW ", 4);
    GD_PutU32(b, 4, width);
    GD_PutU32(b, 8, height);
    GD_PutU32(b, 12, sixteenBit ? 1 : 0);
    for (size_t i = 0; i < n && i < texels.size(); i++) {
        if (sixteenBit) {
            // The 16-bit kind takes the low half of each word, so the caller passes texels already
            // packed to 16 bits.
            uint16_t v = static_cast<uint16_t>(texels[i]);
            std::memcpy(b.data() + 16 + 2 * i, &v, 2);
        } else {
            GD_PutU32(b, 16 + 4 * i, texels[i]);
        }
    }
    return b;
}

std::vector<uint8_t> GD_PvrImage(uint32_t width, uint32_t height, size_t filler)
{
    // Header fields that are not set below stay zero. Height comes before width, the reverse of
    // the raw image.
    std::vector<uint8_t> b(52, 0);
    GD_PutU32(b, 0, 52);
    GD_PutU32(b, 4, height);
    GD_PutU32(b, 8, width);
    const uint8_t tag[4] = {'P', 'V', 'R', '!'};
    std::copy(tag, tag + 4, b.begin() + 44);
    b.resize(52 + filler, 0x3C);
    return b;
}
