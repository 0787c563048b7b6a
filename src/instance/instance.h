// CInstance: one live copy of an object in a room — position, motion, image, bounding box, alarms,
// flags, path state and the game's own variables. With it, what other folders ask of instances: the id
// map, the instance being drawn, creating, changing and destroying instances, and the skeleton state an
// instance owns.
#pragma once
#include <cstdint>

#include "core/object_model.h"
#include "core/run_state.h"
#include "instance/drawing_instance.h"
#include "instance/instance_destroy.h"
#include "instance/instance_id_map.h"
#include "instance/instance_ops.h"
#include "instance/oriented_box.h"
#include "instance/skeleton_state.h"

class CObject;
struct SkeletonInstance;
class CSprite;
class CPhysicsObject;
class CRoom;
class CCode;
class IBuffer;
class tagIConsole;

enum CInstanceFlags : uint32_t {
    INSTANCE_FLAG_DESTROYED = 0x1,
    INSTANCE_FLAG_DEACTIVATED = 0x2,
    INSTANCE_FLAG_CREATED = 0x4,  // its creation events were performed
    INSTANCE_FLAG_BBOX_DIRTY = 0x8,
    INSTANCE_FLAG_VISIBLE = 0x10,
    INSTANCE_FLAG_SOLID = 0x20,
    INSTANCE_FLAG_PERSISTENT = 0x40,
    INSTANCE_FLAG_DESTROY_DONE = 0x80,
    INSTANCE_FLAG_CARRIED = 0x100,
    INSTANCE_FLAG_PRECISE = 0x200,
    INSTANCE_FLAG_ON_LAYER = 0x400,
    INSTANCE_FLAG_TIMELINE_RUNNING = 0x800,
    INSTANCE_FLAG_TIMELINE_LOOPS = 0x1000,
    INSTANCE_FLAG_OUTSIDE_SEEN = 0x2000,
    INSTANCE_FLAG_SIMPLE_DRAW = 0x4000,
    INSTANCE_FLAG_IN_TREE = 0x8000,
    INSTANCE_FLAG_RESERVED_10000 = 0x10000,
    INSTANCE_FLAG_IN_SEQUENCE = 0x20000,
    INSTANCE_FLAG_CHANGE_PENDING = 0x40000,
    INSTANCE_FLAG_RESERVED_80000 = 0x80000,
    // Out of the tree, the collision queues and the object lists since its last Unlink, its object
    // unset since: freeing it need not look there again. Any setting of its object clears it.
    INSTANCE_FLAG_UNLINKED = 0x100000,
    // Pre-freed by a collection on the main thread: its record may end on the collector thread, whose
    // destructor must leave the run loop's lists to the main thread.
    INSTANCE_FLAG_PREFREED = 0x200000,
};

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// Created on first need: path index -1, floats and end action 0, timeline -1, timeline speed 1.
struct InstancePathState {
    int32_t pathIndex;
    float pathPosition;
    float pathPositionPrevious;
    float pathSpeed;
    float pathScale;
    float pathOrientation;
    int32_t pathEndAction;
    float pathOriginX;
    float pathOriginY;
    int32_t timelineIndex;
    float timelinePrevious;
    float timelinePosition;
    float timelineSpeed;
};

struct RTreeNode;

