// The drawers of layer elements, and the legacy room's backgrounds and depth-merged contents.
#include <cmath>

#include "draw/sprite_draw.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "particles/particle_system.h"
#include "room/background.h"
#include "room_record/layer.h"
#include "room_record/room.h"
#include "room_draw/room_draw.h"
#include "room_draw/room_draw_sequence.h"
#include "gpu/camera.h"
#include "room/tilemap.h"
#include "script/event.h"

// Maps 0..1 to 0..255 and drops the fraction, so 0.5 becomes 127.5 and then 127.
uint32_t RoomDraw_AlphaByte(float alpha)
{
    float scaled = alpha * 255.0f;
    // Written as a negated test so that NaN also ends here; converting NaN or a negative float to
    // an unsigned integer is undefined.
    if (!(scaled > 0.0f))
        return 0;
    // Caps alpha above 1 at a single byte. The background fill shifts the result left by 24, which
    // leaves no room for more bits.
    if (scaled >= 255.0f)
        return 255;
    return uint32_t(scaled);
}

bool RoomDraw_TileVisible(const VisibleRect& rect, float x, float y, float w, float h)
{
    float x1 = x + w, y1 = y + h;
    // A negative scale makes w or h negative, so the two corners are sorted first: x = 100 with w
    // = -32 covers 68 to 100.
    float minX = std::fmin(x, x1), maxX = std::fmax(x, x1);
    float minY = std::fmin(y, y1), maxY = std::fmax(y, y1);
    // The comparisons include the edges, so a tile that only touches the rectangle still counts as
    // visible.
    return minX <= float(rect.right) && minY <= float(rect.bottom) && maxX >= float(rect.left)
           && maxY >= float(rect.top);
}

// A Draw event on the object replaces the default sprite drawing completely. m_object is read
// without a test, so callers must check it for null first.
void RoomDraw_Instance(CInstance* instance)
{
    if (instance->m_object->HasEvent(EVENT_TYPE_DRAW, DRAW_EVENT_DRAW)) {
        // The old value is put back instead of null, so that a draw nested inside another
        // instance's Draw event leaves the outer instance current again.
        CInstance* saved = g_DrawingInstance;
        g_DrawingInstance = instance;
        PerformEvent_Instance(instance, instance, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW);
        g_DrawingInstance = saved;
        return;
    }
    CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    if (!sprite)
        return;
    if (instance->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW)
        SpriteDraw_DrawInstanceSimple(sprite, instance);
    else
        SpriteDraw_DrawInstance(sprite, instance);
}

// Fills the whole target with the colour: clip-space quad through identity matrices.
static void RoomDraw_FillTarget(uint32_t colour)
{
    // The caller's three matrices are kept here because the fill overwrites all of them and must
    // leave later drawing unaffected.
    Matrix view, projection, world, identity;
    Graphics_GetMatrix(MATRIX_VIEW, &view);
    Graphics_GetMatrix(MATRIX_PROJECTION, &projection);
    Graphics_GetMatrix(MATRIX_WORLD, &world);
    Matrix_Identity(&identity);
    Graphics_SetMatrices(&identity, &identity, &identity);
    // The push and the pop at the end keep the cull setting local to this fill; with culling off,
    // the winding of the strip does not matter.
    GPUState_Push();
    GPUState_SetRenderState(RS_CULLMODE, 0);
    const float corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    // A game's shader reads texture coordinates; the default colour program needs none.
    if (g_ShaderSelection.current && g_Graphics.whiteTexture) {
        auto* v = static_cast<BatchVertex*>(
            Graphics_AllocVerts(PR_TRIANGLESTRIP, g_Graphics.whiteTexture, VERTEX_LAYOUT_TEXTURED, 4));
        // The null test sits in the loop condition: if no vertices could be allocated, nothing is
        // written and the function still restores its state.
        for (int32_t i = 0; v && i < 4; i++)
            v[i] = BatchVertex{uv[i][0], uv[i][1], colour, corners[i][0], corners[i][1], 1.0f};
    } else {
        struct ColourVertex {
            float x, y, z;
            uint32_t colour;
        };
        auto* v = static_cast<ColourVertex*>(Graphics_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_LAYOUT_COLOUR, 4));
        for (int32_t i = 0; v && i < 4; i++)
            v[i] = ColourVertex{corners[i][0], corners[i][1], 1.0f, colour};
    }
    // The quad is only batched so far. It has to be flushed while the identity matrices and the
    // cull state are still set, or it would be drawn with the restored ones.
    Graphics_Flush();
    Graphics_SetMatrices(&world, &view, &projection);
    GPUState_Pop();
}

