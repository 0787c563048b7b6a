// Writers of the loader's chunks, in every layout, with reference chains.
#include "gamedata/gamedata_chunks.h"

#include <cstring>
#include <stdexcept>

// Builds chunks by appending fields to the byte buffer of a GDWriter, in an older or a newer
// layout where the format has two. Each chunk writer opens its chunk, writes the fields and closes
// it; a position not known yet is reserved and patched once its target is written. GD_LinkChain
// reads and rewrites words already in the buffer, so bytecode has to be written before the
// variables and functions that refer to it. The debug-info, image and ini builders return finished
// bytes or text instead.
static uint32_t GD_ReadU32(const GDWriter& w, size_t at)
{
    uint32_t v;
    std::memcpy(&v, w.bytes.data() + at, 4);
    return v;
}

// The result counts 32-bit words from the start of the chunk's data, and GD_WriteHeader multiplies
// it by 4. Version 10 reads words[0] = 26, which is byte 104; version 13 reads words[3] = 31; from
// 14 on it stays at 32, byte 128. The early returns keep the table index from going below 0.
int64_t GD_RoomOrderWord(uint8_t version)
{
    if (version <= 7)
        return 11;
    if (version <= 9)
        return 25;
    static const int64_t words[] = {26, 28, 30, 31};
    return version <= 13 ? words[version - 10] : 32;
}

size_t GD_WriteHeader(GDWriter& w, const GDHeader& h)
{
    GD_BeginChunk(w, h.id);
    size_t start = GD_Offset(w);
    GD_U8(w, h.quiet);
    GD_U8(w, h.version);
    GD_U16(w, 0);
    GD_U32(w, 0);
    GD_StringRef(w, h.configName);
    GD_U32(w, h.lastInstanceId);
    GD_U32(w, h.lastTileId);
    GD_I32(w, h.gameId);
    for (int i = 0; i < 4; i++)
        GD_U32(w, 0);
    GD_StringRef(w, h.gameName);
    GD_U32(w, static_cast<uint32_t>(h.majorVersion));
    for (int i = 0; i < 3; i++)
        GD_U32(w, 0);
    GD_I32(w, h.windowWidth);
    GD_I32(w, h.windowHeight);
    GD_U32(w, h.infoFlags);
    for (int i = 0; i < 7; i++)
        GD_U32(w, 0);
    GD_StringRef(w, h.displayName); // offset 100
    GD_U64(w, h.value104);
    GD_U64(w, h.value112);
    GD_U32(w, h.steamAppId);
    GD_U32(w, h.debuggerPort);      // offset 124
    // The fields above fill 128 bytes, and those past this version's room order position are cut
    // off before the count is written. Version 15 gives 4 * 32 = 128 and cuts nothing; version 10
    // gives 104 and cuts both 64-bit values, the app id and the port.
    size_t order = start + 4 * static_cast<size_t>(GD_RoomOrderWord(h.version));
    while (GD_Offset(w) < order)
        GD_U32(w, 0);
    w.bytes.resize(order); // versions up to 7 put the room order inside the fields above
    GD_U32(w, static_cast<uint32_t>(h.roomOrder.size()));
    for (int32_t room : h.roomOrder)
        GD_I32(w, room);
    for (int i = 0; i < 10; i++)
        GD_U32(w, 0);
    if (h.version >= 14 && h.majorVersion > 1)
        GD_F32(w, h.gameSpeed);
    // The cut can fall inside a field; a negative length, or one past the end, leaves the chunk
    // whole.
    if (h.truncateTo >= 0 && start + static_cast<size_t>(h.truncateTo) < GD_Offset(w))
        w.bytes.resize(start + static_cast<size_t>(h.truncateTo));
    // References cut off with the chunk are forgotten.
    std::erase_if(w.stringRefs, [&w](const auto& ref) { return ref.first + 4 > w.bytes.size(); });
    GD_EndChunk(w);
    return start;
}

static void GD_WriteConstants(GDWriter& w, const GDOptions& o)
{
    GD_U32(w, static_cast<uint32_t>(o.constants.size()));
    for (const auto& [name, value] : o.constants) {
        GD_StringRef(w, name.c_str());
        GD_StringRef(w, value.c_str());
    }
}

