// Skeleton bounds and collision on posed records: the rounded box, bound queries, point, line, rectangle,
// ellipse and skeleton tests, the slots under a point, and bone maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/ds_container.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "instance/instance.h"
#include "os/load_save.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "support/skeleton_fixture.h"
#include "draw/skeleton_slots_at_point.h"
#include "instance/skeleton_collision.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "support/script_values.h"
#include "instance/skeleton_state.h"
#include "draw/skeleton_sprite_load.h"

namespace {

// A box from x −2.7 to 9.5 and y −1 to 6 (y up), and two overlapping squares at x 20 drawn under and over.
const std::string BOUNDS_JSON = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 20, "length": 4, "rotation": 90}],
  "slots": [{"name": "box", "bone": "root", "attachment": "hit"},
            {"name": "under", "bone": "arm", "attachment": "sq"},
            {"name": "over", "bone": "arm", "attachment": "sq"},
            {"name": "cloth", "bone": "root", "attachment": "tri"}],
  "skins": {"default": {
    "box": {"hit": {"type": "boundingbox", "vertexCount": 4, "vertices": [-2.7, -1, 9.5, -1, 9.5, 6, -2.7, 6]}},
    "under": {"sq": {"width": 10, "height": 10}},
    "over": {"sq": {"width": 4, "height": 4}},
    "cloth": {"tri": {"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 2, 1],
                      "vertices": [40, 0, 50, 0, 40, 10]}}}},
  "animations": {"still": {}}
})";

// Loads one sprite from BOUNDS_JSON and makes two records of it, so tests can collide one with the
// other and see which changes they share. Poses are y down: the bounding box, given as y −1 to 6,
// covers y −6 to 1 when posed at the origin, and its x range stays −2.7 to 9.5.
class SkeletonBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str());
        Skeleton_WriteFile(m_bundle, "b.json", BOUNDS_JSON);
        // The page none.png is never written. The load still succeeds, and the tests need only the
        // shapes, not a texture.
        Skeleton_WriteFile(m_bundle, "b.atlas", "\nnone.png\nsize: 4,4\nsq\n  xy: 0, 0\n  size: 4, 4\n");
        m_sprite = SkeletonSprite_Create();
        // Capturing the output keeps the loader's log lines out of the test report.
        testing::internal::CaptureStdout();
        bool loaded = SkeletonSprite_LoadFromPath(m_sprite, "b.json");
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
        // The y direction is a global setting and must be in place before any pose is made;
        // TearDown turns it back for other tests.
        SkeletonPose_SetYDown(true);
        m_record = SkeletonState_NewInstance(m_sprite);
        m_other = SkeletonState_NewInstance(m_sprite);
    }
    void TearDown() override
    {
        // Both records were made from the sprite, so they go before it does.
        SkeletonInstance_Delete(m_record);
        SkeletonInstance_Delete(m_other);
        SkeletonSprite_Free(m_sprite);
        SkeletonPose_SetYDown(false);
        LoadSave_SetBundlePrefix(nullptr);
        // Frees the lists and maps the tests create and do not destroy themselves.
        DS_FreeAll();
    }
    TempDir m_bundle;
    SkeletonSprite* m_sprite = nullptr;
    SkeletonInstance* m_record = nullptr;
    SkeletonInstance* m_other = nullptr;
    // The values are frame, x, y, x scale, y scale and angle, in the order SkeletonInstance_Update
    // takes them: here frame 0 at the origin, unscaled and unturned.
    const SkeletonPoseArgs at0{0, 0, 0, 1, 1, 0};
};