void Room_DrawBackgroundElement(const VisibleRect& rect, CLayer* layer, CLayerElementBase* element)
{
    const CLayerBackground* data = static_cast<CLayerBackgroundElement*>(element)->background;
    if (!data || !data->visible)
        return;
    CSprite* sprite = Sprite_Data(data->spriteIndex);
    // A background without a usable sprite is a plain colour. The low 24 bits come from blend and
    // the top byte from alpha, so blend 0x345678 with alpha 1 gives 0xFF345678.
    if (!sprite) {
        RoomDraw_FillTarget((uint32_t(data->blend) & 0xFFFFFFu) | RoomDraw_AlphaByte(data->alpha) << 24);
        return;
    }
    float xs = data->xscale, ys = data->yscale;
    // Stretching replaces the stored scale with the one that fits the room exactly: a sprite 320
    // wide in a room 1280 wide gets xs = 4.
    if (data->stretch && g_RunRoom) {
        xs = float(g_RunRoom->m_width) / float(sprite->m_width);
        ys = float(g_RunRoom->m_height) / float(sprite->m_height);
    }
    // The tiled draw is done with a zero origin. The sprite comes from the shared table, so its
    // origin must be restored below, and no return may be added in between.
    int32_t ox = sprite->m_xOrigin, oy = sprite->m_yOrigin;
    sprite->m_xOrigin = sprite->m_yOrigin = 0;
    // Drops the fraction, so 2.9 shows frame 2; an infinite or NaN index falls back to frame 0.
    float frame = std::isfinite(data->imageIndex) ? std::trunc(data->imageIndex) : 0.0f;
    // The region is passed as left, top, width and height, so right and bottom are turned into
    // sizes. The position is the layer's alone, as the element adds no offset.
    SpriteDraw_DrawTiled(sprite, Sprite_FrameFromFloat(frame), data->htiled, data->vtiled, uint32_t(data->blend),
        layer->x, layer->y, xs, ys, float(rect.left), float(rect.top), float(rect.right - rect.left),
        float(rect.bottom - rect.top), data->alpha);
    sprite->m_xOrigin = ox, sprite->m_yOrigin = oy;
}

// Returns 1 only for a deactivated instance that was not drawn; an empty element, a drawn instance
// and one that is merely hidden all give 0.
int32_t Room_DrawInstanceElement(CLayerElementBase* element)
{
    CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
    if (!instance)
        return 0;
    // Of the masked bits, only the visible one may be set. An instance with an owned bit is
    // therefore skipped here, while the sequence instance track tests without those bits and can
    // still draw it.
    if ((instance->m_instanceFlags & (DRAW_FLAGS_TEST | DRAW_FLAGS_OWNED)) == INSTANCE_FLAG_VISIBLE && instance->m_object) {
        RoomDraw_Instance(instance);
        return 0;
    }
    return (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) ? 1 : 0;
}

void Room_DrawSpriteElement(CLayer* layer, CLayerElementBase* element)
{
    auto* e = static_cast<CLayerSpriteElement*>(element);
    // The element's position is relative to the layer, so moving the layer moves the sprite. A
    // missing sprite draws nothing.
    if (CSprite* sprite = Sprite_Data(e->spriteIndex))
        SpriteDraw_Draw(sprite, e->blend, e->imageIndex, e->x + layer->x, e->y + layer->y, e->xscale, e->yscale,
            e->angle, e->alpha);
}

void Room_DrawParticleElement(CLayerElementBase* element)
{
    ParticleSystem_Draw(static_cast<CLayerParticleElement*>(element)->systemIndex);
}

// One tile cut from its sprite at (x, y) plus the layer's offset, when it meets the visible rectangle.
static void RoomDraw_TilePart(const VisibleRect& rect, const CLayer* layer, int32_t spriteIndex, float tx, float ty,
    int32_t left, int32_t top, int32_t width, int32_t height, float xscale, float yscale, uint32_t blend, float alpha)
{
    CSprite* sprite = Sprite_Data(spriteIndex);
    float x = tx + layer->x, y = ty + layer->y;
    // The test uses the size on screen, not the size in the sprite: a part 16 wide at xscale 2 is
    // checked as 32 wide.
    if (!sprite || !RoomDraw_TileVisible(rect, x, y, float(width) * xscale, float(height) * yscale))
        return;
    SpriteDraw_DrawPart(sprite, 0, blend, float(left), float(top), float(width), float(height), x, y, xscale, yscale,
        alpha);
}

