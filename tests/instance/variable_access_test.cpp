// Variable access by id: objects, structs with prototypes, targets, holders and type names.
#include "instance/variable_access.h"

#include <gtest/gtest.h>

#include "core/array.h"
#include "core/gc.h"
#include "core/property_map.h"
#include "core/property_object.h"
#include "core/rvalue.h"
#include "room/room_operations.h"
#include "script/code_unit.h"
#include "support/variable_fixture.h"

using namespace variable_test;

namespace {

constexpr int32_t NO_INDEX = INT32_MIN;
constexpr int32_t ID_X = 0;
constexpr int32_t ID_ROOM = 114;
constexpr int32_t ID_ID = 15;

void Store(ZyObjectBase* obj, int32_t id, RValue value)
{
    RValue* cell = Object_ValueForId(obj, id);
    RValue_Release(cell);
    *cell = value;
}

bool HasCell(ZyObjectBase* obj, int32_t id)
{
    return obj->m_propertyMap && obj->m_propertyMap->Find(id);
}

double ReadV_Real(ZyObjectBase* obj, int32_t id)
{
    RValue out = Unset();
    EXPECT_TRUE(Variable_GetFromObject(obj, id, NO_INDEX, &out, false, false));
    EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
    return out.real;
}

using VariableAccess = VariableWorld;

} // namespace

