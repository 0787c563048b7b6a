// Writers of the "ROOM" and "BGND" chunks.
#include "gamedata/gamedata_rooms.h"

#include <cstring>

#include "gamedata/gamedata_writer.h"

// Builds and writes rooms and backgrounds as nested lists of offsets. A list reserves its slots
// first and patches them as its records are laid down; Room does the same for its sublists,
// reserving their words inside the fixed fields and patching them afterwards. Many records are
// plain 32-bit words, so floats enter them through GD_FloatWord, which copies the bits unchanged:
// 1.0f becomes 0x3F800000. Both chunk writers return record offsets by index, with 0 for absent
// entries.
uint32_t GD_FloatWord(float v)
{
    uint32_t word;
    std::memcpy(&word, &v, 4);
    return word;
}

// Negative arguments keep their two's complement bits, so a code of -1 is stored as 0xFFFFFFFF.
// The fixed words set both scales and the image speed to 1, image index and angle to 0, and all
// colour bits on.
GDWords GD_InstanceRecord(int32_t x, int32_t y, int32_t object, int32_t id, int32_t code, int32_t preCode)
{
    return {uint32_t(x), uint32_t(y), uint32_t(object), uint32_t(id), uint32_t(code), GD_FloatWord(1), GD_FloatWord(1),
            GD_FloatWord(1), 0, 0xFFFFFFFFu, GD_FloatWord(0), uint32_t(preCode)};
}

// The body is the count followed by the ids: {7, 9} becomes {2, 7, 9}. Layer copies it unchanged
// because the type is not 3.
GDLayer GD_InstanceLayer(const std::vector<uint32_t>& ids)
{
    GDLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.type = 2;
    layer.body = {uint32_t(ids.size())};
    layer.body.insert(layer.body.end(), ids.begin(), ids.end());
    return layer;
}

static void Words(GDWriter& w, const GDWords& words)
{
    for (uint32_t v : words)
        GD_U32(w, v);
}

// count, offsets, then the records; returns nothing (the list is written where the writer stands).
static void RecordList(GDWriter& w, const std::vector<GDWords>& records)
{
    std::vector<size_t> at = GD_BeginList(w, uint32_t(records.size()));
    for (size_t i = 0; i < records.size(); i++) {
        GD_PatchHere(w, at[i]);
        Words(w, records[i]);
    }
}

// Like RecordList, but word 0 of a record is replaced by a string reference, so the value the
// caller put there is ignored. Records beyond the end of names get a null name.
static void NamedList(GDWriter& w, const std::vector<GDWords>& records, const std::vector<const char*>& names)
{
    std::vector<size_t> at = GD_BeginList(w, uint32_t(records.size()));
    for (size_t i = 0; i < records.size(); i++) {
        GD_PatchHere(w, at[i]);
        GD_StringRef(w, i < names.size() ? names[i] : nullptr);
        for (size_t k = 1; k < records[i].size(); k++)
            GD_U32(w, records[i][k]);
    }
}

static void Layer(GDWriter& w, const GDLayer& l)
{
    GD_StringRef(w, l.name);
    GD_I32(w, l.id);
    GD_I32(w, l.type);
    GD_I32(w, l.depth);
    GD_F32(w, l.x);
    GD_F32(w, l.y);
    GD_F32(w, l.hspeed);
    GD_F32(w, l.vspeed);
    GD_U32(w, l.visible);
    // For these types the body follows straight after the nine common words, without an offset.
    if (l.type != 3) {
        Words(w, l.body);
        return;
    }
    // A braced list is evaluated from left to right, so the array index matches the file order:
    // tiles, sprites, sequences. An absent list keeps its placeholder, while a present but empty
    // one gets an offset to a count of 0.
    size_t lists[3] = {GD_ReserveU32(w), GD_ReserveU32(w), GD_ReserveU32(w)};
    if (l.tiles) {
        GD_PatchHere(w, lists[0]);
        RecordList(w, *l.tiles);
    }
    if (l.sprites) {
        GD_PatchHere(w, lists[1]);
        NamedList(w, *l.sprites, l.spriteNames);
    }
    if (l.sequences) {
        GD_PatchHere(w, lists[2]);
        NamedList(w, *l.sequences, l.sequenceNames);
    }
}

