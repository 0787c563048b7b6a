// Custom attachments from sprite frames, the attachment lookup order, and the draw entry points on
// instances in a running room with a GL window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/rvalue.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "draw/skeleton_builtins.h"
#include "draw/sprite_runtime.h"
#include "sprite/sprite_table.h"
#include "format/game_file.h"
#include "gpu/image.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "os/load_save.h"
#include "gpu/camera.h"
#include "os/timing.h"
#include "support/room_fixture.h"
#include "instance/drawing_instance.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "draw/skeleton_draw.h"
#include "support/skeleton_fixture.h"
#include "skeleton/skeleton_pose.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "instance/skeleton_state.h"
#include "draw/skeleton_custom_attachment.h"

namespace {

// Two animations, a square on the root, a bounding box, two skins both offering "fist" to "hand" and
// "open" only in "spare".
const std::string ENTRY_JSON = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "sq"}, {"name": "hit", "bone": "root", "attachment": "box"},
            {"name": "hand", "bone": "root", "attachment": "fist"}],
  "skins": [
    {"name": "default", "attachments": {"body": {"sq": {"width": 20, "height": 20}},
      "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}},
      "hand": {"fist": {"width": 2, "height": 2}}}},
    {"name": "spare", "attachments": {"hand": {"fist": {"width": 6, "height": 6}, "open": {"width": 7, "height": 7}}}}
  ],
  "animations": {"one": {"bones": {"root": {"translate": [{"time": 0}, {"time": 1, "x": 10}]}}},
                 "two": {"bones": {"root": {"translate": [{"time": 0}, {"time": 2, "x": 10}]}}}}
})";

// The vertices reserved in the batch since its last flush.
std::vector<BatchVertex> Reserved()
{
    // Reads the memory as BatchVertex only when the batch holds triangles. For any other kind the
    // result is empty, so a size check fails instead of line vertices being misread. The vertices
    // are copied, so a later flush does not affect them.
    const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    return g_Batch.kind == PR_TRIANGLELIST ? std::vector<BatchVertex>(v, v + g_Batch.count) : std::vector<BatchVertex>{};
}

// The smallest and largest x of the vertices.
std::pair<float, float> XRange(const std::vector<BatchVertex>& v)
{
    // The limits start far outside any screen position. An empty list gives back 1e30 and -1e30,
    // which is why the callers assert the number of vertices first.
    float lo = 1e30f, hi = -1e30f;
    for (const BatchVertex& vertex : v)
        lo = std::min(lo, vertex.x), hi = std::max(hi, vertex.x);
    return {lo, hi};
}