TEST_F(VariableAccess, BuiltinRowsOnInstancesAndStructs)
{
    CInstance* ship = AddInstance(m_objShip);
    ship->i_x = 12;
    ZyObjectBase* proto = NewStruct();
    ZyObjectBase* s = NewStruct();
    s->m_prototype = proto;

    // A global row calls its getter whatever the object is.
    EXPECT_EQ(ReadV_Real(s, ID_ROOM), 7);
    EXPECT_EQ(g_Log.lastSelf, s);
    EXPECT_EQ(ReadV_Real(ship, ID_X), 12);
    EXPECT_EQ(g_Log.gets, 2);

    // An instance row on a struct is a member: own slot, named slot, the prototype's, its named one.
    RValue out = Unset();
    EXPECT_FALSE(Variable_GetFromObject(s, ID_X, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.kind, VALUE_UNSET);
    EXPECT_FALSE(HasCell(s, ID_X));
    EXPECT_FALSE(HasCell(s, m_xMember));
    Store(proto, m_xMember, V_Real(4));
    EXPECT_EQ(ReadV_Real(s, ID_X), 4);
    Store(proto, ID_X, V_Real(3));
    EXPECT_EQ(ReadV_Real(s, ID_X), 3);
    Store(s, m_xMember, V_Real(2));
    EXPECT_EQ(ReadV_Real(s, ID_X), 2);
    Store(s, ID_X, V_Real(1));
    EXPECT_EQ(ReadV_Real(s, ID_X), 1);
    EXPECT_EQ(g_Log.gets, 2);
    EXPECT_EQ(g_pVariableOwner, nullptr);

    // Ids past the rows are no variables at all.
    for (int32_t id : {213, 499, 9999}) {
        EXPECT_FALSE(Variable_GetFromObject(ship, id, NO_INDEX, &out, false, false)) << id;
        RValue v = V_Real(1);
        EXPECT_FALSE(Variable_SetOnObject(ship, id, NO_INDEX, &v)) << id;
    }
}

TEST_F(VariableAccess, UserIdsReadOwnPrototypeThenStatics)
{
    ZyObjectBase* proto = NewStruct();
    ZyObjectBase* s = NewStruct();
    ZyObjectBase* statics = NewStruct();
    s->m_prototype = proto;
    Store(statics, m_speed, V_Real(30));
    Store(proto, m_speed, V_Real(20));
    Store(proto, m_hp, V_Real(5));
    Store(s, m_hp, V_Real(6));
    EXPECT_EQ(ReadV_Real(s, m_hp), 6);
    EXPECT_EQ(ReadV_Real(s, m_speed), 20);

    RValue out = Unset();
    EXPECT_FALSE(Variable_GetFromObject(s, m_missing, NO_INDEX, &out, false, false));
    Store(statics, m_missing, V_Real(40));
    EXPECT_FALSE(Variable_GetFromObject(s, m_missing, NO_INDEX, &out, false, false));
    // The running unit's statics, also when the run made them after its frame began.
    CCode unit(1000000, 0);
    VMExec exec{nullptr, nullptr};
    exec.pCode = &unit;
    g_pCurrentExec = &exec;
    EXPECT_FALSE(Variable_GetFromObject(s, m_missing, NO_INDEX, &out, false, false)) << "the unit has none yet";
    unit.m_staticObject = statics;
    EXPECT_EQ(ReadV_Real(s, m_missing), 40);
    g_pCurrentExec = nullptr;

    // A miss creates nothing; with forWrite it leaves an empty array under the id.
    int32_t fresh = Code_Variable_FindOrAddSlot(nullptr, "fresh");
    EXPECT_FALSE(Variable_GetFromObject(s, fresh, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.kind, VALUE_UNSET);
    EXPECT_FALSE(HasCell(s, fresh));
    EXPECT_TRUE(Variable_GetFromObject(s, fresh, 0, &out, true, true));
    ASSERT_TRUE(HasCell(s, fresh));
    RValue* made = s->m_propertyMap->Find(fresh)->value;
    EXPECT_EQ(RValue_Kind(made), VALUE_ARRAY);
    EXPECT_EQ(g_pVariableOwner, nullptr);
}

// Slots are made as the instance reaches its variables, up to the count of the game's instance
// variables; a name that count does not cover lives in the map.
TEST_F(VariableAccess, DenseSlotsAreBoundedByTheirCount)
{
    CInstance* ship = AddInstance(m_objShip);
    ASSERT_EQ(ship->m_slotLimit, 4u);
    RValue v = V_Real(9);
    EXPECT_TRUE(Variable_SetOnObject(ship, m_hp, NO_INDEX, &v));
    ASSERT_NE(Object_MadeSlotForId(ship, m_hp), nullptr);
    EXPECT_EQ(Object_MadeSlotForId(ship, m_hp)->real, 9);
    EXPECT_FALSE(HasCell(ship, m_hp));
    // An id beyond the slot array lives in the map.
    int32_t late = Code_Variable_FindOrAddSlot(nullptr, "late");
    ASSERT_GE(late - VARIABLE_ID_USER_BASE, 4);
    v = V_Real(11);
    EXPECT_TRUE(Variable_SetOnObject(ship, late, NO_INDEX, &v));
    EXPECT_TRUE(HasCell(ship, late));
    EXPECT_EQ(ReadV_Real(ship, late), 11);
    RValue out = Unset();
    EXPECT_FALSE(Variable_GetFromObject(ship, -5, NO_INDEX, &out, false, false));
}

// Each write replaces the last one whatever the two kinds, and a string the slot held is let go.
TEST_F(VariableAccess, DenseSlotWritesAcrossKinds)
{
    CInstance* ship = AddInstance(m_objShip);
    RValue text = V_String("hull");
    RefString* record = text.str;
    RValue marked = V_Real(6);
    marked.kind |= 0x1000000; // a container's mark on the kind word
    const RValue values[] = {V_Real(1), text, V_Int64(1LL << 40), V_Bool(true), text, V_Int32(-3),
                             V_Kind(VALUE_UNDEFINED), marked, V_Real(4)};
    for (const RValue& v : values) {
        SCOPED_TRACE(RValue_Kind(&v));
        EXPECT_TRUE(Variable_SetOnObject(ship, m_hp, NO_INDEX, &v));
        EXPECT_EQ(record->count, RValue_Kind(&v) == VALUE_STRING ? 2 : 1);
        RValue out = Unset();
        EXPECT_TRUE(Variable_GetFromObject(ship, m_hp, NO_INDEX, &out, false, false));
        EXPECT_EQ(out.kind, v.kind);
        if (RValue_Kind(&v) == VALUE_INT32)
            EXPECT_EQ(out.v32, v.v32);
        else
            EXPECT_EQ(out.v64, v.v64);
        RValue_Release(&out);
    }
    EXPECT_EQ(Object_MadeSlotForId(ship, m_hp)->real, 4);
    RValue_Release(&text);
}

namespace {
ZyObjectBase* s_contextSeen;
RValue s_propertyValue;
void PropertySetter(CInstance*, CInstance*, RValue&, int, RValue** args)
{
    s_contextSeen = GC_ContextTop();
    s_propertyValue = *args[0];
}
} // namespace

TEST_F(VariableAccess, WritesOnObjects)
{
    CInstance* ship = AddInstance(m_objShip);
    RValue five = V_Real(5);
    EXPECT_TRUE(Variable_SetOnObject(ship, ID_X, NO_INDEX, &five));
    EXPECT_EQ(ship->i_x, 5);
    EXPECT_EQ(Raised([&] { Variable_SetOnObject(ship, ID_ID, NO_INDEX, &five); }),
              "unable to set built in variable id\n");

    ZyObjectBase* proto = NewStruct();
    ZyObjectBase* s = NewStruct();
    s->m_prototype = proto;
    RValue room = V_Real(3);
    EXPECT_TRUE(Variable_SetOnObject(s, ID_ROOM, NO_INDEX, &room));
    EXPECT_EQ(g_Log.lastSet, 3);
    // "x" on a struct becomes a member under the builtin's id.
    EXPECT_TRUE(Variable_SetOnObject(s, ID_X, NO_INDEX, &five));
    EXPECT_EQ(g_Log.sets, 2);
    EXPECT_EQ(ReadV_Real(s, ID_X), 5);

    // A user id: own slot, else a prototype property object through its setter, else a new own slot.
    Store(proto, m_hp, V_Real(1));
    RValue two = V_Real(2);
    EXPECT_TRUE(Variable_SetOnObject(s, m_hp, NO_INDEX, &two));
    EXPECT_EQ(ReadV_Real(s, m_hp), 2);
    EXPECT_EQ(proto->m_propertyMap->Find(m_hp)->value->real, 1);
    RValue property;
    property.obj = Property_Create(nullptr, nullptr, PropertySetter);
    property.flags = 0;
    property.kind = VALUE_OBJECT;
    Store(proto, m_speed, property);
    RValue eight = V_Real(8);
    EXPECT_TRUE(Variable_SetOnObject(s, m_speed, NO_INDEX, &eight));
    EXPECT_EQ(s_propertyValue.real, 8);
    EXPECT_EQ(s_contextSeen, s);
    EXPECT_FALSE(HasCell(s, m_speed));
    EXPECT_EQ(GC_ContextTop(), nullptr);
}

TEST_F(VariableAccess, ReadsByTarget)
{
    RValue out = Unset();
    EXPECT_TRUE(Variable_GetFromTarget(TARGET_NOONE, m_hp, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.kind, VALUE_UNDEFINED);

    // all: the last live instance in the room list that has the variable. Dense slots exist in every
    // instance, so these variables are named after the instances were made and live in their maps.
    CInstance* a = AddInstance(m_objShip);
    CInstance* b = AddInstance(m_objEnemy);
    CInstance* c = AddInstance(m_objShip);
    int32_t tally = Code_Variable_FindOrAddSlot(nullptr, "tally");
    int32_t bonus = Code_Variable_FindOrAddSlot(nullptr, "bonus");
    Store(a, tally, V_Real(1));
    Store(b, tally, V_Real(2));
    Store(c, bonus, V_Real(3));
    out = Unset();
    EXPECT_TRUE(Variable_GetFromTarget(TARGET_ALL, tally, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 2);
    b->m_instanceFlags = INSTANCE_FLAG_DEACTIVATED;
    EXPECT_TRUE(Variable_GetFromTarget(TARGET_ALL, tally, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 1);

    // An object index reads its first live instance only, even when a later one has the variable.
    EXPECT_TRUE(Variable_GetFromTarget(m_objShip, tally, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 1);
    EXPECT_EQ(Raised([&] { Variable_GetFromTarget(m_objShip, bonus, NO_INDEX, &out, false, false); }),
              "Variable Get 0 (" + std::to_string(bonus) + ", -2147483648)");
    // A descendant counts for its parent.
    b->m_instanceFlags = 0;
    EXPECT_TRUE(Variable_GetFromTarget(m_objBase, tally, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 2);
    a->i_x = 44;
    EXPECT_TRUE(Variable_GetFromTarget(m_objShip, ID_X, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 44);

    // Instance ids: deactivated instances are read, destroyed ones are not.
    b->m_instanceFlags = INSTANCE_FLAG_DEACTIVATED;
    EXPECT_TRUE(Variable_GetFromTarget(b->i_id, tally, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 2);
    b->m_instanceFlags = INSTANCE_FLAG_DESTROYED;
    EXPECT_EQ(Raised([&] { Variable_GetFromTarget(b->i_id, tally, NO_INDEX, &out, false, false); }),
              "Variable Get " + std::to_string(b->i_id) + " (" + std::to_string(tally) + ", -2147483648)");

    // Without a room, all is false and silent.
    g_RunRoom = nullptr;
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(Variable_GetFromTarget(TARGET_ALL, m_hp, NO_INDEX, &out, false, false)); }), "<none>");
    g_RunRoom = &m_room;
}

// Which paths by target serve a builtin id through its accessors and which touch only the slots: all and
// the silent write are raw; an object index, an instance id and the checked write use the accessors.
TEST_F(VariableAccess, BuiltinIdsByTarget)
{
    enum Path { READ, WRITE, WRITE_CHECKED };
    struct Case {
        const char* name;
        Path path;
        int32_t target; // TARGET_ALL, or 0 for the ship's object index, 1 for its instance id
        bool accessor;
    };
    const Case cases[] = {
        {"read all", READ, TARGET_ALL, false},
        {"read object index", READ, 0, true},
        {"read instance id", READ, 1, true},
        {"write all", WRITE, TARGET_ALL, false},
        {"write object index", WRITE, 0, false},
        {"write instance id", WRITE, 1, false},
        {"checked write all", WRITE_CHECKED, TARGET_ALL, true},
        {"checked write object index", WRITE_CHECKED, 0, true},
        {"checked write instance id", WRITE_CHECKED, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* ship = AddInstance(m_objShip);
        ship->i_x = 12;
        Store(ship, ID_X, V_Real(5)); // a slot under the builtin's id, as a raw write leaves one
        g_Log = AccessorLog{};
        int32_t target = c.target == TARGET_ALL ? TARGET_ALL : c.target == 0 ? m_objShip : ship->i_id;
        if (c.path == READ) {
            RValue out = Unset();
            EXPECT_TRUE(Variable_GetFromTarget(target, ID_X, NO_INDEX, &out, false, false));
            EXPECT_EQ(out.real, c.accessor ? 12 : 5);
            EXPECT_EQ(g_Log.gets, c.accessor ? 1 : 0);
        } else {
            RValue nine = V_Real(9);
            EXPECT_TRUE(c.path == WRITE ? Variable_SetOnTarget(target, ID_X, NO_INDEX, &nine)
                                        : Variable_SetOnTargetChecked(target, ID_X, NO_INDEX, &nine));
            EXPECT_EQ(ship->i_x, c.accessor ? 9 : 12);
            EXPECT_EQ(ship->m_propertyMap->Find(ID_X)->value->real, c.accessor ? 5 : 9);
            EXPECT_EQ(g_Log.sets, c.accessor ? 1 : 0);
        }
        Room_DeleteInstance(&m_room, ship);
        delete ship;
    }
    // With no slot, all finds no instance with the variable, whatever x the getter would give.
    CInstance* bare = AddInstance(m_objShip);
    bare->i_x = 4;
    RValue out = Unset();
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(Variable_GetFromTarget(TARGET_ALL, ID_X, NO_INDEX, &out, false, false)); }),
              "Variable Get -3 (0, -2147483648)");
}

TEST_F(VariableAccess, ObjectIndexFallsBackToThePendingLists)
{
    CInstance* changed = AddInstance(m_objShip);
    Store(changed, m_hp, V_Real(6));
    // Its object changed to oBase during this step: not yet in oBase's list.
    changed->i_objindex = m_objBase;
    PendingInstanceList_Add(&Run_PendingObjectChanges, changed);
    RValue out = Unset();
    EXPECT_TRUE(Variable_GetFromTarget(m_objBase, m_hp, NO_INDEX, &out, false, false));
    EXPECT_EQ(out.real, 6);
    // The exact rule: oEnemy's parent oBase does not make oEnemy match.
    EXPECT_NE(Raised([&] { Variable_GetFromTarget(m_objEnemy, m_hp, NO_INDEX, &out, false, false); }), "<none>");
}

TEST_F(VariableAccess, FailureReportsInOrder)
{
    RValue out = Unset();
    EXPECT_EQ(Raised([&] { Variable_GetFromTarget(TARGET_SELF, m_hp, 3, &out, false, false); }),
              "Variable Get -1 (100000, 3)");
    CInstance* self = AddInstance(m_objShip);
    VMExec exec{self, nullptr};
    g_pCurrentExec = &exec;
    EXPECT_EQ(Raised([&] { Variable_GetFromTarget(TARGET_SELF, m_hp, 3, &out, false, false); }),
              "Variable Get " + std::to_string(self->i_id) + " (100000, 3)");
    g_pCurrentExec = nullptr;
    g_VariableNoInstance = true;
    EXPECT_EQ(Raised([&] { Variable_GetFromTarget(m_objEnemy, m_hp, NO_INDEX, &out, false, false); }),
              "Unable to find any instance for object index '2' name 'oEnemy'");
    g_ArrayIndexError.pending = true;
    g_ArrayIndexError.index = 9;
    g_ArrayIndexError.length = 4;
    EXPECT_EQ(Raised([&] { Variable_GetFromTarget(m_objEnemy, m_hp, 9, &out, false, false); }),
              "Variable Index [9] out of range [4] - 2.100000(100000,9)");
}

TEST_F(VariableAccess, WritesByTarget)
{
    CInstance* a = AddInstance(m_objShip);
    CInstance* b = AddInstance(m_objEnemy);
    RValue v = V_Real(3);
    // Silent: unknown targets change nothing and give true.
    EXPECT_TRUE(Variable_SetOnTarget(55, m_hp, NO_INDEX, &v));
    EXPECT_TRUE(Variable_SetOnTarget(999999, m_hp, NO_INDEX, &v));
    EXPECT_FALSE(Variable_SetOnTarget(TARGET_SELF, m_hp, NO_INDEX, &v));
    EXPECT_FALSE(HasCell(a, m_missing));
    EXPECT_TRUE(Variable_SetOnTarget(m_objBase, m_missing, NO_INDEX, &v));
    EXPECT_FALSE(HasCell(a, m_missing));
    EXPECT_EQ(ReadV_Real(b, m_missing), 3);
    // A builtin id is a raw slot too: the setter is not called.
    EXPECT_TRUE(Variable_SetOnTarget(TARGET_ALL, ID_X, NO_INDEX, &v));
    EXPECT_EQ(a->i_x, 0);
    EXPECT_EQ(b->i_x, 0);
    EXPECT_EQ(g_Log.sets, 0);
    ASSERT_TRUE(HasCell(a, ID_X));
    EXPECT_EQ(a->m_propertyMap->Find(ID_X)->value->real, 3);

    RValue w = V_Real(4);
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(Variable_SetOnTargetChecked(55, m_hp, NO_INDEX, &w)); }),
              "Unable to find any instance for object index '55' name '(null)'");
    EXPECT_EQ(Raised([&] { Variable_SetOnTargetChecked(999999, m_hp, NO_INDEX, &w); }),
              "Unable to find any instance for object index '999999'");
    b->m_instanceFlags = INSTANCE_FLAG_DESTROYED;
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(Variable_SetOnTargetChecked(b->i_id, m_hp, NO_INDEX, &w)); }), "<none>");
    EXPECT_EQ(Raised([&] { Variable_SetOnTargetChecked(m_objEnemy, m_hp, NO_INDEX, &w); }),
              "Unable to find any instance for object index '2' name 'oEnemy'");
    // A pending entry of a descendant counts as found even when it is not live.
    PendingInstanceList_Add(&Run_PendingActivations, b);
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(Variable_SetOnTargetChecked(m_objBase, m_hp, NO_INDEX, &w)); }), "<none>");
    a->m_instanceFlags = INSTANCE_FLAG_DEACTIVATED;
    EXPECT_EQ(Raised([&] { Variable_SetOnTargetChecked(TARGET_ALL, m_hp, NO_INDEX, &w); }),
              "Unable to find any instance for object index '-3'");
    a->m_instanceFlags = 0;
    EXPECT_TRUE(Variable_SetOnTargetChecked(TARGET_ALL, m_hp, NO_INDEX, &w));
    EXPECT_EQ(ReadV_Real(a, m_hp), 4);
}

