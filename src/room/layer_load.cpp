// A room's layers: read from the game data, copied into the running room, and read back from a save.
#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"
#include "data/buffer.h"
#include "data/buffer_fields.h"
#include "format/game_file.h"
#include "format/game_reader.h"
#include "room/layer_manager.h"
#include "room/layer_script.h"
#include "room_record/room.h"

namespace {

// Words of a record, all inside the file (checked once for the whole record).
int32_t Word(GameReader* r, int64_t record, int32_t index)
{
    // Starts at 0 so that v has a value even if the read fails; callers check the whole record
    // first. The index counts 32-bit words from the record's start: word 9 is byte 36.
    int32_t v = 0;
    GameReader_I32(r, record + 4 * int64_t(index), &v);
    return v;
}

float WordF(GameReader* r, int64_t record, int32_t index)
{
    float v = 0;
    GameReader_F32(r, record + 4 * int64_t(index), &v);
    return v;
}

bool ReadName(GameReader* r, int64_t record, const char** name)
{
    uint32_t offset;
    return GameReader_U32(r, record, &offset) && GameReader_Text(r, offset, name);
}

void AddLoaded(CRoom* room, CLayer* layer, CLayerElementBase* element)
{
    // Passes build as false: loading only describes the room, and binding to live instances or
    // creating sequence instances waits for BuildElement. AddElement gives the element its id
    // here, which CopyRoomLayers later carries over.
    CLayerManager::AddElement(room, layer, element, false);
}

// {count, offsets} of `recordWords`-word records; calls make(record offset) for each.
// What sprite and sequence records share: name, position, scales, blend and alpha, speed type, angle.
template <typename Element>
void ReadPlacement(GameReader* r, int64_t record, const char* name, Element* e)
{
    // One word holds both colour and alpha: the low 24 bits become the blend, so 0x80FFFFFF gives
    // 0xFFFFFF, and Layer_ColourAlpha works the alpha out from the whole word. Words 1, 7 and 9
    // are left to the caller, because sprites and sequences put them in different fields.
    uint32_t colour = static_cast<uint32_t>(Word(r, record, 6));
    e->name = name;
    e->x = static_cast<float>(Word(r, record, 2));
    e->y = static_cast<float>(Word(r, record, 3));
    e->xscale = WordF(r, record, 4);
    e->yscale = WordF(r, record, 5);
    e->blend = colour & 0xFFFFFF;
    e->alpha = Layer_ColourAlpha(colour);
    e->speedType = Word(r, record, 8);
    e->angle = WordF(r, record, 10);
}

template <typename Make>
bool ReadAssetList(GameReader* r, uint32_t list, int32_t recordWords, Make make)
{
    // A zero offset means the list is absent, which counts as success, as does a count of zero or
    // less.
    if (list == 0)
        return true;
    int32_t count;
    if (!GameReader_I32(r, list, &count))
        return false;
    if (count <= 0)
        return true;
    // The offset table is checked in one go, in 64 bits so that a huge count cannot wrap. With the
    // list at 1000 and a count of 3, the table is the 12 bytes from 1004; this is why the read in
    // the loop needs no test of its own.
    if (!GameReader_Check(r, int64_t(list) + 4, int64_t(count) * 4))
        return GameReader_Fault(r, list);
    for (int32_t i = 0; i < count; i++) {
        uint32_t record;
        GameReader_U32(r, int64_t(list) + 4 + 4 * int64_t(i), &record);
        // Each record is checked in full before make sees it, which is what lets the callbacks use
        // Word without tests. A fault is reported at the table entry, not at the record: entry 2
        // of a list at 1000 is at 1012.
        if (record == 0 || !GameReader_Check(r, record, 4 * int64_t(recordWords)))
            return GameReader_Fault(r, int64_t(list) + 4 + 4 * int64_t(i));
        if (!make(int64_t(record)))
            return false;
    }
    return true;
}

// Reads the part of a layer record that depends on its type. The shared header is nine words, 36
// bytes, so each case begins at word 9 and checks the range it will use. Elements added before a
// failure stay on the layer, which the room already owns.
bool LoadElements(CRoom* room, CLayer* layer, GameReader* r, int64_t at, int32_t type)
{
    switch (type) {
    case 1: {
        if (!GameReader_Check(r, at + 36, 40))
            return GameReader_Fault(r, at + 36);
        CLayerBackgroundElement* e = CLayerManager::NewBackgroundElement();
        // The fields below are filled by position, so their order must match the declaration of
        // CLayerBackground. Words 9 to 18 are the ten words checked above.
        auto* b = static_cast<CLayerBackground*>(MemoryManager::Alloc(sizeof(CLayerBackground), __FILE__, __LINE__, true));
        uint32_t colour = static_cast<uint32_t>(Word(r, at, 15));
        *b = CLayerBackground{Word(r, at, 9) != 0, Word(r, at, 10) != 0, Word(r, at, 11), Word(r, at, 12) != 0,
                              Word(r, at, 13) != 0, 1.0f, 1.0f, Word(r, at, 14) != 0,
                              static_cast<int32_t>(colour & 0xFFFFFF), Layer_ColourAlpha(colour), WordF(r, at, 16),
                              WordF(r, at, 17), Word(r, at, 18)};
        e->background = b;
        e->name = layer->name;
        AddLoaded(room, layer, e);
        return true;
    }
    case 2: {
        int32_t n;
        if (!GameReader_I32(r, at + 36, &n))
            return false;
        if (n <= 0)
            return true;
        if (!GameReader_Check(r, at + 40, int64_t(n) * 4))
            return GameReader_Fault(r, at + 36);
        for (int32_t i = 0; i < n; i++) {
            CLayerInstanceElement* e = CLayerManager::NewInstanceElement();
            e->instanceId = Word(r, at, 10 + i);
            AddLoaded(room, layer, e);
        }
        return true;
    }
    case 3: {
        // Three list offsets: tiles, sprites and sequences, in that order. The ok chain stops at
        // the first list that fails, so later lists are not read.
        if (!GameReader_Check(r, at + 36, 12))
            return GameReader_Fault(r, at + 36);
        bool ok = ReadAssetList(r, static_cast<uint32_t>(Word(r, at, 9)), 12, [&](int64_t t) {
            CLayerTileElement* e = CLayerManager::NewTileElement();
            uint32_t colour = static_cast<uint32_t>(Word(r, t, 11));
            e->visible = true;
            e->x = static_cast<float>(Word(r, t, 0));
            e->y = static_cast<float>(Word(r, t, 1));
            e->spriteIndex = Word(r, t, 2);
            e->left = Word(r, t, 3);
            e->top = Word(r, t, 4);
            e->width = Word(r, t, 5);
            e->height = Word(r, t, 6);
            e->xscale = WordF(r, t, 9);
            e->yscale = WordF(r, t, 10);
            e->blend = colour & 0xFFFFFF;
            e->alpha = Layer_ColourAlpha(colour);
            AddLoaded(room, layer, e);
            return true;
        });
        ok = ok && ReadAssetList(r, static_cast<uint32_t>(Word(r, at, 10)), 11, [&](int64_t s) {
            const char* name = nullptr;
            // The name is read before the element is created, so a bad name leaves no unlinked
            // element behind.
            if (!ReadName(r, s, &name))
                return false;
            CLayerSpriteElement* e = CLayerManager::NewSpriteElement();
            ReadPlacement(r, s, name, e);
            e->spriteIndex = Word(r, s, 1);
            e->imageSpeed = WordF(r, s, 7);
            e->imageIndex = e->framePosition = WordF(r, s, 9);
            AddLoaded(room, layer, e);
            return true;
        });
        ok = ok && ReadAssetList(r, static_cast<uint32_t>(Word(r, at, 11)), 11, [&](int64_t s) {
            const char* name = nullptr;
            if (!ReadName(r, s, &name))
                return false;
            CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
            ReadPlacement(r, s, name, e);
            e->sequenceIndex = Word(r, s, 1);
            e->speedScale = WordF(r, s, 7);
            e->headPosition = WordF(r, s, 9);
            AddLoaded(room, layer, e);
            return true;
        });
        return ok;
    }
    case 4: {
        if (!GameReader_Check(r, at + 36, 12))
            return GameReader_Fault(r, at + 36);
        int32_t width = Word(r, at, 10);
        int32_t height = Word(r, at, 11);
        int64_t words = int64_t(width) * int64_t(height);
        // The product is formed in 64 bits and compared with the file size in words first. Two
        // sides near 2^31 give about 2^62, and multiplying that by 4 for the range check would
        // overflow; the earlier test stops it. A zero side passes and gives no cells.
        if (width < 0 || height < 0 || words > r->size / 4 || !GameReader_Check(r, at + 48, words * 4))
            return GameReader_Fault(r, at + 40);
        CLayerTilemapElement* e = CLayerManager::NewTilemapElement();
        e->tileset = Word(r, at, 9);
        e->width = width;
        e->height = height;
        // The cells are not copied: tiles points into the loaded file, so the file must outlive
        // the element. RemoveElementFromLayer tests for this with GameData_Contains before it
        // frees.
        e->tiles = reinterpret_cast<uint32_t*>(r->file + at + 48);
        e->name = layer->name;
        AddLoaded(room, layer, e);
        return true;
    }
    default:
        // Other types keep their layer, with no elements, and do not fail the load.
        return true;
    }
}

char* CopyName(const char* name)
{
    // A name inside the game data is shared, since it needs no owner; any other string is
    // duplicated so that the definition and the running room do not hold the same allocation. Null
    // stays null.
    if (!name || GameData_Contains(name))
        return const_cast<char*>(name);
    return ZyStrDup(name);
}

} // namespace

