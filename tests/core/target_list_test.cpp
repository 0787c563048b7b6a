// Target instance list: order of last addition, clearing, and the head's ends.
#include "core/run_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// Any record with a link at the registered offset will do.
struct Record {
    // Standing before the link, this field makes the registered offset non-zero, so list code that
    // ignored the offset would touch the wrong bytes.
    int32_t id;
    TargetLink link;
};

class TargetList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list code knows nothing of Record, so the offset has to be registered before the
        // first append for it to find the link inside an instance.
        g_TargetLinkOffset = int32_t(offsetof(Record, link));
        for (Record& r : records)
            TargetLink_Init(&r.link);
        for (int i = 0; i < 3; i++)
            records[i].id = i;
    }
    // The head is global while the records die with the fixture, so leaving them linked would give
    // the next test dangling pointers.
    void TearDown() override { TargetList_Clear(); }

    CInstance* Instance(int i) { return reinterpret_cast<CInstance*>(&records[i]); }
    static std::vector<int32_t> Order()
    {
        std::vector<int32_t> ids;
        // The list is a ring through the head, so the walk ends on coming back to it, and an empty
        // list yields no ids.
        for (TargetLink* l = g_TargetList.next; l != &g_TargetList; l = l->next)
            ids.push_back(reinterpret_cast<Record*>(TargetList_InstanceOf(l))->id);
        return ids;
    }

    Record records[3];
};

} // namespace

TEST_F(TargetList, AppendingAgainMovesToTheEnd)
{
    EXPECT_FALSE(TargetList_Append(Instance(0)));
    EXPECT_FALSE(TargetList_Append(Instance(1)));
    // The return value tells whether the instance was already listed. It is true here, and the
    // instance moves behind 1 instead of appearing twice.
    EXPECT_TRUE(TargetList_Append(Instance(0)));
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(TargetList_Count(), 2);
    EXPECT_EQ(g_TargetList.next, &records[1].link);
    EXPECT_EQ(g_TargetList.previous, &records[0].link);
    EXPECT_EQ(records[1].link.previous, &g_TargetList);

    EXPECT_TRUE(TargetList_Append(Instance(1))); // the first moves: the head's first follows
    EXPECT_FALSE(TargetList_Append(Instance(2)));
    EXPECT_TRUE(TargetList_Append(Instance(2))); // already last
    EXPECT_EQ(Order(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(TargetList, ClearingSelfLinksEveryMember)
{
    for (int i = 0; i < 3; i++)
        TargetList_Append(Instance(i));
    TargetList_Clear();
    EXPECT_EQ(TargetList_Count(), 0);
    EXPECT_EQ(g_TargetList.next, &g_TargetList);
    EXPECT_EQ(g_TargetList.previous, &g_TargetList);
    for (Record& r : records) {
        EXPECT_EQ(r.link.next, &r.link);
        EXPECT_EQ(r.link.previous, &r.link);
        EXPECT_EQ(r.link.owner, nullptr);
    }
    // False shows that a cleared instance counts as new again, which rests on its owner having
    // been reset.
    EXPECT_FALSE(TargetList_Append(Instance(2)));
    EXPECT_EQ(Order(), (std::vector<int32_t>{2}));
}

TEST_F(TargetList, TheFirstAppendSetsBothEnds)
{
    EXPECT_EQ(TargetList_Count(), 0);
    TargetList_Append(Instance(1));
    EXPECT_EQ(g_TargetList.next, &records[1].link);
    EXPECT_EQ(g_TargetList.previous, &records[1].link);
    EXPECT_EQ(records[1].link.next, &g_TargetList);
    EXPECT_EQ(records[1].link.owner, &g_TargetList);
}

// An instance ended while gathered leaves the list whole wherever it stood; one outside is untouched.
TEST_F(TargetList, RemovingUnlinksFromAnyPlace)
{
    struct Case {
        int removed;
        std::vector<int32_t> left;
    };
    // The three cases take out the first, the middle and the last member, so the head's next and
    // previous links are each affected once.
    for (const Case& c : {Case{0, {1, 2}}, Case{1, {0, 2}}, Case{2, {0, 1}}}) {
        for (int i = 0; i < 3; i++)
            TargetList_Append(Instance(i));
        TargetList_Remove(Instance(c.removed));
        EXPECT_EQ(Order(), c.left) << "removed " << c.removed;
        EXPECT_EQ(records[c.removed].link.owner, nullptr);
        EXPECT_EQ(records[c.removed].link.next, &records[c.removed].link);
        TargetList_Remove(Instance(c.removed)); // a second removal changes nothing
        EXPECT_EQ(TargetList_Count(), 2);
        // Empties the list so that the next round's appends start from nothing and give the order
        // 0, 1, 2.
        TargetList_Clear();
    }
}