TEST_F(VariableAccess, BuiltinGetByIdCallsTheRowOnly)
{
    CInstance* ship = AddInstance(m_objShip);
    ship->i_x = 6;
    RValue out = V_Real(1);
    EXPECT_TRUE(Variable_BuiltIn_Get(ship, ID_X, NO_INDEX, &out));
    EXPECT_EQ(out.real, 6);
    EXPECT_EQ(g_Log.gets, 1);
    for (int32_t id : {-1, 10000, 100000}) {
        out = V_Real(1);
        EXPECT_FALSE(Variable_BuiltIn_Get(ship, id, NO_INDEX, &out)) << id;
        EXPECT_EQ(out.kind, VALUE_UNSET) << id;
    }
    EXPECT_EQ(g_Log.gets, 1);
}

// The instance a target names before compiled code calls an accessor on it: the pending lists are
// consulted only when the object's own list has a live instance, and ids are taken whatever their flags.
TEST_F(VariableAccess, TargetInstanceForAnAccessor)
{
    CInstance* first = AddInstance(m_objEnemy);
    CInstance* second = AddInstance(m_objEnemy);
    CInstance* changed = AddInstance(m_objShip);
    CInstance* waking = AddInstance(m_objShip);
    CInstance* destroyed = AddInstance(m_objShip);
    destroyed->m_instanceFlags = INSTANCE_FLAG_DESTROYED;
    // Both now of oEnemy, a descendant of oBase, and not yet in its list.
    changed->ChangeObject(m_objEnemy);
    waking->ChangeObject(m_objEnemy);
    const std::string noneOf = "Unable to find any instance for object index '";
    struct Case {
        const char* name;
        bool objectChange, activation;
        int32_t target;
        CInstance* found;
        std::string raised;
    };
    const Case cases[] = {
        {"first live of the object", false, false, m_objEnemy, first, "<none>"},
        {"a parent's list holds its descendants", false, false, m_objBase, first, "<none>"},
        {"an object change comes before the list", true, false, m_objBase, changed, "<none>"},
        {"an activation comes before an object change", true, true, m_objBase, waking, "<none>"},
        {"instance id", false, false, second->i_id, second, "<none>"},
        {"destroyed instance id", false, false, destroyed->i_id, destroyed, "<none>"},
        {"unknown object", false, false, 77, nullptr, noneOf + "77' name '(null)'"},
        {"no instance id", false, false, 999999, nullptr, noneOf + "999999' name '(null)'"},
        {"other", false, false, TARGET_OTHER, nullptr, noneOf + "-2' name '(null)'"},
    };
    for (const Case& c : cases) {
        PendingInstanceList_Clear(&Run_PendingObjectChanges);
        PendingInstanceList_Clear(&Run_PendingActivations);
        if (c.objectChange)
            PendingInstanceList_Add(&Run_PendingObjectChanges, changed);
        if (c.activation)
            PendingInstanceList_Add(&Run_PendingActivations, waking);
        CInstance* got = nullptr;
        EXPECT_EQ(Raised([&] { got = Variable_FindTargetInstance(c.target); }), c.raised) << c.name;
        EXPECT_EQ(got, c.found) << c.name;
        CatchingScope catching;
        EXPECT_EQ(Variable_FindTargetInstance(c.target), c.found) << c.name;
        EXPECT_EQ(g_ErrorFlag, c.found == nullptr) << c.name;
    }
    // With no live instance in the object's list the pending lists are not searched.
    first->m_instanceFlags = INSTANCE_FLAG_DEACTIVATED;
    second->m_instanceFlags = INSTANCE_FLAG_DESTROYED;
    PendingInstanceList_Add(&Run_PendingObjectChanges, changed);
    EXPECT_EQ(Raised([&] { Variable_FindTargetInstance(m_objEnemy); }), noneOf + "2' name 'oEnemy'");
    CatchingScope catching;
    EXPECT_EQ(Variable_FindTargetInstance(m_objEnemy), nullptr);
}

