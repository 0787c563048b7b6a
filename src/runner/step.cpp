// The step: input, image advance, begin step, alarms, keyboard, mouse, step, motion, other events,
// asynchronous events, collisions, end step, draw, scroll and a collector slice.
#include "runner/step.h"

#include <cmath>

#include "anim/sequence.h"
#include "anim/anim_setup.h"
#include "anim/sequence_track.h"
#include "core/numbers.h"
#include "core/gc.h"
#include "core/run_state.h"
#include "gpu/graphics.h"
#include "room/room_operations.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "gpu/camera.h"
#include "instance/instance_setup.h"
#include "instance/instance.h"
#include "instance/room_entry.h"
#include "instance/object_table.h"
#include "runner/async_pass.h"
#include "net/net_setup.h"
#include "steam/steam.h"
#include "os/timing.h"
#include "particles/particles_setup.h"
#include "physics/physics_world_instances.h"
#include "physics_world/physics_world.h"
#include "platform/platform_setup.h"
#include "room_record/room.h"
#include "room_draw/room_draw.h"
#include "runner/frame_tick.h"
#include "runner/pending_instances.h"
#include "runner/run_state.h"
#include "runner/save_game.h"
#include "script/event.h"
#include "script/profiler.h"

namespace {

inline bool Step_Eligible(const CInstance* instance, int64_t stamp)
{
    return instance && CInstance_IsLive(instance) && instance->m_creationStamp <= stamp;
}

// How many instances ahead a pass prefetches: the image advance and the motion spend a few nanoseconds
// on a record, and a record beyond the core's own caches takes far longer to come, so the requests must
// start well ahead for such a pass over a hundred thousand records not to wait on each.
constexpr int32_t STEP_PREFETCH_DISTANCE = 32;

// Asks for the lines of the record from field first to field last (instance/instance.h groups what the
// step reads). A pass asks only for what it reads: a line fetched for nothing takes the place of one
// that is needed, and at a hundred thousand instances the passes wait on memory.
inline void Step_Prefetch(const void* first, const void* last)
{
    auto line = reinterpret_cast<uintptr_t>(first) & ~uintptr_t(63);
    for (; line <= reinterpret_cast<uintptr_t>(last); line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

// What an event pass reads before its visit, and the position most visits read: the first line of the
// group.
inline void Step_PrefetchForEvent(const CInstance* instance)
{
    Step_Prefetch(&instance->m_creationStamp, &instance->i_y);
}

// The whole group: the image advance and the motion read speeds and previous positions too.
inline void Step_PrefetchForMotion(const CInstance* instance)
{
    Step_Prefetch(&instance->m_creationStamp, &instance->i_vspeed);
}

// Calls visit(instance) for each eligible instance of each object of the list (type, number). Event
// code may rebuild the cell (its array can move) or grow an object's instance array, so both are read
// again at every position.
template <typename Visit>
void Step_ForEachInList(int32_t type, int32_t number, int64_t stamp, Visit visit)
{
    const EventObjectCell& cell = Object_EventObjectList[type][number];
    for (int32_t k = 0; k < cell.count; k++) {
        CObject* object = Object_Data(cell.objects[k]);
        if (!object)
            continue;
        for (int32_t i = 0; i < object->m_instances.count; i++) {
            if (i + STEP_PREFETCH_DISTANCE < object->m_instances.count)
                if (CInstance* ahead = object->m_instances.items[i + STEP_PREFETCH_DISTANCE])
                    Step_PrefetchForEvent(ahead);
            CInstance* instance = object->m_instances.items[i];
            if (Step_Eligible(instance, stamp))
                visit(instance);
        }
    }
}

// Calls visit(instance) for each instance of the room's active list in order, the link to the next one
// read before the visit, as a walk along the links does. The walk goes through the dense copy of the
// order while no visit changes the list; after a change it follows the links from where it stands.
template <typename Visit>
void Step_ForEachActive(CRoom* room, Visit visit)
{
    InstanceOrder* order = &room->m_activeOrder;
    InstanceOrder_Refresh(order, &room->m_active);
    uint64_t version = room->m_active.version;
    CInstance** items = order->items;
    int32_t count = order->count;
    for (int32_t i = 0; i < count; i++) {
        if (i + STEP_PREFETCH_DISTANCE < count)
            Step_PrefetchForMotion(items[i + STEP_PREFETCH_DISTANCE]);
        CInstance* instance = items[i];
        CInstance* next = i + 1 < count ? items[i + 1] : nullptr;
        visit(instance);
        if (room->m_active.version != version) {
            while (next) {
                instance = next;
                next = instance->m_roomNext;
                visit(instance);
            }
            return;
        }
    }
}


// Applies the pass's queued changes; true when a room change is pending and the step must end.
bool Step_UpdateAndTest()
{
    UpdateActiveLists();
    return g_PendingRoomChange != ROOM_CHANGE_NONE;
}

} // namespace

void HandleStep(int32_t kind)
{
    ProfilerSectionScope section(PROFILER_SECTION_HANDLE_STEP);
    int64_t stamp = g_EventStamp++;
    Step_ForEachInList(EVENT_STEP, kind, stamp,
                       [kind](CInstance* instance) { PerformEvent_Instance(instance, instance, EVENT_STEP, kind); });
}

void HandleAlarm()
{
    ProfilerSectionScope section(PROFILER_SECTION_HANDLE_ALARM);
    int64_t stamp = g_EventStamp++;
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; a++) {
        Step_ForEachInList(EVENT_ALARM, a, stamp, [a](CInstance* instance) {
            if (instance->i_alarm[a] < 0)
                return;
            instance->i_alarm[a]--;
            if (instance->i_alarm[a] == 0)
                PerformEvent_Instance(instance, instance, EVENT_ALARM, a);
        });
    }
}

static bool Step_HasShape(const CInstance* instance)
{
    return instance->i_spriteindex >= 0 || instance->i_maskindex >= 0;
}

static void Step_FreshBox(CInstance* instance)
{
    if (instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        instance->Compute_BoundingBox(true);
}

// A view's region: its corners in ring order, its integer bounds and whether edges are tested.
struct ViewRegion {
    float cornerX[4];
    float cornerY[4];
    int32_t left, top, right, bottom;
    bool rotated;
};

// The room point a corner of clip space maps to through the camera's inverse view-projection, the
// division by w included for perspective cameras.
static void Step_CameraCorner(const CCamera* camera, float nx, float ny, float* x, float* y)
{
    const float* e = camera->invViewProjection.m;
    float w = nx * e[3] + ny * e[7] + e[15];
    if (w == 0.0f)
        w = 1.0f;
    *x = (nx * e[0] + ny * e[4] + e[12]) / w;
    *y = (nx * e[1] + ny * e[5] + e[13]) / w;
}

static ViewRegion Step_ViewRegion(const CRoomView& view)
{
    ViewRegion r{};
    const float dx[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
    const float dy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    // In the newer format the camera decides what the view shows; a view without one keeps its record.
    CCamera* camera = GameData_NewFormat && view.cameraId >= 0 ? CameraManager_GetCamera(view.cameraId) : nullptr;
    if (camera) {
        if (camera->dirty)
            Camera_Rebuild(camera);
        for (int i = 0; i < 4; i++)
            Step_CameraCorner(camera, 2.0f * dx[i], 2.0f * dy[i], &r.cornerX[i], &r.cornerY[i]);
    } else {
        // Rotated about the centre by -angle: a y-down screen turns the other way.
        float cx = view.xview + view.wview * 0.5f, cy = view.yview + view.hview * 0.5f;
        float radians = -view.angle * 3.1415927f / 180.0f;
        float c = std::cos(radians), s = std::sin(radians);
        for (int i = 0; i < 4; i++) {
            float ox = dx[i] * view.wview, oy = dy[i] * view.hview;
            r.cornerX[i] = cx + ox * c - oy * s;
            r.cornerY[i] = cy + ox * s + oy * c;
        }
    }
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int i = 0; i < 4; i++) {
        minX = std::fmin(minX, r.cornerX[i]);
        maxX = std::fmax(maxX, r.cornerX[i]);
        minY = std::fmin(minY, r.cornerY[i]);
        maxY = std::fmax(maxY, r.cornerY[i]);
    }
    r.left = Float_ToInt32Clamped(minX);
    r.right = Float_ToInt32Clamped(maxX);
    r.top = Float_ToInt32Clamped(minY);
    r.bottom = Float_ToInt32Clamped(maxY);
    r.rotated = GameData_NewFormat || view.angle > 0.0001f;
    return r;
}

// Which side of edge e (corner e to corner e + 1) the point lies on: > 0 outside, 0 on its line.
static float Step_EdgeSide(const ViewRegion& r, int32_t e, float x, float y)
{
    int32_t n = (e + 1) % 4;
    float ex = r.cornerX[n] - r.cornerX[e], ey = r.cornerY[n] - r.cornerY[e];
    // The ring turns one way in every region, so the sign of the cross product tells the sides apart;
    // the centre is inside.
    float cx = (r.cornerX[0] + r.cornerX[2]) * 0.5f, cy = (r.cornerY[0] + r.cornerY[2]) * 0.5f;
    float inside = ex * (cy - r.cornerY[e]) - ey * (cx - r.cornerX[e]);
    float side = ex * (y - r.cornerY[e]) - ey * (x - r.cornerX[e]);
    return inside > 0 ? -side : side;
}

static bool Step_BoxBeyondOneEdge(const ViewRegion& r, const InstanceBox& box)
{
    const float bx[4] = {float(box.left), float(box.right), float(box.right), float(box.left)};
    const float by[4] = {float(box.top), float(box.top), float(box.bottom), float(box.bottom)};
    for (int32_t e = 0; e < 4; e++) {
        bool all = true;
        for (int32_t k = 0; k < 4 && all; k++)
            all = Step_EdgeSide(r, e, bx[k], by[k]) >= 0;
        if (all)
            return true;
    }
    return false;
}

static bool Step_BoxInsideAllEdges(const ViewRegion& r, const InstanceBox& box)
{
    const float bx[4] = {float(box.left), float(box.right), float(box.right), float(box.left)};
    const float by[4] = {float(box.top), float(box.top), float(box.bottom), float(box.bottom)};
    for (int32_t e = 0; e < 4; e++)
        for (int32_t k = 0; k < 4; k++)
            if (Step_EdgeSide(r, e, bx[k], by[k]) > 0)
                return false;
    return true;
}

static bool Step_InstanceOutsideView(const ViewRegion& r, CInstance* instance)
{
    if (Step_HasShape(instance)) {
        Step_FreshBox(instance);
        const InstanceBox& b = instance->i_bbox;
        if (b.right < r.left || b.left > r.right || b.bottom < r.top || b.top > r.bottom)
            return true;
        return r.rotated && Step_BoxBeyondOneEdge(r, b);
    }
    float x = instance->i_x, y = instance->i_y;
    if (x < float(r.left) || x > float(r.right) || y < float(r.top) || y > float(r.bottom))
        return true;
    if (!r.rotated)
        return false;
    for (int32_t e = 0; e < 4; e++)
        if (Step_EdgeSide(r, e, x, y) > 0)
            return true;
    return false;
}

static bool Step_InstanceOnViewBoundary(const ViewRegion& r, CInstance* instance)
{
    Step_FreshBox(instance);
    const InstanceBox& b = instance->i_bbox;
    if (b.right < r.left || b.left > r.right || b.bottom < r.top || b.top > r.bottom)
        return false;
    if (!r.rotated)
        return !(b.right < r.right && b.left > r.left && b.bottom < r.bottom && b.top > r.top);
    return !Step_BoxInsideAllEdges(r, b) && !Step_BoxBeyondOneEdge(r, b);
}

void HandleOther()
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    ProfilerSectionScope section(PROFILER_SECTION_HANDLE_OTHER);
    float width = static_cast<float>(room->m_width), height = static_cast<float>(room->m_height);

    Step_ForEachInList(EVENT_OTHER, OTHER_EVENT_OUTSIDE_ROOM, g_EventStamp++, [&](CInstance* instance) {
        bool inside;
        if (Step_HasShape(instance)) {
            Step_FreshBox(instance);
            const InstanceBox& b = instance->i_bbox;
            inside = b.right >= 0 && float(b.left) <= width && b.bottom >= 0 && float(b.top) <= height;
        } else {
            inside = instance->i_x >= 0 && instance->i_x <= width && instance->i_y >= 0 && instance->i_y <= height;
        }
        if (inside) {
            instance->m_instanceFlags &= ~INSTANCE_FLAG_OUTSIDE_SEEN;
        } else if (!(instance->m_instanceFlags & INSTANCE_FLAG_OUTSIDE_SEEN)) {
            PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_OUTSIDE_ROOM);
            instance->m_instanceFlags |= INSTANCE_FLAG_OUTSIDE_SEEN;
        }
    });

