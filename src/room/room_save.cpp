// The saved room state: the room's settings, views, legacy tiles, layers and both instance lists.
#include <cmath>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "data/buffer_fields.h"
#include "instance/instance.h"
#include "instance/room_entry.h"
#include "room/layer_manager.h"
#include "room/room_operations.h"
#include "room_record/layer.h"
#include "room_record/room.h"
#include "script/runtime_error.h"

// Toward zero, with values outside int32 held at its ends and NaN as 0.
static int32_t Room_Truncate(float v)
{
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    // In range by now, so the cast just drops the fraction: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<int32_t>(v);
}

// A method is no script the save can name: -1.
static int32_t Room_ScriptValue(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_OBJECT)
        return -1;
    return ZyGetInt32(value, 0);
}

// The count goes into the buffer ahead of the records, so the loop that follows each call must
// filter by the same kind, or the reader would lose its place.
static int32_t Layer_CountKind(const CLayer* layer, uint32_t kind)
{
    int32_t n = 0;
    for (const CLayerElementBase* e = layer->first; e; e = e->next)
        n += e->kind == kind;
    return n;
}

// The order of the writes is the format. Room_Deserialise hands the same buffer to
// CLayerManager::DeserialiseLayer for each layer, so a field added or moved here must be matched
// there. Each of the four element groups is a count and then its records; elements of other kinds,
// instances among them, leave no trace in the layer record.
void Room_SerialiseLayer(CLayer* layer, IBuffer* b)
{
    BufferField_WriteI32(b, layer->id);
    BufferField_WriteString(b, layer->name);
    BufferField_WriteI32(b, layer->depth);
    for (float v : {layer->x, layer->y, layer->hspeed, layer->vspeed})
        BufferField_WriteF32(b, v);
    BufferField_WriteBool(b, layer->visible);
    BufferField_WriteBool(b, layer->dynamic);
    BufferField_WriteI32(b, Room_ScriptValue(&layer->beginScript));
    BufferField_WriteI32(b, Room_ScriptValue(&layer->endScript));
    BufferField_WriteI32(b, layer->shader);

    BufferField_WriteI32(b, Layer_CountKind(layer, LAYER_ELEMENT_BACKGROUND));
    for (CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_BACKGROUND)
            continue;
        // An element without its data still counts: it is written with defaults.
        CLayerBackground none{};
        const CLayerBackground* g = static_cast<CLayerBackgroundElement*>(e)->background;
        if (!g)
            g = &none;
        BufferField_WriteBool(b, g->visible);
        BufferField_WriteBool(b, g->foreground);
        BufferField_WriteI32(b, g->spriteIndex);
        BufferField_WriteBool(b, g->htiled);
        BufferField_WriteBool(b, g->vtiled);
        BufferField_WriteF32(b, g->xscale);
        BufferField_WriteF32(b, g->yscale);
        BufferField_WriteBool(b, g->stretch);
        BufferField_WriteI32(b, g->blend);
        BufferField_WriteF32(b, g->alpha);
        BufferField_WriteF32(b, g->imageIndex);
        BufferField_WriteF32(b, g->imageSpeed);
        BufferField_WriteI32(b, g->speedType);
    }
    BufferField_WriteI32(b, Layer_CountKind(layer, LAYER_ELEMENT_TILEMAP));
    for (CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_TILEMAP)
            continue;
        const auto* t = static_cast<CLayerTilemapElement*>(e);
        BufferField_WriteI32(b, t->tileset);
        BufferField_WriteString(b, t->name);
        BufferField_WriteF32(b, t->x);
        BufferField_WriteF32(b, t->y);
        // A tilemap without tile data is saved as 0 by 0, so the word loop below does not run and
        // the null pointer is never read.
        int32_t width = t->tiles ? t->width : 0;
        int32_t height = t->tiles ? t->height : 0;
        BufferField_WriteI32(b, width);
        BufferField_WriteI32(b, height);
        BufferField_WriteF32(b, t->frame);
        // Widened before multiplying: 50000 by 50000 cells is 2.5 billion, more than an int32 can
        // hold.
        int64_t words = int64_t(width) * height;
        for (int64_t w = 0; w < words; w++)
            BufferField_WriteU32(b, t->tiles[w]);
        BufferField_WriteU32(b, t->mask);
    }
    // Sprites are saved by their settings and place. The current image index and the frame
    // position are not among the fields.
    BufferField_WriteI32(b, Layer_CountKind(layer, LAYER_ELEMENT_SPRITE));
    for (CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_SPRITE)
            continue;
        const auto* s = static_cast<CLayerSpriteElement*>(e);
        BufferField_WriteI32(b, s->spriteIndex);
        BufferField_WriteF32(b, s->imageSpeed);
        BufferField_WriteI32(b, s->speedType);
        for (float v : {s->xscale, s->yscale, s->angle})
            BufferField_WriteF32(b, v);
        BufferField_WriteU32(b, s->blend);
        for (float v : {s->alpha, s->x, s->y})
            BufferField_WriteF32(b, v);
    }
    BufferField_WriteI32(b, Layer_CountKind(layer, LAYER_ELEMENT_TILE));
    for (CLayerElementBase* e = layer->first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_TILE)
            continue;
        const auto* t = static_cast<CLayerTileElement*>(e);
        BufferField_WriteBool(b, t->visible);
        BufferField_WriteI32(b, t->spriteIndex);
        BufferField_WriteF32(b, t->x);
        BufferField_WriteF32(b, t->y);
        BufferField_WriteI32(b, t->width);
        BufferField_WriteI32(b, t->height);
        for (float v : {t->xscale, t->yscale, t->spare})
            BufferField_WriteF32(b, v);
        BufferField_WriteU32(b, t->blend);
        BufferField_WriteF32(b, t->alpha);
        BufferField_WriteI32(b, t->left);
        BufferField_WriteI32(b, t->top);
    }
}

