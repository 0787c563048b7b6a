// One frame of room drawing: the application surface, the views with their cameras and ports, the room
// for each view, the copy into the window, the GUI and the cursor.
#include "draw/sprite_draw.h"
#include "room_draw/room_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numbers.h"
#include "core/run_state.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "gpu/batch.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "particles/particle_system.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "room_record/room.h"
#include "script/profiler.h"
#include "script/runtime_error.h"

// Where a port ends: its words come from game files and saves, so the sum is taken wide and held in range.
static int32_t RoomDraw_PortEnd(int32_t start, int32_t size)
{
    // Adding in 32 bits could overflow: 2000000000 + 2000000000 is 4000000000 here and comes back
    // as 2147483647.
    int64_t end = int64_t(start) + size;
    return int32_t(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
}

static void RoomDraw_SetVisibleRect(const VisibleRect& rect)
{
    // The order left, top, right, bottom must match the one Room_CurrentVisibleRect reads back.
    int32_t* r = g_Transform.visible;
    r[0] = rect.left, r[1] = rect.top, r[2] = rect.right, r[3] = rect.bottom;
    Graphics_MarkVisibleRectDirty();
}

// The view area directly, or through the default camera in camera mode.
static void RoomDraw_SetArea(float x, float y, float w, float h)
{
    if (GameData_NewFormat)
        Camera_ApplyDefaultViewArea(x, y, w, h, 0.0f);
    else
        Graphics_SetViewArea(x, y, w, h, 0.0f);
}

// Keeps the surface alive at its size, or frees it while disabled; true when drawing goes through it.
static bool RoomDraw_PrepareApplicationSurface(int32_t backW, int32_t backH)
{
    AppSurfaceState& s = g_AppSurfaceState;
    AppSurfaceRequests& r = g_AppSurfaceRequests;
    if (s.enabled) {
        // usedThisFrame still holds the enabled state from the previous call. If that was false,
        // the branch below had overwritten the size with the back buffer's, so the remembered size
        // is put back before the surface is created again.
        if (!s.usedThisFrame) {
            s.width = r.restoreWidth;
            s.height = r.restoreHeight;
        }
        if (g_ApplicationSurface < 0 || !Surface_Exists(g_ApplicationSurface)) {
            int32_t width = s.width, height = s.height;
            g_ApplicationSurface = APP_SURFACE_NONE;
            // The surface is made at least 1 × 1, while the state keeps the size as it was asked
            // for. A negative id becomes APP_SURFACE_NONE, and DrawRoom then finds no surface to
            // push.
            int32_t id = Surface_Create(width > 0 ? width : 1, height > 0 ? height : 1, -1);
            g_ApplicationSurface = id >= 0 ? id : APP_SURFACE_NONE;
            s.width = width, s.height = height;
        }
        if (r.resizePending) {
            // The request is dropped before the attempt, so a failed resize is not tried again
            // next frame; the recorded size changes only when the resize succeeds.
            r.resizePending = false;
            if (Surface_Exists(g_ApplicationSurface)
                && Surface_Resize(g_ApplicationSurface, r.pendingWidth, r.pendingHeight)) {
                s.width = r.pendingWidth;
                s.height = r.pendingHeight;
            }
        }
    } else {
        // While disabled, the state follows the back buffer, because the port scales and the
        // viewport without views are still worked out from it.
        s.width = backW;
        s.height = backH;
        if (g_ApplicationSurface >= 0 && Surface_Exists(g_ApplicationSurface))
            Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = APP_SURFACE_NONE;
    }
    // Kept for the next call, which compares it with the enabled flag to notice that the surface
    // was just switched on.
    s.usedThisFrame = s.enabled;
    return s.enabled;
}

// The visible views, each into its port (or its own surface) through its camera or its own rectangle; the
// index of the last view drawn.
static int32_t RoomDraw_Views(CRoom* room)
{
    int32_t last = 0;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; i++) {
        g_RunCommand.viewCurrent = i;
        CRoomView* view = &room->m_views[i];
        if (!view->visible)
            continue;
        // Each view starts from the scale Room_UpdateViews set: whatever this view's scripts and
        // drawing do to it is undone after the view.
        float savedX = g_PortScaleX, savedY = g_PortScaleY;
        bool pushed = false;
        if (view->surfaceId != -1 && Surface_Exists(view->surfaceId)) {
            // What is already batched belongs to the previous target and must be drawn before the
            // target changes.
            Graphics_Flush();
            if (GameData_NewFormat)
                CameraManager_SetActiveCamera(view->cameraId);
            pushed = Surface_SetTarget(0, view->surfaceId)
                     && Texture_GetGLTexture(Surface_GetTexture(view->surfaceId)) != nullptr;
            Graphics_SetViewport(0, 0, Surface_GetWidth(view->surfaceId), Surface_GetHeight(view->surfaceId));
        } else {
            // Ports are scaled to the application surface: with a scale of 2, a port at x 320 and
            // 320 wide becomes a viewport at 640, 640 wide. A view with its own surface fills that
            // surface instead, unscaled.
            Graphics_SetViewport(Float_ToInt32Clamped(float(view->xport) * g_PortScaleX),
                                 Float_ToInt32Clamped(float(view->yport) * g_PortScaleY),
                                 Float_ToInt32Clamped(float(view->wport) * g_PortScaleX),
                                 Float_ToInt32Clamped(float(view->hport) * g_PortScaleY));
        }
        if (GameData_NewFormat) {
            CameraManager_SetActiveCamera(view->cameraId);
            if (CCamera* camera = CameraManager_GetActiveCamera()) {
                Camera_RunBeginScript(camera);
                // Fetched again because the begin script may have changed the active camera; with
                // none left, the view area stays as it was.
                if ((camera = CameraManager_GetActiveCamera()))
                    Camera_Apply(camera);
            }
        } else {
            Graphics_SetViewArea(view->xview, view->yview, view->wview, view->hview, view->angle);
        }
        last = i;
        // The rectangle is read only now, after the camera or the view area has been set for this
        // view.
        DrawTheRoom(Room_CurrentVisibleRect());
        if (pushed)
            Surface_ResetTarget();
        g_PortScaleX = savedX, g_PortScaleY = savedY;
        if (GameData_NewFormat) {
            // Drawing may have made another camera active, so the view's own is selected again for
            // its end script. Afterwards no camera is active, and code outside the views does not
            // pick up the last one.
            CameraManager_SetActiveCamera(view->cameraId);
            if (CCamera* camera = CameraManager_GetActiveCamera())
                Camera_RunEndScript(camera);
            CameraManager_SetActiveCamera(-1);
        }
    }
    g_RunCommand.viewCurrent = 0;
    Graphics_Flush();
    return last;
}