bool CLayerManager::LoadLayers(CRoom* room, GameReader* r, int64_t list)
{
    if (!room || list == 0)
        return true;
    InitPools();
    int32_t count;
    if (!GameReader_I32(r, list, &count))
        return false;
    if (count <= 0)
        return true;
    if (!GameReader_Check(r, list + 4, int64_t(count) * 4))
        return GameReader_Fault(r, list);
    for (int32_t i = 0; i < count; i++) {
        uint32_t at;
        GameReader_U32(r, list + 4 + 4 * int64_t(i), &at);
        const char* name = nullptr;
        // At least the nine header words must be in the file; the Word and WordF calls below rely
        // on this.
        if (at == 0 || !GameReader_Check(r, at, 36))
            return GameReader_Fault(r, list + 4 + 4 * int64_t(i));
        if (!ReadName(r, at, &name))
            return false;
        CLayer* layer = NewLayer();
        layer->name = name;
        layer->id = Word(r, at, 1);
        int32_t type = Word(r, at, 2);
        layer->depth = Word(r, at, 3);
        layer->x = WordF(r, at, 4);
        layer->y = WordF(r, at, 5);
        layer->hspeed = WordF(r, at, 6);
        layer->vspeed = WordF(r, at, 7);
        layer->visible = Word(r, at, 8) != 0;
        // Linked first so that a fault in its elements leaves nothing unowned.
        InsertLayer(room, layer);
        // The counter only rises: ids 3, 7 and 5 leave it at 7 if it began lower. It ends no lower
        // than any id taken from the file.
        if (layer->id > HighestLayerId())
            SetHighestLayerId(layer->id);
        if (!LoadElements(room, layer, r, at, type))
            return false;
    }
    return true;
}