// Gives each test its own bundle directory with two skeleton sprites and one plain picture, and a
// room instance that shows the first skeleton. Tests either call the skeleton functions on
// Record() or go through Call as a script would, then look at the record, the batch or the pixels.
class SkeletonEntryPoints : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        ASSERT_TRUE(GLFixture_Open(640, 480));
        // The prefix carries its own slash and has to be set before Sprite_Add, which is given
        // bare file names.
        LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str());
        TempDir dir;
        // Sixteen pixels with all bits set make a 4 by 4 opaque white page, the size that the
        // atlas below declares.
        std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
        CBitmap32 b;
        b.InitFromPixels32(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, false, false);
        write_png_file(&b, m_bundle.File("page.png").c_str());
        Skeleton_WriteFile(m_bundle, "entry.json", ENTRY_JSON);
        // Only "sq" has a region in this atlas. The hand and the bounding box therefore add no
        // triangles, and the tests that expect six vertices for the body square rest on that.
        Skeleton_WriteFile(m_bundle, "entry.atlas", "\npage.png\nsize: 4,4\nsq\n  xy: 0, 0\n  size: 4, 4\n");
        Skeleton_WriteFile(m_bundle, "hero.json", SKELETON_JSON);
        Skeleton_WriteFile(m_bundle, "hero.atlas", SKELETON_ATLAS);
        // What loading prints is caught and dropped.
        testing::internal::CaptureStdout();
        m_sprite = Sprite_Add("entry.json", SpriteLoadOptions{});
        m_hero = Sprite_Add("hero.json", SpriteLoadOptions{});
        m_picture = Sprite_Add("page.png", SpriteLoadOptions{});
        testing::internal::GetCapturedStdout();
        ASSERT_GE(m_picture, 0);
        m_object = Object_Add("obj_entry");
        m_instance = Add(m_object);
        // From here Record() is the record for entry.json, showing the animation "one" and the
        // skin "default", which several tests take as their starting point.
        m_instance->SetSpriteIndex(m_sprite);
        // The rate links frames and seconds in the draw tests: frame 6 is 6 / 30 = 0.2 seconds.
        FrameTimer_SetFPS(&g_GameTimer, 30);
        SkeletonPose_SetYDown(true);
    }
    void TearDown() override
    {
        // Pending vertices go out while the sprites and texture pages they use still exist. The
        // room is then taken down before the sprites its instance shows are freed.
        Graphics_Flush();
        // A failed ASSERT leaves a test early, before its own reset, and would keep this pointing
        // at an instance from a room that is gone.
        g_DrawingInstance = nullptr;
        RoomFixture::TearDown();
        Sprite_Free();
        SkeletonPose_SetYDown(false);
        LoadSave_SetBundlePrefix(nullptr);
    }
    static void TearDownTestSuite()
    {
        // Done once after the last test of the suite, because the graphics state and the textures
        // are kept from one test to the next.
        Graphics_Shutdown();
        Texture_FreeAll();
    }
    SkeletonInstance* Record() { return m_instance->GetSkeletonInstance(); }
    // A builtin called from the instance with the arguments (strings for names, null for none).
    void Call(BuiltinFunction f, std::vector<RValue> args)
    {
        RValue result = Builtin_CallFunction(f, std::move(args), m_instance);
        RValue_Release(&result);
    }
    std::string Capture(const std::function<void()>& f)
    {
        // Googletest allows one stdout capture at a time, so the function passed in must not call
        // Capture itself. SetUp ends its own capture before the test body starts.
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    TempDir m_bundle;
    int32_t m_sprite = -1, m_hero = -1, m_picture = -1, m_object = -1;
    CInstance* m_instance = nullptr;
};

TEST_F(SkeletonEntryPoints, SpriteFramesBecomeRegionAttachments)
{
    SkeletonInstance* r = Record();
    CSprite* picture = Sprite_Data(m_picture);
    TexturePageEntry* e = picture->m_entries[0];
    const TexturePage* page = Texture_Get(e->texturePage);
    ASSERT_NE(page, nullptr);
    // The colour 0x00FF00 is pure green and the last argument is the alpha, hence the expected 0,
    // 1 and 0.5 in the colour checks below.
    EXPECT_EQ(Capture([&] { SkeletonInstance_CreateSpriteAttachment(r, "patch", m_picture, 1, 0x00FF00, 3, 2, 1, 1, 0, 0.5f); }), "");
    ASSERT_EQ(r->customCount, 1);
    const SkeletonAttachment* at = r->customAttachments[0];
    const SkeletonAtlas* atlas = r->customAtlases[0];
    // Region corners are fractions of the page: a texel position times the size of one texel. The
    // far edge is the source position plus the source size.
    EXPECT_FLOAT_EQ(atlas->regions[0].u, e->sourceX * page->texelWidth);
    EXPECT_FLOAT_EQ(atlas->regions[0].v2, (e->sourceY + e->sourceHeight) * page->texelHeight);
    EXPECT_EQ(atlas->pages[0].width, page->width);
    EXPECT_STREQ(atlas->pages[0].name, Sprite_GetName(m_picture));
    EXPECT_EQ(atlas->pages[0].texture, e->texturePage);
    // The frame's own offset inside the sprite is taken off the requested x of 3.
    EXPECT_FLOAT_EQ(at->x, 3.0f - e->targetX);
    EXPECT_FLOAT_EQ(at->width, float(e->sourceWidth));
    EXPECT_FLOAT_EQ(at->colour[1], 1.0f);
    EXPECT_FLOAT_EQ(at->colour[0], 0.0f);
    EXPECT_FLOAT_EQ(at->colour[3], 0.5f);

    int16_t width = e->sourceWidth;
    // One texel less than the full width is enough for the frame to count as cropped. That only
    // prints a warning, and the attachment is still made. The entry belongs to the sprite and is
    // used again below, so its width is put back.
    e->sourceWidth = int16_t(width - 1);
    EXPECT_EQ(Capture([&] { SkeletonInstance_CreateSpriteAttachment(r, "crop", m_picture, 0, 0, 0, 0, 1, 1, 0, 1); }),
        "WARNING: Sprite '" + std::string(Sprite_GetName(m_picture)) + "' is cropped, sprites used by Spine must be uncropped\n");
    e->sourceWidth = width;
    EXPECT_EQ(r->customCount, 2) << "made all the same";

    // A newly created sprite has nothing that an attachment could show, so the call prints an
    // error, returns false and adds nothing.
    int32_t blank = Sprite_Create();
    EXPECT_EQ(Capture([&] { EXPECT_FALSE(SkeletonInstance_CreateSpriteAttachment(r, "none", blank, 0, 0, 0, 0, 1, 1, 0, 1)); }),
        "ERROR: Sprite '" + std::string(Sprite_GetName(blank)) + "' is not valid for use as an attachment\n");

    // The builtin makes the sprite's attachment once however often it is set.
    for (int i = 0; i < 2; i++)
        Call(g_SkeletonNatives.attachmentSet, {V_String("hand"), V_Real(m_picture)});
    // Two from the direct calls plus one from the builtin. The blank sprite added none, and the
    // second pass of the loop reused what the first had made.
    EXPECT_EQ(r->customCount, 3);
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(r, "hand"), Sprite_GetName(m_picture));
}

