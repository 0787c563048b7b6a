// Activation and deactivation by all, target and region: flags flip at once and every change is queued.
#include "collision_world.h"

#include "instance/instance_activation.h"

class InstanceActivation : public CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        m_base = Object_Add("base");
        m_child = Object_Add("child");
        m_other = Object_Add("other");
        Object_Data(m_child)->m_parentIndex = m_base;
        Object_LinkAll();
        m_box = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0);
    }
    static bool Off(const CInstance* i) { return (i->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0; }
    std::vector<CInstance*> Pending() const
    {
        return std::vector<CInstance*>(Run_PendingActivations.items,
                                       Run_PendingActivations.items + Run_PendingActivations.count);
    }
    int32_t m_base = 0, m_child = 0, m_other = 0, m_box = 0;
};

TEST_F(InstanceActivation, DeactivateAllSparesTheCallerWhenAsked)
{
    CInstance* a = Add(m_base);
    CInstance* b = Add(m_other);
    Instance_DeactivateAll(a, true);
    EXPECT_FALSE(Off(a));
    EXPECT_TRUE(Off(b));
    EXPECT_EQ(Pending(), (std::vector<CInstance*>{a, b, a}));
    Instance_ActivateAll();
    EXPECT_FALSE(Off(b));
}

TEST_F(InstanceActivation, RegionsTakeTouchingBoxesAndPositionsWithoutSprites)
{
    CInstance* touching = Place(m_base, m_box, 20, 0);  // box 20..35 touches the right edge at 20
    CInstance* beyond = Place(m_base, m_box, 21, 0);
    CInstance* bare = Add(m_other, 5, 5);
    Instance_DeactivateRegion(nullptr, 0, 0, 20, 20, true, false);
    EXPECT_TRUE(Off(touching));
    EXPECT_FALSE(Off(beyond));
    EXPECT_TRUE(Off(bare));

    // Activating outside a region: the bare instance by its position, the others by their boxes.
    Instance_ActivateRegion(4, 4, 2, 2, false);
    EXPECT_FALSE(Off(touching));
    EXPECT_TRUE(Off(bare));
    Instance_ActivateRegion(4, 4, 2, 2, true);
    EXPECT_FALSE(Off(bare));
}

TEST_F(InstanceActivation, RegionThenAllInOneStepTakesEveryone)
{
    CInstance* a = Place(m_base, m_box, 100, 100);
    CInstance* b = Place(m_other, m_box, 200, 100);
    Instance_DeactivateRegion(nullptr, 0, 0, 10, 10, true, false);  // takes nobody
    EXPECT_FALSE(Off(a));
    Instance_DeactivateAll(nullptr, false);
    EXPECT_TRUE(Off(a));
    EXPECT_TRUE(Off(b));
}

TEST_F(InstanceActivation, ObjectTargetsReachDescendants)
{
    CInstance* parent = AddDeactivated(m_base);
    CInstance* child = AddDeactivated(m_child);
    CInstance* other = AddDeactivated(m_other);
    Instance_ActivateTarget(nullptr, nullptr, m_base);
    EXPECT_FALSE(Off(parent));
    EXPECT_FALSE(Off(child));
    EXPECT_TRUE(Off(other));
    Instance_ActivateTarget(nullptr, nullptr, other->i_id);
    EXPECT_FALSE(Off(other));

    // Self is queued even when already active.
    PendingInstanceList_Clear(&Run_PendingActivations);
    Instance_ActivateTarget(parent, nullptr, -1);
    EXPECT_EQ(Pending(), (std::vector<CInstance*>{parent}));

    // Deactivation walks the object lists, which hold the active instances.
    CInstance* activeChild = Add(m_child);
    CInstance* activeOther = Add(m_other);
    Instance_DeactivateTarget(nullptr, nullptr, m_base);
    EXPECT_TRUE(Off(activeChild));
    EXPECT_FALSE(Off(activeOther));
    EXPECT_FALSE(Off(child));  // reactivated above, but not yet back in its object's lists
}