// Fills the running room from a definition that stays unchanged. Each layer gets its elements
// before it is linked into the room, and data the running room could change or free is given its
// own copy. Nothing is built here.
void CLayerManager::CopyRoomLayers(CRoom* running, CRoom* definition)
{
    if (!running || !definition)
        return;
    CleanRoomLayers(running);
    for (CLayer* from = definition->m_layerFirst; from; from = from->next) {
        CLayer* layer = NewLayer();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->x = from->x;
        layer->y = from->y;
        layer->hspeed = from->hspeed;
        layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        CLayer::SetScriptBegin(layer, &from->beginScript);
        CLayer::SetScriptEnd(layer, &from->endScript);
        if (Layer_ScriptNeedsInstance(&layer->beginScript) || Layer_ScriptNeedsInstance(&layer->endScript))
            EnsureLayerScriptInstance();
        layer->shader = from->shader;
        layer->name = CopyName(from->name);
        for (CLayerElementBase* e = from->first; e; e = e->next) {
            CLayerElementBase* copy = nullptr;
            switch (e->kind) {
            case LAYER_ELEMENT_BACKGROUND: {
                auto* source = static_cast<CLayerBackgroundElement*>(e);
                if (!source->background)
                    break;
                CLayerBackgroundElement* c = NewBackgroundElement();
                c->background = static_cast<CLayerBackground*>(
                    MemoryManager::Alloc(sizeof(CLayerBackground), __FILE__, __LINE__, false));
                *c->background = *source->background;
                copy = c;
                break;
            }
            case LAYER_ELEMENT_INSTANCE: {
                CLayerInstanceElement* c = NewInstanceElement();
                c->instanceId = static_cast<CLayerInstanceElement*>(e)->instanceId;
                copy = c;
                break;
            }
            case LAYER_ELEMENT_SPRITE: {
                CLayerSpriteElement* c = NewSpriteElement();
                // The plain assignment would also bring over the source's base part, with its
                // links into the definition's list. Saving the new element's base and putting it
                // back keeps only the sprite's own fields; tiles and sequences below do the same.
                CLayerElementBase head = *c;
                *c = *static_cast<CLayerSpriteElement*>(e);
                static_cast<CLayerElementBase&>(*c) = head;
                c->framePosition = c->imageIndex;
                c->direction = 1.0f;
                copy = c;
                break;
            }
            case LAYER_ELEMENT_TILEMAP: {
                auto* source = static_cast<CLayerTilemapElement*>(e);
                CLayerTilemapElement* c = NewTilemapElement();
                c->tileset = source->tileset;
                c->x = source->x;
                c->y = source->y;
                c->width = source->width;
                c->height = source->height;
                c->frame = source->frame;
                size_t words = static_cast<size_t>(source->width) * static_cast<size_t>(source->height);
                // The cells get their own block, because the definition's may lie in the game data
                // and changes in the running room must not reach it. With a zero side nothing is
                // allocated.
                if (source->tiles && words > 0) {
                    c->tiles = static_cast<uint32_t*>(
                        MemoryManager::Alloc(words * sizeof(uint32_t), __FILE__, __LINE__, false));
                    std::memcpy(c->tiles, source->tiles, words * sizeof(uint32_t));
                }
                copy = c;
                break;
            }
            case LAYER_ELEMENT_PARTICLES: {
                CLayerParticleElement* c = NewParticleSystemElement();
                c->systemIndex = static_cast<CLayerParticleElement*>(e)->systemIndex;
                copy = c;
                break;
            }
            case LAYER_ELEMENT_TILE: {
                CLayerTileElement* c = NewTileElement();
                CLayerElementBase head = *c;
                *c = *static_cast<CLayerTileElement*>(e);
                static_cast<CLayerElementBase&>(*c) = head;
                copy = c;
                break;
            }
            case LAYER_ELEMENT_SEQUENCE: {
                CLayerSequenceElement* c = NewSequenceElement();
                CLayerElementBase head = *c;
                *c = *static_cast<CLayerSequenceElement*>(e);
                static_cast<CLayerElementBase&>(*c) = head;
                c->modifiedMask = 0;
                copy = c;
                break;
            }
            default:
                break;
            }
            if (!copy)
                continue;
            // The definition's id is kept and not replaced by a new one, which is why this goes
            // through InsertElement and not AddElement. It must be set before the insert, as the
            // room's map is keyed by it.
            copy->id = e->id;
            copy->name = CopyName(e->name);
            InsertElement(running, layer, copy, false);
        }
        // Appended: the running room keeps the definition's order.
        layer->previous = running->m_layerLast;
        if (running->m_layerLast)
            running->m_layerLast->next = layer;
        else
            running->m_layerFirst = layer;
        running->m_layerLast = layer;
        running->m_layerCount++;
        running->m_layerMap.Insert(layer->id, layer);
    }
}