// Writes settings, backgrounds, views, legacy tiles, layers, active instances and deactivated
// instances, in the order Room_Deserialise reads them. The two functions have to change together.
// The room's name is not part of the block.
void Room_Serialise(CRoom* room, IBuffer* b)
{
    // While errors are only recorded the room is written all the same, without its physics state.
    if (room->m_physicsWorld)
        RaiseError("ERROR: game_save unavailable for rooms using physics");
    BufferField_WriteString(b, room->m_caption);
    BufferField_WriteI32(b, room->m_width);
    BufferField_WriteI32(b, room->m_height);
    BufferField_WriteI32(b, room->m_speed);
    BufferField_WriteBool(b, room->m_persistent);
    BufferField_WriteU32(b, room->m_backgroundColour);
    BufferField_WriteBool(b, room->m_showBackgroundColour);
    BufferField_WriteString(b, room->m_codeText);
    // Backgrounds and views go out without a count, since both sides loop over the same fixed
    // arrays. Changing an array's size would change the format.
    for (const CRoomBackground& g : room->m_backgrounds) {
        BufferField_WriteBool(b, g.visible);
        BufferField_WriteBool(b, g.foreground);
        BufferField_WriteI32(b, g.index);
        BufferField_WriteF32(b, g.x);
        BufferField_WriteF32(b, g.y);
        BufferField_WriteBool(b, g.htiled);
        BufferField_WriteBool(b, g.vtiled);
        for (float v : {g.hspeed, g.vspeed, g.xscale, g.yscale})
            BufferField_WriteF32(b, v);
        BufferField_WriteI32(b, g.blend);
        BufferField_WriteF32(b, g.alpha);
    }
    BufferField_WriteBool(b, room->m_viewsEnabled);
    for (const CRoomView& v : room->m_views) {
        BufferField_WriteBool(b, v.visible);
        // View areas are floats in memory but integers in the save, so an xview of 10.75 comes
        // back as 10.
        for (float f : {v.xview, v.yview, v.wview, v.hview})
            BufferField_WriteI32(b, Room_Truncate(f));
        for (int32_t i : {v.xport, v.yport, v.wport, v.hport})
            BufferField_WriteI32(b, i);
        BufferField_WriteF32(b, v.angle);
        for (int32_t i : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surfaceId, v.cameraId})
            BufferField_WriteI32(b, i);
    }
    BufferField_WriteI32(b, room->m_tileCount);
    for (int32_t i = 0; i < room->m_tileCount && room->m_tiles; i++) {
        const CRoomTile& t = room->m_tiles[i];
        BufferField_WriteF32(b, t.x);
        BufferField_WriteF32(b, t.y);
        for (int32_t v : {t.background, t.left, t.top, t.width, t.height})
            BufferField_WriteI32(b, v);
        BufferField_WriteF32(b, t.depth);
        BufferField_WriteI32(b, t.id);
        BufferField_WriteF32(b, t.xscale);
        BufferField_WriteF32(b, t.yscale);
        // The cast keeps the bits of the colour, and the reader casts them back to unsigned.
        BufferField_WriteI32(b, static_cast<int32_t>(t.blend));
        BufferField_WriteF32(b, t.alpha);
        BufferField_WriteBool(b, t.visible);
    }
    // The reader loops by this number, so m_layerCount must agree with the length of the chain
    // walked below. The same holds for the counts of the two instance chains.
    BufferField_WriteI32(b, room->m_layerCount);
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->next)
        Room_SerialiseLayer(layer, b);
    // The chain is written from first to last, that is in ascending depth, and reading inserts by
    // depth again.
    BufferField_WriteI32(b, room->m_active.count);
    for (CInstance* instance = room->m_active.first; instance; instance = instance->m_roomNext)
        instance->Serialise(b);
    BufferField_WriteI32(b, room->m_deactivated.count);
    for (CInstance* instance = room->m_deactivated.first; instance; instance = instance->m_roomNext)
        instance->Serialise(b);
}

