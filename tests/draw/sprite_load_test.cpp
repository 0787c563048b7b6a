// The "SPRT" chunk read through the start-up path: slots and names, record fields, the plain and extended
// forms, kinds, stored masks, sequence and nine-slice blocks, and damaged records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/sequence.h"
#include "core/hash_map.h"
#include "draw/draw_setup.h"
#include "draw/nine_slice.h"
#include "draw/sprite_lifetime.h"
#include "draw/sprite_record.h"
#include "gamedata/gamedata_sprites.h"
#include "gamedata/gamedata_vector.h"
#include "gpu/batch.h"
#include "support/game_load_fixture.h"
#include "sprite/sprite_table.h"

namespace {

// Builds a game file in memory, loads it by the start-up path and keeps the offsets where the
// writers put things, so tests can compare the loaded sprites with positions in m_file.
class SpriteLoadTest : public GameLoadTest {
protected:
    void TearDown() override
    {
        // Loaded sprites point into m_file for their page entries and stored masks, so the sprite
        // table is cleared before the base class tears down.
        Sprite_Init();
        GameLoadTest::TearDown();
    }

    // A file with four 16 × 16 page items (before the sprites, so records can name them) and the sprites.
    bool LoadSprites(std::vector<GDSprite> sprites, bool newer = true, bool withItems = true)
    {
        // The flag picks the major version in the header and also goes to GD_WriteSprites, so the
        // header and the record layout agree.
        GDHeader header;
        header.majorVersion = newer ? 2 : 1;
        GDWriter w = Begin(header);
        // Without items the frame numbers go into the records untouched, as raw file offsets,
        // which lets a test plant an offset outside the file.
        if (withItems) {
            items = GD_WritePageItems(w, std::vector<GDPageItem>(4));
            // Tests write frames as 1-based item numbers, turned here into file offsets: {2, 0, 4}
            // becomes {items[1], 0, items[3]}. Zero stays zero and loads as a null entry. A number
            // above 4 would index past items.
            for (GDSprite& s : sprites)
                for (uint32_t& f : s.frames)
                    f = f == 0 ? 0 : uint32_t(items[f - 1]); // frames name items 1..4
        }
        // Keeps where each record starts, from which the frame list test works out the expected
        // position of the masks.
        records = GD_WriteSprites(w, sprites, newer);
        Finish(w);
        return Load();
    }
    // Counts from 0 while frames count from 1, so frame 2 is Item(1). The result points into
    // m_file, so an equal pointer shows that the sprite uses the entry in place. It holds only
    // until the next load.
    const TexturePageEntry* Item(int i) const
    {
        return reinterpret_cast<const TexturePageEntry*>(m_file.data() + items[size_t(i)]);
    }

    std::vector<size_t> items, records;
};

GDSprite Named(const char* name)
{
    GDSprite s;
    s.name = name;
    return s;
}

} // namespace

TEST_F(SpriteLoadTest, SlotsNamesAndLookups)
{
    // An empty chunk is a valid load. Index 0 is then already out of range, and the name lookup
    // answers with a placeholder rather than null.
    ASSERT_TRUE(LoadSprites({}));
    EXPECT_EQ(Sprite_Count(), 0);
    EXPECT_FALSE(Sprite_Exists(0));
    EXPECT_STREQ(Sprite_GetName(0), "<undefined>");

    // An absent sprite still takes up its index, which is why "spr_b" is expected at 2 and the
    // nameless record at 3.
    GDSprite empty;
    empty.present = false;
    GDSprite unnamed;
    unnamed.name = nullptr;
    ASSERT_TRUE(LoadSprites({Named("spr_a"), empty, Named("spr_b"), unnamed})) << m_output;
    EXPECT_EQ(Sprite_Count(), 4);
    EXPECT_TRUE(Sprite_Exists(0));
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_b"), 2);
    EXPECT_EQ(Sprite_Find("spr_a"), 0);
    // Lookup respects case and compares the whole name, so neither an upper-case form nor a prefix
    // matches.
    EXPECT_EQ(Sprite_Find("SPR_A"), -1);
    EXPECT_EQ(Sprite_Find("spr_"), -1);
    EXPECT_EQ(Sprite_Data(2)->m_index, 2);
    EXPECT_STREQ(Sprite_Data(2)->m_name, "spr_b");
    // A record without a name gets the empty name and stays out of the name map.
    EXPECT_STREQ(Sprite_GetName(3), "");
    EXPECT_EQ(Sprite_Find(""), -1);
    // Run-time sprites append; a deleted slot is never reused and its name is gone from the map.
    EXPECT_EQ(Sprite_Create(), 4);
    // The name of a sprite made at run time is built from its slot number, here 4, and goes into
    // the name map at once.
    EXPECT_EQ(Sprite_Find("__newsprite4"), 4);
    EXPECT_TRUE(Sprite_Delete(2));
    EXPECT_EQ(Sprite_Find("spr_b"), -1);
    EXPECT_EQ(Sprite_Create(), 5);
}