static void RoomDraw_Cursor(int32_t windowW, int32_t windowH)
{
    CSprite* sprite = Sprite_Data(g_RunCommand.cursorSprite);
    if (!sprite)
        return;
    Matrix view;
    // Moves the window's centre to the origin: in a 1280 × 720 window the point (640, 360) lands
    // on (0, 0) and the top left corner on (-640, -360). Raw mouse positions can then be used as
    // they are.
    Matrix_BuildTranslation(&view, float(windowW) * -0.5f, float(windowH) * -0.5f, 16000.0f);
    Graphics_SetMatrix(MATRIX_VIEW, &view);
    // The flag is shared transform state, so the earlier value is put back after the draw.
    bool direct = g_Transform.directProjection;
    g_Transform.directProjection = true;
    SpriteDraw_Draw(sprite, 0xFFFFFF, float(g_RunCommand.stepCount), float(g_Input.rawMouseX[0]),
        float(g_Input.rawMouseY[0]), 1.0f, 1.0f, 0.0f, 1.0f);
    g_Transform.directProjection = direct;
}

// The order matters. The pre-draw event goes to the window before the application surface becomes
// the target, the room is drawn through the surface, and after the pop the post-draw event, the
// surface copy, the GUI and the cursor go to the window again.
void DrawRoom()
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    ProfilerSectionScope section(PROFILER_SECTION_DRAW_ROOM);
    int32_t backW = 0, backH = 0;
    Graphics_GetBackBufferSize(&backW, &backH);
    bool inUse = RoomDraw_PrepareApplicationSurface(backW, backH);
    // The window's side of the frame fills the window as it is now; the view mappings read the same size.
    int32_t windowW = 0, windowH = 0;
    RoomDrawState_WindowSize(&windowW, &windowH);

    Graphics_SetViewport(0, 0, windowW, windowH);
    RoomDraw_SetArea(0.0f, 0.0f, float(windowW), float(windowH));
    g_PortScaleX = g_PortScaleY = 1.0f;

    // The window is cleared here only when the room goes through the surface. The clear is left to
    // the first pre-draw event performed; if there was none, the check after the room is drawn
    // does it.
    bool clearFlag = room->m_clearViewBackground && inUse;
    bool cleared = Room_PerformDrawEventClearFirst(Room_CurrentVisibleRect(), EVENT_TYPE_DRAW, DRAW_EVENT_PRE, clearFlag);

    bool surfacePushed = inUse && Surface_Exists(g_ApplicationSurface) && Surface_SetTarget(0, g_ApplicationSurface);
    // Must come after the surface is prepared, since the port scales use its size, and before the
    // views are drawn, since it moves them to what they follow.
    Room_UpdateViews();
    // Only rooms without layers take the tile path in DrawTheRoom that relies on this.
    if (room->m_layerCount <= 0)
        room->SortTiles();

    int32_t lastView = 0;
    if (room->m_viewsEnabled) {
        // Done once before all views, so the parts of the target that no port covers get the
        // window colour too.
        if (room->m_clearDisplayBuffer)
            Draw_Clear(Window_GetColour());
        lastView = RoomDraw_Views(room);
    } else {
        g_RunCommand.viewCurrent = 0;
        Graphics_Flush();
        // One viewport covers the whole target while the area is the whole room, so a 640 × 480
        // room on a 1280 × 960 surface is drawn at twice its size.
        Graphics_SetViewport(0, 0, g_AppSurfaceState.width, g_AppSurfaceState.height);
        RoomDraw_SetArea(0.0f, 0.0f, float(room->m_width), float(room->m_height));
        DrawTheRoom(Room_CurrentVisibleRect());
    }
    if (surfacePushed)
        Surface_ResetTarget();

    Graphics_SetViewport(0, 0, windowW, windowH);
    Graphics_SetViewArea(0.0f, 0.0f, float(windowW), float(windowH), 0.0f);
    // The post-draw event works in window pixels at scale 1; the scales of the views come back
    // before the surface is copied.
    float savedX = g_PortScaleX, savedY = g_PortScaleY;
    g_PortScaleX = g_PortScaleY = 1.0f;
    if (clearFlag && !cleared)
        Draw_Clear(Window_GetColour());
    Room_PerformDrawEventByLayer(Room_CurrentVisibleRect(), EVENT_TYPE_DRAW, DRAW_EVENT_POST);

    if (g_Surfaces.depth != 0) {
        // With errors caught the frame ends here as it stands: nothing reaches the window, the stack stays
        // as the scripts left it, and view_current names the last view drawn.
        RaiseErrorText("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        g_RunCommand.viewCurrent = lastView;
        return;
    }

    g_PortScaleX = savedX, g_PortScaleY = savedY;
    // The new format resets the depth before the copy, the old one after it, so in the old format
    // the copy still uses the depth left by the drawing before it.
    if (GameData_NewFormat)
        Graphics_SetDepth(0.0f);
    if (g_AppSurfaceRequests.drawEnabled && inUse)
        Room_DrawApplicationSurface(g_ApplicationSurface, 0.0f, 0.0f, float(windowW), float(windowH),
            g_Graphics.keepAspect, true);
    if (!GameData_NewFormat)
        Graphics_SetDepth(0.0f);

    g_DrawingGUI = true;
    Room_BeginGUI();
    // Read once after Room_BeginGUI has set up the GUI's area, so all three GUI events get the
    // same rectangle even if one of them changes the transform.
    VisibleRect gui = Room_CurrentVisibleRect();
    Room_PerformDrawEventByLayer(gui, EVENT_TYPE_DRAW, DRAW_EVENT_GUI_BEGIN);
    Room_PerformDrawEventByLayer(gui, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
    Room_PerformDrawEventByLayer(gui, EVENT_TYPE_DRAW, DRAW_EVENT_GUI_END);
    g_DrawingGUI = false;

    // Comes last so that the cursor lies over the GUI.
    RoomDraw_Cursor(windowW, windowH);
    g_RunCommand.viewCurrent = 0;
}

void RoomDraw_ClearView(const CRoom* room)
{
    uint32_t mask = room->m_clearViewBackground ? 2u : 0u;
    uint32_t colour = 0;
    if (room->m_showBackgroundColour) {
        mask |= 1u;
        // The alpha byte is forced to full: 0x00112233 becomes 0xFF112233.
        colour = (room->m_backgroundColour & 0xFFFFFFu) | 0xFF000000u;
    }
    // Either choice also sets the two bits of 6: colour alone passes 7, the view background alone
    // 6. With neither, nothing is cleared and the earlier contents stay.
    if (mask != 0)
        Graphics_Clear(colour, 0, mask | 6u, 1.0f);
}

void DrawTheRoom(const VisibleRect& rect)
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    ProfilerSectionScope section(PROFILER_SECTION_DRAW_THE_ROOM);
    // The caller's rectangle is written back into the transform state, so code that reads it there
    // agrees with the code that receives it as an argument.
    RoomDraw_SetVisibleRect(rect);
    RoomDraw_ClearView(room);
    Room_PerformDrawEventByLayer(rect, EVENT_TYPE_DRAW, DRAW_EVENT_BEGIN);
    if (room->m_layerCount > 0) {
        Room_DrawLayers(rect);
    } else {
        // Legacy rooms are drawn back to front: backgrounds at 12000, contents limited to 11000,
        // foregrounds at -12000, and the end event starts at -13000.
        Graphics_SetDepth(12000.0f);
        RoomDraw_LegacyBackgrounds(rect, false);
        bool particles = ParticleSystem_GetMaxDepth() > PARTICLE_NO_DEPTH;
        // The full merge also serves a room with no active instances, where only particles may be
        // left to draw. The two cheaper paths need active instances and no tiles.
        if (room->m_tileCount > 0 || room->m_active.count <= 0)
            Room_DrawDepthSorted(rect);
        else if (particles)
            Room_DrawInstancesAndParticles();
        else
            Room_DrawInstances();
        Graphics_SetDepth(-12000.0f);
        RoomDraw_LegacyBackgrounds(rect, true);
        Graphics_SetDepth(-13000.0f);
    }
    Room_PerformDrawEventByLayer(rect, EVENT_TYPE_DRAW, DRAW_EVENT_END);
}

