// Collision and instance queries: the tree when the target's instances are in it (or worth putting
// there), else a scan of the candidates in list order. The tree search is a coarse filter that never
// rejects what the exact shape test would accept; the shape test decides.
#include "instance/collision_query.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_containers.h"
#include "instance/collision_round.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/instance_collision.h"
#include "instance/instance_id_map.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "instance/pending_instances.h"
#include "instance/rtree.h"
#include "room_record/room.h"

// A zeroed list is a valid start, so callers need no setup call. The items pointer may change on
// each append, so a pointer into the array must not be held across one.
void CollisionFound_Add(CollisionFound* found, CInstance* instance)
{
    // Growth happens only when count has caught up with capacity: 0 becomes 16, then 32, 64 and so
    // on, so the seventeenth append is the second to reallocate.
    if (found->count == found->capacity) {
        int32_t capacity = found->capacity ? found->capacity * 2 : 16;
        found->items = static_cast<CInstance**>(MemoryManager::ReAlloc(
            found->items, size_t(capacity) * sizeof(CInstance*), __FILE__, __LINE__, false));
        found->capacity = capacity;
    }
    found->items[found->count++] = instance;
}

void CollisionFound_Free(CollisionFound* found)
{
    // The struct is zeroed after its array is released, so the same list can be filled again and a
    // stale pointer cannot be read through it.
    MemoryManager::Free(found->items);
    *found = CollisionFound{};
}

namespace {

// The order matters: Query_Visit tests for Place or later to leave out the caller, so the three
// place shapes must stay together at the end.
enum class Shape { Point, Rectangle, Ellipse, Line, Place, PlaceEmpty, PlaceFree };

// One query: its shape, flags and what it found so far. Lives for one call.
struct QueryContext {
    Shape shape;
    // For a point query both corners hold the same point. The place shapes do not read these in
    // Query_Meets, because there the caller itself has been moved to the probe.
    float x1, y1, x2, y2;
    bool precise;
    bool notme;
    CInstance* caller;
    // An instance id from COLLISION_FIRST_INSTANCE_ID up, COLLISION_TARGET_ALL, or otherwise an
    // object index; Target_Accepts and Query_Scan must agree on this split.
    int32_t target;
    // Filled only when list is null. A list query leaves it null even when it found instances.
    CInstance* hit;
    CollisionFound* list;
};

int32_t Floor_Int(double value)
{
    // Rounds towards minus infinity, not towards zero: -0.25 becomes -1, where a plain cast would
    // give 0 and move the search rectangle off the pixel that holds the coordinate.
    return Collision_Saturate(std::floor(value));
}

// Recomputes a stale box without touching the tree: the caller tests with it and puts the old box back.
bool Box_RefreshQuietly(CInstance* instance, InstanceBox* old)
{
    // When the box is current, old is left unwritten, so the caller may restore from it only if
    // this returned true.
    if (!(instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY))
        return false;
    *old = instance->i_bbox;
    instance->Compute_BoundingBox(false);
    return true;
}

// Ids and object indexes share one number range, split at 100000: target 100005 matches that one
// instance, while target 7 matches instances of object 7 and of its descendants.
bool Target_Accepts(const CInstance* instance, int32_t target)
{
    if (target == COLLISION_TARGET_ALL)
        return true;
    if (target >= COLLISION_FIRST_INSTANCE_ID)
        return instance->i_id == target;
    // HasAncestor is reached through m_object, so an instance without an object is turned down
    // before any index is compared.
    if (!instance->m_object)
        return false;
    return instance->i_objindex == target || instance->m_object->HasAncestor(target);
}

bool Query_Meets(QueryContext* q, CInstance* instance)
{
    switch (q->shape) {
    case Shape::Point:
        return instance->CollisionPoint(q->precise, q->x1, q->y1);
    case Shape::Rectangle:
        return instance->CollisionRectangle(q->precise, q->x1, q->y1, q->x2, q->y2);
    case Shape::Ellipse:
        return instance->CollisionEllipse(q->precise, q->x1, q->y1, q->x2, q->y2);
    case Shape::Line:
        return instance->CollisionLine(q->precise, q->x1, q->y1, q->x2, q->y2);
    // The caller already stands at the probe position with a box computed there (see Place_Query),
    // so the instance test needs no coordinates.
    case Shape::Place:
    case Shape::PlaceEmpty:
        return Collision_Instance(q->caller, instance, true, false);
    case Shape::PlaceFree:
        // The solid flag is tested first, which spares the shape test for instances that could not
        // block the caller anyway.
        return (instance->m_instanceFlags & INSTANCE_FLAG_SOLID) && Collision_Instance(q->caller, instance, true, false);
    }
    return false;
}

// False once a single query has its hit.
bool Query_Visit(QueryContext* q, CInstance* instance)
{
    // Returning true means "go on", not "hit". Tree searches hand over whatever overlaps the
    // rectangle, whichever object it belongs to, so the target is checked here and not by the
    // search.
    if (!CInstance_IsLive(instance) || !Target_Accepts(instance, q->target))
        return true;
    // The place shapes leave out the caller whatever notme says, since it would otherwise meet
    // itself at the probe; the other shapes do so only when asked.
    if ((q->notme || q->shape >= Shape::Place) && instance == q->caller)
        return true;
    // The tree may be under search and must not move: a stale box is used fresh for the test and left
    // stale, with the box the tree holds, for the next tree update.
    InstanceBox stale;
    bool refreshed = Box_RefreshQuietly(instance, &stale);
    bool meets = Query_Meets(q, instance);
    // Box and flag go back together. With the old box but no dirty flag, the instance would pass
    // for up to date and its stale box would be used from then on.
    if (refreshed) {
        instance->i_bbox = stale;
        instance->m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    }
    if (!meets)
        return true;
    // A list query never stops early: each hit is appended and the walk continues.
    if (q->list) {
        CollisionFound_Add(q->list, instance);
        return true;
    }
    q->hit = instance;
    return false;
}

bool Tree_Visitor(CInstance* instance, void* data)
{
    return Query_Visit(static_cast<QueryContext*>(data), instance);
}

// Visits candidates in list order, so a single query answers the earliest match in that list. An
// id costs one map lookup, and an object index uses the recursive list, which already holds the
// descendants' instances.
void Query_Scan(QueryContext* q)
{
    if (q->target == COLLISION_TARGET_ALL) {
        for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext)
            if (!Query_Visit(q, instance))
                return;
        return;
    }
    if (q->target >= COLLISION_FIRST_INSTANCE_ID) {
        if (CInstance* instance = InstanceIdMap_Find(q->target))
            Query_Visit(q, instance);
        return;
    }
    CObject* object = Object_Data(q->target);
    if (!object)
        return;
    for (CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next)
        if (!Query_Visit(q, node->instance))
            return;
}