// The fewest bytes a saved tile, layer and instance can take: each count is held to what is left.
constexpr int64_t ROOM_SAVED_TILE_BYTES = 14 * 4;
// Eleven 4-byte fields (id, depth, four floats, two bools, two scripts, shader), at least one byte
// for the name and four element counts make 61 bytes. With 600 bytes left, no more than 9 layers
// could fit.
constexpr int64_t ROOM_SAVED_LAYER_BYTES = 11 * 4 + 1 + 4 * 4;
// 176 bytes for one instance; it must not exceed the smallest record that CInstance::Serialise can
// write, or valid counts near the end of a buffer would be refused.
constexpr int64_t ROOM_SAVED_INSTANCE_BYTES = 44 * 4;

// Reads one counted instance list, called first for the active and then for the deactivated one.
// The layers must be in the room by then, because instances of the current room are put onto them
// here.
static bool Room_ReadInstances(CRoom* room, BufferFieldReader* s, bool current, bool deactivated, bool checkOnly)
{
    int32_t count = s->Count(ROOM_SAVED_INSTANCE_BYTES);
    for (int32_t i = 0; i < count && s->ok; i++) {
        // A blank instance without an object; Deserialise fills it from the buffer.
        auto* instance = new CInstance(0, 0, 0, -1, false);
        bool read = instance->Deserialise(s->buffer, current, checkOnly);
        // A checked instance joins no list, map, layer or tree and goes without events.
        if (!read || checkOnly) {
            // The instance has joined nothing yet, so a plain delete is enough. A good read in
            // check mode leaves s->ok true and the loop continues; a failed read sets it false,
            // which ends the loop.
            delete instance;
            s->ok = read;
            continue;
        }
        Instance_Adopt(instance);
        // As a root the instance is kept from the collector until Room_DeleteInstance or a
        // clearing of the list drops it.
        Instance_AddRoot(instance);
        if (deactivated) {
            // The flag must agree with the list the instance is in, because Room_DeleteInstance
            // chooses the chain to unlink from by this flag alone.
            instance->m_instanceFlags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
            InstanceChain_Append(&room->m_deactivated, instance);
        } else {
            instance->m_instanceFlags &= ~INSTANCE_FLAG_IN_DEACTIVATED_LIST;
            // Inserted by depth rather than appended: DrawRoom walks the active list backwards and
            // relies on its ascending depth.
            InstanceChain_InsertByDepth(&room->m_active, instance);
        }
        // Instances of a room that is not current stay out of the id map and off the layers, and
        // wait in the room's own lists.
        if (current) {
            InstanceIdMap_Add(instance);
            CLayerManager::AddInstance(room, instance);
        }
    }
    return s->ok;
}

