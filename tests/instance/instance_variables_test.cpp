// The instance builtin variables through the real table: motion, state, alarms, image, path and timeline.
#include "support/instance_world.h"

#include <cmath>

#include "room/layer_manager.h"
#include "support/builtin_rows.h"

namespace {

// Both objects share one real builtin table and differ in one flag: m_collider has collision
// events and m_plain has none. The tests use that difference to see when a write reaches the
// tree's update queue and when an instance may leave the tree.
class InstanceVariables : public InstanceWorld {
protected:
    void SetUp() override
    {
        // The world is set up before the rows and the objects, and TearDown runs the other way
        // round: the provided rows are cleared while the world still stands.
        InstanceWorld::SetUp();
        Rows_Init();
        m_plain = Object_Add("plain");
        m_collider = Object_Add("collider");
        // The flag is set by hand, so no collision event has to be written for the object to count
        // as a collider.
        Object_Data(m_collider)->m_flags |= OBJECT_COLLISION_EVENTS;
    }
    void TearDown() override
    {
        BuiltinVariable_ClearProvided();
        InstanceWorld::TearDown();
    }
    // RTree_Reset empties this queue, so a test resets first and then asks whether the one write
    // in between queued the instance.
    static bool Queued(CInstance* i) { return InstanceQueue_Holds(&g_TreeUpdateQueue, i); }
    int32_t m_plain = 0;
    int32_t m_collider = 0;
};

TEST_F(InstanceVariables, MotionRecomputesOnlyOnChange)
{
    CInstance* i = Add(m_collider);
    RTree_Reset();
    Rows_SetReal("hspeed", 3, i);
    EXPECT_EQ(Rows_Real("direction", i), 0);
    EXPECT_EQ(Rows_Real("speed", i), 3);
    EXPECT_TRUE(Queued(i));
    // Start again from an empty queue and a clear box flag, so that writing the same hspeed has to
    // leave both untouched. A write that sets either of them without a change of value fails here.
    RTree_Reset();
    i->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    Rows_SetReal("hspeed", 3, i);
    EXPECT_FALSE(Queued(i));
    EXPECT_EQ(i->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
    struct Case {
        double written, read;
    } directions[] = {{-90, 270}, {720, 0}, {450, 90}};
    // Directions are brought into the range from 0 up to 360: -90 + 360 = 270, 720 - 2 * 360 = 0
    // and 450 - 360 = 90.
    for (const Case& c : directions) {
        Rows_SetReal("direction", c.written, i);
        EXPECT_FLOAT_EQ(Rows_Real("direction", i), c.read) << c.written;
    }
    // The y axis points down, so a vspeed of 4 with no hspeed reads as 270 and not as 90.
    Rows_SetReal("vspeed", 4, i);
    Rows_SetReal("hspeed", 0, i);
    EXPECT_EQ(Rows_Real("direction", i), 270);
}

TEST_F(InstanceVariables, PositionMarksTheBoxAndQueuesAnUpdate)
{
    CInstance* i = Add(m_collider, 5, 6);
    RTree_Reset();
    // With the flag cleared by hand, the write to x is what must set it again.
    i->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    Rows_SetReal("x", 10, i);
    EXPECT_EQ(i->i_x, 10);
    EXPECT_EQ(i->i_y, 6);
    EXPECT_NE(i->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
    EXPECT_TRUE(Queued(i));
    // Without a sprite the box is the position.
    EXPECT_EQ(Rows_Real("bbox_left", i), 10);
    EXPECT_EQ(Rows_Real("bbox_bottom", i), 6);
    // Reading a side of the box recomputed it and cleared the flag. The box is worked out on
    // demand, so a write only has to mark it.
    EXPECT_EQ(i->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
    int32_t s = Sprite_Create();
    CSprite* sprite = Sprite_Data(s);
    sprite->m_width = 32;
    sprite->m_height = 16;
    sprite->m_xOrigin = 16;
    // The box's right and bottom are inclusive: 0 to 31 covers the 32 pixels of the width.
    sprite->m_bbox = SpriteBox{0, 0, 31, 15};
    Rows_SetReal("sprite_index", s, i);
    Rows_SetReal("image_xscale", 2, i);
    // The scale works from the origin: the left side is 10 + 2 * (0 - 16) = -22. For the right
    // side the exclusive edge 32 is scaled first and 1 is taken off after, 10 + 2 * (32 - 16) - 1
    // = 41, which gives 64 pixels. Scaling the inclusive 31 would give 40.
    EXPECT_EQ(Rows_Real("bbox_left", i), 10 - 32);
    EXPECT_EQ(Rows_Real("bbox_right", i), 10 + 32 - 1);
    EXPECT_EQ(Rows_Real("bbox_top", i), 6);
    EXPECT_EQ(Rows_Real("bbox_bottom", i), 6 + 15);
}

TEST_F(InstanceVariables, SolidDepthLayerAndId)
{
    CInstance* i = Add(m_plain);
    // The tree flag is set by hand to stand for an instance already in the tree. The write of 0.4,
    // below one half, counts as false and must clear both flags, since a plain object that is not
    // solid has no reason to stay in the tree.
    i->m_instanceFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_IN_TREE;
    Rows_SetReal("solid", 0.4, i);
    EXPECT_EQ(i->m_instanceFlags & (INSTANCE_FLAG_SOLID | INSTANCE_FLAG_IN_TREE), 0u);
    i->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    Rows_SetReal("solid", 1, i);
    EXPECT_EQ(i->m_instanceFlags & (INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY),
        INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY);
    EXPECT_TRUE(Queued(i));
    EXPECT_EQ(Rows_Real("solid", i), 1);
    // A collider stays in the tree when it stops being solid.
    CInstance* c = Add(m_collider);
    c->m_instanceFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_IN_TREE;
    Rows_SetReal("solid", 0, c);
    EXPECT_EQ(c->m_instanceFlags & (INSTANCE_FLAG_SOLID | INSTANCE_FLAG_IN_TREE), INSTANCE_FLAG_IN_TREE);

    // Three writes leave one pending change for the instance, and the variable reads the new depth
    // 7 while that change is still waiting.
    Rows_SetReal("depth", 5, i);
    Rows_SetReal("depth", 7, i);
    Rows_SetReal("depth", 7, i);
    EXPECT_EQ(Run_PendingDepthChanges.count, 1);
    EXPECT_EQ(Rows_Real("depth", i), 7);

    int32_t named = CLayerManager::AddLayer(&m_room, 100, nullptr)->id;
    int32_t made = CLayerManager::AddDynamicLayer(&m_room, 200)->id;
    // The id loses its fraction, so named + 0.9 finds the named layer, and the instance takes that
    // layer's depth of 100 with it.
    Rows_SetReal("layer", named + 0.9, i);
    EXPECT_EQ(Rows_Real("layer", i), named);
    EXPECT_EQ(i->i_depth, 100);
    Rows_SetReal("layer", made, i);
    EXPECT_EQ(i->i_layer, made);
    EXPECT_EQ(Rows_Real("layer", i), -1); // a depth-made layer
    Rows_SetReal("layer", made + 99, i);
    EXPECT_EQ(Rows_Real("layer", i), -1);

    EXPECT_EQ(Rows_Real("id", i), i->i_id);
    // The id is given out only while the class name is the instance one; under another name it
    // reads -1. The name is put back before the fixture takes the instance down.
    i->m_className = "Object";
    EXPECT_EQ(Rows_Real("id", i), -1);
    i->m_className = "[[Instance]]";
}

TEST_F(InstanceVariables, AlarmsByIndex)
{
    CInstance* i = Add(m_plain);
    // Without an index the write goes to slot 0.
    Rows_SetReal("alarm", 5, i);
    EXPECT_EQ(i->i_alarm[0], 5);
    Rows_SetReal("alarm", 9.9, i, 11);
    EXPECT_EQ(i->i_alarm[11], 9);
    // An index outside 0 to 11 falls back to slot 0 for writes and reads alike, where alarm_set
    // and alarm_get ignore it. Fractions are cut toward zero: 9.9 becomes 9 and -3.7 becomes -3.
    Rows_SetReal("alarm", -3.7, i, 12);
    EXPECT_EQ(i->i_alarm[0], -3);
    EXPECT_EQ(Rows_Real("alarm", i, 11), 9);
    EXPECT_EQ(Rows_Real("alarm", i, -1), -3);
    // Numbers outside int32 are clamped, NaN is 0.
    Rows_SetReal("alarm", 1e300, i, 1);
    EXPECT_EQ(i->i_alarm[1], INT32_MAX);
    Rows_SetReal("alarm", -1e300, i, 2);
    EXPECT_EQ(i->i_alarm[2], INT32_MIN);
    Rows_SetReal("alarm", std::nan(""), i, 3);
    EXPECT_EQ(i->i_alarm[3], 0);
}

TEST_F(InstanceVariables, ImageValues)
{
    CInstance* i = Add(m_plain);
    i->i_imageindex = 3;
    Rows_SetReal("image_speed", 0, i);
    // A value of -1 hands the animation back: the speed becomes 1 and the frame stays at 3. A
    // frame number such as 2 sets the index and stops the speed. The variable reads -1 in the
    // first state and the frame in the second.
    Rows_SetReal("image_single", -1, i);
    EXPECT_EQ(i->i_imagespeed, 1);
    EXPECT_EQ(i->i_imageindex, 3);
    EXPECT_EQ(Rows_Real("image_single", i), -1);
    Rows_SetReal("image_single", 2, i);
    EXPECT_EQ(Rows_Real("image_index", i), 2);
    EXPECT_EQ(Rows_Real("image_speed", i), 0);
    EXPECT_EQ(Rows_Real("image_single", i), 2);

    EXPECT_EQ(Rows_Real("sprite_width", i), 0);
    int32_t s = Sprite_Create();
    Sprite_Data(s)->m_width = 32;
    Sprite_Data(s)->m_yOrigin = 5;
    Rows_SetReal("sprite_index", s, i);
    // The sign of the scale is kept, so the width reads 32 * -2 = -64. The y offset stays 5
    // because only the x scale changed.
    Rows_SetReal("image_xscale", -2, i);
    EXPECT_EQ(Rows_Real("sprite_width", i), -64);
    EXPECT_EQ(Rows_Real("sprite_yoffset", i), 5);

    // A new sprite starts again at frame 0 when the index lies past its frames; the index may be any float
    // (a saved game restores it as written).
    int32_t other = Sprite_Create();
    Sprite_Data(s)->m_frameCount = Sprite_Data(other)->m_frameCount = 4;
    // With 4 frames, 4.0 is the first index past the end and 3.5 still lies inside. The check has
    // no lower side: negative values stay as they are, even minus infinity.
    const struct {
        float index, after;
    } frames[] = {{INFINITY, 0}, {1e30f, 0}, {4.0f, 0}, {3.5f, 3.5f}, {-INFINITY, -INFINITY}, {-1e30f, -1e30f}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.index);
        i->i_imageindex = f.index;
        // The two sprites alternate so that each pass is a real change of sprite.
        Rows_SetReal("sprite_index", i->i_spriteindex == s ? other : s, i);
        EXPECT_EQ(i->i_imageindex, f.after);
    }
    // NaN stands apart from the table because it does not equal itself, so EXPECT_EQ could not
    // check it.
    i->i_imageindex = NAN;
    Rows_SetReal("sprite_index", i->i_spriteindex == s ? other : s, i);
    EXPECT_TRUE(std::isnan(i->i_imageindex)) << "NaN lies past no frame count";
    Rows_SetReal("sprite_index", s, i);
    i->i_imageindex = 0;

    // Simple drawing only at unit scale, angle 0, alpha 1 and white blend.
    Rows_SetReal("image_xscale", 1, i);
    Rows_SetReal("image_alpha", 0.5, i);
    EXPECT_EQ(i->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
    Rows_SetReal("image_alpha", 1, i);
    EXPECT_NE(i->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
    Rows_SetReal("image_blend", 255, i);
    EXPECT_EQ(i->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
    Rows_SetReal("image_blend", 0xFFFFFF, i);
    EXPECT_NE(i->m_instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
    // The blend is kept as an unsigned 32-bit number, so -1 reads back as 2^32 - 1.
    Rows_SetReal("image_blend", -1, i);
    EXPECT_EQ(Rows_Real("image_blend", i), 4294967295.0);
    // Here -1 counts as true and 0.5 as false, while timeline_running below takes -1 as false. The
    // two must not share one conversion.
    Rows_SetReal("visible", -1, i);
    EXPECT_EQ(Rows_Real("visible", i), 1);
    Rows_SetReal("visible", 0.5, i);
    EXPECT_EQ(Rows_Real("visible", i), 0);
}

TEST_F(InstanceVariables, PathAndTimelineRecord)
{
    CInstance* i = Add(m_plain);
    struct Case {
        const char* name;
        double read;
    } defaults[] = {{"path_index", -1}, {"path_speed", 0}, {"path_position", 0}, {"timeline_index", -1},
        {"timeline_position", -1}, {"timeline_speed", -1}, {"timeline_running", 0}};
    // These reads come before any write: they must give the defaults without creating the record,
    // which the null check after the loop confirms.
    for (const Case& c : defaults)
        EXPECT_EQ(Rows_Real(c.name, i), c.read) << c.name;
    EXPECT_EQ(i->m_pathTimeline, nullptr);
    // The first write creates the record. A new record has a timeline speed of 1, where the read
    // without a record gave -1.
    Rows_SetReal("timeline_position", 4, i);
    ASSERT_NE(i->m_pathTimeline, nullptr);
    EXPECT_EQ(Rows_Real("timeline_speed", i), 1);
    EXPECT_EQ(Rows_Real("timeline_position", i), 4);
    // Both path positions are held within 0 to 1: 1.5 becomes 1 and -2 becomes 0.
    Rows_SetReal("path_position", 1.5, i);
    EXPECT_EQ(Rows_Real("path_position", i), 1);
    Rows_SetReal("path_positionprevious", -2, i);
    EXPECT_EQ(Rows_Real("path_positionprevious", i), 0);
    Rows_SetReal("path_endaction", 2.5, i);
    EXPECT_EQ(Rows_Real("path_endaction", i), 2);
    // This state is a bit in the instance's flags, not a field of the record. 1 sets it and -1
    // clears it.
    Rows_SetReal("timeline_running", 1, i);
    EXPECT_NE(i->m_instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING, 0u);
    Rows_SetReal("timeline_running", -1, i);
    EXPECT_EQ(i->m_instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING, 0u);
    // 0.51 lies just above one half and counts as true.
    Rows_SetReal("timeline_loop", 0.51, i);
    EXPECT_EQ(Rows_Real("timeline_loop", i), 1);
}

} // namespace
