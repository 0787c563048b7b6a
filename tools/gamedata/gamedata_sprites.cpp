// Writers of the "SPRT" chunk and of "TPAG" items with their full geometry.
#include "gamedata/gamedata_sprites.h"

// Writes sprites and page items, each as an offset table followed by aligned records. A plain
// sprite has its frame count right after the fixed fields; an extended one has -1 there, then a
// version, a kind and the data for that kind. Newer extended sprites may also reserve offsets for
// a sequence and a nine-slice block, patched once those blocks are written behind the data. Both
// chunk writers return offsets in input order.
static void GD_WriteKindData(GDWriter& w, const GDSprite& s, bool countFirst)
{
    if (countFirst)
        GD_I32(w, s.frameCountOverride != GD_NO_OVERRIDE ? s.frameCountOverride : int32_t(s.frames.size()));
    for (uint32_t f : s.frames)
        GD_U32(w, f);
    GD_I32(w, s.maskCount >= 0 ? s.maskCount : int32_t(s.masks.size()));
    for (const auto& m : s.masks)
        GD_Bytes(w, m.data(), m.size());
    GD_Align(w, 4);
}

static void GD_WriteSprite(GDWriter& w, const GDSprite& s, bool newer)
{
    GD_StringRef(w, s.name);
    // The array order is the file order; note that the box runs left, right, bottom, top.
    const int32_t words[] = {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop, s.transparent,
        s.smooth, s.preload, s.bboxMode, s.collisionKind, s.originX, s.originY};
    for (int32_t v : words)
        GD_I32(w, v);
    // 0 means no field was reserved. It cannot be a real position, as the name and other fields
    // come before it.
    size_t sequenceField = 0, nineSliceField = 0;
    if (!s.extended) {
        // The newer format reads a zero count as "the count follows": an empty list is written that way.
        bool empty = s.frameCountOverride == GD_NO_OVERRIDE && s.frames.empty();
        // A lone 0 would make the newer reader take the mask count for the frame count, so an
        // empty newer sprite writes 0, a second 0, then the mask count.
        if (s.countAfterZero || (newer && empty)) {
            GD_I32(w, 0);
            GD_WriteKindData(w, s, true);
        } else {
            GD_I32(w, s.frameCountOverride != GD_NO_OVERRIDE ? s.frameCountOverride : int32_t(s.frames.size()));
            GD_WriteKindData(w, s, false);
        }
        return;
    }
    // Stands where a plain sprite has its frame count and marks the record as extended.
    GD_I32(w, -1);
    GD_I32(w, newer ? s.version : 0);
    GD_I32(w, s.kind);
    if (newer) {
        GD_F32(w, s.speed);
        GD_I32(w, s.speedType);
        // In the newer form version 1 reserves nothing, version 2 the sequence offset, and version
        // 3 both.
        if (s.version >= 2)
            sequenceField = GD_ReserveU32(w);
        if (s.version >= 3)
            nineSliceField = GD_ReserveU32(w);
    }
    // Kind 0 carries frames and masks; other kinds copy bytes prepared by the caller, such as a
    // block from GD_SkeletonBlock.
    if (s.kind == 0)
        GD_WriteKindData(w, s, newer);
    else
        GD_Bytes(w, s.kindData.data(), s.kindData.size());
    GD_Align(w, 4);
    // Needs both the reserved field and the sprite's own setting, so a version 1 sprite writes no
    // sequence block even if one is set.
    if (sequenceField && s.sequence) {
        GD_PatchHere(w, sequenceField);
        GD_U32(w, 0); // the word the reader skips
        // A structured record takes precedence over the raw sequence bytes.
        if (s.sequenceRecord)
            GD_WriteSequenceRecord(w, *s.sequenceRecord);
        else
            GD_Bytes(w, s.sequenceData.data(), s.sequenceData.size());
        GD_Align(w, 4);
    }
    if (nineSliceField && s.nineSlice) {
        GD_PatchHere(w, nineSliceField);
        for (int32_t v : s.nineSliceBox)
            GD_I32(w, v);
        GD_I32(w, s.nineSliceEnabled);
        for (int32_t v : s.tileModes)
            GD_I32(w, v);
    }
}

std::vector<size_t> GD_WriteSprites(GDWriter& w, const std::vector<GDSprite>& sprites, bool newer)
{
    GD_BeginChunk(w, "SPRT");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(sprites.size()));
    std::vector<size_t> records;
    for (size_t i = 0; i < sprites.size(); i++) {
        if (!sprites[i].present) {
            // Keeps the result in step with the input, so records[i] belongs to sprites[i].
            records.push_back(0);
            continue;
        }
        // Aligned before patching, or the slot would point at the padding.
        GD_Align(w, 4);
        GD_PatchHere(w, slots[i]);
        records.push_back(GD_Offset(w));
        GD_WriteSprite(w, sprites[i], newer);
    }
    GD_Align(w, 4);
    GD_EndChunk(w);
    return records;
}

std::vector<size_t> GD_WritePageItems(GDWriter& w, const std::vector<GDPageItem>& items)
{
    GD_BeginChunk(w, "TPAG");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(items.size()));
    std::vector<size_t> offsets;
    for (size_t i = 0; i < items.size(); i++) {
        // An item is 11 fields of 2 bytes, 22 in all, so 2 bytes of padding come before the next
        // one.
        GD_Align(w, 4);
        GD_PatchHere(w, slots[i]);
        offsets.push_back(GD_Offset(w));
        const GDPageItem& e = items[i];
        const int16_t fields[11] = {e.sourceX, e.sourceY, e.sourceWidth, e.sourceHeight, e.targetX, e.targetY,
            e.targetWidth, e.targetHeight, e.fullWidth, e.fullHeight, e.page};
        for (int16_t f : fields)
            GD_I16(w, f);
    }
    GD_Align(w, 4);
    GD_EndChunk(w);
    return offsets;
}
