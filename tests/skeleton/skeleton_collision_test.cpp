// The collision event pass with an instance of a skeleton sprite: its box comes from the pose of its
// bounding polygons (running its update event), and the pair meets only where the other's mask pixels
// lie inside a polygon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/draw_setup.h"
#include "draw/sprite_runtime.h"
#include "instance/collision_pass.h"
#include "instance/collision_tree.h"
#include "instance/event_lists.h"
#include "instance/instance_setup.h"
#include "instance/object_table.h"
#include "os/load_save.h"
#include "support/room_fixture.h"
#include "skeleton/skeleton_animation.h"
#include "support/skeleton_fixture.h"
#include "skeleton/skeleton_pose.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "instance/skeleton_state.h"

namespace {

// One bounding triangle on the root: (−10, −10), (10, −10), (−10, 10), y up. Posed y-down at (100, 100)
// it covers the lower left half of the square from (90, 90) to (110, 110), where y ≥ x.
const std::string TRIANGLE_JSON = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "hit", "bone": "root", "attachment": "tri"}],
  "skins": {"default": {"hit": {"tri": {"type": "boundingbox", "vertexCount": 3, "vertices": [-10, -10, 10, -10, -10, 10]}}}},
  "animations": {"still": {}}
})";

constexpr int MASK_SIZE = 8;

class SkeletonCollisionEvents : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str());
        Skeleton_WriteFile(m_bundle, "tri.json", TRIANGLE_JSON);
        Skeleton_WriteFile(m_bundle, "tri.atlas", "\nnone.png\nsize: 4,4\n");
        testing::internal::CaptureStdout();
        m_skeletonSprite = Sprite_Add("tri.json", SpriteLoadOptions{});
        testing::internal::GetCapturedStdout();
        ASSERT_GE(m_skeletonSprite, 0);
        ASSERT_EQ(Sprite_Data(m_skeletonSprite)->m_kind, SPRITE_KIND_SKELETON);
        m_maskSprite = CornerMaskSprite();
        SkeletonPose_SetYDown(true);
        RTree_Reset();
        m_skeletal = Object_Add("o_skeletal");
        m_thing = Object_Add("o_thing");
        AddEvent(m_skeletal, EVENT_COLLISION, m_thing, 0, {m_skeletal});
        AddEvent(m_skeletal, EVENT_OTHER, 58, 1, {m_skeletal});
        SetBody(0, [this](CInstance*, CInstance*) { m_collisions++; });
        SetBody(1, [this](CInstance*, CInstance*) { m_updates++; });
        Object_BuildEventLists();
    }
    void TearDown() override
    {
        RoomFixture::TearDown();
        Object_FreeEventLists();
        RTree_Reset();
        RTree_Free();
        Collision_FreePairList();
        Sprite_Free();
        SkeletonPose_SetYDown(false);
        LoadSave_SetBundlePrefix(nullptr);
    }
    // An 8 × 8 sprite at its top left whose mask is solid only in its upper right corner, three or more
    // columns right of the diagonal; stored packed as the game file holds masks.
    int32_t CornerMaskSprite()
    {
        int32_t index = Sprite_Create();
        CSprite* sprite = Sprite_Data(index);
        sprite->m_width = sprite->m_height = MASK_SIZE;
        sprite->m_frameCount = 1;
        sprite->m_bbox = SpriteBox{0, 0, MASK_SIZE - 1, MASK_SIZE - 1};
        m_packed.assign(MASK_SIZE, 0);
        for (int row = 0; row < MASK_SIZE; row++)
            for (int column = row + 3; column < MASK_SIZE; column++)
                m_packed[size_t(row)] |= uint8_t(0x80 >> column);
        sprite->m_storedMasks = m_packed.data();
        sprite->m_storedMaskCount = 1;
        sprite->m_precise = 1;
        return index;
    }
    CInstance* Enter(int32_t object, int32_t sprite, float x, float y)
    {
        CInstance* instance = Add(object);
        instance->SetSpriteIndex(sprite);
        instance->SetPosition(x, y);
        RTree_AddInstance(instance);
        return instance;
    }

    TempDir m_bundle;
    std::vector<uint8_t> m_packed;
    int32_t m_skeletonSprite = -1, m_maskSprite = -1, m_skeletal = -1, m_thing = -1;
    int m_collisions = 0, m_updates = 0;
};

TEST_F(SkeletonCollisionEvents, AnEventOnlyWhereTheOthersMaskPixelsMeetAPolygon)
{
    struct Case {
        const char* what;
        float x, y;  // of the masked instance
        bool collides;
    } cases[] = {
        // Pixels 94…101 both ways: the boxes overlap and the sprite's rectangle crosses the triangle, but
        // every solid pixel has x ≥ y + 3, outside it.
        {"solid pixels beside the triangle", 94, 94, false},
        // Pixels 90…97 across, 100…107 down: solid ones such as (93, 100) lie inside.
        {"solid pixels inside the triangle", 90, 100, true},
        {"apart", 200, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RTree_Reset();
        m_collisions = 0;
        CInstance* skeletal = Enter(m_skeletal, m_skeletonSprite, 100, 100);
        // Its first draw poses the record, so box refreshes have polygons to go by.
        SkeletonInstance_Update(skeletal->GetSkeletonInstance(), nullptr, nullptr, 0, 100, 100, 1, 1, 0);
        CInstance* thing = Enter(m_thing, m_maskSprite, c.x, c.y);
        m_updates = 0;
        HandleCollision();
        EXPECT_EQ(skeletal->i_bbox.left, 90);
        EXPECT_EQ(skeletal->i_bbox.bottom, 110) << "the box of the posed triangle";
        EXPECT_GT(m_updates, 0) << "box refreshes run the update event";
        EXPECT_EQ(m_collisions, c.collides ? 1 : 0);
        Detach(thing);
        Detach(skeletal);
    }
}

// A precise point test asks the triangle only when the skeleton sprite's collision kind is per pixel;
// otherwise the box answers, as it does for any sprite without masks.
TEST_F(SkeletonCollisionEvents, APrecisePointTestAsksThePolygonsOfAPerPixelSpriteOnly)
{
    struct Case {
        const char* what;
        bool perPixel;
        float x, y;
        bool hit;
    } cases[] = {
        {"per pixel, inside the triangle", true, 95, 105, true},
        {"per pixel, in the box beside the triangle", true, 105, 95, false},
        {"box only, inside the triangle", false, 95, 105, true},
        {"box only, in the box beside the triangle", false, 105, 95, true},
        {"box only, outside the box", false, 115, 95, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RTree_Reset();
        Sprite_Data(m_skeletonSprite)->m_precise = c.perPixel;
        CInstance* skeletal = Enter(m_skeletal, m_skeletonSprite, 100, 100);
        SkeletonInstance_Update(skeletal->GetSkeletonInstance(), nullptr, nullptr, 0, 100, 100, 1, 1, 0);
        EXPECT_EQ(skeletal->CollisionPoint(true, c.x, c.y), c.hit);
        Detach(skeletal);
    }
}

}  // namespace