// The view stays still while the position is at least a border away from both edges. With view 0,
// size 640, border 100 and position 600, 600 + 100 passes 640 and the target is 60; speed 5 then
// returns 5, a negative speed returns 60 at once.
float RoomDraw_FollowAxis(float position, float viewPos, float viewSize, int32_t border, int32_t speed,
                          int32_t roomSize)
{
    float p = std::floor(position);
    float b = float(border);
    float next = viewPos;
    // When the two borders fill the view there is no free zone between them, so the view centres
    // on the position.
    if (2.0f * b >= viewSize)
        next = p - viewSize * 0.5f;
    else if (viewPos > p - b)
        next = p - b;
    else if (p + b > viewPos + viewSize)
        next = p + b - viewSize;
    if (next < 0.0f)
        next = 0.0f;
    // The far edge is checked last and wins: a view of 640 in a room of 500 ends at -140.
    if (float(roomSize) < viewSize + next)
        next = float(roomSize) - viewSize;
    // The limit comes after the clamp, so a view outside the room returns step by step. Speed 0
    // holds the view in place.
    if (speed >= 0) {
        float s = float(speed);
        if (viewPos - next > s)
            next = viewPos - s;
        if (next - viewPos > s)
            next = viewPos + s;
    }
    return next;
}

// The instance a legacy view follows, or null.
static CInstance* RoomDraw_FollowedInstance(int32_t object)
{
    // Larger numbers are instance ids, the rest object indices. For an object, the first instance
    // in its list that is neither deactivated nor destroyed is followed.
    if (object > 99999) {
        CInstance* instance = InstanceIdMap_Find(object);
        return instance && (instance->m_instanceFlags & (INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROYED)) == 0
                   ? instance
                   : nullptr;
    }
    CObject* data = Object_Data(object);
    if (!data)
        return nullptr;
    for (CObjectInstanceNode* node = data->m_instancesRecursive.first; node; node = node->next) {
        CInstance* instance = node->instance;
        if (instance && (instance->m_instanceFlags & (INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROYED)) == 0)
            return instance;
    }
    return nullptr;
}