void Query_SearchTree(QueryContext* q, RTreeRect rect)
{
    // Waiting updates are applied before the search, so that it runs over current entries; the
    // tree pointer is checked after that.
    RTree_ProcessUpdates();
    if (!g_InstanceTree)
        return;
    int32_t found = 0;
    RTree_Search(g_InstanceTree, g_InstanceTree->m_root, rect, &found, Tree_Visitor, q);
}

// The segment meets the rectangle widened by a pixel on each side (Liang-Barsky in doubles), so that
// rounding in the exact test cannot fall outside the filter.
bool Segment_MeetsRect(const QueryContext* q, const RTreeRect& r)
{
    double x0 = q->x1, y0 = q->y1, dx = double(q->x2) - x0, dy = double(q->y2) - y0;
    // A rectangle from 10 to 20 is tested as 9 to 22.
    double lo[2] = {double(r.minX) - 1, double(r.minY) - 1};
    double hi[2] = {double(r.maxX) + 2, double(r.maxY) + 2};
    double p[2] = {x0, y0}, d[2] = {dx, dy};
    // t0 and t1 bound the part of the segment inside the axes handled so far, with 0 its start and
    // 1 its end. For x from 0 to 40 against 9 to 22 the part is 0.225 to 0.55, a meeting. For x
    // from 0 to 8 it would begin at 1.125, past the end, so there is none.
    double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 2; axis++) {
        // A segment parallel to this axis's borders would divide by zero. It either lies between
        // them for its whole length or misses; a segment of zero length thus becomes a plain
        // point-in-rectangle test.
        if (d[axis] == 0) {
            if (p[axis] < lo[axis] || p[axis] > hi[axis])
                return false;
            continue;
        }
        double ta = (lo[axis] - p[axis]) / d[axis], tb = (hi[axis] - p[axis]) / d[axis];
        // A segment running towards smaller coordinates reaches the high border first, so entry
        // and exit are swapped into order.
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        // Strictly greater, so a segment that only touches a corner still passes, as a coarse
        // filter has to let it.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Goes down only into entries the segment meets, which visits far less than the segment's bounding
// rectangle would for a long diagonal. False from a visit travels up through each level and ends
// the whole walk.
bool RTree_SearchLine(const RTreeNode* node, QueryContext* q)
{
    for (int32_t i = 0; i < node->count; i++) {
        const RTreeEntry& entry = node->entries[i];
        if (!Segment_MeetsRect(q, entry.rect))
            continue;
        // The level decides which member of the entry is valid: child above level 0, instance at
        // level 0.
        if (node->level > 0) {
            if (!RTree_SearchLine(entry.child, q))
                return false;
        } else if (!Query_Visit(q, entry.instance)) {
            return false;
        }
    }
    return true;
}

// Accepts the corners in either order: x from 3.7 to 1.2 becomes 1 to 3.
RTreeRect Rect_Floored(float x1, float y1, float x2, float y2)
{
    return RTreeRect{Floor_Int(std::min(x1, x2)), Floor_Int(std::min(y1, y2)), Floor_Int(std::max(x1, x2)),
                     Floor_Int(std::max(y1, y2))};
}

// Puts the sides in order, so a box with left 8 and right 3 is searched or entered as 3 to 8.
RTreeRect Rect_OfBox(const InstanceBox& b)
{
    return RTreeRect{std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                     std::max(b.top, b.bottom)};
}

void Tree_Enter(CInstance* instance)
{
    RTree* tree = RTree_Get();
    // The entry is made from i_bbox, so a stale box is recomputed first.
    if (instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        instance->Compute_BoundingBox(false);
    // The flag follows the result of Insert, so an instance the tree did not take is not marked as
    // being in it.
    if (tree->Insert(Rect_OfBox(instance->i_bbox), instance, 0))
        instance->m_instanceFlags |= INSTANCE_FLAG_IN_TREE;
}

// The flag check keeps an instance from being entered twice, for example when it came in earlier
// through a query on a parent object.
bool Instance_WantsEntry(const CInstance* instance)
{
    return CInstance_IsLive(instance) && !(instance->m_instanceFlags & INSTANCE_FLAG_IN_TREE);
}

// The level of the root, 0 without a tree; Collision_PrepareTree weighs it against the number of
// candidates.
int32_t Tree_Height()
{
    return g_InstanceTree && g_InstanceTree->m_root ? std::max<int32_t>(g_InstanceTree->m_root->level, 0) : 0;
}

QueryContext Query_Begin(Shape shape, CInstance* caller, int32_t target, bool precise, bool notme,
                         CollisionFound* list, float x1, float y1, float x2, float y2)
{
    return QueryContext{shape, x1, y1, x2, y2, precise, notme, caller, target, nullptr, list};
}

// The point, ellipse and position queries: always the scan.
CInstance* Query_ScanOnly(QueryContext q)
{
    if (!g_RunRoom)
        return nullptr;
    Query_Scan(&q);
    return q.hit;
}

}  // namespace

// Not a pure question: it may enter many instances into the tree and mark their objects. Callers
// must therefore run it before they start a search. The object is handed out only for object
// targets and is null for ids and for all.
int32_t Collision_PrepareTree(int32_t target, CObject** objectOut)
{
    if (objectOut)
        *objectOut = nullptr;
    // An id has at most one candidate, found by a map lookup, so the tree has nothing to save.
    if (target >= COLLISION_FIRST_INSTANCE_ID)
        return COLLISION_SCAN;
    if (target == COLLISION_TARGET_ALL) {
        if (RTree_AllInstances)
            return COLLISION_USE_TREE;
        // Set once, so the fill below runs for the first query on all and later ones go straight
        // to the tree.
        RTree_AllInstances = true;
        Object_ForEach([](CObject* object) {
            // Objects with either flag have their instances in the tree already and are passed
            // over.
            if (object->m_flags & (OBJECT_TRACKED_IN_TREE | OBJECT_COLLISION_EVENTS))
                return;
            object->m_flags |= OBJECT_TRACKED_IN_TREE;
            // Only the object's own instances are walked, because Object_ForEach brings the
            // descendants in their own turn.
            for (CObjectInstanceNode* node = object->m_instances.first; node; node = node->next)
                if (Instance_WantsEntry(node->instance) && node->instance->GetBoxSprite())
                    Tree_Enter(node->instance);
        });
        return COLLISION_USE_TREE;
    }
    CObject* object = Object_Data(target);
    if (objectOut)
        *objectOut = object;
    if (!object || object->m_instancesRecursive.count == 0)
        return COLLISION_NOTHING;
    // With fewer candidates than tree levels a scan is cheaper than one descent: under a root at
    // level 3, two instances are scanned and three go to the tree. The object is not marked, so
    // the choice is made afresh at each query.
    if (object->m_instancesRecursive.count < Tree_Height())
        return COLLISION_SCAN;
    if ((object->m_flags & (OBJECT_TRACKED_IN_TREE | OBJECT_COLLISION_EVENTS)) || RTree_AllInstances)
        return COLLISION_USE_TREE;
    // Marked so that the next query returns above without walking the instances again. This fill
    // uses the recursive list, since a query on the object must also find its descendants.
    object->MarkTrackedInTree();
    for (CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next)
        if (Instance_WantsEntry(node->instance))
            Tree_Enter(node->instance);
    return COLLISION_USE_TREE;
}

CInstance* Collision_Point(CInstance* caller, int32_t target, bool precise, bool notme, CollisionFound* list,
                           float x, float y)
{
    // The only candidate would be the caller, which notme excludes, so the answer is known without
    // a search.
    if (notme && caller && target == caller->i_id)
        return nullptr;
    return Query_ScanOnly(Query_Begin(Shape::Point, caller, target, precise, notme, list, x, y, x, y));
}

CInstance* Collision_Rectangle(CInstance* caller, int32_t target, bool precise, bool notme, CollisionFound* list,
                               float x1, float y1, float x2, float y2)
{
    if (!g_RunRoom || (notme && caller && target == caller->i_id))
        return nullptr;
    QueryContext q = Query_Begin(Shape::Rectangle, caller, target, precise, notme, list, x1, y1, x2, y2);
    // The hit returned can depend on the way chosen: the scan meets candidates in list order, the
    // tree in the order of its entries.
    int32_t way = Collision_PrepareTree(target, nullptr);
    if (way == COLLISION_USE_TREE)
        Query_SearchTree(&q, Rect_Floored(x1, y1, x2, y2));
    else if (way == COLLISION_SCAN)
        Query_Scan(&q);
    return q.hit;
}

CInstance* Collision_Ellipse(CInstance* caller, int32_t target, bool precise, bool notme, CollisionFound* list,
                             float x1, float y1, float x2, float y2)
{
    if (notme && caller && target == caller->i_id)
        return nullptr;
    return Query_ScanOnly(Query_Begin(Shape::Ellipse, caller, target, precise, notme, list, x1, y1, x2, y2));
}

CInstance* Collision_Line(CInstance* caller, int32_t target, bool precise, bool notme, CollisionFound* list,
                          float x1, float y1, float x2, float y2)
{
    if (!g_RunRoom || (notme && caller && target == caller->i_id))
        return nullptr;
    QueryContext q = Query_Begin(Shape::Line, caller, target, precise, notme, list, x1, y1, x2, y2);
    int32_t way = Collision_PrepareTree(target, nullptr);
    if (way == COLLISION_USE_TREE) {
        RTree_ProcessUpdates();
        if (g_InstanceTree && g_InstanceTree->m_root) {
            // This walk does not go through RTree_Search, so it marks the tree as being searched
            // itself. A hit ends the recursion by return value, so the count is lowered on that
            // path too.
            g_InstanceTree->m_searching++;
            RTree_SearchLine(g_InstanceTree->m_root, &q);
            g_InstanceTree->m_searching--;
        }
    } else if (way == COLLISION_SCAN) {
        Query_Scan(&q);
    }
    return q.hit;
}

namespace {

struct PositionMeetingQuery {
    int32_t target;
    int32_t x, y;
    bool met;
};

} // namespace

bool Instance_PositionMeetingTest(CInstance* instance, void* data)
{
    auto* q = static_cast<PositionMeetingQuery*>(data);
    // The rectangle search yields entries of other targets and instances no longer live, so these
    // are passed over before the costlier mask test.
    if (!instance || instance->m_objectKind != OBJECT_KIND_INSTANCE || !CInstance_IsLive(instance) ||
        !Target_Accepts(instance, q->target))
        return true;
    if (!instance->CollisionPoint(true, float(q->x), float(q->y)))
        return true;
    q->met = true;
    return false;
}

bool Collision_PositionMeeting(int32_t target, float x, float y, int32_t ix, int32_t iy)
{
    if (!g_RunRoom)
        return false;
    int32_t way = Collision_PrepareTree(target, nullptr);
    if (way == COLLISION_SCAN)
        return Run_PositionMeeting(target, x, y);
    if (way != COLLISION_USE_TREE)
        return false;
    // The search rectangle is the single point (ix, iy), so only entries whose box covers it reach
    // the visitor.
    RTree_ProcessUpdates();
    PositionMeetingQuery q{target, ix, iy, false};
    if (g_InstanceTree) {
        int32_t found = 0;
        RTree_Search(g_InstanceTree, g_InstanceTree->m_root, RTreeRect{ix, iy, ix, iy}, &found,
                     Instance_PositionMeetingTest, &q);
    }
    return q.met;
}

bool Run_PositionMeeting(int32_t target, float x, float y)
{
    return Collision_InstancePosition(target, nullptr, x, y) != nullptr;
}

CInstance* Collision_InstancePosition(int32_t target, CollisionFound* list, float x, float y)
{
    // The null caller is never compared, because a point query without notme skips the self check.
    return Query_ScanOnly(Query_Begin(Shape::Point, nullptr, target, true, false, list, x, y, x, y));
}

namespace {

// Places the caller at the probe, asks, and puts it back where it stood with the box it had.
CInstance* Place_Query(Shape shape, CInstance* caller, int32_t target, CollisionFound* list, float x, float y)
{
    // notme is set, though the place shapes leave out the caller in any case.
    QueryContext q = Query_Begin(shape, caller, target, true, true, list, x, y, x, y);
    // PlaceFree searches the tree as it stands. Preparing it for the target all would enter the
    // instances of every untracked object just to look for solid ones.
    int32_t way = shape == Shape::PlaceFree ? COLLISION_USE_TREE : Collision_PrepareTree(target, nullptr);
    // Leaves before anything on the caller has been changed, so there is nothing to put back.
    if (way == COLLISION_NOTHING)
        return nullptr;
    // Updates run while the caller still stands at its real position; after the move its box
    // describes the probe.
    if (way == COLLISION_USE_TREE)
        RTree_ProcessUpdates();
    // Makes the box current for the real position first, so that what is saved below, and later
    // restored, is valid.
    if (caller->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        caller->Compute_BoundingBox(way == COLLISION_USE_TREE);
    float savedX = caller->i_x, savedY = caller->i_y;
    InstanceBox savedBox = caller->i_bbox;
    // Computing the box at the probe can alter these two flags, so they are saved along with the
    // box they describe.
    uint32_t savedFlags = caller->m_instanceFlags & (INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE);
    caller->i_x = x;
    caller->i_y = y;
    // The probe box serves twice: as the search rectangle below and as the caller's box in each
    // shape test. It is computed without passing it on to the tree.
    caller->Compute_BoundingBox(false);
    if (way == COLLISION_USE_TREE) {
        if (g_InstanceTree) {
            int32_t found = 0;
            RTree_Search(g_InstanceTree, g_InstanceTree->m_root, Rect_OfBox(caller->i_bbox), &found, Tree_Visitor,
                         &q);
        }
    } else {
        Query_Scan(&q);
    }
    // Every path after the move must reach this point; an early return in between would leave the
    // caller standing at the probe.
    caller->i_x = savedX;
    caller->i_y = savedY;
    caller->i_bbox = savedBox;
    // Only the two saved bits are replaced, so other flags keep the value they have now.
    caller->m_instanceFlags = (caller->m_instanceFlags & ~(INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE)) | savedFlags;
    return q.hit;
}

}  // namespace

CInstance* Collision_InstancePlace(CInstance* caller, int32_t target, CollisionFound* list, float x, float y)
{
    if (!g_RunRoom || !caller)
        return nullptr;
    return Place_Query(Shape::Place, caller, target, list, x, y);
}

bool Collision_PlaceMeeting(CInstance* caller, int32_t target, float x, float y)
{
    return Collision_InstancePlace(caller, target, nullptr, x, y) != nullptr;
}

bool Collision_PlaceEmpty(CInstance* caller, int32_t target, float x, float y)
{
    // With nothing to test, the place counts as empty, the opposite default to
    // Collision_PlaceMeeting.
    if (!g_RunRoom || !caller)
        return true;
    return Place_Query(Shape::PlaceEmpty, caller, target, nullptr, x, y) == nullptr;
}

bool Collision_PlaceFree(CInstance* caller, float x, float y)
{
    if (!g_RunRoom || !caller || !g_InstanceTree)
        return true;
    return Place_Query(Shape::PlaceFree, caller, COLLISION_TARGET_ALL, nullptr, x, y) == nullptr;
}

namespace {

// The root is left out because only the order of distances matters: an offset of 3 and 4 gives 25,
// and larger still means further.
float Distance_Squared(const CInstance* instance, float x, float y)
{
    float dx = instance->i_x - x, dy = instance->i_y - y;
    return dx * dx + dy * dy;
}

CInstance* Instance_Extreme(int32_t target, float x, float y, bool furthest)
{
    if (!g_RunRoom || target >= COLLISION_FIRST_INSTANCE_ID || target == -1 || target == -2)
        return nullptr;
    CInstance* best = nullptr;
    // A squared distance is never below 0, so -1 lets even an instance exactly at the point become
    // the first furthest candidate.
    float bestDistance = furthest ? -1.0f : FLT_MAX;
    auto consider = [&](CInstance* instance) {
        if (!CInstance_IsLive(instance))
            return;
        float d = Distance_Squared(instance, x, y);
        // Both comparisons are strict, so an equal distance does not replace an earlier instance.
        if (furthest ? d > bestDistance : d < bestDistance) {
            bestDistance = d;
            best = instance;
        }
    };
    if (target == COLLISION_TARGET_ALL) {
        for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext)
            consider(instance);
    } else if (CObject* object = Object_Data(target)) {
        for (CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next)
            consider(node->instance);
    }
    return best;
}

// Compares the index itself, so pending instances of descendant objects do not count here.
int32_t CollisionQuery_CountPending(const PendingInstanceList* list, int32_t objectIndex)
{
    int32_t count = 0;
    for (int32_t i = 0; i < list->count; i++)
        if (list->items[i]->i_objindex == objectIndex && CInstance_IsLive(list->items[i]))
            count++;
    return count;
}

}  // namespace

CInstance* Collision_InstanceNearest(int32_t target, float x, float y)
{
    return Instance_Extreme(target, x, y, false);
}

CInstance* Collision_InstanceFurthest(int32_t target, float x, float y)
{
    return Instance_Extreme(target, x, y, true);
}

int32_t Collision_InstanceNumber(int32_t target)
{
    if (!g_RunRoom)
        return 0;
    if (target == COLLISION_TARGET_ALL) {
        int32_t count = 0;
        for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext)
            count += CInstance_IsLive(instance);
        return count;
    }
    if (target >= COLLISION_FIRST_INSTANCE_ID) {
        CInstance* instance = InstanceIdMap_Find(target);
        return instance && CInstance_IsLive(instance) ? 1 : 0;
    }
    CObject* object = Object_Data(target);
    if (!object)
        return 0;
    int32_t count = 0;
    // Instances waiting for an object change are left out here and counted through the pending
    // list, if their index there is the target. Five live instances with one of them waiting give
    // 4, plus 1 when it matches.
    for (CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next)
        if (CInstance_IsLive(node->instance) && !(node->instance->m_instanceFlags & INSTANCE_FLAG_CHANGE_PENDING))
            count++;
    return count + CollisionQuery_CountPending(&Run_PendingObjectChanges, target) + CollisionQuery_CountPending(&Run_PendingActivations, target);
}

