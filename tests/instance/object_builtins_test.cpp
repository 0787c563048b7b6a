// The object builtins: parents with their inherited events and per-event lists, flags that leave
// instances alone, and the errors of a refused parent and a missing object.
#include "instance/object_builtins.h"

#include <map>
#include <string>
#include <vector>

#include "support/instance_world.h"
#include "support/script_values.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Calls the object builtins directly with an argument array and checks the object table, the event
// maps and the per-event object lists they change. SetUp builds a chain of three objects and one
// outsider, links them, then builds the lists. The tests compare these with snapshots or expected
// lists, so the indices 0 to 3 and their events are assumed throughout. Refusals are tried both as
// a raised error and, under a CatchingScope, as a call that returns.
class ObjectBuiltins : public InstanceWorld {
protected:
    // Objects 0 "base" (Step and Create), 1 "mid" child of 0 (Draw), 2 "leaf" child of 1, 3 "loner" (Destroy).
    void SetUp() override
    {
        InstanceWorld::SetUp();
        // The names are added in index order; the parents and events below refer to these objects
        // as 0 to 3.
        for (const char* name : {"base", "mid", "leaf", "loner"})
            Object_Add(name);
        Object_Data(1)->m_parentIndex = 0;
        Object_Data(2)->m_parentIndex = 1;
        m_baseStep = Define(0, EVENT_STEP, 0);
        Define(0, EVENT_CREATE, 0);
        Define(1, EVENT_DRAW, 0);
        Define(3, EVENT_DESTROY, 0);
        // Only parent indices and own events are set so far. Linking gives the children their
        // inherited events, and the lists built next depend on those, so the order matters.
        Object_LinkAll();
        Object_BuildEventLists();
    }

    // The result slot starts as undefined unless a preset is given, so a builtin that writes no
    // result is seen as returning undefined.
    static RValue Call(Builtin f, std::vector<double> numbers, RValue preset = V_Kind(VALUE_UNDEFINED))
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(V_Real(n));
        f(preset, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return preset;
    }
    static double Real(Builtin f, std::vector<double> numbers)
    {
        RValue r = Call(f, numbers);
        // -12345 marks a result that is not a real; the tests expect -1 and 0 as genuine answers,
        // so neither could serve.
        return RValue_Kind(&r) == VALUE_REAL ? r.real : -12345;
    }
    // The object's event map: key to handler.
    static std::map<int64_t, CEvent*> Events(int32_t object)
    {
        std::map<int64_t, CEvent*> out;
        const CObjectEventMap& map = Object_Data(object)->m_events;
        // Walks every slot up to the capacity, not the number of entries, and a hash of 0 marks an
        // empty slot. The sorted map makes comparisons independent of slot order.
        for (int32_t i = 0; i < map.m_capacity; i++)
            if (map.m_entries[i].hash != 0)
                out[map.m_entries[i].key] = map.m_entries[i].value;
        return out;
    }
    static std::vector<int32_t> StepObjects()
    {
        const EventObjectCell& cell = Object_EventObjectList[EVENT_STEP][0];
        // Copies the indices out, so the result does not change when a builtin rebuilds the list.
        return std::vector<int32_t>(cell.objects, cell.objects + cell.count);
    }

    // Handler of object 0's Step event, kept to check by address that inheriting shares the
    // handler and that clearing leaves it in place.
    CEvent* m_baseStep = nullptr;
};

TEST_F(ObjectBuiltins, RefusedParentsLeaveParentAndEventsAsTheyWere)
{
    struct Case {
        double object, parent;
        const char* message;
    } cases[] = {
        {0, 2, "Creating a cycle in the parent relation."}, // 0 is an ancestor of 2
        {1, 2, "Creating a cycle in the parent relation."},
        {2, 9, "Setting a non-existing parent."},
    };
    for (const Case& c : cases) {
        int32_t object = static_cast<int32_t>(c.object);
        int32_t parent = Object_Data(object)->m_parentIndex;
        std::map<int64_t, CEvent*> events = Events(object);
        EXPECT_EQ(Raised([&] { Call(F_ObjectSetParent, {c.object, c.parent}); }), c.message);
        EXPECT_EQ(Object_Data(object)->m_parentIndex, parent);
        EXPECT_EQ(Events(object), events) << c.message;
        // Lasts to the end of this pass, so the next case's Raised call runs outside it again.
        CatchingScope catching;
        Call(F_ObjectSetParent, {c.object, c.parent});
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_EQ(Events(object), events) << c.message;
    }
    // The same index: nothing at all.
    EXPECT_EQ(Raised([&] { Call(F_ObjectSetParent, {1, 1}); }), "<none>");
    EXPECT_EQ(Object_Data(1)->m_parentIndex, 0);
}