void Room_DrawTileListElement(const VisibleRect& rect, CLayer* layer, CLayerElementBase* element)
{
    for (const CLayerTileChunk* chunk = static_cast<CLayerTileListElement*>(element)->first; chunk;
         chunk = chunk->next) {
        // The stored count is capped at the chunk size before it is used as an index limit; a
        // count of zero or less draws nothing from this chunk.
        int32_t count = chunk->count < LAYER_TILE_CHUNK_SIZE ? chunk->count : LAYER_TILE_CHUNK_SIZE;
        for (int32_t i = 0; i < count; i++) {
            const CRoomTile& t = chunk->tiles[i];
            if (t.visible)
                RoomDraw_TilePart(rect, layer, t.background, t.x, t.y, t.left, t.top, t.width, t.height, t.xscale,
                    t.yscale, t.blend, t.alpha);
        }
    }
}

void Room_DrawTileElement(const VisibleRect& rect, CLayer* layer, CLayerElementBase* element)
{
    auto* e = static_cast<CLayerTileElement*>(element);
    if (e->visible)
        RoomDraw_TilePart(rect, layer, e->spriteIndex, e->x, e->y, e->left, e->top, e->width, e->height, e->xscale,
            e->yscale, e->blend, e->alpha);
}

// The kind alone decides which type the element is cast to, so it must match the object that was
// really created. Unknown kinds are ignored.
void RoomDraw_Element(const VisibleRect& rect, CLayer* layer, CLayerElementBase* element)
{
    switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND:
        Room_DrawBackgroundElement(rect, layer, element);
        break;
    case LAYER_ELEMENT_INSTANCE:
        Room_DrawInstanceElement(element);
        break;
    case LAYER_ELEMENT_TILE_LIST:
        Room_DrawTileListElement(rect, layer, element);
        break;
    case LAYER_ELEMENT_SPRITE:
        Room_DrawSpriteElement(layer, element);
        break;
    case LAYER_ELEMENT_TILEMAP:
        Tilemap_Draw(rect, layer, static_cast<CLayerTilemapElement*>(element), 0.0f, 0.0f, 0.0f);
        break;
    case LAYER_ELEMENT_PARTICLES:
        Room_DrawParticleElement(element);
        break;
    case LAYER_ELEMENT_TILE:
        Room_DrawTileElement(rect, layer, element);
        break;
    case LAYER_ELEMENT_SEQUENCE:
        Room_DrawSequenceElement(rect, layer, static_cast<CLayerSequenceElement*>(element));
        break;
    default:
        break;
    }
}

static bool RoomDraw_InstanceDrawable(const CInstance* instance)
{
    return (instance->m_instanceFlags & DRAW_FLAGS_TEST) == INSTANCE_FLAG_VISIBLE;
}

// The search starts with the given instance itself and goes towards the head of the list. It
// returns null when no drawable one remains, which ends the callers' loops.
static CInstance* RoomDraw_PreviousDrawable(CInstance* instance)
{
    while (instance && !RoomDraw_InstanceDrawable(instance))
        instance = instance->m_roomPrevious;
    return instance;
}

// Returns m_tileCount when no visible tile is left, and the merge reads that value as the end of
// the tiles.
static int32_t RoomDraw_NextVisibleTile(const CRoom* room, int32_t tile)
{
    while (tile < room->m_tileCount && !room->m_tiles[tile].visible)
        tile++;
    return tile;
}

// Merges instances, tiles and particles by comparing the current front item of each and visiting
// the one with the greatest depth. It sorts nothing, so the result falls in depth only if each
// source already does.
void RoomDraw_MergeByDepth(CRoom* room, LegacyDrawVisitor visit, void* context)
{
    CInstance* instance = RoomDraw_PreviousDrawable(room->m_active.last);
    int32_t tile = RoomDraw_NextVisibleTile(room, 0);
    float particle = ParticleSystem_GetMaxDepth();
    for (;;) {
        bool hasInstance = instance != nullptr;
        bool hasTile = tile < room->m_tileCount;
        // A depth at or below this bound means that no particles are left to draw.
        bool hasParticle = particle > -100000000.0f;
        if (!hasInstance && !hasTile && !hasParticle)
            break;
        float di = hasInstance ? instance->i_depth : 0.0f;
        float dt = hasTile ? room->m_tiles[tile].depth : 0.0f;
        // Ties are settled by the mix of > and >=. With all three at depth 100, the instance goes
        // first, then the particles, then the tile.
        if (hasParticle && (!hasInstance || particle > di) && (!hasTile || particle >= dt)) {
            // The cap of 11000 applies only to the depth handed to the visitor; the comparisons
            // and the step to the next particle depth use the uncapped value.
            visit(LegacyDrawStep{LEGACY_DRAW_PARTICLES, nullptr, -1, std::fmin(particle, 11000.0f)}, context);
            particle = ParticleSystem_GetNextDepth(particle);
        } else if (hasInstance && !(hasTile && di < dt)) {
            CInstance* current = instance;
            visit(LegacyDrawStep{LEGACY_DRAW_INSTANCE, current, -1, std::fmin(di, 11000.0f)}, context);
            // Taken after the draw: a Draw event may have changed the list around it.
            instance = RoomDraw_PreviousDrawable(current->m_roomPrevious);
        } else {
            visit(LegacyDrawStep{LEGACY_DRAW_TILE, nullptr, tile, std::fmin(dt, 11000.0f)}, context);
            tile = RoomDraw_NextVisibleTile(room, tile + 1);
        }
    }
}