TEST_F(SpriteLoadTest, NamesThatShareAHashFindTheirOwnSlot)
{
    // "spr_64232" and "spr_73307" have the same 31-bit name hash: a lookup by hash alone would give either
    // name, or a third name of that hash, the sprite stored first.
    ASSERT_EQ(CHashMap_StringHash("spr_64232"), CHashMap_StringHash("spr_73307"));
    ASSERT_TRUE(LoadSprites({Named("spr_64232"), Named("spr_73307")})) << m_output;
    struct Case {
        const char* name;
        int32_t index;
    } cases[] = {{"spr_64232", 0}, {"spr_73307", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Sprite_Find(c.name), c.index) << c.name;
    // Deleting the first of the two must take only its own name out of the map. Removal by hash
    // alone could drop the entry of "spr_73307" instead.
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_EQ(Sprite_Find("spr_64232"), -1);
    EXPECT_EQ(Sprite_Find("spr_73307"), 1);
}

TEST_F(SpriteLoadTest, RecordFieldsCollisionKindsAndCullRadius)
{
    // The values differ from one another so that swapped fields show up. The box is given as left
    // 1, right 2, bottom 3, top 4, and is checked below in the order left, top, right, bottom.
    // Smooth is 7 to show that a nonzero word reads as true.
    GDSprite s = Named("fields");
    s.width = 32;
    s.height = 24;
    s.bboxLeft = 1;
    s.bboxRight = 2;
    s.bboxBottom = 3;
    s.bboxTop = 4;
    s.transparent = 0;
    s.smooth = 7;
    s.preload = 0;
    s.bboxMode = 2;
    s.originX = 5;
    s.originY = -6;
    std::vector<GDSprite> sprites = {s};
    // Kind 1 means precise and kind 2 a rotated box; 0 and the unlisted value 5 set neither flag.
    // These sprites fill slots 1 to 4, behind the one above.
    const int32_t kinds[] = {1, 2, 0, 5};
    for (int32_t k : kinds) {
        GDSprite c = Named("kind");
        c.collisionKind = k;
        sprites.push_back(c);
    }
    GDSprite centred = Named("centred"), corner = Named("corner");
    centred.width = centred.height = corner.width = corner.height = 32;
    centred.originX = centred.originY = 16;
    sprites.push_back(centred);
    sprites.push_back(corner);
    ASSERT_TRUE(LoadSprites(sprites)) << m_output;

    const CSprite* f = Sprite_Data(0);
    EXPECT_EQ(f->m_width, 32);
    EXPECT_EQ(f->m_height, 24);
    EXPECT_EQ((std::vector<int32_t>{f->m_bbox.left, f->m_bbox.top, f->m_bbox.right, f->m_bbox.bottom}),
        (std::vector<int32_t>{1, 4, 2, 3}));
    EXPECT_FALSE(f->m_transparent);
    EXPECT_TRUE(f->m_smooth);
    EXPECT_FALSE(f->m_preload);
    EXPECT_EQ(f->m_bboxMode, 2u);
    EXPECT_EQ(f->m_xOrigin, 5);
    EXPECT_EQ(f->m_yOrigin, -6);
    EXPECT_EQ(f->m_kind, SPRITE_KIND_BITMAP);

    const bool precise[] = {true, false, false, false}, rotated[] = {false, true, false, false};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Sprite_Data(1 + i)->m_precise, precise[i]) << "collision kind " << kinds[i];
        EXPECT_EQ(Sprite_Data(1 + i)->m_rotatedBox, rotated[i]) << "collision kind " << kinds[i];
    }
    // The radius is the distance from the origin to the farthest corner, rounded up: from the
    // centre sqrt(16² + 16²) = 22.6 gives 23, from a corner sqrt(32² + 32²) = 45.3 gives 46.
    EXPECT_EQ(Sprite_Data(5)->m_cullRadius, 23);
    EXPECT_EQ(Sprite_Data(6)->m_cullRadius, 46);
}