// The box comes from polygons that an applied pose has shown. A pose equal to the one the record
// already has is skipped, so the test moves to frame 1 to get the first box. The bottom edge works
// out as 1 + 0.5 = 1.5, truncated to 1.
TEST_F(SkeletonBounds, TheBoxRoundsHalfUpTowardZeroAndNeedsAPoseThatShowedABox)
{
    InstanceBox box{};
    EXPECT_FALSE(SkeletonInstance_GetBoundingBox(m_record, &box, 0, 0, 0, 1, 1, 0)) << "a fresh record has no box";
    SkeletonInstance_Update(m_record, nullptr, nullptr, 0, 0, 0, 1, 1, 0);
    EXPECT_FALSE(SkeletonInstance_GetBoundingBox(m_record, &box, 0, 0, 0, 1, 1, 0)) << "the setup pose again: nothing applied";
    SkeletonInstance_Update(m_record, nullptr, nullptr, 1, 0, 0, 1, 1, 0);
    ASSERT_TRUE(SkeletonInstance_GetBoundingBox(m_record, &box, 1, 0, 0, 1, 1, 0));
    EXPECT_EQ(box.left, -2) << "−2.7 + 0.5 truncated";
    EXPECT_EQ(box.right, 10) << "9.5 + 0.5";
    EXPECT_EQ(box.top, -5) << "−6 + 0.5 truncated (y down)";
    EXPECT_EQ(box.bottom, 1);

    // A null name empties the slot. After the pose at frame 2 no polygon is left, so the query for
    // frame 3 gives up before posing and lastFrame stays at 2.
    SkeletonInstance_SetAttachment(m_record, "box", nullptr, false);
    SkeletonInstance_Update(m_record, nullptr, nullptr, 2, 0, 0, 1, 1, 0);
    EXPECT_FALSE(SkeletonInstance_GetBoundingBox(m_record, &box, 3, 0, 0, 1, 1, 0));
    EXPECT_EQ(m_record->lastFrame, 2.0f) << "not posed";
}

