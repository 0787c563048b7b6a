// with-statements in bytecode: pushenv and popenv over the targets, orders, early exits and errors.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/rvalue.h"
#include "core/run_state.h"
#include "object/global_variables.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "instance/with_iterator.h"
#include "support/variable_fixture.h"
#include "support/vm_fixture.h"

namespace variable_test {
namespace {

// The pair a visit ran with. The pointers are compared by identity; for a struct target, self is
// really a ZyObjectBase.
struct Visit {
    CInstance* self;
    CInstance* other;
};
// The builtin receives no fixture pointer, so the fixture and the tests talk to it through these
// globals. SetUp resets them for each test.
std::vector<Visit> g_Visits;
bool g_DestroyAllOnFirstVisit;
CRoom* g_Room;

void VisitBuiltin(RValue& result, CInstance* self, CInstance* other, int, RValue*)
{
    g_Visits.push_back(Visit{self, other});
    // The visit is already recorded, so a size of 1 means the first one. Instances are only
    // flagged and stay in the room's list, so the walk over m_roomNext is not disturbed.
    if (g_DestroyAllOnFirstVisit && g_Visits.size() == 1)
        for (CInstance* i = g_Room->m_active.first; i; i = i->m_roomNext)
            i->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    result = V_Real(0);
}

class VMEnvTest : public VariableWorld, public VMUnits {
protected:
    void SetUp() override
    {
        VariableWorld::SetUp();
        Begin();
        g_GlobalObject = Keep(ZyObjectBase::Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
        Code_Function_Add("visit", VisitBuiltin, 0, false);
        g_Visits.clear();
        g_DestroyAllOnFirstVisit = false;
        g_Room = &m_room;
        // Both instances are of m_objBase, so a with over that object finds two targets before a
        // test adds more.
        m_self = AddInstance(m_objBase);
        m_other = AddInstance(m_objBase);
    }
    void TearDown() override
    {
        End();
        // The pointer is taken before the base teardown, and the object is removed from the
        // collector's generations before it is destroyed, so that they keep no pointer to freed
        // memory.
        ZyObjectBase* global = g_GlobalObject;
        VariableWorld::TearDown();
        GC_RemoveFromGenerations(global);
        ZyObjectBase::Destroy(global, false);
    }

    // with (target) visit(); then visit() once more after the loop.
    std::vector<Visit> RunWith(const std::function<void(GDBytecode&)>& pushTarget, bool structForm = false,
                               bool leaveEarly = false)
    {
        GDBytecode a;
        int pop = a.NewLabel(), body = a.NewLabel(), end = a.NewLabel();
        // pushenv is given the label of popenv, so an empty target set skips the body. popenv is
        // given the label of the body and returns there while targets remain.
        pushTarget(a);
        if (structForm)
            a.PushEnvStruct(pop);
        else
            a.PushEnv(pop);
        a.Bind(body);
        a.Call(0, 0);
        a.Popz(GD_V);
        // The exit form drops the loop's state, and the branch must then pass over the normal
        // popenv, which would otherwise act on a loop that has already ended.
        if (leaveEarly) {
            a.PopEnvExit();
            a.B(end);
        }
        a.Bind(pop);
        a.PopEnv(body);
        a.Bind(end);
        a.Call(0, 0);
        a.Ret(GD_V);
        // A test calls this several times, so visits of earlier runs must go first.
        g_Visits.clear();
        CCode* code = Unit(a);
        RValue result = V_Real(0);
        VM_ExecCode(code, m_self, m_other, &result, nullptr, 0, nullptr, nullptr);
        RValue_Release(&result);
        std::vector<Visit> visits = g_Visits;
        // The last visit is after the loop: self and other are back.
        EXPECT_FALSE(visits.empty());
        // EXPECT_FALSE does not stop the function, so back() and pop_back() need their own guard
        // against an empty vector.
        if (!visits.empty()) {
            EXPECT_EQ(visits.back().self, m_self);
            EXPECT_EQ(visits.back().other, m_other);
            visits.pop_back();
        }
        return visits;
    }

    // The instances of an object in collection order.
    std::vector<CInstance*> Collected(int32_t objectIndex)
    {
        WithSnapshot_CollectObject(objectIndex);
        std::vector<CInstance*> order;
        // The list is circular with g_TargetList as its head, so reaching the head again ends the
        // walk.
        for (TargetLink* link = g_TargetList.next; link != &g_TargetList; link = link->next)
            order.push_back(TargetList_InstanceOf(link));
        // The list is global; it is emptied so that no links from here are left for the next run.
        TargetList_Clear();
        return order;
    }

    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
};

TEST_F(VMEnvTest, TargetsAndTheirOrders)
{
    // The inner lambda captures t by value because it is used after the outer one has returned.
    auto target = [](int32_t t) { return [t](GDBytecode& a) { a.PushI(t); }; };
    EXPECT_TRUE(RunWith(target(-4)).empty());
    EXPECT_TRUE(RunWith(target(-8)).empty());
    EXPECT_TRUE(RunWith(target(m_objShip)).empty()); // no instances

    std::vector<Visit> self = RunWith(target(-1));
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(self[0].self, m_self);
    // Inside the loop other is the instance that ran the with, so here it equals self and is not
    // m_other.
    EXPECT_EQ(self[0].other, m_self);

    std::vector<Visit> other = RunWith(target(-2));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].self, m_other);
    EXPECT_EQ(other[0].other, m_self);