void GD_WriteOptions(GDWriter& w, const GDOptions& o)
{
    GD_BeginChunk(w, "OPTN");
    size_t start = GD_Offset(w);
    if (o.newer) {
        GD_I32(w, INT32_MIN);
        GD_U32(w, o.newerVersion);
        GD_U64(w, o.flags);
        GD_I32(w, 0);
        GD_U32(w, o.windowColour);
        // Nine zero words fill bytes 24 to 59, so the constants start at byte 60.
        for (int i = 24; i < 60; i += 4)
            GD_U32(w, 0);
    } else {
        for (int i = 0; i < 140; i += 4)
            GD_U32(w, 0);
        GD_PatchU32(w, start + 32, o.windowColour);
        // These come after the window colour, so an entry at offset 32 replaces it. Offsets count
        // from the chunk's data and have to stay within 0 to 136, as only 140 bytes exist at this
        // point.
        for (const auto& [offset, value] : o.words)
            GD_PatchU32(w, start + static_cast<size_t>(offset), value);
    }
    GD_WriteConstants(w, o);
    GD_EndChunk(w);
}

// The older layout puts each unit's bytecode right behind its record. The newer one writes all
// records first, then all bytecode, then fills in the offsets, since a record may point at another
// unit's words. The result has one entry per unit in both.
std::vector<size_t> GD_WriteCode(GDWriter& w, const std::vector<GDCode>& units, bool newer)
{
    GD_BeginChunk(w, "CODE");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(units.size()));
    std::vector<size_t> starts;
    std::vector<size_t> offsetFields;
    for (size_t i = 0; i < units.size(); i++) {
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, units[i].name);
        GD_U32(w, static_cast<uint32_t>(4 * units[i].bytecode.size()));
        if (newer) {
            GD_U16(w, static_cast<uint16_t>(units[i].locals));
            // The flags sit above the 13 argument bits: 2 arguments with flags 1 give 0x2002.
            // Flags above 7 lose their upper bits in the 16-bit cast.
            GD_U16(w, static_cast<uint16_t>((units[i].args & 0x1FFF) | (units[i].flags << 13)));
            offsetFields.push_back(GD_ReserveU32(w));
            GD_U32(w, units[i].entry);
        } else {
            starts.push_back(GD_Offset(w));
            for (uint32_t word : units[i].bytecode)
                GD_U32(w, word);
        }
    }
    for (size_t i = 0; newer && i < units.size(); i++) {
        size_t at = GD_Offset(w);
        // A sharing unit gets an entry too, though it writes no words, so that starts keeps the
        // same indices as units; the next loop replaces it.
        starts.push_back(at);
        if (units[i].shareWith >= 0)
            continue;
        for (uint32_t word : units[i].bytecode)
            GD_U32(w, word);
    }
    for (size_t i = 0; newer && i < units.size(); i++) {
        // Entries are resolved in index order, so shareWith should name a unit with bytecode of
        // its own or an earlier one. It is used as an index without a range check.
        size_t at = units[i].shareWith >= 0 ? starts[size_t(units[i].shareWith)] : starts[i];
        starts[i] = at;
        // The stored offset is relative to the field itself, so records sharing bytecode hold
        // different values: fields at 40 and 60 that both point at 100 store 60 and 40.
        GD_PatchU32(w, offsetFields[i], static_cast<uint32_t>(at - offsetFields[i]));
    }
    GD_EndChunk(w);
    return starts;
}

// Writes the chain's deltas into the linked words, keeping the bits of keepMask.
static void GD_LinkChain(GDWriter& w, const std::vector<size_t>& refs, size_t wordOffset, uint32_t keepMask)
{
    for (size_t i = 0; i < refs.size(); i++) {
        // Each word holds the distance to the next reference and the last holds 0. Offsets 100,
        // 140, 120 give 40, -20, 0, so a chain may run backwards.
        int64_t delta = i + 1 < refs.size() ? int64_t(refs[i + 1]) - int64_t(refs[i]) : 0;
        size_t at = refs[i] + wordOffset;
        uint32_t word = GD_ReadU32(w, at);
        // A negative delta is cut to the free bits so that it can't spill into the kept ones: with
        // keepMask 0xF0000000, -20 is stored as 0x0FFFFFEC.
        GD_PatchU32(w, at, (word & keepMask) | (static_cast<uint32_t>(delta) & ~keepMask));
    }
}