// These queries read the current pose and work on a record that was never updated. Their results
// are not rounded, unlike the instance box: the left edge stays −2.7.
TEST_F(SkeletonBounds, MinMaxCountsAndPolygons)
{
    float v[4];
    EXPECT_TRUE(SkeletonInstance_GetMinMax(m_record, &v[0], &v[1], &v[2], &v[3])) << "on the current pose";
    EXPECT_FLOAT_EQ(v[0], -2.7f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    EXPECT_EQ(SkeletonInstance_GetBoundsCount(m_record), 1);
    const char* name = nullptr;
    int32_t points = 0;
    // Four points take eight floats, stored as x and y in turn, so index 2 is the x of the second
    // point.
    float coordinates[8];
    ASSERT_TRUE(SkeletonInstance_GetBounds(m_record, 0, &name, &points, coordinates, 8));
    EXPECT_STREQ(name, "hit");
    EXPECT_EQ(points, 4);
    EXPECT_FLOAT_EQ(coordinates[2], 9.5f);
    EXPECT_FALSE(SkeletonInstance_GetBounds(m_record, 1, &name, &points, coordinates, 8)) << "n equal to the count";
    EXPECT_FALSE(SkeletonInstance_GetBounds(m_record, -1, &name, &points, coordinates, 8));
    SkeletonInstance_SetAttachment(m_record, "box", nullptr, false);
    EXPECT_FALSE(SkeletonInstance_GetMinMax(m_record, &v[0], &v[1], &v[2], &v[3]));
    EXPECT_EQ(SkeletonInstance_GetBoundsCount(m_record), 0);
}

// Lines, rectangles and other skeletons hit only where they meet an edge of a polygon, so one
// lying wholly inside misses. Points and ellipses test the covered area, so inside counts as a
// hit.
TEST_F(SkeletonBounds, PointsLinesRectanglesEllipsesAndSkeletons)
{
    // The mirrored pose maps x to 10 − x, so the box spans 0.5 to 12.7: point 5 is inside and 14
    // is not. Without the mirroring it would span 7.3 to 19.5 and the answers would be the other
    // way round. The flat pose has an x scale of 0.
    SkeletonPoseArgs mirrored{0, 10, 0, -1, 1, 0}, turned{0, 0, 0, 2, 2, 30}, flat{0, 0, 0, 0, 1, 30};
    // Records first posed away from their setup, so posing them at the origin applies.
    SkeletonInstance_Update(m_record, nullptr, nullptr, 0, 1, 1, 1, 1, 0);
    SkeletonInstance_Update(m_other, nullptr, nullptr, 0, 1, 1, 1, 1, 0);
    // Each test is a stored call, so it runs inside the loop, where the trace names the case, and
    // not while the table is built. The calls share the two records, so each case starts from the
    // pose the one before left. In the last case the large box spans x −10.8 to 38 and the small
    // one 0.325 to 3.375, so no edges cross.
    struct Case {
        const char* what;
        bool hit;
        std::function<bool()> test;
    } cases[] = {
        {"a point inside", true, [&] { return SkeletonInstance_CollidePoint(m_record, at0, 0, -2); }},
        {"a point outside", false, [&] { return SkeletonInstance_CollidePoint(m_record, at0, 20, -2); }},
        {"a point inside the mirrored box", true, [&] { return SkeletonInstance_CollidePoint(m_record, mirrored, 5, -2); }},
        {"a point the mirror moved out", false, [&] { return SkeletonInstance_CollidePoint(m_record, mirrored, 14, -2); }},
        {"a crossing line", true, [&] { return SkeletonInstance_CollideLine(m_record, at0, -10, -2, 0, -2); }},
        {"a line wholly inside", false, [&] { return SkeletonInstance_CollideLine(m_record, at0, 0, -2, 1, -2); }},
        {"a rectangle across an edge", true, [&] { return SkeletonInstance_CollideRectangle(m_record, at0, -5, -3, 0, -1); }},
        {"a rectangle wholly inside", false, [&] { return SkeletonInstance_CollideRectangle(m_record, at0, 0, -4, 2, -2); }},
        {"a rectangle over the box's corner", true,
            [&] { return SkeletonInstance_CollideRectangle(m_record, at0, 9, -10, 12, 5); }},
        {"an ellipse inside, unscaled", true, [&] { return SkeletonInstance_CollideEllipse(m_record, -1, -4, 3, 0, at0); }},
        {"an ellipse far away", false, [&] { return SkeletonInstance_CollideEllipse(m_record, 50, 50, 60, 60, at0); }},
        {"an ellipse on a turned skeleton", true, [&] { return SkeletonInstance_CollideEllipse(m_record, -1, -3, 1, -1, turned); }},
        {"a one-pixel ellipse counts its pixels", true, [&] { return SkeletonInstance_CollideEllipse(m_record, 0, -2, 1, -2, at0); }},
        {"a flattened skeleton covers nothing", false, [&] { return SkeletonInstance_CollideEllipse(m_record, -1, -4, 3, 0, flat); }},
        {"skeletons whose boxes cross", true,
            [&] { return SkeletonInstance_CollideSkeleton(m_record, m_other, at0, SkeletonPoseArgs{0, 5, 2, 1, 1, 0}); }},
        {"skeletons apart", false,
            [&] { return SkeletonInstance_CollideSkeleton(m_record, m_other, at0, SkeletonPoseArgs{0, 100, 0, 1, 1, 0}); }},
        {"a small skeleton inside a large one", false,
            [&] { return SkeletonInstance_CollideSkeleton(m_record, m_other, SkeletonPoseArgs{0, 0, 0, 4, 4, 0},
                      SkeletonPoseArgs{0, 1, 0, 0.25f, 0.25f, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.test(), c.hit);
    }
}

// The sprite is built by hand, and the mask is changed between calls to show that a hit needs a
// solid pixel inside a polygon, not just overlapping boxes.
TEST_F(SkeletonBounds, SpriteMasksCountOnlyTheirSolidPixels)
{
    // A 10 × 10 sprite at the origin whose mask is solid in the rows given.
    CSprite sprite;
    sprite.m_kind = SPRITE_KIND_BITMAP;
    sprite.m_width = sprite.m_height = 10;
    sprite.m_frameCount = 1;
    std::vector<uint8_t> bytes(100, 0);
    // The mask points into the vector, so later writes to bytes change what the sprite sees. The
    // vector must not be resized while the sprite uses it. Pixel (x, y) is byte y × 10 + x.
    CSpriteMask mask{100, bytes.data()};
    sprite.m_masks = &mask;
    sprite.m_maskCount = 1;
    sprite.m_masksBuilt = true;
    const InstanceBox box{0, 0, 9, 9};
    // Posing the record away from the origin first makes the pose at the origin count as a change,
    // so the collision call applies it and has polygons to test.
    SkeletonInstance_Update(m_record, nullptr, nullptr, 0, 1, 1, 1, 1, 0);
    // Only the sprite's x scale varies; the skeleton stays at the origin and the sprite's box
    // stays 0 to 9 both ways, last pixel included.
    auto hits = [&](float xScale) {
        return SkeletonInstance_CollideSprite(m_record, &sprite, box, 0, at0, 0, 0, xScale, 1, 0);
    };
    EXPECT_FALSE(hits(1)) << "an empty mask";
    for (int x = 0; x < 10; x++)
        bytes[size_t(5 * 10 + x)] = 1;  // row 5 lies below the box (y ≤ 1)
    EXPECT_FALSE(hits(1)) << "solid pixels outside every polygon";
    bytes[size_t(0 * 10 + 8)] = 1;  // (8, 0) lies inside the box
    EXPECT_TRUE(hits(1));
    EXPECT_FALSE(hits(0)) << "a flattened sprite covers nothing";
    sprite.m_masks = nullptr;  // the sprite does not own the test's mask
    sprite.m_maskCount = 0;
    sprite.m_masksBuilt = false;
}

// The arm's quarter turn leaves the squares axis-aligned: "over" covers x 18 to 22 and y −2 to 2,
// "under" x 15 to 25 and y −5 to 5. So (20, −1) lies in both and (24, −4) only in the larger.
// Slots drawn later come first in the list.
TEST_F(SkeletonBounds, SlotsUnderAPointListTheTopmostFirstAndMirroredRegionsHide)
{
    int32_t list = DsList_Create();
    // This entry shows that the call empties the list before filling it: the size afterwards must
    // be 2, not 3.
    DsList_AddString(list, "stale");
    // The arm turns 90°: the squares stand about (20, 0); "over" is 4 × 4, "under" 10 × 10.
    SkeletonSprite_FindSlotsAtPoint(m_sprite, nullptr, nullptr, nullptr, list, at0, 20, -1);
    ASSERT_EQ(DsList_Size(list), 2);
    EXPECT_STREQ(DsList_GetString(list, 0), "over");
    EXPECT_STREQ(DsList_GetString(list, 1), "under");
    SkeletonSprite_FindSlotsAtPoint(m_sprite, nullptr, nullptr, nullptr, list, at0, 24, -4);
    ASSERT_EQ(DsList_Size(list), 1);
    EXPECT_STREQ(DsList_GetString(list, 0), "under");
    // Posed y down, the mesh has its corners at (40, 0), (50, 0) and (40, −10), so (41, −1) is
    // just inside.
    SkeletonSprite_FindSlotsAtPoint(m_sprite, nullptr, nullptr, nullptr, list, at0, 41, -1);
    ASSERT_EQ(DsList_Size(list), 1);
    EXPECT_STREQ(DsList_GetString(list, 0), "cloth") << "a mesh triangle";
    SkeletonSprite_FindSlotsAtPoint(m_sprite, nullptr, nullptr, nullptr, list, at0, 0, -2);
    ASSERT_EQ(DsList_Size(list), 1);
    EXPECT_STREQ(DsList_GetString(list, 0), "box") << "a bounding box, on the positive side of its edges";
    // Mirrored, the windings turn: the squares over the mirrored point no longer contain it.
    SkeletonSprite_FindSlotsAtPoint(m_sprite, nullptr, nullptr, nullptr, list, SkeletonPoseArgs{0, 0, 0, -1, 1, 0}, -20, -1);
    EXPECT_EQ(DsList_Size(list), 0);
}

// Reads a bone's data and state through one map, then writes each back with a single key. Data
// belongs to the sprite and is shared by its records; state belongs to one record.
TEST_F(SkeletonBounds, BoneMapsReadAndWriteDataAndPose)
{
    int32_t map = DsMap_Create();
    // Holds the mutex while walking the entries, since the map pointer is used directly. The keys
    // are sorted so the comparison does not depend on the order the map keeps them in.
    auto keys = [&] {
        std::vector<std::string> out;
        DsMutexGuard lock;
        CDS_Map* m = DsMap_Get(map);
        for (DsMapEntry* e = m->FindFirst(); e; e = m->FindNext(&e->key))
            out.push_back(V_Text(e->key));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Two marker values keep the odd cases apart from real numbers: −999 for a text value and
    // −1000 for a missing key. The lookup key is released as soon as the search is done, on both
    // outcomes.
    auto real = [&](const char* key) {
        DsMutexGuard lock;
        RValue k = V_String(key);
        DsMapEntry* e = DsMap_Get(map)->Find(&k);
        RValue_Release(&k);
        return e ? (RValue_Kind(&e->value) == VALUE_STRING ? -999.0 : e->value.real) : -1000.0;
    };
    ASSERT_TRUE(SkeletonInstance_GetBoneData(m_record, "root", map));
    EXPECT_EQ(keys(), (std::vector<std::string>{"angle", "length", "parent", "x", "xscale", "y", "yscale"}));
    EXPECT_EQ(real("parent"), -999.0) << "text";
    // The same map is used again without clearing. The keys "length" and "parent" from the data
    // call are gone afterwards, so a successful read replaces the contents.
    ASSERT_TRUE(SkeletonInstance_GetBoneState(m_record, "root", map));
    EXPECT_EQ(keys(), (std::vector<std::string>{"angle", "appliedAngle", "worldAngleX", "worldAngleY", "worldScaleX",
                          "worldScaleY", "worldX", "worldY", "x", "xscale", "y", "yscale"}));
    ASSERT_TRUE(SkeletonInstance_GetBoneState(m_record, "arm", map));
    EXPECT_FLOAT_EQ(float(real("worldAngleX")), -90.0f) << "turned a quarter, y down";
    EXPECT_FLOAT_EQ(float(real("worldScaleX")), 1.0f);

    // A data write reaches every record of the sprite; a state write shows at the next world transform.
    DsMap_Clear(map);
    // The map holds only the length, so the arm's x must keep its 20 from the JSON. Reading
    // through m_other shows that the change reached the shared data.
    DsMap_AddReal(map, "length", 9);
    ASSERT_TRUE(SkeletonInstance_SetBoneData(m_record, "arm", map));
    ASSERT_TRUE(SkeletonInstance_GetBoneData(m_other, "arm", map));
    EXPECT_EQ(real("length"), 9.0);
    EXPECT_EQ(real("x"), 20.0) << "absent keys stay";
    DsMap_Clear(map);
    DsMap_AddReal(map, "x", 30);
    ASSERT_TRUE(SkeletonInstance_SetBoneState(m_record, "arm", map));
    // The state write changes only the local x; worldX follows once the transforms are worked out
    // again. The root stands at the origin, so the arm's world x equals its local 30.
    SkeletonPose_UpdateWorldTransform(m_record->skeleton);
    EXPECT_FLOAT_EQ(m_record->skeleton->bones[1].worldX, 30.0f);

    // Two ways to fail: a bone that does not exist, and a map index that was never created. The 30
    // checked next is the x written above, which would be missing had the failed call emptied the
    // map.
    EXPECT_FALSE(SkeletonInstance_GetBoneState(m_record, "leg", map));
    EXPECT_FALSE(SkeletonInstance_GetBoneData(m_record, "arm", map + 50));
    EXPECT_EQ(real("x"), 30.0) << "a failed call leaves the map";
    // The DsMutex is free afterwards: another thread takes it at once.
    std::atomic<bool> taken{false};
    // The lock is tried from a second thread because a mutex that its owner may take again would
    // not show a leftover lock to this one. If a call above had kept it, join would never return,
    // so the failure would show as a hang.
    std::thread other([&] {
        DsMutex_Lock();
        taken = true;
        DsMutex_Unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}

}  // namespace
