// The "OBJT" chunk: object records with their physics blocks and event lists, read through the
// bounds-checked image reader.
#include "instance/object_table.h"

#include "core/memory_manager.h"
#include "format/game_header.h"
#include "format/game_reader.h"
#include "script/event.h"

// Builds the object table from the file's object chunk. OBJT_Load empties the table, then for each
// nonzero record offset creates a CObject and passes it to Object_LoadRecord, which reads the
// fixed fields, the physics block and the event lists in that order. A false result climbs back to
// OBJT_Load, which deletes the object in hand and stops, while records already inserted stay in
// the table. Parent links and the internal object come last.
static constexpr uint32_t SPRITE_MARKER_BIT = 0x80000000u;
static constexpr uint32_t SPRITE_MARKER_GUARD = 0x70000000u;

static void Object_SetFlag(CObject* object, uint32_t flag, uint32_t value)
{
    if (value)
        object->m_flags |= flag;
    else
        object->m_flags &= ~flag;
}

// The physics block at `at`; *events receives the offset of the event block after it.
static bool Object_LoadPhysics(CObject* object, GameReader* r, int64_t at, uint8_t version, int64_t* events)
{
    // Awake, not kinematic and friction 0.2 are what versions 6 to 8 get, since their block has no
    // fields for them.
    uint32_t uses, sensor, awake = 1, kinematic = 0;
    int32_t count;
    float friction = 0.2f;
    bool ok = GameReader_U32(r, at, &uses) && GameReader_U32(r, at + 4, &sensor)
              && GameReader_I32(r, at + 8, &object->m_collisionShape) && GameReader_F32(r, at + 12, &object->m_density)
              && GameReader_F32(r, at + 16, &object->m_restitution) && GameReader_I32(r, at + 20, &object->m_collisionGroup)
              && GameReader_F32(r, at + 24, &object->m_linearDamping)
              && GameReader_F32(r, at + 28, &object->m_angularDamping) && GameReader_I32(r, at + 32, &count);
    int64_t vertices = at + 36;
    if (ok && version >= 9) {
        ok = GameReader_F32(r, at + 36, &friction) && GameReader_U32(r, at + 40, &awake)
             && GameReader_U32(r, at + 44, &kinematic);
        vertices = at + 48;
    }
    if (!ok)
        return false;
    // A negative count is refused first, then the count is widened to 64 bits so that count * 8
    // cannot overflow; both failures are reported at the count's own offset.
    if (count < 0 || !GameReader_Check(r, vertices, int64_t(count) * 8))
        return GameReader_Fault(r, at + 32);
    object->m_usesPhysics = uses != 0;
    object->m_isSensor = sensor != 0;
    object->m_awake = awake != 0;
    object->m_kinematic = kinematic != 0;
    object->m_friction = friction;
    object->m_vertexCount = count;
    if (count > 0) {
        object->m_physicsVertices = static_cast<CPhysicsVertex*>(
            MemoryManager::Alloc(sizeof(CPhysicsVertex) * static_cast<size_t>(count), __FILE__, __LINE__, false));
        // The range was checked above, so the read results are not tested. Each vertex takes 8
        // bytes, x then y: vertex 2 is at vertices + 16.
        for (int32_t i = 0; i < count; i++) {
            GameReader_F32(r, vertices + 8 * i, &object->m_physicsVertices[i].x);
            GameReader_F32(r, vertices + 8 * i + 4, &object->m_physicsVertices[i].y);
        }
    }
    *events = vertices + int64_t(count) * 8;
    return true;
}

// One event record: its sub-event, then the action list read by Event_Load.
static bool Object_LoadEvent(CObject* object, GameReader* r, int32_t type, uint32_t at)
{
    uint32_t number;
    if (at == 0)
        return GameReader_Fault(r, at);
    if (!GameReader_U32(r, at, &number))
        return false;
    auto* event = static_cast<CEvent*>(MemoryManager::Alloc(sizeof(CEvent), __FILE__, __LINE__, true));
    Event_Init(event);
    event->owner = object->m_index;
    // Adopted before its actions are read, so a record that fails halfway is still in the list
    // Object_FreeAll releases.
    Object_AdoptEvent(event);
    if (!Event_Load(event, r, int64_t(at) + 4))
        return false;
    object->SetEvent(type, static_cast<int32_t>(number), event);
    return true;
}