void GD_WriteVariables(GDWriter& w, const std::vector<GDVariable>& vars, bool newer, GDVariableCounts counts)
{
    GD_BeginChunk(w, "VARI");
    if (newer) {
        GD_U32(w, counts.globals);
        GD_U32(w, counts.instances);
        GD_U32(w, counts.locals);
    }
    for (const GDVariable& v : vars) {
        GD_StringRef(w, v.name);
        if (newer) {
            GD_I32(w, v.instanceType);
            GD_I32(w, v.variableId);
        }
        // The override changes the stored count alone; the chain below still links every entry of
        // refs.
        GD_U32(w, v.countOverride >= 0 ? static_cast<uint32_t>(v.countOverride) : static_cast<uint32_t>(v.refs.size()));
        GD_U32(w, v.refs.empty() ? 0 : static_cast<uint32_t>(v.refs[0]));
        // The delta goes into the word after the instruction, whose top four bits (newer) or three
        // bits (older) belong to the reference and must survive.
        GD_LinkChain(w, v.refs, 4, newer ? 0xF0000000u : 0xE0000000u);
    }
    GD_EndChunk(w);
}

void GD_WriteFunctions(GDWriter& w, const std::vector<GDFunction>& functions, bool newer,
                       const std::vector<GDCodeLocals>& locals)
{
    GD_BeginChunk(w, "FUNC");
    if (newer)
        GD_U32(w, static_cast<uint32_t>(functions.size()));
    for (const GDFunction& f : functions) {
        GD_StringRef(w, f.name);
        GD_U32(w, static_cast<uint32_t>(f.refs.size()));
        GD_U32(w, f.refs.empty() ? 0 : static_cast<uint32_t>(f.refs[0]));
        // No bits are kept, so the delta replaces the whole word. Newer references already point
        // at that word, older ones at the instruction 4 bytes before it.
        GD_LinkChain(w, f.refs, newer ? 0 : 4, 0);
    }
    if (newer) {
        GD_U32(w, static_cast<uint32_t>(locals.size()));
        for (const GDCodeLocals& unit : locals) {
            GD_U32(w, static_cast<uint32_t>(unit.locals.size()));
            GD_StringRef(w, unit.unitName);
            for (const char* name : unit.locals) {
                GD_U32(w, 0);
                GD_StringRef(w, name);
            }
        }
    }
    GD_EndChunk(w);
}

std::vector<size_t> GD_WriteTexturePageItems(GDWriter& w, const std::vector<int16_t>& pages)
{
    GD_BeginChunk(w, "TPAG");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(pages.size()));
    std::vector<size_t> items;
    for (size_t i = 0; i < pages.size(); i++) {
        // An item is 11 fields of 2 bytes, 22 in all, so each following one needs 2 bytes of
        // padding: an item at 200 is followed by one at 224. The slot is patched after aligning,
        // or it would point at the padding.
        GD_Align(w, 4);
        GD_PatchHere(w, slots[i]);
        items.push_back(GD_Offset(w));
        const int16_t fields[10] = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16};
        for (int16_t f : fields)
            GD_I16(w, f);
        GD_I16(w, pages[i]);
    }
    GD_Align(w, 4);
    GD_EndChunk(w);
    return items;
}

std::vector<size_t> GD_WriteTextures(GDWriter& w, const std::vector<GDTexture>& pages, bool newer)
{
    GD_BeginChunk(w, "TXTR");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(pages.size()));
    std::vector<size_t> imageFields;
    for (size_t i = 0; i < pages.size(); i++) {
        GD_PatchHere(w, slots[i]);
        GD_U32(w, pages[i].flags);
        if (newer)
            GD_U32(w, pages[i].scale);
        imageFields.push_back(GD_ReserveU32(w));
    }
    std::vector<size_t> images;
    // Images need a second pass because the records have to stay together ahead of them. Each
    // image starts on a 128-byte boundary, so one ending at 300 puts the next at 384.
    for (size_t i = 0; i < pages.size(); i++) {
        GD_Align(w, 128);
        GD_PatchHere(w, imageFields[i]);
        images.push_back(GD_Offset(w));
        GD_Bytes(w, pages[i].image.data(), pages[i].image.size());
    }
    GD_EndChunk(w);
    return images;
}

