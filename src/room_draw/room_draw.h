// Room drawing: the whole frame (application surface, views, draw events, layers, GUI, cursor), the draw
// events layer by layer, layer scripts, and the drawers of each element kind and of the legacy room.
#pragma once
#include <cstdint>

#include "room/visible_rect.h"

struct CLayer;
struct CLayerElementBase;
struct RValue;
class CInstance;
class CRoom;


constexpr int32_t EVENT_TYPE_DRAW = 8;
constexpr int32_t DRAW_EVENT_DRAW = 0;
constexpr int32_t DRAW_EVENT_GUI = 64;
constexpr int32_t DRAW_EVENT_BEGIN = 72;
constexpr int32_t DRAW_EVENT_END = 73;
constexpr int32_t DRAW_EVENT_GUI_BEGIN = 74;
constexpr int32_t DRAW_EVENT_GUI_END = 75;
constexpr int32_t DRAW_EVENT_PRE = 76;
constexpr int32_t DRAW_EVENT_POST = 77;

// Instance flags the drawers test.
constexpr uint32_t DRAW_FLAGS_TEST = 0x13;     // marked, deactivated, visible
constexpr uint32_t DRAW_FLAGS_OWNED = 0x10000; // drawn by the sequence that made it

// The frame's room drawing.
void DrawRoom();
void DrawTheRoom(const VisibleRect& rect);
void Room_DrawLayers(const VisibleRect& rect);
void Room_PerformDrawEventByLayer(const VisibleRect& rect, int32_t type, int32_t number);
// The same; with `clear`, the target is cleared to the window colour just before the first event performed.
bool Room_PerformDrawEventClearFirst(const VisibleRect& rect, int32_t type, int32_t number, bool clear);
void Room_UpdateViews();
// The new view x for one axis of legacy following (clamped to the room, limited by the speed).
float RoomDraw_FollowAxis(float position, float viewPos, float viewSize, int32_t border, int32_t speed,
                          int32_t roomSize);
void Room_UpdateBackBufferSize();
void Room_DrawApplicationSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect,
    bool resetStates);
// Where a sw × sh surface lands in a w × h area: left, top, width, height.
void RoomDraw_FitApplicationSurface(float sw, float sh, float w, float h, bool keepAspect, float out[4]);
// Clears one view's target: depth and stencil when clearing view backgrounds, colour when the room shows it.
void RoomDraw_ClearView(const CRoom* room);

// Element drawers.
void RoomDraw_Element(const VisibleRect& rect, CLayer* layer, CLayerElementBase* element);
void Room_DrawBackgroundElement(const VisibleRect& rect, CLayer* layer, CLayerElementBase* element);
int32_t Room_DrawInstanceElement(CLayerElementBase* element);
void Room_DrawTileListElement(const VisibleRect& rect, CLayer* layer, CLayerElementBase* element);
void Room_DrawSpriteElement(CLayer* layer, CLayerElementBase* element);
void Room_DrawParticleElement(CLayerElementBase* element);
void Room_DrawTileElement(const VisibleRect& rect, CLayer* layer, CLayerElementBase* element);
// The Draw event with the drawing-instance marker, else the instance's sprite.
void RoomDraw_Instance(CInstance* instance);
// A tile's drawn rectangle from (x, y) spanning w × h (negative spans allowed) meets the rectangle.
bool RoomDraw_TileVisible(const VisibleRect& rect, float x, float y, float w, float h);
// The alpha byte of a float alpha: truncated, clamped to 0..255, NaN as 0.
uint32_t RoomDraw_AlphaByte(float alpha);

// The legacy room's contents by depth: what the merge draws next.
enum LegacyDrawKind : int32_t { LEGACY_DRAW_INSTANCE, LEGACY_DRAW_PARTICLES, LEGACY_DRAW_TILE };
struct LegacyDrawStep {
    int32_t kind;
    CInstance* instance;
    int32_t tile;     // index into the room's tile array
    float depth;      // the drawing depth the step uses (limited to 11000)
};
using LegacyDrawVisitor = void (*)(const LegacyDrawStep& step, void* context);
// Merges the drawable instances, the visible tiles and the particle depths in decreasing depth.
void RoomDraw_MergeByDepth(CRoom* room, LegacyDrawVisitor visit, void* context);
void Room_DrawDepthSorted(const VisibleRect& rect);
void Room_DrawInstancesAndParticles();
void Room_DrawInstances();
// The legacy slots of one pass (backgrounds, or foregrounds).
void RoomDraw_LegacyBackgrounds(const VisibleRect& rect, bool foregrounds);
