// The variable-access test world.
#include "support/variable_fixture.h"

#include "core/property_map.h"
#include "core/rvalue.h"
#include "instance/room_entry.h"
#include "instance/variable_access.h"
#include "room/room_operations.h"

namespace variable_test {

// Builds the world each variable test starts from and takes it apart again. SetUp installs builtin
// rows whose accessors record their calls in g_Log, then registers user variables and objects and
// points g_RunRoom at the fixture's room. Tests add instances and structs to that world and read
// g_Log to see which accessor ran and on which object. TearDown empties the room first, then
// clears the global tables, and drops the GC roots last.
AccessorLog g_Log;

// The accessors receive a CInstance pointer even when the object is a struct, so the kind is
// checked before an instance field is touched.
static bool IsInstance(CInstance* self)
{
    return reinterpret_cast<ZyObjectBase*>(self)->m_objectKind == OBJECT_KIND_INSTANCE;
}

bool GetX(CInstance* self, int, RValue* out)
{
    // Counted before the kind check, so a refused read on a struct still shows up in the log.
    g_Log.gets++;
    g_Log.lastSelf = reinterpret_cast<ZyObjectBase*>(self);
    if (!IsInstance(self))
        return false;
    *out = V_Real(self->i_x);
    return true;
}

bool SetX(CInstance* self, int, const RValue* value)
{
    g_Log.sets++;
    g_Log.lastSelf = reinterpret_cast<ZyObjectBase*>(self);
    if (!IsInstance(self))
        return false;
    // The value's real member is read without conversion, and storing it as a float rounds it: 0.1
    // does not read back as exactly 0.1.
    self->i_x = static_cast<float>(value->real);
    return true;
}

bool GetRoom(CInstance* self, int, RValue* out)
{
    g_Log.gets++;
    g_Log.lastSelf = reinterpret_cast<ZyObjectBase*>(self);
    *out = V_Real(7);
    return true;
}

bool SetRoom(CInstance* self, int, const RValue* value)
{
    g_Log.sets++;
    g_Log.lastSelf = reinterpret_cast<ZyObjectBase*>(self);
    // Only this setter records the number, since the getter returns 7 whatever was set.
    g_Log.lastSet = value->real;
    return true;
}

// Leaves g_Log alone, so reading an id does not disturb the counts.
bool GetId(CInstance* self, int, RValue* out)
{
    *out = V_Real(self->i_id);
    return true;
}

RValue Unset()
{
    return V_Kind(VALUE_UNSET);
}

void VariableWorld::SetUp()
{
    m_roots.emplace();
    g_Log = AccessorLog{};
    BuiltinVariable_ClearProvided();
    BuiltinVariable_Provide("x", GetX, SetX);
    BuiltinVariable_Provide("room", GetRoom, SetRoom);
    // The null setter leaves "id" without a way to write it.
    BuiltinVariable_Provide("id", GetId, nullptr);
    Variable_BuiltIn_Init();
    Code_Variable_Free();
    Code_Variable_Init(0, 4, 0);
    m_hp = Code_Variable_Register("hp", -1, 0);
    m_speed = Code_Variable_Register("speed_bonus", -1, 1);
    m_missing = Code_Variable_FindOrAddSlot(nullptr, "missing");
    // The same name as the builtin row above, giving tests a user id for "x" as well.
    m_xMember = Code_Variable_FindOrAddSlot(nullptr, "x");
    m_objShip = Object_Add("oShip");
    m_objBase = Object_Add("oBase");
    m_objEnemy = Object_Add("oEnemy");
    Object_SetParent(m_objEnemy, m_objBase);
    g_RunRoom = &m_room;
    g_pCurrentExec = nullptr;
    g_VariableNoInstance = false;
    g_ArrayIndexError = ArrayIndexError{};
}

void VariableWorld::TearDown()
{
    // The head is read afresh on each pass, so the loop relies on Room_DeleteInstance unlinking
    // the instance, which is then deleted here.
    while (m_room.m_active.first) {
        CInstance* instance = m_room.m_active.first;
        Room_DeleteInstance(&m_room, instance);
        delete instance;
    }
    PendingInstanceList_Clear(&Run_PendingActivations);
    PendingInstanceList_Clear(&Run_PendingObjectChanges);
    g_RunRoom = nullptr;
    g_pCurrentExec = nullptr;
    g_GlobalObject = nullptr;
    g_VariableNoInstance = false;
    g_ArrayIndexError = ArrayIndexError{};
    InstanceIdMap_Clear();
    Object_FreeAll();
    Code_Variable_Free();
    BuiltinVariable_ClearProvided();
    Variable_Shutdown();
    m_roots.reset();
}

ZyObjectBase* VariableWorld::NewStruct()
{
    return Keep(ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
}

CInstance* VariableWorld::AddInstance(int32_t objectIndex)
{
    return RoomEntry_AddInstance(&m_room, objectIndex, 0, 0);
}

} // namespace variable_test