TEST_F(ObjectBuiltins, ANewParentBringsItsEventsAndTheStepListFollows)
{
    // Object 3 has no Step event of its own or inherited, so it is absent until it gets a parent.
    EXPECT_EQ(StepObjects(), (std::vector<int32_t>{0, 1, 2}));
    Call(F_ObjectSetParent, {3, 2});
    EXPECT_EQ(Object_Data(3)->m_parentIndex, 2);
    EXPECT_EQ(Object_Data(3)->GetEvent(EVENT_STEP, 0), m_baseStep);
    // Its own Destroy event survives beside the inherited ones.
    EXPECT_NE(Object_Data(3)->GetEvent(EVENT_DESTROY, 0), nullptr);
    EXPECT_EQ(StepObjects(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Real(F_ObjectIsAncestor, {3, 0}), 1);
    EXPECT_EQ(Real(F_ObjectGetParent, {3}), 2);

    // -1: no parent, and none of the inherited events.
    Call(F_ObjectSetParent, {2, -1});
    EXPECT_EQ(Object_Data(2)->m_parentIndex, -1);
    EXPECT_EQ(Object_Data(2)->m_parent, nullptr);
    EXPECT_TRUE(Events(2).empty());
    EXPECT_EQ(Real(F_ObjectIsAncestor, {2, 0}), 0);
    // Object 3 still has 2 as its parent but keeps the Step event it received earlier: removing a
    // parent strips the named object, not its children.
    EXPECT_EQ(StepObjects(), (std::vector<int32_t>{0, 1, 3})) << "the lists follow the events it lost";
}

TEST_F(ObjectBuiltins, GettersAndSettersOfTheRecord)
{
    CInstance* instance = Add(1);
    // Read before the setters run; the visible case then sets the object's flag to 0, and this
    // instance must keep its own.
    bool visible = instance->m_instanceFlags & INSTANCE_FLAG_VISIBLE;
    struct Case {
        Builtin get, set;
        double value, missing;
    } cases[] = {
        {F_ObjectGetSprite, F_ObjectSetSprite, 12, -1},
        {F_ObjectGetMask, F_ObjectSetMask, 4, -1},
        {F_ObjectGetSolid, F_ObjectSetSolid, 1, 0},
        {F_ObjectGetVisible, F_ObjectSetVisible, 0, 0},
        {F_ObjectGetPersistent, F_ObjectSetPersistent, 1, 0},
    };
    for (const Case& c : cases) {
        Call(c.set, {1, c.value});
        EXPECT_EQ(Real(c.get, {1}), c.value);
        // No object 8 exists: sprite and mask read -1 and the flags read 0, without an error.
        EXPECT_EQ(Real(c.get, {8}), c.missing);
        Call(c.set, {8, c.value}); // missing: nothing
    }
    EXPECT_EQ(bool(instance->m_instanceFlags & INSTANCE_FLAG_VISIBLE), visible);
    EXPECT_EQ(Real(F_ObjectIsAncestor, {1, 1}), 0);
    EXPECT_EQ(Real(F_ObjectIsAncestor, {8, 0}), 0);
    EXPECT_EQ(Real(F_ObjectGetPhysics, {1}), 0);
    EXPECT_EQ(Real(F_ObjectExists, {3}), 1);
    EXPECT_EQ(Real(F_ObjectExists, {8}), 0);
    RValue name = Call(F_ObjectGetName, {8});
    EXPECT_EQ(V_Text(name), "<undefined>");
    // The text result is held by the test, which releases it after reading.
    RValue_Release(&name);
}

TEST_F(ObjectBuiltins, EventClearRebuildsTheListsAndKeepsTheEvent)
{
    // Emptying the count by hand is a probe: it stays 0 if the builtin does nothing and returns to
    // three entries if the lists are rebuilt.
    Object_EventObjectList[EVENT_STEP][0].count = 0;
    Call(F_ObjectEventClear, {1, EVENT_STEP, 0}); // inherited, not its own: nothing
    EXPECT_TRUE(StepObjects().empty());
    Call(F_ObjectEventClear, {0, EVENT_STEP, 0});
    EXPECT_EQ(StepObjects(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Object_Data(0)->GetOwnEvent(EVENT_STEP, 0), m_baseStep);
}

TEST_F(ObjectBuiltins, AddAndDelete)
{
    double added = Real(F_ObjectAdd, {});
    // The new object takes the last index, and the count already includes it.
    EXPECT_EQ(added, Object_Count() - 1);
    EXPECT_TRUE(Object_Exists(static_cast<int32_t>(added)));
    EXPECT_EQ(Real(F_ObjectDelete, {added}), 1);
    EXPECT_FALSE(Object_Exists(static_cast<int32_t>(added)));
    // Raised must come before the CatchingScope below, under which the same call returns 0 instead
    // of raising.
    EXPECT_EQ(Raised([&] { Call(F_ObjectDelete, {added}); }), "Trying to delete non-existing object.");
    CatchingScope catching;
    EXPECT_EQ(Real(F_ObjectDelete, {added}), 0);
}

}  // namespace