// Reads fields in a fixed order that has to match the writer's. Until InsertLayer the layer
// belongs to this function and is freed with FreeLayer; after that a failure is undone through
// RemoveLayer, which takes the elements too. Elements get new ids from AddElement.
bool CLayerManager::DeserialiseLayer(CRoom* room, IBuffer* buffer)
{
    if (!room || !buffer)
        return false;
    InitPools();
    BufferFieldReader s{buffer};
    CLayer* layer = NewLayer();
    layer->id = s.I32();
    layer->name = s.String();
    layer->depth = s.I32();
    layer->x = s.F32();
    layer->y = s.F32();
    layer->hspeed = s.F32();
    layer->vspeed = s.F32();
    layer->visible = s.Bool();
    layer->dynamic = s.Bool();
    RValue begin{}, end{};
    // The scripts are stored as whole numbers and wrapped as real values, since SetScriptBegin and
    // SetScriptEnd take an RValue.
    begin.kind = end.kind = VALUE_REAL;
    begin.real = s.I32();
    end.real = s.I32();
    layer->shader = s.I32();
    if (!s.ok) {
        FreeLayer(layer);
        return false;
    }
    CLayer::SetScriptBegin(layer, &begin);
    CLayer::SetScriptEnd(layer, &end);
    if (Layer_ScriptNeedsInstance(&begin) || Layer_ScriptNeedsInstance(&end))
        EnsureLayerScriptInstance();
    InsertLayer(room, layer);
    bool build = room == g_RunRoom;

    // Thirteen fields of four bytes, so 52 bytes are the least for one background. Each record is
    // read into a local first, so a short one ends the loop before anything is allocated.
    int32_t n = s.Count(13 * 4);
    for (int32_t i = 0; i < n && s.ok; i++) {
        CLayerBackground b{};
        b.visible = s.Bool();
        b.foreground = s.Bool();
        b.spriteIndex = s.I32();
        b.htiled = s.Bool();
        b.vtiled = s.Bool();
        b.xscale = s.F32();
        b.yscale = s.F32();
        b.stretch = s.Bool();
        b.blend = s.I32();
        b.alpha = s.F32();
        b.imageIndex = s.F32();
        b.imageSpeed = s.F32();
        b.speedType = s.I32();
        if (!s.ok)
            break;
        CLayerBackgroundElement* e = NewBackgroundElement();
        e->background = static_cast<CLayerBackground*>(
            MemoryManager::Alloc(sizeof(CLayerBackground), __FILE__, __LINE__, false));
        *e->background = b;
        AddElement(room, layer, e, build);
    }
    // Each count is checked against the least bytes a written element takes, so that a block the writer
    // made always reads back: a tilemap's name may be empty (its terminator alone).
    n = s.Count(7 * 4 + 1);
    for (int32_t i = 0; i < n && s.ok; i++) {
        int32_t tileset = s.I32();
        char* name = s.String();
        float x = s.F32(), y = s.F32();
        int32_t width = s.I32(), height = s.I32();
        float frame = s.F32();
        // One word is held back for the mask that follows the cells. A 2 by 3 map needs 6 words
        // and the mask, 28 bytes in all: with 28 left, (28 - 4) / 4 is 6 and it passes; with 27 it
        // is 5 and fails.
        int64_t words = int64_t(width) * int64_t(height);
        // A forged width × height can reach 2^62: compared in words, nothing overflows.
        if (!s.ok || width < 0 || height < 0 || s.Left() < 4 || words > (s.Left() - 4) / 4) {
            MemoryManager::Free(name);
            s.ok = false;
            break;
        }
        CLayerTilemapElement* e = NewTilemapElement();
        e->name = name;
        e->tileset = tileset;
        e->x = x;
        e->y = y;
        e->width = width;
        e->height = height;
        e->frame = frame;
        if (words > 0) {
            e->tiles = static_cast<uint32_t*>(
                MemoryManager::Alloc(static_cast<size_t>(words) * sizeof(uint32_t), __FILE__, __LINE__, true));
            for (int64_t w = 0; w < words && s.ok; w++)
                e->tiles[w] = s.U32();
        }
        e->mask = s.U32();
        AddElement(room, layer, e, build);
    }
    n = s.Count(10 * 4);
    for (int32_t i = 0; i < n && s.ok; i++) {
        // Read straight into the element. If the buffer ends midway it is still linked to the
        // layer, so that the RemoveLayer at the end frees it; the tiles below rely on this too.
        CLayerSpriteElement* e = NewSpriteElement();
        e->spriteIndex = s.I32();
        e->imageSpeed = s.F32();
        e->speedType = s.I32();
        e->xscale = s.F32();
        e->yscale = s.F32();
        e->angle = s.F32();
        e->blend = s.U32();
        e->alpha = s.F32();
        e->x = s.F32();
        e->y = s.F32();
        AddElement(room, layer, e, build);
    }
    n = s.Count(13 * 4);
    for (int32_t i = 0; i < n && s.ok; i++) {
        CLayerTileElement* e = NewTileElement();
        e->visible = s.Bool();
        e->spriteIndex = s.I32();
        e->x = s.F32();
        e->y = s.F32();
        e->width = s.I32();
        e->height = s.I32();
        e->xscale = s.F32();
        e->yscale = s.F32();
        e->spare = s.F32();
        e->blend = s.U32();
        e->alpha = s.F32();
        e->left = s.I32();
        e->top = s.I32();
        AddElement(room, layer, e, build);
    }
    // A record that went wrong leaves nothing of itself.
    if (!s.ok)
        RemoveLayer(room, layer->id);
    return s.ok;
}