// The room is filled in place, so a false return leaves it partly overwritten and the caller has
// to discard it. Instances and layers are added to what the room holds, which is why it must be
// freshly made.
bool Room_Deserialise(CRoom* room, IBuffer* b, bool isCurrent, bool checkOnly)
{
    // A check must not touch the running game, so it overrides the caller's isCurrent before that
    // is used anywhere.
    if (checkOnly)
        isCurrent = false;
    BufferFieldReader s{b};
    MemoryManager::Free(room->m_caption);
    room->m_caption = s.String();
    room->m_width = s.I32();
    room->m_height = s.I32();
    room->m_speed = s.I32();
    // Bools take four bytes in the save, and a value other than 0 reads as true.
    room->m_persistent = s.I32() != 0;
    room->m_backgroundColour = s.U32();
    room->m_showBackgroundColour = s.I32() != 0;
    MemoryManager::Free(room->m_codeText);
    room->m_codeText = s.String();
    for (CRoomBackground& g : room->m_backgrounds) {
        g.visible = s.I32() != 0;
        g.foreground = s.I32() != 0;
        g.index = s.I32();
        g.x = s.F32();
        g.y = s.F32();
        g.htiled = s.I32() != 0;
        g.vtiled = s.I32() != 0;
        g.hspeed = s.F32();
        g.vspeed = s.F32();
        g.xscale = s.F32();
        g.yscale = s.F32();
        g.blend = s.I32();
        g.alpha = s.F32();
    }
    room->m_viewsEnabled = s.I32() != 0;
    for (CRoomView& v : room->m_views) {
        v.visible = s.I32() != 0;
        // The whole numbers written by Room_Serialise turn back into floats here, without the
        // fraction they had before saving.
        for (float* f : {&v.xview, &v.yview, &v.wview, &v.hview})
            *f = static_cast<float>(s.I32());
        for (int32_t* i : {&v.xport, &v.yport, &v.wport, &v.hport})
            *i = s.I32();
        v.angle = s.F32();
        for (int32_t* i : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object, &v.surfaceId, &v.cameraId})
            *i = s.I32();
    }
    // The fixed part is read without tests between its fields; this one test covers it all, before
    // a count is used to size memory.
    if (!s.ok)
        return false;

    int32_t tiles = s.Count(ROOM_SAVED_TILE_BYTES);
    MemoryManager::Free(room->m_tiles);
    room->m_tiles = nullptr;
    // The count restarts at 0 and grows as tiles arrive, while the capacity is set to the full
    // number at once.
    room->m_tileCount = room->m_tileCapacity = 0;
    if (tiles > 0) {
        room->m_tiles = static_cast<CRoomTile*>(
            MemoryManager::Alloc(sizeof(CRoomTile) * static_cast<size_t>(tiles), __FILE__, __LINE__, true));
        room->m_tileCapacity = tiles;
    }
    for (int32_t i = 0; i < tiles && s.ok; i++) {
        // Each tile is built in a local and stored once all its fields have been read, so a buffer
        // that ends in mid-tile adds no half-filled entry to m_tileCount.
        CRoomTile t{};
        t.x = s.F32();
        t.y = s.F32();
        t.background = s.I32();
        t.left = s.I32();
        t.top = s.I32();
        t.width = s.I32();
        t.height = s.I32();
        t.depth = s.F32();
        t.id = s.I32();
        t.xscale = s.F32();
        t.yscale = s.F32();
        t.blend = static_cast<uint32_t>(s.I32());
        t.alpha = s.F32();
        t.visible = s.I32() != 0;
        if (s.ok)
            room->m_tiles[room->m_tileCount++] = t;
    }
    // Points at the last tile read, or is -1 when there are none.
    room->m_cachedTile = room->m_tileCount - 1;
    if (!s.ok)
        return false;

    int32_t layers = s.Count(ROOM_SAVED_LAYER_BYTES);
    // The layer is read straight from the buffer, past the field reader, so its result has to be
    // put into s.ok to stop the loop and fail the load.
    for (int32_t i = 0; i < layers && s.ok; i++)
        s.ok = CLayerManager::DeserialiseLayer(room, b);
    if (!s.ok)
        return false;
    // The active list comes first in the buffer. If it fails, the second call is skipped, since
    // the position in the buffer no longer means anything.
    return Room_ReadInstances(room, &s, isCurrent, false, checkOnly)
           && Room_ReadInstances(room, &s, isCurrent, true, checkOnly);
}