static void Room(GDWriter& w, const GDRoom& r)
{
    GD_StringRef(w, r.name);
    GD_StringRef(w, r.caption);
    GD_I32(w, r.width);
    GD_I32(w, r.height);
    GD_I32(w, r.speed);
    GD_U32(w, r.persistent);
    GD_U32(w, r.colour);
    GD_U32(w, r.showColour);
    GD_I32(w, r.code);
    GD_I32(w, r.flags);
    // The slots are reserved in the order they are declared, which is their order in the file, so
    // reordering the names changes the format.
    size_t backgrounds = GD_ReserveU32(w), views = GD_ReserveU32(w), instances = GD_ReserveU32(w),
           tiles = GD_ReserveU32(w);
    GD_I32(w, r.physics);
    for (int i = 0; i < 4; i++)
        GD_U32(w, 0);
    GD_F32(w, r.gravityX);
    GD_F32(w, r.gravityY);
    GD_F32(w, r.pixelsToMetres);
    // Reserved whatever the flags say, so the fixed part of a room has the same size in both
    // cases.
    size_t layers = GD_ReserveU32(w), sequences = GD_ReserveU32(w);

    GD_PatchHere(w, backgrounds);
    RecordList(w, r.backgrounds);
    GD_PatchHere(w, views);
    RecordList(w, r.views);
    if (r.instances) {
        GD_PatchHere(w, instances);
        std::vector<size_t> at = GD_BeginList(w, uint32_t(r.instances->size()));
        for (size_t i = 0; i < r.instances->size(); i++) {
            // A null entry takes up a slot but has no record, so the table can be longer than the
            // run of records.
            if (!(*r.instances)[i])
                continue;
            GD_PatchHere(w, at[i]);
            Words(w, *(*r.instances)[i]);
        }
    }
    GD_PatchHere(w, tiles);
    RecordList(w, r.tiles);
    // The whole flags value is compared, not single bits: 0x1FFFF writes neither layers nor
    // sequences, 0x20000 writes layers only, and 0x30000 writes both.
    if (r.flags >= 0x20000) {
        GD_PatchHere(w, layers);
        std::vector<size_t> at = GD_BeginList(w, uint32_t(r.layers.size()));
        for (size_t i = 0; i < r.layers.size(); i++) {
            GD_PatchHere(w, at[i]);
            Layer(w, r.layers[i]);
        }
    }
    if (r.flags >= 0x30000) {
        GD_PatchHere(w, sequences);
        // The values follow the count directly; unlike the other lists, this one has no offset
        // table.
        GD_I32(w, int32_t(r.sequences.size()));
        for (int32_t s : r.sequences)
            GD_I32(w, s);
    }
}

std::vector<uint32_t> GD_WriteRooms(GDWriter& w, const std::vector<GDRoom>& rooms)
{
    GD_BeginChunk(w, "ROOM");
    std::vector<size_t> at = GD_BeginList(w, uint32_t(rooms.size()));
    std::vector<uint32_t> records(rooms.size(), 0);
    for (size_t i = 0; i < rooms.size(); i++) {
        if (!rooms[i].present)
            continue;
        GD_PatchHere(w, at[i]);
        // Read before Room writes anything, so it is the same position the slot was just patched
        // with.
        records[i] = uint32_t(GD_Offset(w));
        Room(w, rooms[i]);
    }
    GD_EndChunk(w);
    return records;
}

std::vector<uint32_t> GD_WriteBackgrounds(GDWriter& w, const std::vector<GDBackground>& backgrounds)
{
    GD_BeginChunk(w, "BGND");
    std::vector<size_t> at = GD_BeginList(w, uint32_t(backgrounds.size()));
    std::vector<uint32_t> records(backgrounds.size(), 0);
    for (size_t i = 0; i < backgrounds.size(); i++) {
        const GDBackground& b = backgrounds[i];
        if (!b.present)
            continue;
        GD_PatchHere(w, at[i]);
        records[i] = uint32_t(GD_Offset(w));
        GD_StringRef(w, b.name);
        GD_U32(w, b.transparent);
        GD_U32(w, b.smooth);
        GD_U32(w, b.preload);
        // The item is written after the tile table, whose length varies, so its offset can only be
        // filled in later.
        size_t item = GD_ReserveU32(w);
        GD_I32(w, b.format);
        // Eight words: the seven tile fields and a fixed 0 that separates them from the 64-bit
        // frame time.
        for (int32_t v : {b.tileWidth, b.tileHeight, b.borderX, b.borderY, b.columns, b.framesPerTile, b.tileCount, 0})
            GD_I32(w, v);
        GD_U64(w, uint64_t(b.frameTime));
        for (int32_t v : b.tileTable)
            GD_I32(w, v);
        if (b.hasItem) {
            // A texture-page item: position, size, target, full size, page.
            GD_PatchHere(w, item);
            // Eight zero 16-bit fields take 16 bytes, which puts the full width and height at
            // bytes 16 and 18; the last field is page 0.
            for (int k = 0; k < 8; k++)
                GD_I16(w, 0);
            GD_I16(w, b.itemWidth);
            GD_I16(w, b.itemHeight);
            GD_I16(w, 0);
        }
    }
    GD_EndChunk(w);
    return records;
}