    Step_ForEachInList(EVENT_OTHER, OTHER_EVENT_BOUNDARY, g_EventStamp++, [&](CInstance* instance) {
        bool out;
        if (Step_HasShape(instance)) {
            Step_FreshBox(instance);
            const InstanceBox& b = instance->i_bbox;
            out = !(b.left >= 0 && float(b.right) <= width && b.top >= 0 && float(b.bottom) <= height);
        } else {
            out = instance->i_x < 0 || instance->i_x > width || instance->i_y < 0 || instance->i_y > height;
        }
        if (out)
            PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_BOUNDARY);
    });

    if (!room->m_viewsEnabled)
        return;
    ViewRegion regions[ROOM_VIEW_COUNT];
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; v++)
        if (room->m_views[v].visible)
            regions[v] = Step_ViewRegion(room->m_views[v]);
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; v++) {
        if (!g_RunRoom || !room->m_views[v].visible)
            continue;
        Step_ForEachInList(EVENT_OTHER, OTHER_EVENT_OUTSIDE_VIEW0 + v, g_EventStamp++, [&](CInstance* instance) {
            if (Step_InstanceOutsideView(regions[v], instance))
                PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_OUTSIDE_VIEW0 + v);
        });
    }
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; v++) {
        if (!g_RunRoom || !room->m_views[v].visible)
            continue;
        Step_ForEachInList(EVENT_OTHER, OTHER_EVENT_BOUNDARY_VIEW0 + v, g_EventStamp++, [&](CInstance* instance) {
            if (Step_HasShape(instance) && Step_InstanceOnViewBoundary(regions[v], instance))
                PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_BOUNDARY_VIEW0 + v);
        });
    }
}

