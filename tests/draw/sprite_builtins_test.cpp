// The sprite builtins of the resource family over a loaded game: getters and defaults, speed, kind checks
// with their messages in order, sprites made from files and surfaces, frames saved as PNG files and read
// back with libpng, textures prefetched and flushed, and nine-slice objects.
#include <cmath>
#include <string>
#include <vector>

#include "anim/sequence.h"
#include "core/array.h"
#include "core/object_base.h"
#include "core/support.h"
#include "draw/nine_slice.h"
#include "gamedata/gamedata_skeleton.h"
#include "gamedata/gamedata_sprites.h"
#include "gamedata/gamedata_vector.h"
#include "gpu/image.h"
#include "gpu/texture_page.h"
#include "gpu/batch.h"
#include "resource_builtin_fixture.h"
#include "support/skeleton_fixture.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "support/builtin_calls.h"
#include "support/texel_colours.h"

namespace {

// Wide enough for three frames of 16 × 8 in a single row.
constexpr int32_t PAGE_W = 48, PAGE_H = 8;
constexpr uint32_t HALF_RED = 0x800000FFu;

// Frame 0 red with its left half at alpha 0x80, frame 1 green, frame 2 blue; 16 × 8 each, side by side.
uint32_t FrameTexel(int32_t x)
{
    // The bounds are tested in rising order, so columns 0 to 7 are half-transparent red, 8 to 15
    // red, 16 to 31 green and 32 to 47 blue. The row does not matter: each column has one colour.
    return x < 8 ? HALF_RED : x < 16 ? RED : x < 32 ? GREEN : BLUE;
}

// The values are the sprites' indices in the written game data, so their order must match the
// order of the records. COUNT, 4, is then the first index that a sprite made at run time receives.
enum Sprite : int32_t { THREE, VECTOR, SKELETON, SEQUENCED, COUNT };

// Builds a small game in memory with one bitmap, one vector, one skeleton and one sequenced
// sprite, then loads it and registers the builtins, anew for each test. Tests may therefore change
// the loaded sprites without restoring them for others.
class SpriteBuiltinsTest : public ResourceBuiltinTest {
protected:
    void SetUp() override
    {
        ResourceBuiltinTest::SetUp();
        GDWriter w = Begin();
        std::vector<GDPageItem> frames;
        // Frame i starts at x 16 × i on the page, and all three frames share that one page.
        for (int16_t i = 0; i < 3; i++)
            frames.push_back(GDPageItem{int16_t(16 * i), 0, 16, 8, 0, 0, 16, 8, 16, 8, 0});
        // The page items are written before the sprites because sprite frames refer to them by the
        // values returned here.
        std::vector<size_t> items = GD_WritePageItems(w, frames);
        std::vector<GDSprite> s(COUNT);
        s[THREE].name = "three";
        s[THREE].extended = true;
        s[THREE].height = 8;
        s[THREE].bboxBottom = 7;
        s[THREE].originX = 3;
        s[THREE].originY = 4;
        for (size_t item : items)
            s[THREE].frames.push_back(uint32_t(item));
        s[VECTOR].name = "vector";
        s[VECTOR].extended = true;
        s[VECTOR].kind = 1;
        s[VECTOR].kindData = GD_VectorKindData(GDVector{}, {0});
        s[SKELETON].name = "skeleton";
        s[SKELETON].extended = true;
        s[SKELETON].kind = 2;
        s[SKELETON].kindData = GD_SkeletonBlock(2, SKELETON_JSON, SKELETON_ATLAS, {{4, 4, Skeleton_PagePng()}});
        s[SEQUENCED].name = "sequenced";
        s[SEQUENCED].extended = true;
        s[SEQUENCED].version = 2;
        // Uses the second page item, the green frame, which THREE uses too.
        s[SEQUENCED].frames = {uint32_t(items[1])};
        s[SEQUENCED].sequence = true;
        s[SEQUENCED].sequenceData = std::vector<uint8_t>(48, 0); // an empty sequence record
        GD_WriteSprites(w, s, true);
        std::vector<uint32_t> texels(PAGE_W * PAGE_H);
        // The texels run row by row, so the remainder by the page width is the column.
        for (int32_t i = 0; i < PAGE_W * PAGE_H; i++)
            texels[size_t(i)] = FrameTexel(i % PAGE_W);
        GD_WriteTextures(w, {{0, 0, GD_PngImage(PAGE_W, PAGE_H, texels)}}, true);
        Finish(w);
        LoadAndRegister();
    }
    // A copy of THREE with frames of its own.
    int32_t Duplicate() { return int32_t(Real("sprite_duplicate", {V_Real(THREE)})); }
    // Reads a texel straight from a frame's bitmap, row by row. The sprite must hold bitmaps of
    // its own, as duplicates and sprites made from surfaces do here, and nothing checks the frame
    // or the coordinates.
    static uint32_t Pixel(int32_t sprite, int32_t frame, int32_t x, int32_t y)
    {
        const CBitmap32* b = Sprite_Data(sprite)->m_bitmaps[frame];
        return b->m_pixels[size_t(y) * size_t(b->m_width) + size_t(x)];
    }
    // The texture behind THREE's first frame. As its frames lie on one page, this single texture
    // tells whether the whole sprite is uploaded.
    static GLTexture* Page() { return Texture_GetGLTexture(Sprite_Data(THREE)->m_entries[0]->texturePage); }
    static bool Resident() { return (Page()->flags & GLTEX_RESIDENT) != 0; }
    // A skeleton sprite made without a skeleton.
    static int32_t BareSkeleton()
    {
        int32_t index = Sprite_Create();
        // Only the kind is changed and no skeleton is attached, which leads to the branches that
        // report a missing one.
        Sprite_Data(index)->m_kind = SPRITE_KIND_SKELETON;
        return index;
    }
};

} // namespace