// A coloured attachment takes its colour value red-low with the alpha; a copy into another record repeats
// a region's rectangle, page and values, and refuses other kinds.
TEST_F(SkeletonEntryPoints, ColouredAttachmentsAndCopiesIntoAnotherRecord)
{
    SkeletonInstance* r = Record();
    CSprite* picture = Sprite_Data(m_picture);
    int32_t texture = picture->m_entries[0]->texturePage;
    const float rectangle[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_TRUE(SkeletonInstance_CreateColouredAttachment(r, "tinted", "pageName", texture, 8, 6, rectangle, 2, 3, 1.5f,
        0.5f, 30, 0x336699, 0.25f));
    ASSERT_EQ(r->customCount, 1);
    const SkeletonAttachment* at = r->customAttachments[0];
    // The low byte 0x99 is red, so 0x336699 gives 153 / 255 = 0.6 red, 0.4 green and 0.2 blue. The
    // alpha comes from its own argument.
    const float expected[4] = {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f, 0.25f};
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(at->colour[i], expected[i]) << i;

    // A second record for the same sprite that belongs to no instance, so the test has to delete
    // it itself.
    SkeletonInstance* other = SkeletonState_NewInstance(r->sprite);
    ASSERT_TRUE(SkeletonInstance_CopyCustomAttachment(other, at, r->customAtlases[0]));
    ASSERT_EQ(other->customCount, 1);
    const SkeletonAttachment* copy = other->customAttachments[0];
    const SkeletonAtlas* atlas = other->customAtlases[0];
    EXPECT_NE(copy, at);
    EXPECT_STREQ(copy->name, "tinted");
    EXPECT_STREQ(atlas->pages[0].name, "pageName");
    EXPECT_EQ(atlas->pages[0].texture, texture);
    const float copied[4] = {atlas->regions[0].u, atlas->regions[0].v, atlas->regions[0].u2, atlas->regions[0].v2};
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(copied[i], rectangle[i]) << i;
    // The seven values all differ from one another, so a copy that swaps two of them, such as
    // width and height, fails.
    const float values[7][2] = {{copy->width, 8}, {copy->height, 6}, {copy->x, 2}, {copy->y, 3}, {copy->scaleX, 1.5f},
        {copy->scaleY, 0.5f}, {copy->rotation, 30}};
    for (const auto& v : values)
        EXPECT_FLOAT_EQ(v[0], v[1]);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(copy->colour[i], expected[i]) << i;
    // The corner offsets are derived from the size, position, scale and rotation. Comparing them
    // shows that the copy had them worked out as well, not just the plain fields filled in.
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(copy->offset[i], at->offset[i]) << i;

    // A bounding box is refused and the count stays at 1. The record takes no hold of it, so the
    // test frees it.
    SkeletonAttachment* box = SkeletonAttachment_New(SKELETON_ATTACHMENT_BOUNDINGBOX, "box", "box");
    EXPECT_FALSE(SkeletonInstance_CopyCustomAttachment(other, box, r->customAtlases[0]));
    EXPECT_EQ(other->customCount, 1);
    SkeletonAttachment_Free(box);
    SkeletonInstance_Delete(other);
}

TEST_F(SkeletonEntryPoints, AttachmentsAreLookedUpInTheSkinThenOtherSkinsThenCustomOnes)
{
    SkeletonInstance* r = Record();
    SkeletonInstance_SetSkin(r, "spare");
    ASSERT_TRUE(SkeletonInstance_SetAttachment(r, "hand", "fist", false));
    // Slot 2 is "hand", the third in the file. Both skins offer "fist", and the width tells them
    // apart: 6 in "spare", 2 in "default".
    EXPECT_FLOAT_EQ(r->skeleton->slots[2].attachment->width, 6.0f) << "the current skin's first";
    SkeletonInstance_SetSkin(r, "default");
    // "default" has no "open" for the hand, so the lookup goes on to "spare", where its width is
    // 7.
    ASSERT_TRUE(SkeletonInstance_SetAttachment(r, "hand", "open", false));
    EXPECT_FLOAT_EQ(r->skeleton->slots[2].attachment->width, 7.0f) << "then the other skins";
    // The same name may be added twice, and the second does not replace the first. The different
    // positions make them two distinct attachments.
    SkeletonInstance_CreateSpriteAttachment(r, "dup", m_picture, 0, 0, 1, 1, 1, 1, 0, 1);
    SkeletonInstance_CreateSpriteAttachment(r, "dup", m_picture, 0, 0, 9, 9, 1, 1, 0, 1);
    ASSERT_TRUE(SkeletonInstance_SetAttachment(r, "hand", "dup", false));
    EXPECT_EQ(r->skeleton->slots[2].attachment, r->customAttachments[0]) << "the first custom one of the name";
    EXPECT_FALSE(SkeletonInstance_SetAttachment(r, "hand", "nothing", false));
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(r, "hand"), "dup") << "nothing matched: unchanged";
    // The last argument limits the lookup to custom attachments, so "open" is not found although a
    // skin has it.
    EXPECT_FALSE(SkeletonInstance_SetAttachment(r, "hand", "open", true)) << "custom only";
    // A null name empties the slot and counts as success. The slot's name then reads as an empty
    // string, not as null.
    EXPECT_TRUE(SkeletonInstance_SetAttachment(r, "hand", nullptr, false));
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(r, "hand"), "");
    // This lookup does not depend on what the slot shows, which is nothing at this point. For
    // "body" no skin offers "open", so the result is null.
    EXPECT_STREQ(SkeletonInstance_FindAttachment(r, "hand", "open"), "open");
    EXPECT_EQ(SkeletonInstance_FindAttachment(r, "body", "open"), nullptr);
}