bool HandleInstanceMovement(bool anyPath)
{
    ProfilerSectionScope section(PROFILER_SECTION_HANDLE_INSTANCE_MOVEMENT);
    CRoom* room = g_RunRoom;
    if (!room)
        return false;
    // The physics world steps its bodies itself and moves the instances with them.
    if (CPhysicsWorld* world = room->m_physicsWorld) {
        double rate = g_PhysicsTimingByFPS ? FrameTimer_GetFPS(&g_GameTimer) : room->m_speed;
        PhysicsWorld_Update(world, std::isfinite(rate) && std::fabs(rate) < 2147483647.0 ? static_cast<int32_t>(rate) : 0,
                            anyPath);
        return true;
    }
    int64_t stamp = g_EventStamp++;
    Step_ForEachActive(room, [anyPath, stamp](CInstance* instance) {
        if (!CInstance_IsLive(instance))
            return;
        instance->ApplyFrictionAndGravity();
        if (anyPath && instance->UpdatePath() && instance->m_creationStamp <= stamp)
            PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_END_OF_PATH);
        instance->SetPosition(instance->i_x + instance->i_hspeed, instance->i_y + instance->i_vspeed);
    });
    return false;
}

// A sprite that carries its own sequence: the head moves, the image follows the sequence's first track,
// the message keys crossed wait for the step's sprite-message delivery, and a wrap or the end performs
// Animation End.
static void Step_PlaySpriteSequence(CInstance* instance, const CSprite* sprite)
{
    const CSequence* sequence = sprite->m_sequence;
    CSequenceBaseTrack* frames =
        sequence->tracks && sequence->tracks->type == TRACK_SPRITE_FRAMES ? sequence->tracks : nullptr;
    // A script that set image_index moves the head to that frame, without events.
    if (frames && std::fabs(frames->GetImageIndex(instance->i_sequencepos) - instance->i_imageindex) > 0.0001f)
        instance->SetImageIndex(instance->i_imageindex);
    double fps = FrameTimer_GetFPS(&g_GameTimer);
    float speed = sequence->playbackSpeed;
    if (sequence->playbackSpeedType == 0) {
        // Frames per second without a frame rate yet would send the head to infinity.
        if (!(fps > 0))
            return;
        speed = static_cast<float>(speed / fps);
    }
    float from = instance->i_sequencepos;
    float position = from + speed * instance->i_imagespeed;
    float direction = 1.0f;
    bool finished = false, wrapped = false;
    sequence->WrapHeadPosition(&position, &direction, &finished, &wrapped);
    instance->i_sequencepos = position;
    if (frames) {
        float index = frames->GetImageIndex(position);
        if (index >= 0)
            instance->i_imageindex = index;
    }
    sequence->CollectMessageEvents(instance->i_id, fps, instance->i_imagespeed, direction, from, position);
    if (wrapped || finished)
        PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_ANIMATION_END);
}