TEST_F(SpriteLoadTest, SizesAndOriginsAtTheIntegerEndsKeepRadiusAndBoxInRange)
{
    // Differences of these words reach 2^32 and their squares pass int64; a box's last column is width - 1.
    struct Case {
        // A radius too large for int32 is held at INT32_MAX, and a last column below INT32_MIN
        // stays at INT32_MIN instead of wrapping. The last row is an ordinary case: width 3 with
        // the origin 4 down gives a radius of 5, and height 0 gives a bottom of -1.
        int32_t width, height, originX, originY, radius, right, bottom;
    } cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MAX - 1},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
        {INT32_MIN, 3, 0, 4, INT32_MAX, INT32_MIN, 2},
        {3, 0, 0, 4, 5, 2, -1},
    };
    std::vector<GDSprite> sprites;
    for (const Case& c : cases) {
        GDSprite s = Named("edge");
        s.width = c.width;
        s.height = c.height;
        s.originX = c.originX;
        s.originY = c.originY;
        s.frames = {1};
        sprites.push_back(s);
    }
    ASSERT_TRUE(LoadSprites(sprites)) << m_output;
    for (int32_t i = 0; i < int32_t(std::size(cases)); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "sprite " << i);
        CSprite* s = Sprite_Data(i);
        EXPECT_EQ(s->m_cullRadius, c.radius);
        // The radius comes from loading, but the box is computed only here, when the full mode
        // replaces whatever box the record held.
        SpriteDraw_SetBoundingBoxMode(s, SPRITE_BBOX_FULL);
        EXPECT_EQ((std::vector<int32_t>{s->m_bbox.left, s->m_bbox.top, s->m_bbox.right, s->m_bbox.bottom}),
            (std::vector<int32_t>{0, 0, c.right, c.bottom}));
    }
}