// First moves the views, by camera update or by legacy following, then registers the visible ones
// and derives the port scales from the area their ports span.
void Room_UpdateViews()
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    if (!room->m_viewsEnabled) {
        for (int32_t i = 0; i < ROOM_VIEW_COUNT; i++)
            View_Disable(i);
        return;
    }
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; i++) {
        CRoomView* view = &room->m_views[i];
        if (!view->visible)
            continue;
        if (GameData_NewFormat) {
            // The index is set while the camera updates, so code run by it can tell which view it
            // belongs to.
            g_RunCommand.viewCurrent = i;
            if (view->cameraId != -1)
                if (CCamera* camera = CameraManager_GetCamera(view->cameraId))
                    Camera_Update(camera);
            g_RunCommand.viewCurrent = 0;
            continue;
        }
        CInstance* instance = RoomDraw_FollowedInstance(view->object);
        // With nothing to follow, the view keeps its position.
        if (!instance)
            continue;
        if (instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
            instance->Compute_BoundingBox(true);
        view->xview = RoomDraw_FollowAxis(instance->i_x, view->xview, view->wview, view->hborder, view->hspeed, room->m_width);
        view->yview = RoomDraw_FollowAxis(instance->i_y, view->yview, view->hview, view->vborder, view->vspeed, room->m_height);
    }
    float minX = 999999.0f, maxX = -999999.0f, minY = 999999.0f, maxY = -999999.0f;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; i++) {
        // Every view is disabled first and only visible ones are set again, so one hidden since
        // the last frame does not linger.
        View_Disable(i);
        const CRoomView* view = &room->m_views[i];
        if (!view->visible)
            continue;
        minX = std::fmin(minX, float(view->xport));
        maxX = std::fmax(maxX, float(RoomDraw_PortEnd(view->xport, view->wport)));
        minY = std::fmin(minY, float(view->yport));
        maxY = std::fmax(maxY, float(RoomDraw_PortEnd(view->yport, view->hport)));
        View_Set(i, view->surfaceId, view->cameraId, float(view->xport), float(view->yport), float(view->wport),
            float(view->hport), view->xview, view->yview, view->wview, view->hview, view->angle);
    }
    // A zero span would give an infinite scale: that axis keeps scale 1.
    float spanX = maxX - minX, spanY = maxY - minY;
    // Ports covering 0 to 320 and 320 to 640 span 640; on a surface 1280 wide the scale is 2.
    g_PortScaleX = spanX != 0.0f ? float(g_AppSurfaceState.width) / spanX : 1.0f;
    g_PortScaleY = spanY != 0.0f ? float(g_AppSurfaceState.height) / spanY : 1.0f;
}