// Runs the same getters on a loaded sprite, on its duplicate and on three indices without a
// sprite, one of them freed by the deletion in between.
TEST_F(SpriteBuiltinsTest, GettersOfASpriteADeletedOneAndMinusOne)
{
    const char* getters[] = {"sprite_get_number", "sprite_get_width", "sprite_get_height", "sprite_get_xoffset",
        "sprite_get_yoffset", "sprite_get_bbox_mode", "sprite_get_bbox_left", "sprite_get_bbox_right",
        "sprite_get_bbox_top", "sprite_get_bbox_bottom"};
    // Matches the getter names by position, so both lists must change together. The right and
    // bottom box edges are inclusive: 15 for a width of 16, 7 for a height of 8.
    const double three[] = {3, 16, 8, 3, 4, 0, 0, 15, 0, 7};
    int32_t copy = Duplicate();
    for (size_t i = 0; i < std::size(getters); i++) {
        EXPECT_EQ(Real(getters[i], {V_Real(THREE)}), three[i]) << getters[i];
        EXPECT_EQ(Real(getters[i], {V_Real(copy)}), three[i]) << getters[i] << " of the copy";
    }
    EXPECT_EQ(Real("sprite_delete", {V_Real(copy)}), 1);
    // An index that was valid until just now, a negative one and one far past the end must all be
    // treated alike.
    for (double missing : {double(copy), -1.0, 1e6}) {
        SCOPED_TRACE(missing);
        // The existence test answers 0 for a missing sprite, while the getters and a second
        // deletion answer -1.
        EXPECT_EQ(Real("sprite_exists", {V_Real(missing)}), 0);
        EXPECT_EQ(Text("sprite_get_name", {V_Real(missing)}), "<undefined>");
        EXPECT_EQ(Text("sprite_name", {V_Real(missing)}), "<undefined>");
        for (const char* getter : getters)
            EXPECT_EQ(Real(getter, {V_Real(missing)}), -1) << getter;
        EXPECT_EQ(Real("sprite_delete", {V_Real(missing)}), -1);
    }
    // Deleting the duplicate must not touch the sprite it was copied from.
    EXPECT_EQ(Real("sprite_exists", {V_Real(THREE)}), 1);
    EXPECT_EQ(Text("sprite_get_name", {V_Real(THREE)}), "three");
    // The rows with no effect answer 0.
    EXPECT_EQ(Real("sprite_set_cache_size", {V_Real(THREE), V_Real(4)}), 0);
    EXPECT_EQ(Real("sprite_set_cache_size_ext", {V_Real(THREE), V_Real(0), V_Real(4)}), 0);
    EXPECT_EQ(Real("font_set_cache_size", {V_Real(0), V_Real(4)}), 0);
    EXPECT_EQ(Real("sprite_get_tpe", {V_Real(THREE), V_Real(0)}), 0);
}

// A sprite with a sequence takes its speed and speed type from there; without one, its own fields
// are used.
TEST_F(SpriteBuiltinsTest, SpeedIsTheSequencesWhenTheSpriteHasOne)
{
    CSprite* plain = Sprite_Data(THREE);
    CSprite* sequenced = Sprite_Data(SEQUENCED);
    ASSERT_NE(sequenced->m_sequence, nullptr);
    ASSERT_EQ(plain->m_sequence, nullptr);
    // Values unlike the 15 and 0 of a plain sprite, so the getters show which source they read.
    sequenced->m_sequence->playbackSpeed = 7;
    sequenced->m_sequence->playbackSpeedType = 1;
    EXPECT_EQ(Real("sprite_get_speed", {V_Real(SEQUENCED)}), 7);
    EXPECT_EQ(Real("sprite_get_speed_type", {V_Real(SEQUENCED)}), 1);
    EXPECT_EQ(Real("sprite_get_speed", {V_Real(THREE)}), 15);
    EXPECT_EQ(Real("sprite_get_speed_type", {V_Real(THREE)}), 0);

    // Setting the speed writes the sprite's own field and the sequence's alike, so the two cannot
    // drift apart. 12.5 has an exact float form, which makes the equality checks below valid.
    Call("sprite_set_speed", {V_Real(SEQUENCED), V_Real(12.5), V_Real(0)});
    EXPECT_EQ(sequenced->m_playbackSpeed, 12.5f);
    EXPECT_EQ(sequenced->m_sequence->playbackSpeed, 12.5f);
    EXPECT_EQ(sequenced->m_sequence->playbackSpeedType, 0);
    Call("sprite_set_speed", {V_Real(THREE), V_Real(2), V_Real(1)});
    EXPECT_EQ(Real("sprite_get_speed", {V_Real(THREE)}), 2);
    EXPECT_EQ(Real("sprite_get_speed_type", {V_Real(THREE)}), 1);

    // Only the printed message is checked for a missing sprite, not the value returned.
    for (const char* name : {"sprite_get_speed", "sprite_get_speed_type"}) {
        std::string printed;
        Real(name, {V_Real(-1)}, &printed);
        EXPECT_EQ(printed, "Sprite id -1 not found\n") << name;
    }
    std::string printed;
    Call("sprite_set_speed", {V_Real(99), V_Real(1), V_Real(1)}, nullptr, &printed);
    EXPECT_EQ(printed, "Sprite id 99 not found\n");
}

