// Reading atlas and skeleton texts: every field the reader keeps, both skin forms and curve forms, and
// malformed or inconsistent texts refused with an error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_texts.h"

namespace {

// The two lists run in parallel, with one entry in each per hook call.
struct HookCall {
    std::vector<std::string> names, paths;
};

void RecordPage(SkeletonAtlasPage* page, const char* path, void* context)
{
    auto* calls = static_cast<HookCall*>(context);
    calls->names.push_back(page->name);
    calls->paths.push_back(path);
    // Numbers the textures 10, 20 and so on in call order, so a test can tell that what the hook
    // writes stays in the atlas's page.
    page->texture = int32_t(calls->names.size()) * 10;
}

// The hook is passed only along with a place to record, because RecordPage writes through its
// context without checking it. The caller frees the atlas.
SkeletonAtlas* ReadAtlas(const std::string& text, HookCall* calls = nullptr)
{
    return SkeletonAtlas_Read(text.data(), int64_t(text.size()), "dir/", calls ? RecordPage : nullptr, calls);
}

TEST(SkeletonAtlasText, PagesAndRegionsWithTheirFieldsAndTheHookInTextOrder)
{
    HookCall calls;
    SkeletonAtlas* atlas = ReadAtlas(RICH_ATLAS, &calls);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"hero.png", "extra.png"}));
    EXPECT_EQ(calls.paths, (std::vector<std::string>{"dir/hero.png", "dir/extra.png"}));
    ASSERT_EQ(atlas->pageCount, 2);
    EXPECT_EQ(atlas->pages[0].width, 64);
    EXPECT_EQ(atlas->pages[0].height, 32);
    EXPECT_STREQ(atlas->pages[0].format, "RGBA8888");
    EXPECT_STREQ(atlas->pages[0].filter, "Linear,Nearest");
    EXPECT_STREQ(atlas->pages[1].repeat, "xy");
    EXPECT_EQ(atlas->pages[1].texture, 20);
    ASSERT_EQ(atlas->regionCount, 3);
    const SkeletonAtlasRegion& torso = atlas->regions[0];
    EXPECT_STREQ(torso.name, "torso");
    EXPECT_EQ(torso.page, 0);
    EXPECT_FALSE(torso.rotate);
    EXPECT_EQ(torso.x, 2);
    EXPECT_EQ(torso.y, 4);
    EXPECT_EQ(torso.width, 20);
    EXPECT_EQ(torso.height, 10);
    // The packed picture is 20 × 10, trimmed from 24 × 12; the offsets say where it sat inside the
    // original.
    EXPECT_EQ(torso.originalWidth, 24);
    EXPECT_EQ(torso.originalHeight, 12);
    EXPECT_EQ(torso.offsetX, 1);
    EXPECT_EQ(torso.offsetY, 2);
    EXPECT_EQ(torso.index, -1);
    // Texture coordinates are pixels divided by the page size of 64 × 32: the left edge is at 2
    // and the right edge at 2 + 20 = 22.
    EXPECT_FLOAT_EQ(torso.u, 2.0f / 64);
    EXPECT_FLOAT_EQ(torso.v, 4.0f / 32);
    EXPECT_FLOAT_EQ(torso.u2, 22.0f / 64);
    EXPECT_FLOAT_EQ(torso.v2, 14.0f / 32);
    const SkeletonAtlasRegion& cloth = atlas->regions[1];
    EXPECT_TRUE(cloth.rotate);
    EXPECT_EQ(cloth.index, 3);
    EXPECT_FLOAT_EQ(cloth.u2, 46.0f / 64) << "a rotated region spans its height across the page";
    EXPECT_FLOAT_EQ(cloth.v2, 8.0f / 32);
    EXPECT_EQ(atlas->regions[2].page, 1);
    // The result points into the atlas's own array, so it is valid only until the atlas is freed.
    EXPECT_EQ(SkeletonAtlas_FindRegion(atlas, "spare"), &atlas->regions[2]);
    EXPECT_EQ(SkeletonAtlas_FindRegion(atlas, "none"), nullptr);
    SkeletonAtlas_Free(atlas);
}