// The context pointer is the visible rectangle given by Room_DrawDepthSorted. The depth is set
// before the switch so that it holds for whichever kind is drawn.
static void RoomDraw_MergedStep(const LegacyDrawStep& step, void* context)
{
    const VisibleRect& rect = *static_cast<const VisibleRect*>(context);
    Graphics_SetDepth(step.depth);
    switch (step.kind) {
    case LEGACY_DRAW_PARTICLES:
        ParticleSystem_DrawAtDepth(step.depth);
        break;
    case LEGACY_DRAW_INSTANCE:
        if (step.instance->m_object)
            RoomDraw_Instance(step.instance);
        break;
    default: {
        // The tile number was counted in the room given to the merge, so that room must be
        // g_RunRoom, as it is in Room_DrawDepthSorted.
        const CRoomTile& t = g_RunRoom->m_tiles[step.tile];
        CBackground* background = Background_Data(t.background);
        if (background
            && RoomDraw_TileVisible(rect, t.x, t.y, float(t.width) * t.xscale, float(t.height) * t.yscale))
            background->DrawPart(t.blend, float(t.left), float(t.top), float(t.width), float(t.height), t.x, t.y,
                t.xscale, t.yscale, t.alpha);
        break;
    }
    }
}

void Room_DrawDepthSorted(const VisibleRect& rect)
{
    if (!g_RunRoom)
        return;
    // The local copy gives the visitor a non-const pointer and keeps the rectangle fixed for the
    // whole merge, even if a Draw event changes the caller's.
    VisibleRect copy = rect;
    RoomDraw_MergeByDepth(g_RunRoom, RoomDraw_MergedStep, &copy);
    Graphics_Flush();
}

void Room_DrawInstancesAndParticles()
{
    if (!g_RunRoom)
        return;
    float particle = ParticleSystem_GetMaxDepth();
    CInstance* instance = RoomDraw_PreviousDrawable(g_RunRoom->m_active.last);
    while (instance) {
        // Particles strictly deeper than the instance go first; those at equal depth wait. With
        // instances at 200 and 50, particles at 100 are drawn between the two.
        while (particle > -100000000.0f && particle > instance->i_depth) {
            ParticleSystem_DrawAtDepth(particle);
            particle = ParticleSystem_GetNextDepth(particle);
        }
        if (instance->m_object)
            RoomDraw_Instance(instance);
        instance = RoomDraw_PreviousDrawable(instance->m_roomPrevious);
    }
    // Draws the particles that no instance came after, which is all of them when the room has no
    // drawable instance.
    while (particle > -100000000.0f) {
        ParticleSystem_DrawAtDepth(particle);
        particle = ParticleSystem_GetNextDepth(particle);
    }
}

void Room_DrawInstances()
{
    if (!g_RunRoom)
        return;
    CInstance* instance = g_RunRoom->m_active.last;
    while (instance) {
        // Read before the draw, so the walk can go on even if the Draw event unlinks this
        // instance. The loops that merge by depth read it afterwards instead.
        CInstance* previous = instance->m_roomPrevious;
        if (RoomDraw_InstanceDrawable(instance) && instance->m_object)
            RoomDraw_Instance(instance);
        instance = previous;
    }
}

// One call draws either the backgrounds or the foregrounds, never both. Slots are drawn in array
// order, so a later one covers an earlier one.
void RoomDraw_LegacyBackgrounds(const VisibleRect& rect, bool foregrounds)
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    for (const CRoomBackground& slot : room->m_backgrounds) {
        if (!slot.visible || slot.foreground != foregrounds)
            continue;
        CBackground* background = Background_Data(slot.index);
        if (!background)
            continue;
        background->DrawTiled(slot.x, slot.y, slot.xscale, slot.yscale, float(rect.left), float(rect.top),
            float(rect.right - rect.left), float(rect.bottom - rect.top), slot.htiled, slot.vtiled,
            uint32_t(slot.blend), slot.alpha);
    }
}