TEST_F(SpriteLoadTest, FrameListsOfThePlainAndExtendedForms)
{
    struct Case {
        const char* what;
        bool newer, extended, countAfterZero;
        int32_t version;
        size_t frames; // expected
    };
    const Case cases[] = {
        {"plain", true, false, false, 0, 3},
        {"plain, count after a zero", true, false, true, 0, 3},
        {"plain, older format", false, false, false, 0, 3},
        {"extended v1", true, true, false, 1, 3},
        {"extended v2", true, true, false, 2, 3},
        {"extended v3", true, true, false, 3, 3},
        {"extended, older format: no frames", false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GDSprite s = Named("frames");
        s.extended = c.extended;
        s.countAfterZero = c.countAfterZero;
        s.version = c.version;
        // Speed and type are set in each case, but only the extended form in the newer format
        // delivers them. The others must end with the defaults checked below, 30 and type 0.
        s.speed = 12.5f;
        s.speedType = 1;
        if (c.frames)
            s.frames = {2, 0, 4};
        // One mask for a 16 × 16 sprite: a row of 16 bits takes 2 bytes, so 16 rows take 32.
        s.masks = {std::vector<uint8_t>(16 * 2, 0xA5)};
        ASSERT_TRUE(LoadSprites({s}, c.newer)) << m_output;
        const CSprite* sprite = Sprite_Data(0);
        ASSERT_EQ(sprite->m_frameCount, int32_t(c.frames));
        if (c.frames) {
            EXPECT_EQ(sprite->m_entries[0], Item(1));
            // A zero in the list keeps its place as a null entry, so later frames do not move up
            // and the count stays 3.
            EXPECT_EQ(sprite->m_entries[1], nullptr);
            EXPECT_EQ(sprite->m_entries[2], Item(3));
            EXPECT_EQ(sprite->m_storedMaskCount, 1);
            // Remembered where they lie, not decoded.
            ASSERT_NE(sprite->m_storedMasks, nullptr);
            EXPECT_EQ(sprite->m_storedMasks[0], 0xA5);
            // After the first 60 bytes come the extended words and frame count, or the extra count
            // after a zero, then 12 bytes for three frames and 4 for the mask count. That puts the
            // masks at 76 for plain, 80 for a count after a zero, and 96, 100 and 104 for extended
            // versions 1 to 3.
            EXPECT_EQ(sprite->m_storedMasks - m_file.data(), int64_t(records[0]) + 60 + (c.extended ? (c.version == 1 ? 16 : c.version == 2 ? 20 : 24) + 4 : c.countAfterZero ? 4 : 0) + 12 + 4);
            EXPECT_FALSE(sprite->m_masksBuilt);
        }
        EXPECT_EQ(sprite->m_playbackSpeed, c.extended && c.newer ? 12.5f : 30.0f);
        EXPECT_EQ(sprite->m_playbackSpeedType, c.extended && c.newer ? 1 : 0);
    }
}

TEST_F(SpriteLoadTest, VectorUnknownAndSkeletonKinds)
{
    GDSprite vector = Named("vector");
    vector.extended = true;
    vector.kind = 1;
    vector.kindData = GD_VectorKindData(GDVector{}, {0}); // version 8, one fill entry (offset 0), no frames
    // A kind the loader does not know still gives a sprite, only one without frames, and does not
    // stop the records behind it from loading.
    GDSprite unknown = Named("unknown");
    unknown.extended = true;
    unknown.kind = 7;
    GDSprite skeleton = Named("spine");
    skeleton.extended = true;
    skeleton.kind = 2;
    skeleton.kindData = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // version 2, no texts, no pages
    GDSprite after = Named("after");
    ASSERT_TRUE(LoadSprites({vector, unknown, skeleton, after})) << m_output;

    const CSprite* v = Sprite_Data(0);
    EXPECT_TRUE(v->m_vector);
    EXPECT_EQ(v->m_kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(v->m_frameCount, 0);
    EXPECT_EQ(v->GetTexture(0), -1);
    EXPECT_EQ(Sprite_Data(1)->m_frameCount, 0);
    EXPECT_FALSE(Sprite_Data(1)->m_vector);

    const CSprite* k = Sprite_Data(2);
    EXPECT_EQ(k->m_kind, SPRITE_KIND_SKELETON);
    // A skeleton sprite reports the largest int32 as its frame count, so code that loops over or
    // allocates by m_frameCount must check the kind first.
    EXPECT_EQ(k->m_frameCount, 2147483647);
    EXPECT_EQ(k->m_cullRadius, 0);
    // The report: two rulers of 77 '!', the message with the skeleton's error, two more rulers; loading goes on.
    const std::string ruler(77, '!');
    const std::string report = ruler + "\n" + ruler + "\nSpine Error Detected: spine - ";
    // The error text after the sprite's name is left open: the test finds the fixed start, skips
    // to the end of that line and compares the next 156 characters, two rulers with their line
    // breaks.
    size_t at = m_output.find(report);
    ASSERT_NE(at, std::string::npos) << m_output;
    size_t end = m_output.find('\n', at + report.size());
    EXPECT_EQ(m_output.compare(end + 1, ruler.size() * 2 + 2, ruler + "\n" + ruler + "\n"), 0) << m_output;
    EXPECT_EQ(Sprite_Find("after"), 3);
}

TEST_F(SpriteLoadTest, NineSliceAndSequenceBlocks)
{
    GDSprite s = Named("nine");
    s.extended = true;
    s.version = 3;
    s.frames = {1};
    s.nineSlice = true;
    s.nineSliceBox[0] = 1;
    s.nineSliceBox[1] = 2;
    s.nineSliceBox[2] = 3;
    s.nineSliceBox[3] = 4;
    // Any nonzero word should switch the nine-slice on; the test expects plain true from 5.
    s.nineSliceEnabled = 5;
    const int32_t modes[5] = {0, 1, 2, 3, 4};
    std::copy(modes, modes + 5, s.tileModes);
    s.sequence = true;
    s.sequenceData = std::vector<uint8_t>(48, 0); // an empty sequence record
    // Copied once the sequence and nine-slice are both filled in, so the version is what makes the
    // loader leave the nine-slice out.
    GDSprite older = s; // version 2 carries the sequence but no nine-slice
    older.name = "older";
    older.version = 2;
    ASSERT_TRUE(LoadSprites({s, older})) << m_output;

    CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite->m_nineSlice, nullptr);
    ASSERT_NE(sprite->m_proxy, nullptr);
    ASSERT_NE(sprite->m_sequence, nullptr);
    EXPECT_EQ(Sprite_Data(1)->m_nineSlice, nullptr);
    EXPECT_NE(Sprite_Data(1)->m_sequence, nullptr);
    // Collecting before the fields are read shows that the nine-slice is really held by a root,
    // and is not just memory that has yet to be reclaimed.
    GC_CollectAll();
    GC_CollectAll();
    const CNineSliceData* n = sprite->m_nineSlice; // kept alive by the sprite's proxy
    EXPECT_EQ(n->m_objectKind, OBJECT_KIND_NINESLICE);
    EXPECT_EQ((std::vector<int32_t>{n->left, n->top, n->right, n->bottom}), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(n->enabled);
    EXPECT_EQ(std::vector<int32_t>(n->tileModes, n->tileModes + 5), std::vector<int32_t>(modes, modes + 5));
    EXPECT_TRUE(n->changed);
    // Detaching lets the collector take the nine-slice; the sprite forgets its proxy.
    SpriteDraw_SetNineSlice(sprite, nullptr);
    // The proxy exists only to keep the nine-slice alive, so the sprite must drop its pointer when
    // the nine-slice is detached.
    EXPECT_EQ(sprite->m_proxy, nullptr);
    GC_CollectAll();
}

TEST_F(SpriteLoadTest, DamagedRecordsFailTheLoadWithOneLine)
{
    struct Case {
        const char* what;
        GDSprite sprite;
    };
    std::vector<Case> cases;
    GDSprite s = Named("bad");
    // The override changes only the count written to the record, not the frames behind it, so the
    // record promises more than the file holds.
    s.frameCountOverride = 1000000; // a frame list far past the file
    cases.push_back({"frame list past the end", s});
    s = Named("bad");
    s.extended = true;
    s.frameCountOverride = -5;
    cases.push_back({"negative frame count", s});
    s = Named("bad");
    s.frameCountOverride = -7;
    cases.push_back({"negative word 56", s});
    s = Named("bad");
    s.maskCount = 100; // 100 masks of 16 × 2 bytes are not there
    cases.push_back({"stored masks past the end", s});
    s = Named("bad");
    s.width = -8;
    // The size of a mask follows from the sprite's width, so a negative width has to be refused
    // before it is used to step over the mask data.
    s.maskCount = 1;
    s.masks = {std::vector<uint8_t>(8)};
    cases.push_back({"masks of a negative width", s});
    s = Named("bad");
    s.frames = {1};
    cases.push_back({"entry past the end", s}); // resolved without items: offset 1 is inside, use a huge one
    // Works as a raw offset because the loads below are made without page items, which skips the
    // translation of frame numbers.
    cases.back().sprite.frames = {0x7FFFFFF0};
    s = Named("bad");
    s.extended = true;
    s.kind = 2;
    // The second little-endian word is 0x0FFFFFFF, a text length of about 268 million bytes in a
    // record of 24.
    s.kindData = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    cases.push_back({"skeleton texts past the end", s});
    s = Named("bad");
    s.extended = true;
    s.kind = 2;
    // Here the text lengths are zero and the fourth word, the page count, is 0x7FFFFFFF, so
    // reading gets past the texts and must fail on the pages.
    s.kindData = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    cases.push_back({"skeleton pages past the end", s});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good record goes first to show that one damaged sprite fails the whole load, even
        // after others have been read.
        EXPECT_FALSE(LoadSprites({Named("good"), c.sprite}, true, false));
        // Exactly one report is expected on each pass, so this also relies on every load starting
        // with fresh output.
        EXPECT_EQ(Count(m_output, "Damaged game file: chunk SPRT"), 1u) << m_output;
    }
}

TEST_F(SpriteLoadTest, ANineSliceWhoseRootWentWithTheGlobalsIsForgotten)
{
    GDSprite s = Named("nine");
    s.extended = true;
    s.frames = {1};
    s.nineSlice = true;
    ASSERT_TRUE(LoadSprites({s})) << m_output;
    CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite->m_proxy, nullptr);
    ReleaseGlobals(); // the root container goes: the proxy is no longer a root
    // Both pointers must be cleared together: a nine-slice without its proxy is no longer kept
    // from the collector, and the sprite would be left pointing at freed memory.
    EXPECT_EQ(sprite->m_proxy, nullptr);
    EXPECT_EQ(sprite->m_nineSlice, nullptr);
    // The sprite is cleared here with its root already gone, and TearDown then calls Sprite_Init
    // again, so repeating the call has to be harmless.
    Sprite_Init(); // clearing the sprite touches nothing freed
}