TEST_F(SkeletonEntryPoints, TheDrawingInstanceDrawsItsOwnRecordWithUpdateEventAndOutline)
{
    int updates = 0;
    // The draw runs this event on the instance, and the counter in its body shows whether and how
    // often that happened.
    AddEvent(m_object, EVENT_OTHER, 58, 0, {m_object});
    SetBody(0, [&](CInstance*, CInstance*) { updates++; });
    SkeletonInstance_SetCollisionDraw(Record(), true);
    g_DrawingInstance = m_instance;
    Graphics_Flush();
    // Taken after the flush, so any growth comes from the draw itself. Lines cannot join a
    // triangle batch, so adding the outline sends the triangles out first.
    int64_t calls = g_BatchCalls.drawCalls;
    SkeletonSprite_Draw(Sprite_Data(m_sprite)->m_skeleton, 0xFFFFFF, 3, 100, 100, 1, 1, 0, 1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Record()->lastFrame, 3.0f);
    EXPECT_EQ(g_Batch.kind, PR_LINELIST) << "the outline after the triangles";
    // Eight lines of two vertices each: four sides of the bounds and four edges of the box
    // polygon.
    EXPECT_EQ(g_Batch.count, 16);
    EXPECT_GT(g_BatchCalls.drawCalls, calls) << "the triangles went out before the lines";

    // Without a context the draw poses a temporary record: no event, the instance's record untouched.
    g_DrawingInstance = nullptr;
    // Frame 9 differs from the 3 drawn before, so a lastFrame that still reads 3 proves that the
    // instance's record was not posed.
    SkeletonSprite_Draw(Sprite_Data(m_sprite)->m_skeleton, 0xFFFFFF, 9, 100, 100, 1, 1, 0, 1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Record()->lastFrame, 3.0f);
}