TEST(SkeletonAtlasText, TextsWithoutPagesOrWithBrokenNumbersGiveNoAtlas)
{
    // In order: no text, blank lines only, a size that is not a number, an xy with one value
    // instead of two, and bounds with three instead of four.
    for (const char* bad : {"", "\n\n\n", "p.png\nsize: 4,x\n", "p.png\nr\n  xy: 1\n", "p.png\nr\n  bounds: 1,2,3\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ReadAtlas(bad), nullptr);
    }
}

// Gives each test an atlas and lets it read skeleton texts against it; the last result stays in
// m_data, where the lookup helpers search it.
class SkeletonJson : public ::testing::Test {
protected:
    void SetUp() override { m_atlas = ReadAtlas(RICH_ATLAS); }
    void TearDown() override
    {
        // The data goes first because its attachments point at regions owned by the atlas.
        SkeletonData_Free(m_data);
        SkeletonAtlas_Free(m_atlas);
    }
    SkeletonData* Read(const std::string& text)
    {
        // Drops the previous result so that a test can read several texts in turn. Pointers taken
        // from the earlier data are invalid afterwards, and a refused text leaves m_data null.
        SkeletonData_Free(m_data);
        m_data = SkeletonData_Read(text.data(), int64_t(text.size()), m_atlas, m_error);
        return m_data;
    }
    // Returns the first timeline of that kind and target, or null. The target is a bone or slot
    // index, and −1 for draw order and events, which belong to neither.
    const SkeletonTimeline* Timeline(int32_t animation, int32_t kind, int32_t target)
    {
        const SkeletonAnimationData& a = m_data->animations[animation];
        for (int32_t i = 0; i < a.timelineCount; i++)
            if (a.timelines[i].kind == kind && a.timelines[i].target == target)
                return &a.timelines[i];
        return nullptr;
    }
    const SkeletonAttachment* Attachment(const char* skin, const char* slot, const char* name)
    {
        int32_t k = SkeletonData_FindSkin(m_data, skin);
        // An unknown skin gives a negative index, which must not be used on the skins array.
        return k < 0 ? nullptr : SkeletonSkin_Find(&m_data->skins[k], SkeletonData_FindSlot(m_data, slot), name);
    }
    SkeletonAtlas* m_atlas = nullptr;
    SkeletonData* m_data = nullptr;
    char m_error[256] = "";
};

TEST_F(SkeletonJson, BonesSlotsEventsAndConstraints)
{
    ASSERT_NE(Read(RICH_JSON), nullptr) << m_error;
    ASSERT_EQ(m_data->boneCount, 3);
    const SkeletonBoneData& hip = m_data->bones[1];
    EXPECT_EQ(hip.parent, 0);
    EXPECT_EQ(m_data->bones[0].parent, -1);
    EXPECT_EQ(m_data->bones[2].parent, 1);
    // Same order as the fields gathered in the next array; each value differs from its default, so
    // a skipped field would show.
    const float expected[] = {10, 5, 2, 30, 2, 0.5f, 4, -3};
    const float read[] = {hip.length, hip.x, hip.y, hip.rotation, hip.scaleX, hip.scaleY, hip.shearX, hip.shearY};
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(read[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(m_data->bones[2].scaleX, 1.0f) << "scales default to 1";

    ASSERT_EQ(m_data->slotCount, 4);
    const SkeletonSlotData& body = m_data->slots[0];
    EXPECT_STREQ(body.bone, "hip");
    // The slot keeps its bone's name and also the index found for it, here bone 1.
    EXPECT_EQ(body.boneIndex, 1);
    EXPECT_STREQ(body.attachment, "torso");
    // Colours are hex pairs in the order red, green, blue, alpha: in ff800040 green is 0x80 = 128
    // and alpha 0x40 = 64.
    EXPECT_FLOAT_EQ(body.colour[1], 128.0f / 255);
    EXPECT_FLOAT_EQ(body.colour[3], 64.0f / 255);
    EXPECT_TRUE(body.hasDark);
    EXPECT_FLOAT_EQ(body.dark[2], 48.0f / 255);
    EXPECT_FALSE(m_data->slots[1].hasDark);
    const int blends[] = {1, 3, 2, 0};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(m_data->slots[i].blend, blends[i]) << i;

    ASSERT_EQ(m_data->eventCount, 2);
    const SkeletonEventData& step = m_data->events[SkeletonData_FindEvent(m_data, "step")];
    EXPECT_EQ(step.intValue, 3);
    EXPECT_FLOAT_EQ(step.floatValue, 0.5f);
    EXPECT_STREQ(step.stringValue, "left");
    EXPECT_STREQ(step.audio, "step.ogg");
    EXPECT_FLOAT_EQ(step.volume, 0.8f);
    EXPECT_FLOAT_EQ(step.balance, -0.25f);
    // An event without a string keeps null and not an empty text.
    EXPECT_EQ(m_data->events[SkeletonData_FindEvent(m_data, "land")].stringValue, nullptr);
    EXPECT_EQ(m_data->constraintCount, 3);
}

TEST_F(SkeletonJson, AttachmentsOfEveryKind)
{
    ASSERT_NE(Read(RICH_JSON), nullptr) << m_error;
    EXPECT_STREQ(SkeletonData_DefaultSkin(m_data), "default");
    const SkeletonAttachment* torso = Attachment("default", "body", "torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_EQ(torso->kind, SKELETON_ATTACHMENT_REGION);
    EXPECT_EQ(torso->region, &m_atlas->regions[0]);
    // Corners are stored as x, y pairs starting at the bottom left, so entries 2 and 3 belong to
    // the second corner.
    EXPECT_FLOAT_EQ(torso->uvs[2], m_atlas->regions[0].u) << "top left";
    EXPECT_FLOAT_EQ(torso->uvs[3], m_atlas->regions[0].v);
    // Rotated 90° about (1, 2): the trimmed picture's bottom-left corner (−10 + 1·20/24, −5 + 2·10/12).
    float lx = -10 + 20.0f / 24, ly = -5 + 20.0f / 12;
    // A quarter turn sends (x, y) to (−y, x). The corner is about (−9.17, −3.33), so after adding
    // (1, 2) it lands near (4.33, −7.17).
    EXPECT_NEAR(torso->offset[0], 1 - ly, 1e-4);
    EXPECT_NEAR(torso->offset[1], 2 + lx, 1e-4);
    // Both skins have a "torso" for this slot, and the width of 4 shows that each lookup stays
    // within its own skin.
    EXPECT_FLOAT_EQ(Attachment("gold", "body", "torso")->width, 4.0f);

    const SkeletonAttachment* cloth = Attachment("default", "skin", "cloth");
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->kind, SKELETON_ATTACHMENT_MESH);
    // Counts indices, not triangles: six indices make two triangles. The length of 8 below is
    // likewise four vertices with an x and a y each.
    EXPECT_EQ(cloth->triangleCount, 6);
    EXPECT_EQ(cloth->worldVerticesLength, 8);
    // Null bones mark a mesh without weights, whose vertices follow the slot's bone alone.
    EXPECT_EQ(cloth->bones, nullptr);
    EXPECT_EQ(cloth->hull, 4);
    const SkeletonAtlasRegion& clothRegion = m_atlas->regions[1];
    EXPECT_FLOAT_EQ(cloth->meshUVs[4], clothRegion.u2) << "uv (1, 1) of a rotated region";
    // Unrotated, this corner would take v2; the quarter turn on the page pairs u2 with v instead.
    EXPECT_FLOAT_EQ(cloth->meshUVs[5], clothRegion.v);

    const SkeletonAttachment* weighted = Attachment("default", "skin", "weighted");
    ASSERT_NE(weighted, nullptr);
    // Each vertex gives its number of bones and then their indices: (1: 0), (2: 0, 2), (1: 1), so
    // three vertices with four influences.
    EXPECT_EQ(std::vector<int32_t>(weighted->bones, weighted->bones + weighted->boneCount),
        (std::vector<int32_t>{1, 0, 2, 0, 2, 1, 1}));
    // Each of the four influences stores x, y and weight, which makes 12 values; entry 5 is
    // therefore the weight of the second influence.
    EXPECT_EQ(weighted->vertexCount, 12);
    EXPECT_FLOAT_EQ(weighted->vertices[5], 0.5f);

    const SkeletonAttachment* linked = Attachment("default", "skin", "linked");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->triangleCount, 6) << "a linked mesh takes its parent's geometry";
    EXPECT_EQ(linked->region, &m_atlas->regions[0]) << "and keeps its own region";

    const SkeletonAttachment* box = Attachment("default", "hit", "box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind, SKELETON_ATTACHMENT_BOUNDINGBOX);
    EXPECT_EQ(box->vertexCount, 6);
    const SkeletonAttachment* clip = Attachment("default", "mask", "clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->kind, SKELETON_ATTACHMENT_CLIPPING);
    // The clip's end is named in the text and stored as a slot index; "skin" is slot 1.
    EXPECT_EQ(clip->endSlot, 1);
}

TEST_F(SkeletonJson, SkinsAsAnObjectReadAsTheListForm)
{
    std::string older = RICH_JSON;
    size_t at = older.find("\"skins\": [");
    size_t end = older.find("\"events\"");
    // Swaps the whole list, up to the events that follow it, for the object form with just two
    // torsos. Slots may still name attachments that no skin has now, and the text must read all
    // the same.
    older.replace(at, end - at,
        R"("skins": {"default": {"body": {"torso": {}}}, "gold": {"body": {"torso": {"width": 4}}}},
  )");
    // The deform keys refer to the cloth mesh that was just removed and would make the reader
    // refuse the text. The positions are searched again because the first replacement shifted
    // them.
    older.replace(older.find("\"deform\""), older.find("\"drawOrder\"") - older.find("\"deform\""), "");
    ASSERT_NE(Read(older), nullptr) << m_error;
    ASSERT_EQ(m_data->skinCount, 2);
    EXPECT_STREQ(m_data->skins[1].name, "gold");
    EXPECT_EQ(m_data->defaultSkin, 0);
    EXPECT_FLOAT_EQ(Attachment("gold", "body", "torso")->width, 4.0f);
}

TEST_F(SkeletonJson, TimelinesKeysAndBothCurveForms)
{
    ASSERT_NE(Read(RICH_JSON), nullptr) << m_error;
    ASSERT_EQ(m_data->animationCount, 2);
    const SkeletonAnimationData& walk = m_data->animations[0];
    EXPECT_STREQ(walk.name, "walk");
    // An animation lasts until its latest key, over all of its timelines.
    EXPECT_FLOAT_EQ(walk.duration, 1.0f);
    EXPECT_FLOAT_EQ(m_data->animations[1].duration, 2.0f);
    EXPECT_EQ(walk.timelineCount, 10);

    const SkeletonTimeline* rotate = Timeline(0, SKELETON_TIMELINE_ROTATE, 1);
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(rotate->keyCount, 2);
    // Rotation keys are stored as time and angle, so entry 3 is the second key's angle.
    EXPECT_FLOAT_EQ(rotate->frames[3], 90.0f);
    EXPECT_EQ(rotate->curves[0], SKELETON_CURVE_BEZIER);
    EXPECT_EQ(std::vector<float>(rotate->bezier, rotate->bezier + 4), (std::vector<float>{0.25f, 0, 0.75f, 1}));
    const SkeletonTimeline* scale = Timeline(0, SKELETON_TIMELINE_SCALE, 1);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(std::vector<float>(scale->bezier, scale->bezier + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
    EXPECT_EQ(Timeline(0, SKELETON_TIMELINE_TRANSLATE, 1)->curves[0], SKELETON_CURVE_STEPPED);
    EXPECT_NE(Timeline(0, SKELETON_TIMELINE_SHEAR, 1), nullptr);

    const SkeletonTimeline* attachment = Timeline(0, SKELETON_TIMELINE_ATTACHMENT, 0);
    ASSERT_NE(attachment, nullptr);
    // A key without a name is kept as null and clears the slot's attachment.
    EXPECT_EQ(attachment->names[0], nullptr);
    // Colour keys take five values, time first and then red, green, blue and alpha, so entry 9 is
    // the second key's alpha.
    EXPECT_FLOAT_EQ(Timeline(0, SKELETON_TIMELINE_COLOUR, 0)->frames[9], 0.0f);
    const SkeletonTimeline* two = Timeline(0, SKELETON_TIMELINE_TWO_COLOUR, 0);
    ASSERT_NE(two, nullptr);
    // Two-colour keys add dark red, green and blue after alpha: entry 2 is light green and entry 6
    // dark green.
    EXPECT_FLOAT_EQ(two->frames[2], 0.0f);
    EXPECT_FLOAT_EQ(two->frames[6], 1.0f) << "dark green";

    const SkeletonTimeline* deform = Timeline(0, SKELETON_TIMELINE_DEFORM, 1);
    ASSERT_NE(deform, nullptr);
    EXPECT_EQ(deform->attachment, Attachment("default", "skin", "cloth"));
    // Keys hold complete vertex positions and not just the changes: the text's offset of 2 alters
    // entries 2 and 3, and the other values are the mesh's own.
    EXPECT_EQ(std::vector<float>(deform->deforms[1], deform->deforms[1] + 8),
        (std::vector<float>{0, 0, 11, 1, 10, 10, 0, 10}));

    const SkeletonTimeline* order = Timeline(0, SKELETON_TIMELINE_DRAW_ORDER, -1);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(std::vector<int32_t>(order->orders[0], order->orders[0] + 4), (std::vector<int32_t>{1, 2, 0, 3}));

    const SkeletonTimeline* events = Timeline(0, SKELETON_TIMELINE_EVENT, -1);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->keyCount, 2);
    // The first key gives no number of its own and so takes the 3 set on the event "step".
    EXPECT_EQ(events->eventInts[0], 3) << "keys take their event's values unless they give their own";
    EXPECT_STREQ(events->eventStrings[1], "soft");
    EXPECT_EQ(events->eventStrings[0], nullptr);
}

TEST_F(SkeletonJson, MalformedOrInconsistentTextsGiveNoDataAndAnError)
{
    // Each case makes one edit to a text that otherwise reads, so the refusal can be put down to
    // that edit. Only the first match is replaced, so "from" has to be long enough to hit the
    // intended place.
    struct Case {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"not JSON", "{", "["},
        {"a triangle index past the vertices", "\"triangles\": [0, 1, 2, 2, 3, 0]", "\"triangles\": [0, 1, 2, 2, 4, 0]"},
        {"a parent listed after its child", "{\"name\": \"hand\", \"parent\": \"hip\"", "{\"name\": \"hand\", \"parent\": \"toe\""},
        {"a slot naming no bone", "\"bone\": \"hand\", \"attachment\": \"cloth\"", "\"bone\": \"foot\", \"attachment\": \"cloth\""},
        {"a slot without a bone", "\"bone\": \"hand\", \"attachment\": \"cloth\"", "\"attachment\": \"cloth\""},
        {"a broken colour", "\"ff800040\"", "\"ff80zz40\""},
        {"an event key of no event", "\"name\": \"land\", \"string\"", "\"name\": \"jump\", \"string\""},
        {"a clipping end of no slot", "\"end\": \"skin\"", "\"end\": \"tail\""},
        {"a timeline of no bone", "\"idle\": {\"bones\": {\"hand\"", "\"idle\": {\"bones\": {\"tail\""},
        {"an unknown timeline", "\"shear\": [", "\"wobble\": ["},
        {"a weight on no bone", "1, 1, 7, 8, 1]", "1, 9, 7, 8, 1]"},
        {"too few weighted values", "1, 1, 7, 8, 1]", "1, 1, 7, 8]"},
        {"a linked mesh without its parent", "\"parent\": \"cloth\"", "\"parent\": \"sheet\""},
        {"a deform past the vertices", "\"offset\": 2,", "\"offset\": 7,"},
        {"keys out of order", "{\"time\": 2, \"angle\": 180}", "{\"time\": -1, \"angle\": 180}"},
        {"an unknown attachment type", "\"type\": \"boundingbox\"", "\"type\": \"sphere\""},
        {"a constraint on no bone", "\"bones\": [\"hand\"], \"target\": \"hip\"", "\"bones\": [\"leg\"], \"target\": \"hip\""},
        {"bones that are not a list", "\"bones\": [\n", "\"bones\": 3, \"x\": [\n"},
        {"a draw order moving a slot past the end", "\"offset\": 2}", "\"offset\": 9}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = RICH_JSON;
        size_t at = text.find(c.from);
        // If the shared text changes and a pattern no longer occurs, the test stops here instead
        // of reading an unedited text.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        // Cleared for each case, so a message left by the one before cannot pass for this one's.
        m_error[0] = '\0';
        EXPECT_EQ(Read(text), nullptr);
        EXPECT_NE(m_error[0], '\0');
    }
    EXPECT_NE(Read(RICH_JSON), nullptr) << "the unchanged text reads";
    // A length of 0 must be refused as well, and this call needs no atlas to find that out.
    EXPECT_EQ(SkeletonData_Read("", 0, nullptr, m_error), nullptr);
}

}  // namespace