    // Two instances run in collection order.
    std::vector<CInstance*> two = Collected(m_objBase);
    ASSERT_EQ(two.size(), 2u);
    std::vector<Visit> pair = RunWith(target(m_objBase));
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0].self, two[0]);
    EXPECT_EQ(pair[1].self, two[1]);
    EXPECT_EQ(pair[1].other, m_self);

    // Three or more: the last collected first, then backwards.
    AddInstance(m_objBase);
    // Collected again because the added instance changes the list. For a collected order a, b, c
    // the visits are c, b, a, whereas two instances keep a, b.
    std::vector<CInstance*> three = Collected(m_objBase);
    ASSERT_EQ(three.size(), 3u);
    std::vector<Visit> trio = RunWith(target(m_objBase));
    ASSERT_EQ(trio.size(), 3u);
    EXPECT_EQ(trio[0].self, three[2]);
    EXPECT_EQ(trio[1].self, three[1]);
    EXPECT_EQ(trio[2].self, three[0]);

    // An instance id once; a destroyed one never.
    std::vector<Visit> byId = RunWith(target(m_other->i_id));
    ASSERT_EQ(byId.size(), 1u);
    EXPECT_EQ(byId[0].self, m_other);
    m_other->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    EXPECT_TRUE(RunWith(target(m_other->i_id)).empty());
    // Only the flag was set, so clearing it brings the instance back for the rest of the test.
    m_other->m_instanceFlags &= ~uint32_t(INSTANCE_FLAG_DESTROYED);
}

TEST_F(VMEnvTest, DestroysInTheBodyDoNotShortenTheLoopAndAnEarlyExitRestores)
{
    AddInstance(m_objBase);
    g_DestroyAllOnFirstVisit = true;
    // The first visit flags all three instances, two of them not yet visited, and still three
    // visits follow. The flag keeps an instance out when targets are gathered, not while the loop
    // steps through them.
    std::vector<Visit> all = RunWith([&](GDBytecode& a) { a.PushI(m_objBase); });
    EXPECT_EQ(all.size(), 3u);
    g_DestroyAllOnFirstVisit = false;
    // Without this the next with over m_objBase would find no targets.
    for (CInstance* i = m_room.m_active.first; i; i = i->m_roomNext)
        i->m_instanceFlags &= ~uint32_t(INSTANCE_FLAG_DESTROYED);

    // Leaving the body at once: one visit, the snapshot freed (the leak check sees it), self and other back.
    std::vector<Visit> early = RunWith([&](GDBytecode& a) { a.PushI(m_objBase); }, false, true);
    EXPECT_EQ(early.size(), 1u);
    std::vector<Visit> earlyPair = RunWith([&](GDBytecode& a) { a.PushI(-1); }, false, true);
    EXPECT_EQ(earlyPair.size(), 1u);
}

TEST_F(VMEnvTest, AStructRunsOnceAndUnusableTargetsRaise)
{
    ZyObjectBase* pod = NewStruct();
    RValue podValue;
    podValue.obj = pod;
    podValue.flags = 0;
    podValue.kind = VALUE_OBJECT;
    // The struct reaches the bytecode through a global variable, which the target lambda pushes
    // with PushVar.
    Variable_Global_Set(m_speed, ARRAY_INDEX_NONE, &podValue);
    int32_t speed = m_speed;
    std::vector<Visit> once = RunWith([&](GDBytecode& a) { a.PushVar(-5, speed); }, true);
    ASSERT_EQ(once.size(), 1u);
    // The cast serves only to compare addresses; the struct is not an instance and must not be
    // used as one.
    EXPECT_EQ(once[0].self, reinterpret_cast<CInstance*>(pod));
    EXPECT_EQ(once[0].other, m_self);

    struct Case {
        int32_t target;
        bool structForm;
        const char* message;
    };
    // The first two targets are refused by the plain form; the last gives the struct form a number
    // where it needs a struct.
    const Case cases[] = {
        {-5, false, "Cannot use global in with statement"},
        {-7, false, "Cannot use local in with statement"},
        {3, true, "FOo"},
    };
    for (const Case& c : cases) {
        GDBytecode a;
        int pop = a.NewLabel(), body = a.NewLabel();
        a.PushI(c.target);
        if (c.structForm)
            a.PushEnvStruct(pop);
        else
            a.PushEnv(pop);
        // The body is empty because pushenv itself is expected to raise, before any target is
        // entered.
        a.Bind(body);
        a.Bind(pop);
        a.PopEnv(body);
        a.Exit();
        EXPECT_EQ(RunError(Unit(a)), c.message) << c.target;
    }
}

} // namespace
} // namespace variable_test
