// With-statement iteration of compiled code: targets, snapshots, order and restoring self and other.
#include "instance/with_iterator.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/object_model.h"
#include "support/room_fixture.h"

namespace {

using Visits = std::vector<CInstance*>;

// Drives the with-loop protocol the way compiled code does: Begin points self at the first target
// and other at the outer self, Next steps self on, and End or the scope puts both back. The
// fixture builds a base object, one derived from it, an unrelated one and object 3, and takes its
// two outer instances from the unrelated object. Run carries a target through the whole protocol
// and checks other, the restored pointers and the empty target list, so most tests compare just
// the count and the order of visits. Selves come out last collected first.
class WithIteration : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_base = Object_Add("obj_base");
        m_derived = Object_Add("obj_derived");
        m_lonely = Object_Add("obj_lonely");
        Object_Add("obj_three"); // index 3
        // The parent link makes instances of the derived object targets of the base as well, which
        // is why a loop over m_base also reaches b in the tests below.
        Object_SetParent(m_derived, m_base);
        // Both outer instances belong to the unrelated object, so they stay out of loops over the
        // base and derived objects, yet they do turn up for target -3 and for m_lonely.
        m_outerSelf = Add(m_lonely);
        m_outerOther = Add(m_lonely);
    }

    // Runs a with-loop over target from (outer self, outer other): the count and the selves seen;
    // `body` may act on each. Checks that self and other are back afterwards.
    int32_t Run(const RValue& target, Visits* visits, const std::function<void(CInstance*)>& body = nullptr)
    {
        CInstance* self = m_outerSelf;
        CInstance* other = m_outerOther;
        WithIterator it;
        int32_t count = WithIterator_Begin(&it, &self, &other, &target);
        if (count > 0) {
            // The scope lives inside this branch so that it has already restored self and other
            // when the checks after the loop run. It also does so when body throws.
            WithIteratorScope scope(&it, &self, &other);
            // Begin has already set self to the first target, so the body runs before the first
            // Next; a plain while loop on Next would skip one instance.
            do {
                EXPECT_EQ(other, m_outerSelf);
                visits->push_back(self);
                if (body)
                    body(self);
            } while (WithIterator_Next(&it, &self));
        } else {
            EXPECT_EQ(self, m_outerSelf);
            EXPECT_EQ(other, m_outerOther);
            // Counts of 0 and -1 both land here. Nothing was entered, but End is still called and
            // must leave the untouched pointers as they are.
            WithIterator_End(&it, &self, &other);
        }
        EXPECT_EQ(self, m_outerSelf);
        EXPECT_EQ(other, m_outerOther);
        // The snapshot must be gone once the loop has ended, whichever branch ended it.
        EXPECT_EQ(TargetList_Count(), 0);
        return count;
    }

    int32_t m_base = 0, m_derived = 0, m_lonely = 0;
    CInstance* m_outerSelf = nullptr;
    CInstance* m_outerOther = nullptr;
};

TEST_F(WithIteration, TargetsByCode)
{
    CInstance* a = Add(m_base);
    CInstance* b = Add(m_derived);
    CInstance* off = Add(m_base);
    off->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CInstance* c = Add(m_base);
    CInstance* three = Add(3);

    RValue structValue;
    RValue_InitStruct(&structValue);
    auto* structSelf = reinterpret_cast<CInstance*>(structValue.obj);
    CInstance* o = m_outerOther;
    CInstance* s = m_outerSelf;

    // The count is what Begin returns: -1 and 0 both visit nothing but are told apart here. The
    // visits are listed in the order run, so the newest instance comes first.
    struct Row {
        RValue target;
        int32_t count;
        Visits visits;
    } rows[] = {
        {V_Real(-4), -1, {}},
        {V_Real(-5), -1, {}},
        {V_Real(-7), -1, {}},
        {V_Real(-8), 0, {}},
        {V_Real(-100), 0, {}},
        {V_Real(-1), 1, {s}},
        {V_Int32(-6), 1, {s}},
        {V_Real(-2), 1, {o}},
        {V_Real(-3), 7, {three, c, b, a, o, s}}, // an odd one out: see below
        {V_Real(m_base), 3, {c, b, a}},
        {V_Int64(m_derived), 1, {b}},
        {V_Real(m_lonely), 2, {o, s}},
        {V_Real(50), 0, {}},
        {V_Real(a->i_id), 1, {a}},
        {V_Bool(true), 1, {b}}, // object 1
        {V_Real(off->i_id), 0, {}},
        {V_Real(999999), 0, {}},
        {structValue, 1, {structSelf}},
        {V_String("3"), 1, {three}},
    };
    // Index 8 is the -3 row, so a row inserted above it would shift this assignment to the wrong
    // target.
    rows[8].count = 6; // the room holds s, o, a, b, off (deactivated), c and three
    for (Row& row : rows) {
        Visits visits;
        EXPECT_EQ(Run(row.target, &visits), row.count) << RValue_KindName(&row.target) << " " << row.target.real;
        EXPECT_EQ(visits, row.visits) << RValue_KindName(&row.target) << " " << row.target.real;
        RValue_Release(&row.target);
    }
}