TEST_F(SkeletonEntryPoints, DrawSkeletonKeepsTheCallersRecordAndRestartsNothingItAlreadyShows)
{
    SkeletonInstance* r = Record();
    // Calls the script builtin with a fixed position, scale, angle and colour, leaving the sprite,
    // animation, skin and frame to vary.
    auto draw = [&](int32_t sprite, const char* animation, const char* skin, double frame) {
        std::vector<RValue> args{V_Real(sprite), V_String(animation), V_String(skin), V_Real(frame), V_Real(50),
            V_Real(60), V_Real(1), V_Real(1), V_Real(0), V_Real(0xFFFFFF), V_Real(1)};
        Call(g_SkeletonNatives.draw, std::move(args));
    };
    // Another sprite: a temporary record draws it.
    draw(m_hero, "walk", "default", 7);
    EXPECT_EQ(r->lastFrame, 0.0f);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, 0), "one");

    // Its own sprite: the same animation name keeps the track, the same skin keeps the slots.
    draw(m_sprite, "one", "default", 6);
    // Frame 6 at 30 frames a second is 0.2 seconds on the track.
    float time = r->state->tracks[0].trackTime;
    EXPECT_NEAR(time, 0.2f, 1e-6);
    // The default skin would put "fist" back in the hand if the slots were reset, so an emptied
    // hand shows whether the next draw resets them.
    SkeletonInstance_SetAttachment(r, "hand", nullptr, false);
    draw(m_sprite, "one", "default", 6);
    EXPECT_EQ(r->state->tracks[0].trackTime, time) << "not restarted";
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(r, "hand"), "") << "slots not reset";
    draw(m_sprite, "two", "spare", 6);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, 0), "two");
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(r, "hand"), "fist") << "a new skin resets the slots";
}

TEST_F(SkeletonEntryPoints, DrawSkeletonTimePosesATemporaryRecordAtTheTime)
{
    int updates = 0;
    AddEvent(m_object, EVENT_OTHER, 58, 0, {m_object});
    SetBody(0, [&](CInstance*, CInstance*) { updates++; });
    SkeletonInstance* r = Record();
    float trackTime = r->state->tracks[0].trackTime;
    // "one" moves the root 10 to the right in a second, "two" in two seconds; without a name the first.
    // The time becomes the nearest whole frame at 30 a second.
    struct Case {
        const char* animation;
        double time;
        // Expected root offset: the time rounded to a frame, divided by 30, times the animation's
        // speed. For "two" at 0.5 that is frame 15, and 15 / 30 * 5 = 2.5. For "one" at 0.25 the
        // 7.5 frames round to 8, and 8 / 30 * 10 = 8 / 3, not 2.5.
        float rootX;
    } cases[] = {{"one", 0.5, 5}, {"two", 0.5, 2.5f}, {"two", 1.5, 7.5f}, {nullptr, 0.2, 2}, {"one", 0.25, 8 / 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation ? c.animation : "(first)") + " at " + std::to_string(c.time));
        // Empties the batch, so that Reserved returns only what this case draws.
        Graphics_Flush();
        if (c.animation)
            Call(g_SkeletonNatives.drawTime, {V_Real(m_sprite), V_String(c.animation), V_String("default"), V_Real(c.time),
                V_Real(100), V_Real(100), V_Real(1), V_Real(1), V_Real(0), V_Real(0xFFFFFF), V_Real(1)});
        else
            SkeletonSprite_DrawAtTime(Sprite_Data(m_sprite)->m_skeleton, nullptr, nullptr, 0xFFFFFF, float(c.time), 100,
                100, 1, 1, 0, 1);
        std::vector<BatchVertex> v = Reserved();
        ASSERT_EQ(v.size(), 6u) << "the body square; the box and the hand have no page";
        // The square is 20 wide and centred on the root, so at x 100 it spans 90 to 110 before the
        // animation shifts it by rootX.
        EXPECT_NEAR(XRange(v).first, 90 + c.rootX, 1e-3);
        EXPECT_NEAR(XRange(v).second, 110 + c.rootX, 1e-3);
    }
    EXPECT_EQ(updates, 0) << "a temporary record runs no event";
    EXPECT_EQ(r->lastFrame, 0.0f);
    EXPECT_EQ(r->state->tracks[0].trackTime, trackTime) << "the caller's record is untouched";
}

