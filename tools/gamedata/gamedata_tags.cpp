// The "TAGS" chunk writer.
#include "gamedata/gamedata_tags.h"

#include <map>

#include "gamedata/gamedata_writer.h"

// Packs both values into one word: kind 2 with index 5 gives 0x02000005. Just the low 24 bits of
// the index are kept, so a negative index cannot spill into the kind byte. The shift runs on
// unsigned values so that a kind of 128 or more does not overflow a signed int.
int32_t GD_TagKey(int32_t kind, int32_t index)
{
    return static_cast<int32_t>(uint32_t(kind) << 24 | (uint32_t(index) & 0xFFFFFFu));
}

size_t GD_WriteTags(GDWriter& w, const GDTags& tags)
{
    GD_BeginChunk(w, "TAGS");
    size_t data = GD_Offset(w);
    GD_U32(w, tags.version);
    std::vector<size_t> tagSlots = GD_BeginList(w, static_cast<uint32_t>(tags.tags.size()));
    std::vector<size_t> entrySlots = GD_BeginList(w, static_cast<uint32_t>(tags.entries.size()));
    // Each text once; the tag list and the entries refer to the same offsets.
    std::map<std::string, uint32_t> stored;
    // Writes the text at the current offset on its first use, so it may run only where loose text
    // can stand, before the entry records begin.
    auto textOffset = [&](const std::string& text) {
        auto found = stored.find(text);
        if (found != stored.end())
            return found->second;
        uint32_t at = static_cast<uint32_t>(GD_Offset(w));
        GD_Text(w, text);
        stored.emplace(text, at);
        return at;
    };
    for (size_t i = 0; i < tags.tags.size(); i++)
        GD_PatchU32(w, tagSlots[i], textOffset(tags.tags[i]));
    // The offsets are collected in a pass of their own, because a text stored while a record is
    // being written would land between that record's words.
    std::vector<std::vector<uint32_t>> entryTexts;
    for (const GDTagEntry& entry : tags.entries) {
        std::vector<uint32_t> offsets;
        for (const char* tag : entry.tags)
            offsets.push_back(tag ? textOffset(tag) : 0);
        entryTexts.push_back(offsets);
    }
    // Texts end at any byte; the records that follow hold 32-bit words and start on a multiple of
    // 4.
    GD_Align(w, 4);
    for (size_t i = 0; i < tags.entries.size(); i++) {
        GD_PatchHere(w, entrySlots[i]);
        GD_I32(w, tags.entries[i].key);
        GD_U32(w, static_cast<uint32_t>(entryTexts[i].size()));
        for (uint32_t offset : entryTexts[i])
            GD_U32(w, offset);
    }
    GD_EndChunk(w);
    return data;
}