// Several pairs break more than one rule at once, and the message shows which check runs first:
// existence, then vector sprites, then skeleton sprites, with the destination before the source
// within a kind.
TEST_F(SpriteBuiltinsTest, KindChecksRaiseTheFirstMessageThatApplies)
{
    const int32_t missing = 1000, bare = BareSkeleton();
    struct Case {
        int32_t to, from;
        const char* assign;
        const char* merge;
    } cases[] = {
        {missing, THREE, "Cannot assign to or from non-existing sprite", "Cannot merge to or from non-existing sprite"},
        {VECTOR, missing, "Cannot assign to or from non-existing sprite", "Cannot merge to or from non-existing sprite"},
        {VECTOR, SKELETON, "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite",
            "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite"},
        {SKELETON, VECTOR, "sprite_assign: not supported for vector sprites - source sprite is a vector sprite",
            "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
        {SKELETON, THREE,
            "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
            "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {THREE, bare, "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite",
            "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to << " <- " << c.from);
        EXPECT_EQ(Call("sprite_assign", {V_Real(c.to), V_Real(c.from)}), c.assign);
        EXPECT_EQ(Call("sprite_merge", {V_Real(c.to), V_Real(c.from)}), c.merge);
    }
    // Every merge above was refused, including the one into THREE, so its three frames remain.
    EXPECT_EQ(Sprite_Data(THREE)->m_frameCount, 3) << "nothing was merged";

    // Duplicates of skeleton and vector sprites raise and set no result.
    {
        // Inside this scope an error is left in g_ErrorFlag for the test to read. The same calls
        // are repeated after the scope, where Call hands back the message text.
        CatchingScope catching;
        for (int32_t s : {int32_t(SKELETON), int32_t(VECTOR)}) {
            // A fresh value for each call, so the check for an unwritten result cannot see what an
            // earlier pass left.
            RValue r;
            Call("sprite_duplicate", {V_Real(s)}, &r);
            EXPECT_TRUE(g_ErrorFlag);
            EXPECT_TRUE(Builtin_Unwritten(r));
            // Cleared by hand, or the second pass would find the flag already set and prove
            // nothing.
            g_ErrorFlag = false;
        }
    }
    EXPECT_EQ(Call("sprite_duplicate", {V_Real(SKELETON)}), "sprite_duplicate: not supported for skeleton based sprites");
    EXPECT_EQ(Call("sprite_duplicate", {V_Real(VECTOR)}), "sprite_duplicate: not supported for vector sprites");
    // A missing sprite is no error for duplication: the answer is simply -1.
    EXPECT_EQ(Real("sprite_duplicate", {V_Real(missing)}), -1);

    std::vector<RValue> mask = {V_Real(VECTOR), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0),
        V_Real(0), V_Real(0)};
    EXPECT_EQ(Call("sprite_collision_mask", mask), "<none>") << "a vector sprite without frames is ignored first";
    // Claims a frame that does not exist, only to get past the check for frameless sprites and
    // reach the one for vector sprites. It is set back to 0 straight after the call.
    Sprite_Data(VECTOR)->m_frameCount = 1;
    EXPECT_EQ(Call("sprite_collision_mask", mask), "sprite_collision_mask: not supported for vector sprites");
    Sprite_Data(VECTOR)->m_frameCount = 0;
    int32_t frameless = Sprite_Create();
    mask[0] = V_Real(frameless);
    EXPECT_EQ(Call("sprite_collision_mask", mask), "<none>");
    EXPECT_FALSE(Sprite_Data(frameless)->m_customMask) << "a sprite without frames is left alone";

    int32_t surface = int32_t(Real("surface_create", {V_Real(16), V_Real(8)}));
    // THREE comes from the game data and has not been duplicated, so it cannot take new frames.
    // VECTOR was not duplicated either, yet its message is about vectors, so that check comes
    // first.
    EXPECT_EQ(Call("sprite_add_from_surface", {V_Real(THREE), V_Real(surface), V_Real(0), V_Real(0), V_Real(16),
                                                  V_Real(8), V_Real(0), V_Real(0)}),
        "sprite_add_from_surface() requires the destination sprite to have been duplicated");
    EXPECT_EQ(Call("sprite_add_from_surface", {V_Real(VECTOR), V_Real(surface), V_Real(0), V_Real(0), V_Real(16),
                                                  V_Real(8), V_Real(0), V_Real(0)}),
        "sprite_add_from_surface: not supported with vector sprites");
    // The two calls swap the roles of the sprites, as the message differs for the sprite changed
    // and the sprite read.
    EXPECT_EQ(Call("sprite_set_alpha_from_sprite", {V_Real(VECTOR), V_Real(THREE)}),
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    EXPECT_EQ(Call("sprite_set_alpha_from_sprite", {V_Real(THREE), V_Real(VECTOR)}),
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
        "vector sprite");
}

// Source and destination are the same sprite here, so freeing or growing the destination must not
// disturb the frames still to be read from it.
TEST_F(SpriteBuiltinsTest, AssigningOrMergingASpriteWithItself)
{
    int32_t copy = Duplicate();
    // Pixel reads the bitmaps directly, so the duplicate must hold one for each frame before it is
    // used.
    ASSERT_EQ(Sprite_Data(copy)->m_bitmapCount, 3);
    EXPECT_EQ(Call("sprite_assign", {V_Real(copy), V_Real(copy)}), "<none>");
    EXPECT_EQ(Sprite_Data(copy)->m_frameCount, 3);
    EXPECT_EQ(Pixel(copy, 1, 0, 0), GREEN);

    // Merging appends the source's frames. As the source grows with the destination, the number to
    // copy has to be the one before the call: 3 + 3 = 6, not an endless run.
    EXPECT_EQ(Call("sprite_merge", {V_Real(copy), V_Real(copy)}), "<none>");
    EXPECT_EQ(Sprite_Data(copy)->m_frameCount, 6) << "the frames it had before the call, once";
    ASSERT_EQ(Sprite_Data(copy)->m_bitmapCount, 6);
    // The texel at (0, 0) lies in the left half of frame 0, hence the half-transparent red; the
    // second three repeat the first in order.
    const uint32_t expected[] = {HALF_RED, GREEN, BLUE, HALF_RED, GREEN, BLUE};
    for (int32_t f = 0; f < 6; f++)
        EXPECT_EQ(Pixel(copy, f, 0, 0), expected[f]) << f;

    // Another sprite assigned over it: a copy of THREE's frames.
    int32_t other = Duplicate();
    // Assigning replaces the frames instead of adding to them: the three it had give way to the
    // six of the source.
    EXPECT_EQ(Call("sprite_assign", {V_Real(other), V_Real(copy)}), "<none>");
    EXPECT_EQ(Sprite_Data(other)->m_frameCount, 6);
}

// Builds the masks of one sprite again and again with different tolerances and compares the mask
// of frame 0 each time.
TEST_F(SpriteBuiltinsTest, CollisionMaskToleranceKeepsItsLowByteForAnyValue)
{
    int32_t copy = Duplicate();
    CSprite* s = Sprite_Data(copy);
    // Precise masks with the automatic box: a pixel is solid when its alpha is above the tolerance.
    auto build = [&](double tolerance) {
        Call("sprite_collision_mask", {V_Real(copy), V_Real(1), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0),
                                          V_Real(0), V_Real(tolerance)});
        EXPECT_TRUE(s->m_customMask);
        EXPECT_TRUE(s->m_masksBuilt);
        // One byte per pixel, 16 × 8 of them, for frame 0. The bytes are copied out because the
        // next call builds the masks again.
        return std::vector<uint8_t>(s->m_masks[0].bytes, s->m_masks[0].bytes + 16 * 8);
    };
    std::vector<uint8_t> low = build(0);
    // Alpha 0x80 is 128, so the tolerances 0 and 200 fall on either side of it, and only the left
    // half of the frame changes.
    EXPECT_EQ(low[0], 1) << "alpha 0x80 is above 0";
    std::vector<uint8_t> high = build(200);
    EXPECT_EQ(high[0], 0) << "alpha 0x80 is not above 200";
    // Byte 8 is the first fully opaque pixel of the top row; its alpha of 255 passes both
    // tolerances.
    EXPECT_EQ(high[8], 1);
    // -56 + 256 = 200, so the masks must be identical byte for byte.
    EXPECT_EQ(build(-56), high) << "-56 and 200 share their low byte";
    EXPECT_EQ(build(256), low) << "256 keeps only its low byte, 0";
}

// The builtins tell their layouts apart by the number of arguments: 6 or 8 for sprite_add, and 7
// or 9 for sprite_replace, which takes the sprite first. Any other count tried here is refused
// with -1.
TEST_F(SpriteBuiltinsTest, SpritesFromFilesByArgumentCount)
{
    CBitmap32 strip;
    // An 8 × 4 strip is cut into frames side by side: a frame count of 2 gives a width of 4.
    strip.InitFilled(8, 4, 0x0000FF);
    ASSERT_TRUE(write_png_file(&strip, BundleFile("strip.png").c_str()));

    // In the six-argument form the two flags after the frame count are transparency and smoothing,
    // followed by the origin; precision cannot be given.
    int32_t shortForm = int32_t(Real("sprite_add", {V_String("strip.png"), V_Real(2), V_Real(1), V_Real(1), V_Real(1),
                                                       V_Real(2)}));
    ASSERT_GE(shortForm, 0);
    const CSprite* a = Sprite_Data(shortForm);
    EXPECT_EQ(a->m_frameCount, 2);
    EXPECT_EQ(a->m_width, 4);
    EXPECT_FALSE(a->m_precise) << "the short form's first flag is false";
    EXPECT_TRUE(a->m_transparent);
    EXPECT_TRUE(a->m_smooth);
    EXPECT_EQ(a->m_xOrigin, 1);
    EXPECT_EQ(a->m_yOrigin, 2);

    // The longer form puts precision first among the flags and the origin at the end, so the 3
    // here is the x origin.
    int32_t longForm = int32_t(Real("sprite_add", {V_String("strip.png"), V_Real(1), V_Real(0.5), V_Real(0), V_Real(0),
                                                      V_Real(0), V_Real(3), V_Real(0)}));
    ASSERT_GE(longForm, 0);
    EXPECT_TRUE(Sprite_Data(longForm)->m_precise) << "0.5 is above 0";
    EXPECT_FALSE(Sprite_Data(longForm)->m_transparent);
    EXPECT_EQ(Sprite_Data(longForm)->m_xOrigin, 3);
    // A file that cannot be found yields -1 instead of a sprite index.
    EXPECT_EQ(Real("sprite_add", {V_String("none.png"), V_Real(1), V_Real(0), V_Real(0), V_Real(0), V_Real(0)}), -1);
    EXPECT_EQ(Real("sprite_add", {V_String("strip.png"), V_Real(1), V_Real(0), V_Real(0), V_Real(0), V_Real(0),
                                     V_Real(0)}),
        -1)
        << "seven arguments are neither layout";

    // Replacing: -1 for a missing sprite or a count of 8, else whether the file loaded.
    EXPECT_EQ(Real("sprite_replace", {V_Real(500), V_String("strip.png"), V_Real(1), V_Real(0), V_Real(0), V_Real(0),
                                         V_Real(0)}),
        -1);
    EXPECT_EQ(Real("sprite_replace", {V_Real(shortForm), V_String("strip.png"), V_Real(1), V_Real(0), V_Real(0),
                                         V_Real(0), V_Real(0), V_Real(0)}),
        -1);
    EXPECT_EQ(Sprite_Data(shortForm)->m_frameCount, 2) << "untouched by the count of 8";
    // Seven arguments are the short layout. The same index now shows the new file's single frame,
    // where it had two.
    EXPECT_EQ(Real("sprite_replace", {V_Real(shortForm), V_String("strip.png"), V_Real(1), V_Real(0), V_Real(0),
                                         V_Real(0), V_Real(0)}),
        1);
    EXPECT_EQ(Sprite_Data(shortForm)->m_frameCount, 1);
    EXPECT_TRUE(Sprite_Data(shortForm)->m_precise) << "the short form's first flag is true";
    // With nine arguments precision is read from the call, and its 0 clears the flag that the
    // short form had just set.
    EXPECT_EQ(Real("sprite_replace", {V_Real(shortForm), V_String("strip.png"), V_Real(4), V_Real(0), V_Real(0),
                                         V_Real(0), V_Real(0), V_Real(5), V_Real(6)}),
        1);
    EXPECT_EQ(Sprite_Data(shortForm)->m_frameCount, 4);
    EXPECT_FALSE(Sprite_Data(shortForm)->m_precise);
    EXPECT_EQ(Sprite_Data(shortForm)->m_yOrigin, 6);
    // A failed load answers 0 and not -1, which separates a bad file from a missing sprite or a
    // wrong argument count.
    EXPECT_EQ(Real("sprite_replace", {V_Real(shortForm), V_String("none.png"), V_Real(1), V_Real(0), V_Real(0),
                                         V_Real(0), V_Real(0)}),
        0);
}

// Covers creation from a region in both argument layouts, a surface that does not exist, and
// adding a frame to a sprite made this way.
TEST_F(SpriteBuiltinsTest, SpritesFromSurfaceRegions)
{
    int32_t red = int32_t(Real("surface_create", {V_Real(32), V_Real(32)}));
    // Each surface that is set as target must be reset before its texels are copied, and before
    // later drawing, which would otherwise still go to it.
    ASSERT_EQ(Real("surface_set_target", {V_Real(red)}), 1);
    Call("draw_clear_alpha", {V_Real(0x0000FF), V_Real(1)});
    ASSERT_EQ(Real("surface_reset_target"), 1);

    int32_t made = int32_t(Real("sprite_create_from_surface", {V_Real(red), V_Real(4), V_Real(4), V_Real(16), V_Real(8),
                                                                  V_Real(0), V_Real(0), V_Real(2), V_Real(3)}));
    const CSprite* s = Sprite_Data(made);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_frameCount, 1);
    EXPECT_EQ(s->m_width, 16);
    EXPECT_EQ(s->m_height, 8);
    EXPECT_EQ(s->m_xOrigin, 2);
    EXPECT_TRUE(s->m_precise);
    // The first and last texel of the 16 × 8 region are opposite corners, so both being red shows
    // that the copy reaches its full size.
    EXPECT_EQ(Pixel(made, 0, 0, 0), RED);
    EXPECT_EQ(Pixel(made, 0, 15, 7), RED);

    int32_t longForm = int32_t(Real("sprite_create_from_surface", {V_Real(red), V_Real(0), V_Real(0), V_Real(4),
                                                                      V_Real(4), V_Real(0), V_Real(0), V_Real(0),
                                                                      V_Real(0), V_Real(1), V_Real(1)}));
    // The nine-argument form made a precise sprite without being asked; with eleven arguments the
    // flag comes from the call.
    EXPECT_FALSE(Sprite_Data(longForm)->m_precise);
    EXPECT_EQ(Sprite_Data(longForm)->m_width, 4);

    // A region that cannot be copied leaves the new sprite empty, and it is still the result.
    int32_t before = Sprite_Count();
    // No surface has the index red + 50, so there is nothing to copy; callers get a valid index
    // all the same, of a sprite with no frames.
    int32_t empty = int32_t(Real("sprite_create_from_surface", {V_Real(red + 50), V_Real(0), V_Real(0), V_Real(16),
                                                                   V_Real(8), V_Real(0), V_Real(0), V_Real(0), V_Real(0)}));
    EXPECT_EQ(empty, before);
    EXPECT_TRUE(Sprite_Exists(empty));
    EXPECT_EQ(Sprite_Data(empty)->m_frameCount, 0);

    // A frame added from a region, brought to the sprite's size.
    Call("sprite_add_from_surface", {V_Real(made), V_Real(red), V_Real(0), V_Real(0), V_Real(4), V_Real(4), V_Real(0),
                                        V_Real(0)});
    EXPECT_EQ(Sprite_Data(made)->m_frameCount, 2);
    // The region is 4 × 4, but the frame's bitmap is 16 wide, like the sprite's first frame.
    EXPECT_EQ(Sprite_Data(made)->m_bitmaps[1]->m_width, 16);
    EXPECT_EQ(Real("sprite_delete", {V_Real(made)}), 1);
    EXPECT_FALSE(Sprite_Exists(made));
}