TEST_F(SkeletonEntryPoints, DrawSkeletonInstanceDrawsACopyWithTheSourcesCustomAttachmentsAndEmptySlots)
{
    SkeletonInstance* r = Record();
    ASSERT_TRUE(SkeletonInstance_CreateSpriteAttachment(r, "patch", m_picture, 0, 0xFFFFFF, 0, 0, 1, 1, 0, 1));
    const TexturePage* picturePage = Texture_Get(Sprite_Data(m_picture)->m_entries[0]->texturePage);
    ASSERT_NE(picturePage, nullptr);
    // Flushes before the call and copies the vertices after it, so each result holds the triangles
    // of one draw only.
    auto draw = [&] {
        Graphics_Flush();
        Call(g_SkeletonNatives.drawInstance, {V_Real(m_instance->i_id), V_String("one"), V_String("default"), V_Real(0),
            V_Real(200), V_Real(200), V_Real(1), V_Real(1), V_Real(0), V_Real(0xFFFFFF), V_Real(1)});
        return Reserved();
    };
    struct Case {
        const char* what;
        const char* body;  // what the source shows in its slots
        const char* hand;
        float width;       // of the one region the copy draws
        bool picture;
    } cases[] = {
        {"the custom patch in the hand, the body emptied", nullptr, "patch", 4, true},
        {"the skin's square: the copy keeps what its skin gave", "sq", "fist", 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null body empties the slot in the source. The copy's own skin would show the square
        // there, so the copy must take over the empty slot too, or the draw would give 12 vertices
        // instead of 6.
        ASSERT_TRUE(SkeletonInstance_SetAttachment(r, "body", c.body, false));
        ASSERT_TRUE(SkeletonInstance_SetAttachment(r, "hand", c.hand, false));
        std::vector<BatchVertex> v = draw();
        ASSERT_EQ(v.size(), 6u);
        // The width identifies the region drawn: 4 for the picture and 20 for the skin's square.
        // The texture check then confirms which page it came from.
        EXPECT_NEAR(XRange(v).second - XRange(v).first, c.width, 1e-3);
        EXPECT_EQ(g_Batch.texture == picturePage->texture, c.picture);
        EXPECT_STREQ(SkeletonInstance_GetAttachmentName(r, "hand"), c.hand) << "the source keeps its slots";
    }
    EXPECT_EQ(r->lastFrame, 0.0f) << "the source is not posed";
}

TEST_F(SkeletonEntryPoints, DrawSkeletonCollisionOutlinesATemporaryPoseAtTheSpritesRate)
{
    bool savedFormat = GameData_NewFormat;
    GameData_NewFormat = true;
    CSprite* sprite = Sprite_Data(m_sprite);
    sprite->m_playbackSpeedType = 0;
    // At the game's 30 frames a second, frame 5 would move the root by only about 1.67, so the
    // expected corners also tell which of the two rates was used.
    sprite->m_playbackSpeed = 10;  // frame 5 is half a second into "one": the root at x + 5
    // Red sits in the low byte, so this colour reads back from the window as 0xFF0000FF with full
    // alpha.
    Draw_SetColour(0x0000FF);
    Graphics_Flush();
    Call(g_SkeletonNatives.drawCollision, {V_Real(m_sprite), V_String("one"), V_Real(5), V_Real(100), V_Real(100),
        V_Real(1), V_Real(1), V_Real(0)});
    ASSERT_EQ(g_Batch.kind, PR_LINELIST);
    ASSERT_EQ(g_Batch.count, 16) << "the box's four sides and the polygon's four edges";
    // The box from (100, 95) to (110, 105): its sides first, then the polygon's edges.
    const float expected[8][2] = {{100, 95}, {100, 105}, {100, 105}, {110, 105}, {110, 105}, {110, 95}, {110, 95}, {100, 95}};
    for (int i = 0; i < 8; i++) {
        // Steps by the batch's own stride and reads only the two leading floats, so nothing is
        // assumed about the rest of a line vertex. The loop covers the first 8 vertices, which are
        // the sides of the bounds.
        const auto* xy = reinterpret_cast<const float*>(g_Batch.memory + i * g_Batch.stride);
        EXPECT_NEAR(xy[0], expected[i][0], 0.05) << i;
        EXPECT_NEAR(xy[1], expected[i][1], 0.05) << i;
    }
    // The lines must be drawn before any pixel can be read back.
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(105, 100), 0xFF000000u) << "inside the outline";
    bool leftSide = false;
    // The side lies at x 100, but rasterising may put it in a neighbouring column, so one pixel
    // either way is accepted.
    for (int x = 99; x <= 101; x++)
        leftSide |= GLFixture_Pixel(x, 100) == 0xFF0000FFu;
    EXPECT_TRUE(leftSide) << "the left side in the draw colour";
    EXPECT_EQ(Record()->lastFrame, 0.0f) << "the instance's own record is not used";
    Draw_ResetState();
    GameData_NewFormat = savedFormat;
}

