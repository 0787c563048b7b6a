// The sprite builtins that change a sprite's box: every instance of the running room showing the sprite,
// active or deactivated, is marked and queued, and the next place query sees the new box.
#include <gtest/gtest.h>

#include "draw/sprite_builtins.h"
#include "instance/game_call.h"
#include "instance/collision_query.h"
#include "instance/instance_chain.h"
#include "support/motion_world.h"
#include "support/builtin_calls.h"

namespace {

class SpriteInstances : public MotionWorld {
protected:
    void SetUp() override
    {
        MotionWorld::SetUp();
        m_object = Object_Add("shown");
        m_shown = Square(10);  // origin (5, 5)
        m_other = Square(10);
        m_probeSprite = Square(2);
    }
    CInstance* Solid(int32_t sprite, float x, float y)
    {
        CInstance* i = Add(m_object, x, y);
        i->SetSpriteIndex(sprite);
        SetSolid(i, true);
        return i;
    }
    static bool Dirty(const CInstance* i) { return (i->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY) != 0; }
    static bool Queued(const CInstance* i) { return InstanceQueue_Holds(&g_TreeUpdateQueue, i); }
    // Boxes computed and the tree brought up to date: nothing is marked or queued.
    void Settle()
    {
        for (CInstance* i : m_instances)
            i->Compute_BoundingBox(true);
        RTree_ProcessUpdates();
        for (CInstance* i : m_instances)
            ASSERT_FALSE(Dirty(i) || Queued(i));
    }
    int32_t m_object = 0, m_shown = 0, m_other = 0, m_probeSprite = 0;
};

} // namespace

TEST_F(SpriteInstances, BoxChangesReachEveryInstanceShowingTheSprite)
{
    struct Change {
        const char* name;
        BuiltinFunction function;
        std::initializer_list<double> args; // after the sprite
        float meetAt;                       // a probe here meets the shown instance only after the change
    };
    const Change changes[] = {
        {"sprite_set_offset", F_SpriteSetOffset, {0, 0}, 56},         // box 45..54 becomes 50..59
        {"sprite_set_bbox_mode", F_SpriteSetBboxMode, {2}, 0},         // manual box, set below
        {"sprite_set_bbox", F_SpriteSetBbox, {0, 0, 29, 9}, 65},       // a manual box reaching x 79
    };
    CInstance* shown = Solid(m_shown, 50, 50);
    CInstance* asleep = Solid(m_shown, 300, 300);
    CInstance* other = Solid(m_other, 100, 100);
    CInstance* probe = Add(Object_Add("probe"), 0, 0);
    probe->SetSpriteIndex(m_probeSprite);
    m_room.m_active = InstanceChain{};
    for (CInstance* i : {shown, other, probe})
        InstanceChain_Append(&m_room.m_active, i);
    InstanceChain_Append(&m_room.m_deactivated, asleep);
    asleep->SetDeactivated(true);

    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Settle();
        Collision_PrepareTree(COLLISION_TARGET_ALL, nullptr);
        if (c.meetAt > 0) {
            EXPECT_FALSE(Collision_PlaceMeeting(probe, shown->i_id, c.meetAt, 50));
        }
        std::vector<double> numbers{double(m_shown)};
        numbers.insert(numbers.end(), c.args);
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(V_Real(n));
        RValue result = Builtin_CallFunction(c.function, std::move(args));
        RValue_Release(&result);
        EXPECT_TRUE(Dirty(shown) && Queued(shown));
        EXPECT_TRUE(Dirty(asleep) && Queued(asleep)) << "deactivated instances follow too";
        EXPECT_FALSE(Dirty(other) || Queued(other)) << "another sprite's instance is left";
        if (c.meetAt > 0) {
            Collision_PrepareTree(COLLISION_TARGET_ALL, nullptr);
            EXPECT_TRUE(Collision_PlaceMeeting(probe, shown->i_id, c.meetAt, 50));
        }
    }
    EXPECT_EQ(Sprite_Data(m_shown)->m_bbox.right, 29);

    // Without a running room the sprite changes and no instance is touched.
    Settle();
    g_RunRoom = nullptr;
    Game_Call(F_SpriteSetOffset, nullptr, {double(m_shown), 1, 1});
    g_RunRoom = &m_room;
    EXPECT_EQ(Sprite_Data(m_shown)->m_xOrigin, 1);
    EXPECT_FALSE(Dirty(shown) || Queued(shown));
    // A missing sprite changes nothing.
    Game_Call(F_SpriteSetOffset, nullptr, {double(Sprite_Count()), 1, 1});
    EXPECT_FALSE(Dirty(shown) || Queued(shown));
}