// A sprite deleted while its quad waits in the batch: the batch forgets the freed texture and draws the
// quad with the default one.
TEST_F(SpriteBuiltinsTest, ASpriteDeletedWhileItsQuadWaitsLeavesTheBatchWithoutItsTexture)
{
    int32_t red = int32_t(Real("surface_create", {V_Real(16), V_Real(16)}));
    ASSERT_EQ(Real("surface_set_target", {V_Real(red)}), 1);
    Call("draw_clear_alpha", {V_Real(0x0000FF), V_Real(1)});
    ASSERT_EQ(Real("surface_reset_target"), 1);
    int32_t made = int32_t(Real("sprite_create_from_surface", {V_Real(red), V_Real(0), V_Real(0), V_Real(16),
                                                                  V_Real(16), V_Real(0), V_Real(0), V_Real(0), V_Real(0)}));
    ASSERT_TRUE(Sprite_Exists(made));
    // Empties the batch, so the six vertices counted below can only be those of the sprite's quad.
    Graphics_Flush();
    Call("draw_sprite", {V_Real(made), V_Real(0), V_Real(100), V_Real(100)});
    // Kept only to show that the batch did have a texture. After the deletion the pointer must not
    // be followed.
    const GLTexture* texture = g_Batch.texture;
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(g_Batch.count, 6);
    EXPECT_EQ(Real("sprite_delete", {V_Real(made)}), 1);
    // The texture is cleared while the vertices stay, so the deletion neither draws the batch nor
    // drops the quad.
    EXPECT_EQ(g_Batch.texture, nullptr);
    EXPECT_EQ(g_Batch.count, 6);
    int64_t draws = g_BatchCalls.drawCalls;
    Graphics_Flush();
    // Exactly one draw call, for the quad that was kept.
    EXPECT_EQ(g_BatchCalls.drawCalls, draws + 1);
    EXPECT_EQ(GLTexture_BoundOn(0), GLTexture_White());
}