void CInstance::AdvanceImage()
{
    const CSprite* sprite = Sprite_Data(i_spriteindex);
    if (GameData_NewFormat && sprite && sprite->m_sequence) [[unlikely]] {
        Step_PlaySpriteSequence(this, sprite);
        return;
    }
    float step = i_imagespeed;
    if (GameData_NewFormat && sprite) {
        if (sprite->m_playbackSpeedType == 1) {
            step *= sprite->m_playbackSpeed;
        } else {
            double fps = FrameTimer_GetFPS(&g_GameTimer);
            if (fps != 0)
                step = static_cast<float>(step * sprite->m_playbackSpeed / fps);
        }
    }
    i_imageindex += step;
    // Without images there is nothing to wrap: an index of 0 or more against 0 images would end the
    // animation of every instance without a sprite in every step.
    int32_t n = sprite ? sprite->m_frameCount : 0;
    if (n <= 0)
        return;
    if (i_imageindex >= static_cast<float>(n)) {
        i_imageindex -= static_cast<float>(n);
        PerformEvent_Instance(this, this, EVENT_OTHER, OTHER_EVENT_ANIMATION_END);
    } else if (i_imageindex < 0) {
        i_imageindex += static_cast<float>(n);
        PerformEvent_Instance(this, this, EVENT_OTHER, OTHER_EVENT_ANIMATION_END);
    }
}

