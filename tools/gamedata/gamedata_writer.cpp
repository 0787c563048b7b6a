// Game-data file writer.
#include "gamedata/gamedata_writer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

static void GD_Put(GDWriter& w, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    w.bytes.insert(w.bytes.end(), p, p + length);
}

// Shifting out the low byte first gives little-endian output on any host: 0x1234 with width 2 is
// stored as 34 12.
static void GD_PutLE(GDWriter& w, uint64_t v, int width)
{
    for (int i = 0; i < width; i++)
        w.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Drops all earlier state, strings included. The eight bytes written here also ensure that no
// chunk can start at offset 0, which is why chunkStart can use 0 for "none open".
void GD_Begin(GDWriter& w)
{
    w = GDWriter{};
    GD_Put(w, "FORM", 4);
    GD_U32(w, 0);
}

// Chunks do not nest: GD_EndChunk must run before the next one begins. Exactly four id bytes are
// stored, without a NUL.
void GD_BeginChunk(GDWriter& w, const char id[4])
{
    if (w.chunkStart != 0)
        throw std::logic_error("GD_BeginChunk: a chunk is already open");
    w.chunkStart = w.bytes.size();
    GD_Put(w, id, 4);
    GD_U32(w, 0);
}

void GD_EndChunk(GDWriter& w)
{
    if (w.chunkStart == 0)
        throw std::logic_error("GD_EndChunk: no chunk is open");
    // The length leaves out the chunk's own id and length field: a chunk that starts at 8 and ends
    // at 28 stores 12.
    GD_PatchU32(w, w.chunkStart + 4, static_cast<uint32_t>(w.bytes.size() - w.chunkStart - 8));
    w.chunkStart = 0;
}

// Must come last. References still waiting for GD_WriteStrings would leave zero offsets in the
// file, so they raise an error; a file with no pending references needs no STRG chunk. The bytes
// are moved out, so call GD_Begin before using the writer again.
std::vector<uint8_t> GD_Finish(GDWriter& w)
{
    if (w.chunkStart != 0)
        throw std::logic_error("GD_Finish: a chunk is still open");
    if (!w.stringRefs.empty())
        throw std::logic_error("GD_Finish: string references but no STRG chunk");
    GD_PatchU32(w, 4, static_cast<uint32_t>(w.bytes.size() - 8));
    return std::move(w.bytes);
}

bool GD_SaveFile(const std::vector<uint8_t>& bytes, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed first, even after a short write. Buffered data may reach the disk only at
    // that point, so a failed close counts as a failed save.
    return std::fclose(f) == 0 && ok;
}

size_t GD_Offset(const GDWriter& w) { return w.bytes.size(); }

void GD_Align(GDWriter& w, uint32_t alignment)
{
    // An alignment of 0 or 1 adds nothing, and testing it first avoids a division by zero.
    while (alignment > 1 && w.bytes.size() % alignment != 0)
        w.bytes.push_back(0);
}

void GD_U8(GDWriter& w, uint8_t v) { w.bytes.push_back(v); }
void GD_U16(GDWriter& w, uint16_t v) { GD_PutLE(w, v, 2); }
void GD_I16(GDWriter& w, int16_t v) { GD_PutLE(w, static_cast<uint16_t>(v), 2); }
void GD_U32(GDWriter& w, uint32_t v) { GD_PutLE(w, v, 4); }
void GD_I32(GDWriter& w, int32_t v) { GD_PutLE(w, static_cast<uint32_t>(v), 4); }
void GD_U64(GDWriter& w, uint64_t v) { GD_PutLE(w, v, 8); }

void GD_F32(GDWriter& w, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    GD_U32(w, bits);
}

void GD_F64(GDWriter& w, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    GD_U64(w, bits);
}

void GD_Bytes(GDWriter& w, const void* data, size_t length) { GD_Put(w, data, length); }

void GD_Text(GDWriter& w, const std::string& text)
{
    GD_Put(w, text.data(), text.size());
    w.bytes.push_back(0);
}

size_t GD_ReserveU32(GDWriter& w)
{
    size_t at = w.bytes.size();
    GD_U32(w, 0);
    return at;
}

void GD_PatchU32(GDWriter& w, size_t at, uint32_t v)
{
    // A patch overwrites bytes that already exist and never extends the file.
    if (at + 4 > w.bytes.size())
        throw std::out_of_range("GD_PatchU32: offset past the end of the file");
    for (int i = 0; i < 4; i++)
        w.bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void GD_PatchHere(GDWriter& w, size_t at) { GD_PatchU32(w, at, static_cast<uint32_t>(w.bytes.size())); }

// The number is the text's position in the pool, so strings and stringIndex must grow together.
// Equal texts share one number.
uint32_t GD_StringNumber(GDWriter& w, const std::string& text)
{
    auto it = w.stringIndex.find(text);
    if (it != w.stringIndex.end())
        return it->second;
    uint32_t n = static_cast<uint32_t>(w.strings.size());
    w.strings.push_back(text);
    w.stringIndex.emplace(text, n);
    return n;
}

void GD_StringRef(GDWriter& w, const char* text)
{
    if (text == nullptr) {
        GD_U32(w, 0);
        return;
    }
    uint32_t n = GD_StringNumber(w, text);
    // The offset table is empty until GD_WriteStrings fills it, so before that every reference
    // takes the placeholder path below.
    if (n < w.stringTextOffsets.size()) {  // the STRG chunk is already written
        GD_U32(w, w.stringTextOffsets[n]);
        return;
    }
    if (w.stringsWritten)
        throw std::logic_error("GD_StringRef: a new string after the STRG chunk was written");
    w.stringRefs.emplace_back(GD_ReserveU32(w), n);
}

// Runs once, after all new strings have been referenced and while no chunk is open. Chunks written
// later can still refer to pooled strings, whose offsets stay in stringTextOffsets.
void GD_WriteStrings(GDWriter& w)
{
    if (w.stringsWritten)
        throw std::logic_error("GD_WriteStrings: the STRG chunk is already written");
    GD_BeginChunk(w, "STRG");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(w.strings.size()));
    w.stringTextOffsets.assign(w.strings.size(), 0);
    for (size_t i = 0; i < w.strings.size(); i++) {
        // Aligns the length field; the text starts four bytes after it. With "spr" at 100, the
        // length takes 100 to 103, the text starts at 104, its NUL is at 107 and the next record
        // begins at 108.
        GD_Align(w, 4);
        GD_PatchHere(w, slots[i]);
        GD_U32(w, static_cast<uint32_t>(w.strings[i].size()));
        w.stringTextOffsets[i] = static_cast<uint32_t>(w.bytes.size());
        GD_Text(w, w.strings[i]);
    }
    GD_Align(w, 4);
    GD_EndChunk(w);
    // The placeholders may lie in any chunk written so far, since patching works on absolute
    // offsets. Clearing the list afterwards is what lets GD_Finish pass.
    for (auto& [at, n] : w.stringRefs)
        GD_PatchU32(w, at, w.stringTextOffsets[n]);
    w.stringRefs.clear();
    w.stringsWritten = true;
}

// The slots are contiguous and start at zero, so a caller that skips a record leaves offset 0 for
// it. The others are filled with GD_PatchHere just before their record is written.
std::vector<size_t> GD_BeginList(GDWriter& w, uint32_t count)
{
    GD_U32(w, count);
    std::vector<size_t> slots(count);
    for (uint32_t i = 0; i < count; i++)
        slots[i] = GD_ReserveU32(w);
    return slots;
}

void GD_WriteScripts(GDWriter& w, const std::vector<GDScript>& scripts)
{
    GD_BeginChunk(w, "SCPT");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(scripts.size()));
    for (size_t i = 0; i < scripts.size(); i++) {
        // Skipping only the record keeps the slot, so the scripts after it keep their index.
        if (!scripts[i].present)
            continue;
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, scripts[i].name);
        GD_U32(w, scripts[i].codeIndex);
    }
    GD_EndChunk(w);
}