TEST_F(SkeletonEntryPoints, BoneStateWrittenInTheUpdateEventShowsInThatFramesPose)
{
    int32_t map = DsMap_Create();
    // Captured by reference in the event body, so the loop below changes what the event writes on
    // its next run.
    float rootX = 40;
    AddEvent(m_object, EVENT_OTHER, 58, 0, {m_object});
    SetBody(0, [&](CInstance* self, CInstance*) {
        DsMap_Get(map)->Clear();
        DsMap_Get(map)->AddStringOrReal("x", nullptr, rootX);
        // ASSERT_TRUE returns only from this lambda. A failure is recorded, but the draw and the
        // test go on.
        ASSERT_TRUE(SkeletonInstance_SetBoneState(self->GetSkeletonInstance(), "root", map));
    });
    g_DrawingInstance = m_instance;
    SkeletonSprite* skeleton = Sprite_Data(m_sprite)->m_skeleton;
    // A new frame, then the same inputs again (the update event runs on both paths).
    for (float x : {40.0f, -25.0f}) {
        SCOPED_TRACE(x);
        rootX = x;
        Graphics_Flush();
        // Frame 3 alone would move the root by 1 (0.1 seconds at 10 a second). With the event's 40
        // the square spans 130 to 150, and with -25 it spans 65 to 85. The second pass repeats
        // frame 3 at the same place, so a pose kept from the first pass would fail.
        SkeletonSprite_Draw(skeleton, 0xFFFFFF, 3, 100, 100, 1, 1, 0, 1);
        std::vector<BatchVertex> v = Reserved();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_NEAR(XRange(v).first, 90 + x, 1e-3) << "the animation's x replaced by the event's";
        EXPECT_NEAR(XRange(v).second, 110 + x, 1e-3);
    }
    g_DrawingInstance = nullptr;
    // Frees the map, which the event body uses through its handle, once no more draws can run the
    // event.
    DS_FreeAll();
}

}  // namespace