TEST_F(WithIteration, UnusableTargetsRaise)
{
    int payload = 0;
    RValue targets[] = {V_Kind(VALUE_UNDEFINED), V_Ptr(&payload), V_Kind(VALUE_UNSET), V_Kind(VALUE_NULL)};
    for (const RValue& target : targets) {
        Visits visits;
        EXPECT_EQ(Raised([&] { Run(target, &visits); }), "invalid with reference");
        // Declared after the first Run, which must throw. While this scope lives, the same target
        // gives a count of 0 and sets the error flag instead.
        CatchingScope catching;
        EXPECT_EQ(Run(target, &visits), 0);
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_TRUE(visits.empty());
    }
}

TEST_F(WithIteration, ObjectSnapshotTakesPendingInstancesOnce)
{
    CInstance* a = Add(m_base);
    CInstance* b = Add(m_derived);
    CInstance* changed = Add(m_lonely);
    changed->i_objindex = m_base; // changed object this step, not yet in the base's list
    CInstance* sleeping = Add(m_base);
    sleeping->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CInstance* woken = Add(m_lonely);
    // The derived object has the base as its parent, yet woken is not visited: a pending instance
    // is matched on its own object index, not through its parents.
    woken->i_objindex = m_derived; // pending for another object
    PendingInstanceList_Add(&Run_PendingObjectChanges, changed);
    // Already collected from the base's list, a is moved rather than added twice: a, b, changed
    // becomes b, changed, a.
    PendingInstanceList_Add(&Run_PendingObjectChanges, a);
    PendingInstanceList_Add(&Run_PendingActivations, sleeping);
    PendingInstanceList_Add(&Run_PendingActivations, woken);
    // A second pending entry for changed moves it behind a, giving b, a, changed, still with one
    // entry each.
    PendingInstanceList_Add(&Run_PendingActivations, changed);
    // Collected a, b, changed; a moves to the end, then changed: b, a, changed; run backwards.
    Visits visits;
    EXPECT_EQ(Run(V_Real(m_base), &visits), 3);
    EXPECT_EQ(visits, (Visits{changed, a, b}));
}

TEST_F(WithIteration, TheSnapshotStandsWhileTheBodyChangesTheRoom)
{
    CInstance* a = Add(m_base);
    CInstance* b = Add(m_base);
    CInstance* c = Add(m_base);
    Visits visits;
    std::vector<CInstance*> made;
    EXPECT_EQ(Run(V_Real(m_base), &visits,
                  [&](CInstance* self) {
                      // The last instance made is visited first, so a and b are flagged destroyed
                      // before their turn and must still be visited.
                      if (self == c) {
                          a->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
                          b->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
                      }
                      // Each pass adds an instance of the very object being looped over; a count
                      // that stays at 3 shows the loop does not follow the live list.
                      made.push_back(Add(m_base));
                  }),
              3);
    EXPECT_EQ(visits, (Visits{c, b, a}));
    EXPECT_EQ(made.size(), 3u);

    // A throwing body still ends the loop: the scope restores self and other and frees the snapshot.
    visits.clear();
    EXPECT_EQ(Raised([&] {
                  Run(V_Real(m_base), &visits, [](CInstance*) { RaiseError("body failed"); });
              }),
              "body failed");
    // Run records self before it calls the body, so one visit means the throw left the loop on the
    // first pass.
    EXPECT_EQ(visits.size(), 1u);

    // Two instances: last collected first, compiled code's order.
    visits.clear();
    CInstance* x = Add(m_derived);
    CInstance* y = Add(m_derived);
    EXPECT_EQ(Run(V_Real(m_derived), &visits), 2);
    EXPECT_EQ(visits, (Visits{y, x}));
}

TEST_F(WithIteration, NextAfterTheEndStaysFalse)
{
    Add(m_base);
    Add(m_base);
    CInstance* self = m_outerSelf;
    CInstance* other = m_outerOther;
    WithIterator it;
    RValue target = V_Real(m_base);
    ASSERT_EQ(WithIterator_Begin(&it, &self, &other, &target), 2);
    // With two targets, Begin supplies one and this call the other. The two calls after it must
    // both report the end, so a finished iterator neither restarts nor steps outside its snapshot.
    EXPECT_TRUE(WithIterator_Next(&it, &self));
    EXPECT_FALSE(WithIterator_Next(&it, &self));
    EXPECT_FALSE(WithIterator_Next(&it, &self));
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(self, m_outerSelf);
    EXPECT_EQ(other, m_outerOther);
}

} // namespace