std::vector<uint8_t> GD_PngLikeImage(uint32_t width, uint32_t height, size_t filler)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the high byte first, so a width of 256 becomes 0, 0, 1, 0.
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            png.push_back(static_cast<uint8_t>(v >> s));
    // Five bytes complete the IHDR data (8 bits per channel, RGBA) and four zeros take the place
    // of its checksum, which makes 33 bytes before the filler.
    png.insert(png.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    png.resize(png.size() + filler, 0x5A);
    return png;
}

void GD_WriteCodeIds(GDWriter& w, const char id[4], const std::vector<int32_t>& ids)
{
    GD_BeginChunk(w, id);
    GD_U32(w, static_cast<uint32_t>(ids.size()));
    for (int32_t v : ids)
        GD_I32(w, v);
    GD_EndChunk(w);
}

std::vector<uint8_t> GD_DebugInfoFile(const GDDebugInfo& d)
{
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "DBGI");
    GD_U32(w, static_cast<uint32_t>(d.entries.size()));
    for (uint32_t e : d.entries)
        GD_U32(w, e);
    GD_U32(w, static_cast<uint32_t>(d.offsets.size()));
    std::vector<std::pair<size_t, size_t>> pending;
    for (int64_t offset : d.offsets) {
        // Record positions are unknown until DREC is written, so the field is reserved and paired
        // with its record index: -1 means record 0, -3 means record 2.
        if (offset < 0)
            pending.emplace_back(GD_ReserveU32(w), static_cast<size_t>(-offset - 1));
        else
            GD_U32(w, static_cast<uint32_t>(offset));
    }
    GD_EndChunk(w);
    GD_BeginChunk(w, "INST");
    GD_U32(w, static_cast<uint32_t>(d.instances.size()));
    for (uint32_t e : d.instances)
        GD_U32(w, e);
    GD_EndChunk(w);
    GD_BeginChunk(w, "SCPT");
    if (d.sources.empty()) {
        GD_Bytes(w, d.script.data(), d.script.size());
    } else {
        GD_U32(w, static_cast<uint32_t>(d.sources.size()));
        std::vector<size_t> slots;
        for (size_t i = 0; i < d.sources.size(); i++)
            slots.push_back(GD_ReserveU32(w));
        for (size_t i = 0; i < d.sources.size(); i++) {
            if (d.sources[i].empty())
                continue;
            // The slot points at the length word, not at the text behind it.
            GD_PatchU32(w, slots[i], static_cast<uint32_t>(GD_Offset(w)));
            GD_U32(w, static_cast<uint32_t>(d.sources[i].size()));
            GD_Text(w, d.sources[i]);
        }
    }
    GD_EndChunk(w);
    GD_BeginChunk(w, "DREC");
    std::vector<size_t> records;
    for (const std::string& r : d.records) {
        GD_Align(w, 4);
        records.push_back(GD_Offset(w));
        GD_Text(w, r);
    }
    GD_EndChunk(w);
    for (auto& [at, k] : pending) {
        // An index past the last record throws, and the caller gets no file at all.
        if (k >= records.size())
            throw std::out_of_range("GD_DebugInfoFile: no such debug record");
        GD_PatchU32(w, at, static_cast<uint32_t>(records[k]));
    }
    return GD_Finish(w);
}

std::string GD_DebugLineRecord(const std::vector<std::pair<uint32_t, uint32_t>>& lines)
{
    std::string bytes;
    auto word = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; i++)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
    };
    // The count is in words, not pairs: three lines store 6 and make a record of 28 bytes. Words
    // go low byte first and may hold zero bytes, so the string's size has to be used, not a
    // terminator.
    word(static_cast<uint32_t>(2 * lines.size()));
    for (const auto& [code, character] : lines) {
        word(code);
        word(character);
    }
    return bytes;
}

std::string GD_OptionsIni(const std::vector<GDIniSection>& sections)
{
    std::string text;
    for (const auto& [section, keys] : sections) {
        // Names and values go out unescaped, so a line break inside one would start a new line of
        // the file.
        text += "[" + section + "]\n";
        for (const auto& [key, value] : keys)
            text += key + "=" + value + "\n";
    }
    return text;
}