struct InstanceBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class CInstance : public ZyObjectBase {
public:
    // instance.cpp: life, the collector's hooks, list membership and the id.
    // Slots for the instance variables as they are reached; joins the object's instance lists when joinLists is set.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinLists);
    ~CInstance() override;
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;
    // Records come from the instance pool (instance/record_pool.h).
    static void* operator new(size_t size);
    static void operator delete(void* block);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDeferredRelease* record) override;
    void PreFree() override;
    void PrefetchEnd() const override;
    void Unlink();
    // Leaves the lists the instance is in: those of the object before a pending change, else its object's.
    void LeaveObjectLists();
    // Ends the body: its joints' records and pending contacts go, then the body in its world (alone when
    // the world is gone); the physics object is freed and cleared.
    void DestroyPhysicsBody();
    // The body from the object's physics block (shape in metres, damping, density, filter) in the room's
    // world; nothing for an object without physics, a missing sprite or a room without a world.
    void CreatePhysicsBody(CRoom* room);
    // Room start: an existing body ends, and a new one is made when the object uses physics.
    void RecreatePhysicsBody(CRoom* room);
    void SetId(int32_t id, bool rehash);
    // instance_save.cpp: the saved-game form. Reading keeps the on-a-layer flag and joins the object's
    // lists only when asked and not deactivated; false at the first short or bad field, for an object the
    // game lacks and for a variable id outside the game's instance variables. checkOnly reads the record
    // into a scratch instance that joins no object. DebugDump prints the fields, then the set variables.
    void Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer, bool joinLists, bool checkOnly = false);
    void DebugDump(tagIConsole* console);

    // instance_setters.cpp: setters keeping derived state (motion vector, simple-draw flag, stale box,
    // queues) consistent.
    void SetPosition(float x, float y);
    void SetImageScaleX(float value);
    void SetImageScaleY(float value);
    void SetImageAngle(float value);
    // Recomputes the simple-draw flag (alpha and blend setters call it alone).
    void UpdateSimpleDraw();
    void SetSpriteIndex(int32_t index);
    // A sprite its own sequence animates has its head put at the frame's key. Defined with the
    // sequences (anim/instance_image_index.cpp).
    void SetImageIndex(float value);
    // The step's image advance by the image speed, with Animation End when the index wraps; a sprite
    // its own sequence animates moves its head instead. Defined with the step (runner/step.cpp).
    void AdvanceImage();
    // A skeleton instance's index follows changes of its animation's frame count.
    float GetImageIndex() const;
    // The skeleton state, made on first use while the sprite is a skeleton sprite (a new one after the
    // sprite changed); null for other sprites. Defined by the skeleton code.
    SkeletonInstance* GetSkeletonInstance();
    int32_t GetImageNumber() const;
    void SetMaskIndex(int32_t index);
    void SetDirection(float value);
    void SetSpeed(float value);
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t value);
    InstancePathState* GetPathState();
    void SetPathPosition(float value);
    void SetPathPositionPrevious(float value);
    void SetDeactivated(bool on);

    // instance_object.cpp: the object an instance belongs to, changing it, copying another instance.
    void SetObjectIndex(int32_t index, bool joinLists);
    void ChangeObject(int32_t index);
    void FinishObjectChange();
    void CopyFrom(CInstance* source, bool joinLists);

    // instance_motion.cpp: speed and direction, friction and gravity, paths.
    void AddMotion(float angle, float amount);
    void ComputeDirectionAndSpeed();
    void ComputeSpeedVector();
    void ApplyFrictionAndGravity();
    void StartPath(int32_t path, bool relative, int32_t endAction, float speed, float scale, float orientation);
    // True when the end was reached with a non-zero speed.
    bool UpdatePath();

    // collision_queue.cpp: the collision queues.
    void QueueCollisionUpdate();
    // collision_tree.cpp: moves the instance's tree entry from oldBox to its current box, or enters
    // it, when the instance belongs in the tree.
    void UpdateInCollisionTree(InstanceBox oldBox);

    // instance_bbox.cpp
    // The box of the mask (else the sprite) around the position, scaled and rotated; the position
    // alone without one. Sets the precise flag from the sprite, clears the stale-box flag and, with
    // updateTree, moves the instance in the collision tree.
    void Compute_BoundingBox(bool updateTree);
    // The sprite that gives the box: the mask when maskIndex ≥ 0, else the sprite; null for none.
    CSprite* GetBoxSprite() const;
    // The rotated box of the sprite's box, corners in ring order.
    OrientedBox GetOrientedBox() const;

    // instance_collision.cpp: shape tests, box first, then the rotated box, then the masks.
    bool CollisionPoint(bool precise, float px, float py);
    bool CollisionRectangle(bool precise, float x1, float y1, float x2, float y2);
    // The ellipse inscribed in the rectangle.
    bool CollisionEllipse(bool precise, float x1, float y1, float x2, float y2);
    bool CollisionLine(bool precise, float x1, float y1, float x2, float y2);
    bool CollisionSkeleton(CInstance* other, bool precise);

    // The state; instance_variables.cpp gives scripts the i_ fields as builtin variables. Records start on
    // cache lines (instance/record_pool.h), so each group below keeps to the lines it is placed in.
    // Run by the room's start after Create (m_preCreationCode after Pre-Create); from the room's instance
    // definition.
    CCode* m_creationCode = nullptr;
    // What the step's passes read of every instance, together: the record pool places records so that
    // these fields fill two cache lines, which a pass over many instances prefetches ahead of itself.
    int64_t m_creationStamp;
    CObject* m_object = nullptr;
    void* m_skeleton = nullptr;
    InstancePathState* m_pathTimeline = nullptr;
    uint32_t m_instanceFlags = INSTANCE_FLAG_BBOX_DIRTY;
    int32_t i_objindex;
    int32_t i_spriteindex = -1;
    float i_imageindex = 0;
    float i_imagespeed = 1;
    float i_x;
    float i_y;
    float i_xprevious;
    float i_yprevious;
    float i_direction = 0;
    float i_speed = 0;
    float i_friction = 0;
    float i_gravitydir = 270;
    float i_gravity = 0;
    float i_hspeed = 0;
    float i_vspeed = 0;
    float i_sequencepos = 0;
    float i_imagescalex = 1;
    float i_imagescaley = 1;
    float i_imageangle = 0;
    float i_imagealpha = 1;
    uint32_t i_imageblend = 0xFFFFFF;
    float i_xstart;
    float i_ystart;
    // What the room's removal of an instance and its end read besides the step's fields, in one line.
    // Links of the room's active or deactivated list.
    CInstance* m_roomNext = nullptr;
    CInstance* m_roomPrevious = nullptr;
    CObject* m_objectBeforeChange = nullptr;
    CPhysicsObject* m_physicsObject = nullptr;
    ZyObjectBase* m_sequenceOwner = nullptr;
    int32_t i_id;
    // Place among the root container's instances, -1 when not a root.
    int32_t m_rootIndex = -1;
    float i_depth = 0;
    float i_sortdepth = 0;
    int32_t i_layer = -1;
    mutable float i_lastanimlength = -1;
    // What the collision passes read and write of a queued instance besides the step's fields, in one
    // line. Places in the two collision queues (instance/collision_queue.h), negative out of them; out of
    // the check queue, the place may hold the mark of the instance's last search (collision_join.h).
    int32_t m_treePlace = -1;
    int32_t m_checkPlace = -1;
    InstanceBox i_bbox{};
    // The collision tree's leaf holding the instance and the entry's place in it, kept by the tree (null
    // out of it): a moved box finds its entry without a search.
    int32_t m_treeSlot = 0;
    int32_t i_collisionstamp = -1;
    RTreeNode* m_treeLeaf = nullptr;
    int32_t i_maskindex = -1;
    // The rest.
    int32_t i_alarm[INSTANCE_ALARM_COUNT];
    // The mouse pass's enter and leave state: bits 0-1 last seen (1 inside, 2 outside), bits 2-3 the change.
    uint16_t m_mouseOver = 0;
    CCode* m_preCreationCode = nullptr;
    // The link of the process-wide target list, with which with-iteration gathers its snapshots.
    TargetLink m_targetLink{&m_targetLink, &m_targetLink, nullptr};
};

// Neither destroyed nor deactivated.
inline bool CInstance_IsLive(const CInstance* instance)
{
    return (instance->m_instanceFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED)) == 0;
}

inline bool CInstance_IsDestroyed(const CInstance* instance)
{
    return (instance->m_instanceFlags & INSTANCE_FLAG_DESTROYED) != 0;
}

// The instance behind an object of kind 1, else null.
inline CInstance* CInstance_From(ZyObjectBase* object)
{
    return object && object->m_objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}

// Roots the instance in the collector's list of instances (nothing without a root container).
void Instance_AddRoot(CInstance* instance);
// Takes it out of that list; an instance leaving the roots ends its physics body first.
void Instance_RemoveRoot(CInstance* instance);
// Removes every instance from the id map and deletes it (shutdown).
void Instance_DeleteAll();
// Ends an instance at once: one the collector holds leaves its roots, generations and table first, so no
// later collection meets the freed record.
void Instance_Delete(CInstance* instance);
// Hands a new instance to the collector once the game's root container exists to keep it alive; before
// that (tools and bare worlds) whoever made it frees it with Instance_Delete.
void Instance_Adopt(CInstance* instance);