TEST_F(VariableAccess, HoldersAndTypeNames)
{
    CInstance* a = AddInstance(m_objShip);
    Store(a, m_hp, V_Real(5));
    RValue holders[] = {V_Real(a->i_id), V_Real(m_objShip)};
    for (const RValue& holder : holders) {
        RValue out = Unset();
        EXPECT_TRUE(Variable_GetFromValueEx(&holder, m_hp, NO_INDEX, &out, false, false));
        EXPECT_EQ(out.real, 5);
    }
    ZyObjectBase* s = NewStruct();
    RValue structValue;
    structValue.obj = s;
    structValue.flags = 0;
    structValue.kind = VALUE_OBJECT;
    RValue out = Unset();
    char expected[128];
    std::snprintf(expected, sizeof(expected), "Unable to get variable hp from object %p\n", static_cast<void*>(s));
    EXPECT_EQ(Raised([&] { Variable_GetFromValueEx(&structValue, m_hp, NO_INDEX, &out, false, false); }), expected);
    RValue v = V_Real(2);
    EXPECT_TRUE(Variable_SetOnValue(&structValue, m_hp, NO_INDEX, &v));
    EXPECT_EQ(ReadV_Real(s, m_hp), 2);
    RValue text = V_String("abc");
    EXPECT_FALSE(Variable_SetOnValueChecked(&text, m_hp, NO_INDEX, &v));
    RValue_Release(&text);

    EXPECT_STREQ(Variable_TargetTypeName(a, nullptr, TARGET_SELF), "oShip");
    s->m_className = "qsl_Script_Point";
    g_VariableNoInstance = false;
    EXPECT_STREQ(Variable_TargetTypeName(reinterpret_cast<CInstance*>(s), nullptr, TARGET_SELF), "Point");
    s->m_className = "qsl_Script____struct___12";
    EXPECT_STREQ(Variable_TargetTypeName(reinterpret_cast<CInstance*>(s), nullptr, TARGET_SELF), "struct");
    EXPECT_FALSE(g_VariableNoInstance);
    EXPECT_STREQ(Variable_TargetTypeName(nullptr, nullptr, TARGET_OTHER), "<unknown_object>");
    EXPECT_TRUE(g_VariableNoInstance);
}