// Sizes the back buffer to the furthest port end measured from zero, or to the room when views are
// off, then caps it at the display.
void Room_UpdateBackBufferSize()
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    int32_t w, h;
    if (room->m_viewsEnabled) {
        const CRoomView* first = &room->m_views[0];
        // The lower bound of 8 keeps the size usable when all views are hidden or the ports are
        // empty.
        w = first->visible ? std::max(8, RoomDraw_PortEnd(first->xport, first->wport)) : 8;
        h = first->visible ? std::max(8, RoomDraw_PortEnd(first->yport, first->hport)) : 8;
        for (int32_t i = 1; i < ROOM_VIEW_COUNT; i++) {
            const CRoomView* view = &room->m_views[i];
            if (!view->visible)
                continue;
            w = std::max(w, RoomDraw_PortEnd(view->xport, view->wport));
            h = std::max(h, RoomDraw_PortEnd(view->yport, view->hport));
        }
    } else {
        w = room->m_width;
        h = room->m_height;
    }
    int32_t displayW = Display_GetWidth(), displayH = Display_GetHeight();
    // A display size of zero or less sets no cap.
    if (displayW > 0)
        w = std::min(w, displayW);
    if (displayH > 0)
        h = std::min(h, displayH);
    if (w != Graphics_GetBackBufferWidth() || h != Graphics_GetBackBufferHeight())
        Graphics_SetBackBufferSize(w, h);
}