// The block is a count of types followed by one list offset per type, and the position of a list
// is its event type: type 3 is found at `at` + 16. Each list is again a count followed by record
// offsets.
static bool Object_LoadEvents(CObject* object, GameReader* r, int64_t at)
{
    uint32_t types;
    if (!GameReader_U32(r, at, &types) || !GameReader_Check(r, at + 4, int64_t(types) * 4))
        return false;
    for (uint32_t t = 0; t < types; t++) {
        uint32_t list, count;
        if (!GameReader_U32(r, at + 4 + 4 * int64_t(t), &list))
            return false;
        if (list == 0)
            return GameReader_Fault(r, at + 4 + 4 * int64_t(t));
        if (!GameReader_U32(r, list, &count) || !GameReader_Check(r, int64_t(list) + 4, int64_t(count) * 4))
            return false;
        for (uint32_t k = 0; k < count; k++) {
            uint32_t record;
            GameReader_U32(r, int64_t(list) + 4 + 4 * int64_t(k), &record);
            if (!Object_LoadEvent(object, r, static_cast<int32_t>(t), record))
                return false;
        }
    }
    return true;
}

// Reads the record at `at` into a cleared object; false after the reader's report.
static bool Object_LoadRecord(CObject* object, GameReader* r, int64_t at, uint8_t version)
{
    object->Clear();
    uint32_t name, sprite, visible, solid, persistent;
    const char* text = nullptr;
    bool ok = GameReader_U32(r, at, &name) && GameReader_Text(r, name, &text) && GameReader_U32(r, at + 4, &sprite)
              && GameReader_U32(r, at + 8, &visible) && GameReader_U32(r, at + 12, &solid)
              && GameReader_I32(r, at + 16, &object->m_depth) && GameReader_U32(r, at + 20, &persistent)
              && GameReader_I32(r, at + 24, &object->m_parentIndex) && GameReader_I32(r, at + 28, &object->m_maskIndex);
    if (!ok)
        return false;
    object->SetName(text);
    // Bit 31 counts as the marker only when bits 28 to 30 are clear. 0x80000005 sets
    // Object_SpriteMarker and leaves sprite 5, while 0xFFFFFFFF fails the guard and stays -1.
    if ((sprite & SPRITE_MARKER_GUARD) == 0) {
        Object_SpriteMarker |= sprite & SPRITE_MARKER_BIT;
        sprite &= ~SPRITE_MARKER_BIT;
    }
    object->m_spriteIndex = static_cast<int32_t>(sprite);
    Object_SetFlag(object, OBJECT_SOLID, solid);
    Object_SetFlag(object, OBJECT_VISIBLE, visible);
    Object_SetFlag(object, OBJECT_PERSISTENT, persistent);
    int64_t events = at + 32;
    if (version >= 6 && !Object_LoadPhysics(object, r, at + 32, version, &events))
        return false;
    return Object_LoadEvents(object, r, events);
}

bool OBJT_Load(GameReader* reader)
{
    uint32_t count;
    if (!GameReader_ChunkU32(reader, 0, &count) || !GameReader_CountFits(reader, count, 4, 4))
        return false;
    // Done after the count has passed its check, so a chunk refused there leaves the earlier table
    // alone. It also resets the object count, so Object_SetCount has to follow.
    Object_Init();
    Object_SetCount(static_cast<int32_t>(count));
    uint8_t version = g_GameHeader.version;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at;
        GameReader_ChunkU32(reader, 4 + 4 * int64_t(i), &at);
        // An empty slot keeps its index, which is already in the object count, but gets no record.
        if (at == 0)
            continue;
        auto* object = new CObject(static_cast<int32_t>(i));
        if (!Object_LoadRecord(object, reader, at, version)) {
            delete object;
            return false;
        }
        Object_Insert(object);
    }
    // Waits until the loop is done because a parent may have a higher index than its child.
    Object_LinkAll();
    // With a count of 10 the internal object gets index 10 and the count becomes 11.
    Object_SetInternalIndex(Object_AddInternal());
    return true;
}
