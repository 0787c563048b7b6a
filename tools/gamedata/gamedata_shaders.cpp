// The "SHDR" chunk writer.
#include "gamedata/gamedata_shaders.h"

// Writes shaders as an offset table followed by records, turning empty texts into null references.
// A record holds its name, type word, eight sources and attributes, and ends there unless it has
// an extension. The extension block reserves a slot for the blob, which is patched when the bytes
// are placed behind the record.
static void GD_TextRef(GDWriter& w, const std::string& text)
{
    GD_StringRef(w, text.empty() ? nullptr : text.c_str());
}

std::vector<size_t> GD_WriteShaders(GDWriter& w, const std::vector<GDShader>& shaders)
{
    GD_BeginChunk(w, "SHDR");
    GD_U32(w, static_cast<uint32_t>(shaders.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < shaders.size(); i++)
        slots.push_back(GD_ReserveU32(w));
    std::vector<size_t> records(shaders.size(), 0);
    for (size_t i = 0; i < shaders.size(); i++) {
        const GDShader& s = shaders[i];
        if (!s.present)
            continue;
        GD_PatchHere(w, slots[i]);
        records[i] = GD_Offset(w);
        GD_StringRef(w, s.name.c_str());
        bool extension = s.extensionVersion >= 0;
        // Bit 31 tells a reader whether an extension follows, so it is masked out of the type:
        // type 1 gives 1 without an extension and 0x80000001 with one.
        GD_U32(w, (s.type & 0x7FFFFFFFu) | (extension ? 0x80000000u : 0u));
        for (const std::string& source : s.sources)
            GD_TextRef(w, source);
        GD_U32(w, static_cast<uint32_t>(s.attributes.size()));
        for (const std::string& attribute : s.attributes)
            GD_TextRef(w, attribute);
        if (!extension)
            continue;
        GD_I32(w, s.extensionVersion);
        size_t blobSlot = GD_ReserveU32(w);
        GD_U32(w, s.blobSize);
        // Pair 0 was written above; the other three stay zero.
        for (int pair = 1; pair < 4; pair++) {
            GD_U32(w, 0);
            GD_U32(w, 0);
        }
        if (s.extensionVersion != 1) {
            for (int k = 0; k < 4; k++)
                GD_U32(w, 0);
        }
        // An empty blob leaves the slot unpatched, though blobSize has already been written as
        // given. The padding keeps the next record on a multiple of 4.
        if (!s.blob.empty()) {
            GD_PatchHere(w, blobSlot);
            GD_Bytes(w, s.blob.data(), s.blob.size());
            GD_Align(w, 4);
        }
    }
    GD_EndChunk(w);
    return records;
}