void RoomDraw_FitApplicationSurface(float sw, float sh, float w, float h, bool keepAspect, float out[4])
{
    float right = w, bottom = h, left = 0.0f, top = 0.0f;
    // An empty surface skips the fit, which would divide by zero, and fills the whole area.
    if (keepAspect && sw > 0.0f && sh > 0.0f) {
        // A 640 × 480 surface in 1920 × 1080 would need a height of 1440, so it is limited by
        // height instead: 1440 wide with 240 free on each side. A 1280 × 720 surface in 1280 ×
        // 1024 stays 720 high with 152 above and below.
        float a = sw / sh;
        float hfit = w / a;
        if (h > hfit) {
            float drawnHeight = sh / sw * w;
            top = (h - drawnHeight) * 0.5f;
            bottom = drawnHeight + top;
        } else if (hfit > h) {
            float drawnWidth = a * h;
            left = (w - drawnWidth) * 0.5f;
            right = drawnWidth + left;
        }
    }
    out[0] = left, out[1] = top, out[2] = right - left, out[3] = bottom - top;
}

void Room_DrawApplicationSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect, bool resetStates)
{
    // Geometry already batched must be drawn with the old states before they are switched off.
    Graphics_Flush();
    if (!Texture_GetGLTexture(Surface_GetTexture(surface)))
        return;
    float sw = float(Surface_GetWidth(surface)), sh = float(Surface_GetHeight(surface));
    if (resetStates) {
        const int32_t states[] = {RS_CULLMODE, RS_ZENABLE, RS_LIGHTING, RS_FOGENABLE, RS_ALPHABLENDENABLE,
            RS_ALPHATESTENABLE, RS_STENCILENABLE};
        for (int32_t state : states)
            GL_ApplyRenderState(state, 0);
    }
    float fit[4];
    RoomDraw_FitApplicationSurface(sw, sh, w, h, keepAspect, fit);
    Surface_DrawStretched(surface, 0xFFFFFF, x + fit[0], y + fit[1], fit[2], fit[3], 1.0f);
    // The copy has to leave the batch while the states are still off; only then are the tracked
    // states applied again.
    Graphics_Flush();
    if (resetStates)
        GPUState_ReapplyAll();
}