// One overlay timer of the step's sections, closed when the section ends.
struct OverlaySection {
    explicit OverlaySection(uint32_t colour, const char* label) { DebugOverlay_PushTimer(colour, label); }
    ~OverlaySection() { DebugOverlay_PopTimer(); }
};

// The image advance and previous positions of every active instance; notes whether any follows a path
// or runs a timeline.
static void Step_AdvanceInstances(bool* anyPath, bool* anyTimeline)
{
    CRoom* room = g_RunRoom;
    if (!room)
        return;
    Step_ForEachActive(room, [anyPath, anyTimeline](CInstance* instance) {
        instance->i_xprevious = instance->i_x;
        instance->i_yprevious = instance->i_y;
        if (InstancePathState* path = instance->m_pathTimeline) {
            path->pathPositionPrevious = path->pathPosition;
            *anyPath = *anyPath || path->pathIndex >= 0;
        }
        *anyTimeline = *anyTimeline || (instance->m_instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING);
        if (CInstance_IsLive(instance))
            instance->AdvanceImage();
    });
}

// The passes from Begin Step to End Step; false when a pending room change ended the step.
static bool Step_EventPasses(bool anyPath, bool anyTimeline)
{
    OverlaySection timer(0xFF40FF40u, "Update");
    SequenceManager_PerformEvent(g_RunRoom, EVENT_STEP, STEP_BEGIN);
    HandleStep(STEP_BEGIN);
    if (Step_UpdateAndTest())
        return false;
    Network_ProcessSockets();
    Steam_Process();
    if (Step_UpdateAndTest())
        return false;
    if (anyTimeline) {
        Timeline_Step();
        if (Step_UpdateAndTest())
            return false;
    }
    HandleAlarm();
    if (Step_UpdateAndTest())
        return false;
    HandleKeyboard();
    if (Step_UpdateAndTest())
        return false;
    // The empty pass hook.
    if (Step_UpdateAndTest())
        return false;
    HandleMouse();
    if (Step_UpdateAndTest())
        return false;
    SequenceManager_Update(g_RunRoom);
    SequenceManager_PerformEvent(g_RunRoom, EVENT_STEP, STEP_NORMAL);
    HandleStep(STEP_NORMAL);
    if (Step_UpdateAndTest())
        return false;
    // Messages of sprite animation, this step's and those of a step that ended before reaching here.
    SequenceEvents_DispatchSpriteMessages();
    SequenceEvents_ResetSpriteMessages();
    bool physicsMoved = HandleInstanceMovement(anyPath);
    if (Step_UpdateAndTest())
        return false;
    HandleOther();
    if (Step_UpdateAndTest())
        return false;
    Async_ProcessRequests();
    if (Step_UpdateAndTest())
        return false;
    if (!physicsMoved) {
        HandleCollision();
        if (Step_UpdateAndTest())
            return false;
    }
    SequenceManager_PerformEvent(g_RunRoom, EVENT_STEP, STEP_END);
    HandleStep(STEP_END);
    return !Step_UpdateAndTest();
}