void Collision_SortIntoList(const CollisionFound* found, CDS_List* destination, bool ordered, float x, float y)
{
    // Each distance is computed once and stored beside the id, so the comparison during the sort
    // does not touch the instances.
    struct Ranked {
        int32_t id;
        float distance;
    };
    // Nothing found leaves the destination exactly as it was.
    if (found->count == 0)
        return;
    auto* ranked = static_cast<Ranked*>(
        MemoryManager::Alloc(size_t(found->count) * sizeof(Ranked), __FILE__, __LINE__, false));
    // Without ordering the distance is a filler 0 and the sort is skipped, so ids keep the order
    // found. With it, ids 100001, 100002 and 100003 at 25, 4 and 25 come out as 100002, 100001,
    // 100003.
    for (int32_t i = 0; i < found->count; i++)
        ranked[i] = Ranked{found->items[i]->i_id, ordered ? Distance_Squared(found->items[i], x, y) : 0.0f};
    if (ordered)
        std::stable_sort(ranked, ranked + found->count,
                         [](const Ranked& a, const Ranked& b) { return a.distance < b.distance; });
    for (int32_t i = 0; i < found->count; i++) {
        RValue value{};
        value.real = double(ranked[i].id);
        value.kind = VALUE_REAL;
        destination->Add(&value);
    }
    MemoryManager::Free(ranked);
}