// With corner ids on, the lowest bits of red and blue number the corners of a general sprite draw, as
// of every quad: top-left 0, top-right 1 (red), bottom-right 2 (blue), bottom-left 3.
TEST_F(SpriteBuiltinsTest, GeneralDrawsNumberTheirCornersWithCornerIds)
{
    struct Case {
        bool ids;
        uint32_t corners[4]; // top-left, top-right, bottom-right, bottom-left
    };
    // With ids on, the lowest bits of red and blue are overwritten and all else is kept. White at
    // corner 0 loses both bits and becomes 0xFFFEFFFE, grey at corner 1 gains the red bit,
    // 0xFF808081, and black at corner 2 the blue bit, 0xFF010000. Corner 3 needs both bits, which
    // 0x010101 already has, so its colour is the same in both cases.
    const Case cases[] = {
        {false, {0xFFFFFFFFu, 0xFF808080u, 0xFF000000u, 0xFF010101u}},
        {true, {0xFFFEFFFEu, 0xFF808081u, 0xFF010000u, 0xFF010101u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        // Done before the setting changes, so vertices already waiting are not mixed with those of
        // this case.
        Graphics_Flush();
        Call("shader_enable_corner_id", {V_Real(c.ids)});
        Call("draw_sprite_general", {V_Real(THREE), V_Real(0), V_Real(0), V_Real(0), V_Real(16), V_Real(8),
                                        V_Real(10), V_Real(10), V_Real(1), V_Real(1), V_Real(0), V_Real(0xFFFFFF),
                                        V_Real(0x808080), V_Real(0x000000), V_Real(0x010101), V_Real(1)});
        ASSERT_EQ(g_Batch.count, 6);
        const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
        // Maps the six vertices of the quad's two triangles to its four corners; corners 0 and 2
        // lie on the shared diagonal and appear twice.
        const int corner[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(v[i].colour, c.corners[corner[i]]) << "vertex " << i;
        // Discards the quad without drawing it, as only the vertices matter here.
        Graphics_ResetBatch();
    }
    // The setting is global and would alter the colours of every later quad.
    Call("shader_enable_corner_id", {V_Real(0)});
}

TEST_F(SpriteBuiltinsTest, SurfaceFramesAreSmoothedOnlyWithTheirBackgroundRemoved)
{
    // Red on the left half of a clear surface: the red column beside the clear ones is the edge that
    // smoothing would thin.
    int32_t half = int32_t(Real("surface_create", {V_Real(8), V_Real(4)}));
    // The surface is cleared to alpha 0 before the rectangle is drawn, so columns 4 to 7 stay
    // fully transparent.
    ASSERT_EQ(Real("surface_set_target", {V_Real(half)}), 1);
    Call("draw_clear_alpha", {V_Real(0), V_Real(0)});
    Call("draw_set_colour", {V_Real(0x0000FF)});
    Call("draw_rectangle", {V_Real(0), V_Real(0), V_Real(3), V_Real(3), V_Real(0)});
    ASSERT_EQ(Real("surface_reset_target"), 1);
    // Checks the surface itself first, so a mistake in drawing it is not taken for one in copying
    // it.
    ASSERT_EQ(uint32_t(Real("surface_getpixel_ext", {V_Real(half), V_Real(0), V_Real(0)})), RED);
    ASSERT_EQ(uint32_t(Real("surface_getpixel_ext", {V_Real(half), V_Real(7), V_Real(0)})) >> 24, 0u);
    struct Case {
        double smooth;
    } cases[] = {{0}, {1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smooth);
        // The background flag is 0 in both cases, so the smoothing argument after it must make no
        // difference: each texel has to equal the surface's.
        int32_t made = int32_t(Real("sprite_create_from_surface", {V_Real(half), V_Real(0), V_Real(0), V_Real(8),
                                                                      V_Real(4), V_Real(0), V_Real(c.smooth), V_Real(0),
                                                                      V_Real(0)}));
        ASSERT_EQ(Sprite_Data(made)->m_bitmapCount, 1);
        for (int32_t y = 0; y < 4; y++)
            for (int32_t x = 0; x < 8; x++)
                ASSERT_EQ(Pixel(made, 0, x, y),
                    uint32_t(Real("surface_getpixel_ext", {V_Real(half), V_Real(x), V_Real(y)})))
                    << x << "," << y;
    }
    // The draw colour was changed to red above and is set back to white.
    Call("draw_set_colour", {V_Real(0xFFFFFF)});
}

// Saves a strip and a single frame and compares the files' texels with the page, then goes through
// the calls that must write no file.
TEST_F(SpriteBuiltinsTest, FramesSavedAsPngFiles)
{
    int32_t copy = Duplicate();
    Call("sprite_save_strip", {V_Real(copy), V_String("strip.png")});
    Image strip = ReadSaved("strip.png");
    // Three frames of 16 side by side make 48, so the strip has the layout of the source page and
    // FrameTexel gives the expected colours for it too.
    ASSERT_EQ(strip.width, 48u);
    ASSERT_EQ(strip.height, 8u);
    for (uint32_t y : {0u, 7u})
        for (uint32_t x = 0; x < 48; x++)
            ASSERT_EQ(strip.pixels[y * 48 + x], FrameTexel(int32_t(x))) << x << "," << y;

    Call("sprite_save", {V_Real(copy), V_Real(2), V_String("frame.png")});
    Image frame = ReadSaved("frame.png");
    ASSERT_EQ(frame.width, 16u);
    ASSERT_EQ(frame.height, 8u);
    EXPECT_EQ(frame.pixels[0], BLUE);

    // A sprite whose frames have no bitmaps: lines and no files.
    int32_t bare = Sprite_Create();
    // A frame count without any bitmaps, which is the state both save functions have to detect
    // before reading a frame.
    Sprite_Data(bare)->m_frameCount = 2;
    std::string printed;
    Call("sprite_save_strip", {V_Real(bare), V_String("none.png")}, nullptr, &printed);
    EXPECT_EQ(printed, "sprite_save_strip() failed - Missing bitmap data\n");
    Call("sprite_save", {V_Real(bare), V_Real(0), V_String("none.png")}, nullptr, &printed);
    EXPECT_EQ(printed, "sprite_save() failed - no bitmap data available\n");
    // Frames count from 0, so 3 is the first index past the end of a sprite with three frames.
    Call("sprite_save", {V_Real(copy), V_Real(3), V_String("none.png")}, nullptr, &printed);
    EXPECT_EQ(printed, "sprite_save() failed - no bitmap data available\n") << "a frame beyond the last";
    EXPECT_FALSE(SavedExists("none.png"));

    // The invented counts are taken back, here and for VECTOR below, so nothing later looks for
    // frames that do not exist.
    Sprite_Data(bare)->m_frameCount = 0;
    Sprite_Data(VECTOR)->m_frameCount = 1; // the strip's check comes after the frame count's
    EXPECT_EQ(Call("sprite_save", {V_Real(VECTOR), V_Real(0), V_String("v.png")}),
        "sprite_save: not supported for vector sprites");
    EXPECT_EQ(Call("sprite_save_strip", {V_Real(VECTOR), V_String("v.png")}),
        "sprite_save_strip: not supported for vector sprites");
    Sprite_Data(VECTOR)->m_frameCount = 0;

    // A strip whose bitmap could not be held writes nothing (its size would wrap in 32 bits).
    int32_t huge = Sprite_Create();
    CSprite* h = Sprite_Data(huge);
    // 65536 frames of width 65536 make a strip 2^32 pixels wide, which becomes 0 when cut to 32
    // bits. The size must therefore be checked in a wider type, and before the missing bitmaps are
    // noticed, as the message shows.
    h->m_frameCount = 65536;
    h->m_width = 65536;
    h->m_height = 1;
    Call("sprite_save_strip", {V_Real(huge), V_String("huge.png")}, nullptr, &printed);
    EXPECT_EQ(printed, "sprite_save_strip() failed - strip too large\n");
    EXPECT_FALSE(SavedExists("huge.png"));
    h->m_frameCount = 0;
}

// Follows the resident flag of the textures: flushing a sprite clears it and prefetching sets it.
// A missing sprite answers 0 and an unsupported one -1, each with a printed line.
TEST_F(SpriteBuiltinsTest, PrefetchAndFlushOfTheTexturesBehindSprites)
{
    std::string printed;
    // Starts from a known state, whether or not loading had uploaded the page.
    EXPECT_EQ(Real("sprite_flush", {V_Real(THREE)}), 0);
    EXPECT_FALSE(Resident());
    EXPECT_EQ(Real("sprite_prefetch", {V_Real(THREE)}), 0);
    EXPECT_TRUE(Resident());

    // The flush sends the pending vertices first, then releases.
    Call("draw_rectangle", {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(0)});
    // Without waiting vertices the check after the flush would prove nothing.
    ASSERT_GT(g_Batch.count, 0);
    EXPECT_EQ(Real("sprite_flush", {V_Real(THREE)}), 0);
    EXPECT_EQ(g_Batch.count, 0);
    EXPECT_FALSE(Resident());

    struct Case {
        const char* name;
        int32_t sprite;
        double result;
        const char* line;
    } cases[] = {
        {"sprite_prefetch", 77, 0, "sprite_prefetch: Sprite id 77 not found\n"},
        {"sprite_flush", 77, 0, "sprite_flush: Sprite id 77 not found\n"},
        {"sprite_prefetch", VECTOR, -1, "sprite_prefetch: not supported for vector sprites (sprite id 1)\n"},
        {"sprite_flush", VECTOR, -1, "sprite_flush: not supported for vector sprites (sprite id 1)\n"},
        {"sprite_prefetch", 4, -1, "sprite_prefetch: spine sprite does not have skeleton (sprite id 4)\n"},
        {"sprite_flush", 4, -1, "sprite_flush: spine sprite does not have skeleton (sprite id 4)\n"},
    };
    // The table names the bare sprite by the literal 4, so it must be the first sprite made after
    // the four loaded ones. Creating anything earlier in this test would shift it.
    ASSERT_EQ(BareSkeleton(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.sprite);
        EXPECT_EQ(Real(c.name, {V_Real(c.sprite)}, &printed), c.result);
        EXPECT_EQ(printed, c.line);
    }
    // None of the refused calls may have uploaded THREE's page as a side effect.
    EXPECT_FALSE(Resident());

    // A sprite made at run time has a page per frame of its own.
    int32_t copy = Duplicate();
    const CSprite* c = Sprite_Data(copy);
    ASSERT_TRUE(c->m_ownsEntries);
    EXPECT_EQ(Real("sprite_flush", {V_Real(copy)}), 0);
    // The duplicate's frames do not share a page, so each one's texture has to be checked.
    for (int32_t f = 0; f < 3; f++)
        EXPECT_FALSE(Texture_GetGLTexture(c->m_entries[f]->texturePage)->flags & GLTEX_RESIDENT) << f;
    EXPECT_EQ(Real("sprite_prefetch", {V_Real(copy)}), 0);
    for (int32_t f = 0; f < 3; f++)
        EXPECT_TRUE(Texture_GetGLTexture(c->m_entries[f]->texturePage)->flags & GLTEX_RESIDENT) << f;

    // A skeleton sprite's atlas pages are uploaded and released, and the result stays -1.
    int32_t atlasPage = SkeletonSprite_GetAtlasPageTexture(Sprite_Data(SKELETON)->m_skeleton, 0);
    // With a single atlas page, this one texture stands for everything the skeleton sprite
    // uploads.
    ASSERT_EQ(SkeletonSprite_GetAtlasPageCount(Sprite_Data(SKELETON)->m_skeleton), 1);
    GLTexture* atlas = Texture_GetGLTexture(atlasPage);
    ASSERT_NE(atlas, nullptr);
    // The -1 does not mean failure for a skeleton sprite, so the test relies on the resident flag
    // and on the absence of a printed message.
    EXPECT_EQ(Real("sprite_flush", {V_Real(SKELETON)}, &printed), -1);
    EXPECT_FALSE(atlas->flags & GLTEX_RESIDENT);
    EXPECT_EQ(Real("sprite_prefetch", {V_Real(SKELETON)}, &printed), -1);
    EXPECT_TRUE(atlas->flags & GLTEX_RESIDENT);
    EXPECT_EQ(printed.find("sprite_prefetch:"), std::string::npos) << printed;
    EXPECT_EQ(Real("sprite_flush", {V_Real(SKELETON)}, &printed), -1);
    EXPECT_FALSE(atlas->flags & GLTEX_RESIDENT);
    // An atlas page that is gone is reported and left alone.
    Texture_Free(atlasPage);
    EXPECT_EQ(Real("sprite_prefetch", {V_Real(SKELETON)}, &printed), -1);
    EXPECT_EQ(printed, "sprite_prefetch: spine sprite atlas texture not valid (sprite id 2)\n");
    EXPECT_EQ(Real("sprite_flush", {V_Real(SKELETON)}, &printed), -1);
    EXPECT_EQ(printed, "sprite_flush: spine sprite atlas texture not valid (sprite id 2)\n");
}

// The calls for arrays walk the items in order. A missing sprite is reported and skipped, while a
// vector or skeleton sprite stops the walk with -1.
TEST_F(SpriteBuiltinsTest, PrefetchAndFlushOfArrays)
{
    // Makes an array value from plain numbers. It is created empty and then grown to its full
    // length, so an empty list gives a valid array without items.
    auto array = [](std::vector<double> items) {
        RValue v = V_Kind(VALUE_UNSET);
        ZyCreateArray(&v, 0);
        RefDynamicArrayOfRValue::Grow(v.arr, int64_t(items.size()));
        for (size_t i = 0; i < items.size(); i++)
            v.arr->m_items[i] = V_Real(items[i]);
        return v;
    };
    std::string printed;
    // Makes sure the page is not resident, so a later upload must come from the calls under test.
    Real("sprite_flush", {V_Real(THREE)});
    // A vector sprite ends the walk before the bitmap sprite.
    EXPECT_EQ(Real("sprite_prefetch_multi", {array({VECTOR, THREE})}, &printed), -1);
    EXPECT_EQ(printed, "sprite_prefetch_multi: not supported for vector sprites (sprite id 1)\n");
    EXPECT_FALSE(Resident());
    // A missing sprite is reported and the walk goes on.
    EXPECT_EQ(Real("sprite_prefetch_multi", {array({55, THREE})}, &printed), 0);
    // Only the first line is compared, so further output from the upload that follows does not
    // matter.
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), "sprite_prefetch_multi: Sprite id 55 not found\n");
    EXPECT_TRUE(Resident());
    // The skeleton comes first in the list, so THREE is never reached and its page stays uploaded.
    EXPECT_EQ(Real("sprite_flush_multi", {array({SKELETON, THREE})}, &printed), -1);
    EXPECT_TRUE(Resident()) << "the skeleton ended the walk";
    Call("draw_rectangle", {V_Real(0), V_Real(0), V_Real(10), V_Real(10), V_Real(0)});
    // Here the missing sprite comes last: THREE has been flushed by then, and the result is still
    // 0.
    EXPECT_EQ(Real("sprite_flush_multi", {array({THREE, 56})}, &printed), 0);
    EXPECT_EQ(printed, "sprite_flush_multi: Sprite id 56 not found\n");
    EXPECT_EQ(g_Batch.count, 0);
    EXPECT_FALSE(Resident());
    EXPECT_EQ(Real("sprite_prefetch_multi", {array({})}, &printed), 0);

    // A plain sprite index is refused even though it is valid, and so is a string; neither changes
    // what is resident.
    EXPECT_EQ(Real("sprite_prefetch_multi", {V_Real(THREE)}, &printed), -1);
    EXPECT_EQ(printed, "sprite_prefetch_multi: parameter should be array of sprite indices\n");
    EXPECT_EQ(Real("sprite_flush_multi", {V_String("x")}, &printed), -1);
    EXPECT_EQ(printed, "sprite_flush_multi: parameter should be array of sprite indices\n");
    EXPECT_FALSE(Resident());
}

// Follows a sprite's nine-slice object from the first request, which creates it, through detaching
// and attaching another, to the values that are refused.
TEST_F(SpriteBuiltinsTest, NineSliceObjects)
{
    EXPECT_EQ(Call("sprite_get_nineslice", {}), "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    EXPECT_EQ(Call("sprite_get_nineslice", {V_Real(THREE), V_Real(0)}),
        "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    EXPECT_EQ(Call("sprite_set_nineslice", {V_Real(THREE)}),
        "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");

    // The sprite starts without an object, so the one found after the getter's call was made by
    // it.
    ASSERT_EQ(Sprite_Data(THREE)->m_nineSlice, nullptr);
    RValue first, second;
    Call("sprite_get_nineslice", {V_Real(THREE)}, &first);
    ASSERT_EQ(first.kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(first.obj->m_objectKind, int32_t(OBJECT_KIND_NINESLICE));
    EXPECT_EQ(Sprite_Data(THREE)->m_nineSlice, first.obj) << "attached";
    EXPECT_FALSE(static_cast<CNineSliceData*>(first.obj)->enabled) << "the defaults";
    Call("sprite_get_nineslice", {V_Real(THREE)}, &second);
    EXPECT_EQ(second.obj, first.obj) << "the same object next time";

    std::string printed;
    // -1 is the one number accepted in place of an object: it removes the current one and prints
    // nothing.
    EXPECT_EQ(Real("sprite_set_nineslice", {V_Real(THREE), V_Real(-1)}, &printed), -1);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Sprite_Data(THREE)->m_nineSlice, nullptr) << "detached";

    RValue made;
    // This object belongs to no sprite until it is set on one.
    Call("sprite_nineslice_create", {}, &made);
    ASSERT_EQ(made.kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(made.obj->m_objectKind, int32_t(OBJECT_KIND_NINESLICE));
    EXPECT_NE(made.obj, first.obj);
    Call("sprite_set_nineslice", {V_Real(THREE), made});
    EXPECT_EQ(Sprite_Data(THREE)->m_nineSlice, made.obj);

    // An object of a different kind, to show that the setter looks at the object's kind and not
    // only at whether the value is an object.
    auto* plain = new ZyObjectBase(0, VALUE_UNSET);
    RValue structure = V_Kind(VALUE_OBJECT);
    structure.obj = plain;
    // None of the three values may replace or remove the object already attached, not even the
    // number 3, as only -1 detaches.
    for (RValue value : {structure, V_Real(3), V_String("nine")}) {
        Real("sprite_set_nineslice", {V_Real(THREE), value}, &printed);
        EXPECT_EQ(printed, "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
        EXPECT_EQ(Sprite_Data(THREE)->m_nineSlice, made.obj) << "kept";
    }
    // The test made this object with new and frees it itself; the refused calls did not attach it
    // to the sprite.
    delete plain;
    for (const char* name : {"sprite_get_nineslice"}) {
        EXPECT_EQ(Real(name, {V_Real(40)}, &printed), -1);
        EXPECT_EQ(printed, "Sprite id 40 not found\n");
    }
    // With a missing sprite even the otherwise valid -1 only prints the message.
    Real("sprite_set_nineslice", {V_Real(40), V_Real(-1)}, &printed);
    EXPECT_EQ(printed, "Sprite id 40 not found\n");
}