void DoAStep()
{
    FrameClock& clock = g_FrameClock;
    int64_t now = Timing_Time();
    clock.deltaTime = now - clock.stepStart;
    clock.stepStart = now;

    GPUState_ReapplyAll();
    // A saved game queued during the last step replaces the running game before anything else happens.
    Run_ApplyQueuedLoad();
    {
        OverlaySection timer(0xFF4080FFu, "IO&Ombi");
        IO_Update();
        PlatformServices_Step();
    }

    bool anyPath = false;
    bool anyTimeline = false;
    Step_AdvanceInstances(&anyPath, &anyTimeline);
    if (g_RunRoom)
        Room_UpdateLayers(g_RunRoom);

    if (!Step_EventPasses(anyPath, anyTimeline))
        return;
    ParticleSystem_UpdateAll();

    {
        OverlaySection timer(0xFFFF8040u, "Draw");
        if (g_RunRoom)
            Room_RemoveMarkedInstances(g_RunRoom);
        if (g_RunCommand.drawEventsEnabled) {
            DrawRoom();
            UpdateActiveLists();
        }
    }
    {
        OverlaySection timer(0xFF80FFFFu, "Scroll");
        if (g_RunRoom)
            g_RunRoom->ScrollBackgrounds();
        UpdateActiveLists();
        // A saved game may hold any count: past the integer end it starts again from 0.
        int32_t& steps = g_RunCommand.stepCount;
        steps = steps < INT32_MAX ? steps + 1 : 0;
    }
    OverlaySection timer(0xFF8040FFu, "Garbage Collector");
    GC_Collect(-1);
}
