// Sequence elements: finding the key at a head, the element's transform, instance tracks drawing their
// instances once, nesting that cannot recurse without end, and clip masks putting the render states back.
#include "draw/draw_setup.h"
#include "support/room_fixture.h"

#include <cstring>
#include <vector>

#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "gpu/graphics.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "instance/event_lists.h"
#include "room/layer_manager.h"
#include "room_draw/room_draw.h"
#include "room_draw/room_draw_sequence.h"
#include "support/gl_fixture.h"

namespace {

struct KeySpec {
    float frame, length;
    bool stretch;
    int32_t value = -1; // the asset index of the key's channel 0
};

// A track of collector-owned objects, left to the collector once the test drops it.
CSequenceBaseTrack* Track(int32_t type, std::initializer_list<KeySpec> keys = {})
{
    CSequenceBaseTrack* track = SequenceTrack_New(type);
    for (const KeySpec& k : keys) {
        SequenceTrack_AddKeyframe(track, k.frame, k.length, float(k.value));
        CKeyFrameStore* store = track->keyframes;
        for (int32_t i = 0; i < store->count; i++)
            if (store->keyframes[i]->frame == k.frame)
                store->keyframes[i]->stretch = k.stretch;
    }
    return track;
}

// Makes the tracks, in order, the children of the parent (first given first in the list).
void Children(CSequenceBaseTrack* parent, std::initializer_list<CSequenceBaseTrack*> children)
{
    std::vector<CSequenceBaseTrack*> list(children);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        parent->AddTrack(*it);
}

// A node with its starting values, the collector's.
TrackEvalNode* Node()
{
    return new TrackEvalNode();
}

class SequenceDraw : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        CLayerManager::InitPools();
        m_sequence = new CSequence(); // the collector's: unreachable, it goes with the next collection
        m_sequence->length = 60.0f;
        SequenceManager_SetSequence(0, m_sequence);
        m_instance = SequenceManager_CreateInstance();
        m_instance->sequence = 0;
        m_root = Node();
        m_instance->activeTracks = m_root;
        m_layer = CLayerManager::AddLayer(&m_room, 0, "Sequence");
        m_element = CLayerManager::NewSequenceElement();
        m_element->instanceIndex = m_instance->index;
        m_element->xscale = m_element->yscale = 1.0f;
        m_element->alpha = 1.0f;
        m_element->blend = 0xFFFFFF;
        CLayerManager::AddElement(&m_room, m_layer, m_element, false);
    }
    void TearDown() override
    {
        m_instance->activeTracks = nullptr;
        m_sequence->tracks = nullptr;  // the tests' tracks go with the next collection
        SequenceManager_DestroyAll();
        SequenceManager_SetSequence(0, nullptr);
        CLayerManager::CleanRoomLayers(&m_room);
        RoomFixture::TearDown();
        Object_BuildEventLists();
    }
    void Draw() { Room_DrawSequenceElement(VisibleRect{0, 0, 640, 480}, m_layer, m_element); }
    // A visible instance of a new object with a Draw event, which the sequence owns the drawing of.
    CInstance* AddDrawnInstance()
    {
        int32_t object = Object_Add("made");
        AddEvent(object, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW, 0, {object});
        Object_BuildEventLists();
        CInstance* made = Add(object);
        made->m_instanceFlags |= INSTANCE_FLAG_VISIBLE | DRAW_FLAGS_OWNED;
        return made;
    }
    CSequence* m_sequence = nullptr;
    CSequenceInstance* m_instance = nullptr;
    TrackEvalNode* m_root = nullptr;
    CLayer* m_layer = nullptr;
    CLayerSequenceElement* m_element = nullptr;
};

} // namespace

// The frame a graphic key shows: a sprite of one frame shows frame 0 whatever the head or the node asks;
// a node's image index is kept within the frames.
TEST(SequenceFrames, AOneFrameSpriteShowsFrameZero)
{
    Sprite_Init();
    int32_t single = Sprite_Create();
    int32_t four = Sprite_Create();
    Sprite_Data(single)->m_frameCount = 1;
    Sprite_Data(four)->m_frameCount = 4;
    CSequence& sequence = *new CSequence(); // the collector's, as the other sequences here
    sequence.length = 60.0f;
    sequence.playbackSpeed = 1.0f;
    TrackEvalNode& plain = *Node();
    TrackEvalNode& indexed = *Node();
    indexed.overrideBits |= EVAL_IMAGE_INDEX;
    for (float head : {0.0f, 3.5f, 59.0f, 1000.0f}) {
        EXPECT_EQ(SequenceDraw_GraphicFrame(single, &plain, &sequence, 0.0f, 59.0f, head, head - 1), 0) << head;
        for (float image : {7.0f, -2.0f}) {
            indexed.imageIndex = image;
            EXPECT_EQ(SequenceDraw_GraphicFrame(single, &indexed, &sequence, 0.0f, 59.0f, head, head - 1), 0) << head;
        }
    }
    indexed.imageIndex = 7.0f;
    EXPECT_EQ(SequenceDraw_GraphicFrame(four, &indexed, &sequence, 0.0f, 59.0f, 2.0f, 1.0f), 3);
    indexed.imageIndex = -2.0f;
    EXPECT_EQ(SequenceDraw_GraphicFrame(four, &indexed, &sequence, 0.0f, 59.0f, 2.0f, 1.0f), 0);
    EXPECT_EQ(SequenceDraw_GraphicFrame(-1, &plain, &sequence, 0.0f, 59.0f, 2.0f, 1.0f), 0); // no sprite
    Sprite_Free();
}

TEST(SequenceKeys, KeyCoveringTheHead)
{
    CSequenceBaseTrack* stretchTrack = Track(TRACK_GRAPHIC, {{10, 1, true}, {30, 1, true}});
    CSequenceBaseTrack* fixedTrack = Track(TRACK_GRAPHIC, {{0, 5, false}, {10, 5, false}});
    // A track showing another's keys through a link.
    CSequenceBaseTrack* linked = Track(TRACK_GRAPHIC);
    linked->AddTag(TRACK_TAG_LINK, fixedTrack->id);
    CSequence* sequence = new CSequence(); // left to the collector
    sequence->length = 15.0f;
    struct Case {
        const char* name;
        CSequenceBaseTrack* track;
        float head;
        int32_t key;
    };
    const Case cases[] = {
        {"before the first key", stretchTrack, 9.99f, -1},
        {"stretched start", stretchTrack, 10.0f, 0},
        {"stretched up to the next key", stretchTrack, 29.9999f, 0},
        {"next key", stretchTrack, 30.0f, 1},
        {"last stretched key covers later frames", stretchTrack, 100000.0f, 1},
        {"fixed length", fixedTrack, 4.9f, 0},
        {"gap between fixed keys", fixedTrack, 5.0f, -1},
        {"head at the length finds the key ending there", fixedTrack, 15.0f, 1},
        {"just past the length", fixedTrack, 15.01f, -1},
        {"through the link", linked, 12.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SequenceDraw_FindKey(c.track, sequence, c.head), c.key) << c.name;
}

TEST_F(SequenceDraw, InstanceTrackDrawsItsInstanceOnceNotItsLayer)
{
    CInstance* made = AddDrawnInstance();
    CLayerManager::AddInstanceToLayer(&m_room, m_layer, made);
    CSequenceBaseTrack* track = Track(TRACK_INSTANCE, {{0, 60, false, 1}});
    m_sequence->AddTrack(track);
    Keyframe* key = track->keyframes->keyframes[0];
    const int64_t path[] = {int64_t(intptr_t(m_sequence)), int64_t(intptr_t(track)), int64_t(intptr_t(key)),
        int64_t(intptr_t(key->FirstChannel()))};
    SequenceInstance_AddCreated(m_instance, path, 4, made->i_id);
    int drawn = 0;
    SetBody(0, [&](CInstance* self, CInstance*) {
        EXPECT_EQ(self, made);
        drawn++;
    });
    // The element is moved and scaled; the instance track still draws its instance once, by the sequence.
    m_element->x = 100.0f;
    m_element->xscale = 2.0f;
    Room_DrawLayers(VisibleRect{0, 0, 640, 480});
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(SequenceDraw_TrackStackCount(), 0);
}

TEST_F(SequenceDraw, ASequenceHoldingItselfIsNotDrawnAgain)
{
    // Sequence 0: the sequence itself.
    m_sequence->AddTrack(Track(TRACK_SEQUENCE, {{0, 60, false, 0}}));
    m_root->firstChild = Node();
    Draw();
    EXPECT_EQ(SequenceDraw_TrackStackCount(), 0);
}

// A nested sequence plays at the ratio of the two speeds (1 while the outer one stands still), times the
// node's image speed when that is animated: its instance track, keyed at nested frames 15 to 25, shows its
// instance only when the nested head lands there.
TEST_F(SequenceDraw, ANestedSequencePlaysAtTheSpeedRatioTimesTheImageSpeed)
{
    CInstance* made = AddDrawnInstance();
    int drawn = 0;
    SetBody(0, [&](CInstance*, CInstance*) { drawn++; });

    CSequence* nested = new CSequence(); // the collector's, as the others
    nested->length = 60.0f;
    nested->playbackSpeed = 30.0f;
    SequenceManager_SetSequence(1, nested);
    CSequenceBaseTrack* instanceTrack = Track(TRACK_INSTANCE, {{15, 10, false, 1}});
    nested->AddTrack(instanceTrack);
    CSequenceBaseTrack* outer = Track(TRACK_SEQUENCE, {{0, 60, false, 1}});
    m_sequence->AddTrack(outer);
    m_root->firstChild = Node();
    Keyframe* outerKey = outer->keyframes->keyframes[0];
    Keyframe* innerKey = instanceTrack->keyframes->keyframes[0];
    const int64_t path[] = {int64_t(intptr_t(m_sequence)), int64_t(intptr_t(outer)), int64_t(intptr_t(outerKey)),
        int64_t(intptr_t(outerKey->FirstChannel())), int64_t(intptr_t(nested)), int64_t(intptr_t(instanceTrack)),
        int64_t(intptr_t(innerKey)), int64_t(intptr_t(innerKey->FirstChannel()))};
    SequenceInstance_AddCreated(m_instance, path, 8, made->i_id);

    struct Case {
        const char* name;
        float outerSpeed, nestedSpeed;
        bool imageSpeedAnimated;
        float imageSpeed;
        float head;
        int drawn;
    };
    const Case cases[] = {
        {"outer still: ratio 1", 0.0f, 30.0f, false, 1.0f, 20.0f, 1},
        {"outer still: ratio 1, head outside the key", 0.0f, 30.0f, false, 1.0f, 10.0f, 0},
        {"outer still, image speed 2", 0.0f, 30.0f, true, 2.0f, 10.0f, 1},
        {"equal speeds, image speed 2", 30.0f, 30.0f, true, 2.0f, 10.0f, 1},
        {"nested twice as fast", 30.0f, 60.0f, false, 1.0f, 10.0f, 1},
        {"nested half as fast", 30.0f, 15.0f, false, 1.0f, 20.0f, 0},
    };
    for (const Case& c : cases) {
        m_sequence->playbackSpeed = c.outerSpeed;
        nested->playbackSpeed = c.nestedSpeed;
        m_root->overrideBits = c.imageSpeedAnimated ? EVAL_IMAGE_SPEED : 0u;
        m_root->imageSpeed = c.imageSpeed;
        m_instance->headPosition = m_instance->lastHeadPosition = c.head;
        drawn = 0;
        Draw();
        EXPECT_EQ(drawn, c.drawn) << c.name;
        EXPECT_EQ(SequenceDraw_TrackStackCount(), 0);
    }
    nested->tracks = nullptr;
    SequenceManager_SetSequence(1, nullptr);
}

class SequenceWindow : public SequenceDraw {
protected:
    void SetUp() override
    {
        SequenceDraw::SetUp();
        ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
    }
    static void TearDownTestSuite()
    {
        Graphics_Shutdown();
        Texture_FreeAll();
    }
};

TEST_F(SequenceWindow, PlainElementLeavesTheWorldMatrixBitForBit)
{
    Matrix world;
    Matrix_BuildTranslation(&world, 0.1f, 0.2f, 0.3f);
    world.m[0] = 1.0000001f;
    Graphics_SetMatrix(MATRIX_WORLD, &world);
    Matrix seen{};
    int32_t object = Object_Add("looks");
    AddEvent(object, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW, 0, {object});
    Object_BuildEventLists();
    CInstance* made = Add(object);
    made->m_instanceFlags |= INSTANCE_FLAG_VISIBLE;
    // Without a key nothing draws; the walk still multiplies nothing into the world.
    m_sequence->AddTrack(Track(TRACK_GROUP));
    Draw();
    Graphics_GetMatrix(MATRIX_WORLD, &seen);
    EXPECT_EQ(std::memcmp(&seen, &world, sizeof world), 0);

    // Moved, the element changes the world while it draws and puts it back exactly.
    m_element->x = 10.0f;
    m_element->angle = 30.0f;
    Draw();
    Graphics_GetMatrix(MATRIX_WORLD, &seen);
    EXPECT_EQ(std::memcmp(&seen, &world, sizeof world), 0);
}

TEST_F(SequenceWindow, ClipMaskPutsTheNineStatesBack)
{
    CSequenceBaseTrack* clip = Track(TRACK_CLIP_MASK);
    Children(clip, {Track(TRACK_CLIP_MASK_MASK), Track(TRACK_CLIP_MASK_SUBJECT)});
    // The clip mask nested in a second clip mask's subject.
    CSequenceBaseTrack* innerClip = Track(TRACK_CLIP_MASK);
    Children(innerClip, {Track(TRACK_CLIP_MASK_MASK), Track(TRACK_CLIP_MASK_SUBJECT)});
    CSequenceBaseTrack* outerSubject = Track(TRACK_CLIP_MASK_SUBJECT);
    Children(outerSubject, {innerClip});
    CSequenceBaseTrack* outer = Track(TRACK_CLIP_MASK);
    Children(outer, {Track(TRACK_CLIP_MASK_MASK), outerSubject});
    TrackEvalNode* nodes[8];
    for (TrackEvalNode*& n : nodes)
        n = Node();
    // The root is the top clip mask's node: its mask and subject below it, the inner clip mask under the
    // outer subject with its own two below.
    m_root->firstChild = nodes[1];
    nodes[1]->next = nodes[2];
    nodes[2]->firstChild = nodes[3];
    nodes[3]->firstChild = nodes[4];
    nodes[4]->next = nodes[5];
    const int32_t states[9] = {RS_STENCILREF, RS_STENCILENABLE, RS_STENCILFUNC, RS_STENCILPASS, RS_COLORWRITEENABLE,
        RS_ZWRITEENABLE, RS_ALPHATESTENABLE, RS_ALPHAREF, RS_ALPHAFUNC};
    for (bool alphaTest : {false, true}) {
        for (CSequenceBaseTrack* top : {clip, outer}) {
            m_sequence->tracks = top;
            GPUState_SetRenderState(RS_ALPHATESTENABLE, alphaTest ? 1 : 0);
            GPUState_SetRenderState(RS_ALPHAREF, 40);
            uint32_t before[9];
            for (int i = 0; i < 9; i++)
                before[i] = GPUState_GetRenderState(states[i]);
            Draw();
            for (int i = 0; i < 9; i++)
                EXPECT_EQ(GPUState_GetRenderState(states[i]), before[i])
                    << "state " << states[i] << " alpha test " << alphaTest << (top == outer ? " nested" : "");
            EXPECT_EQ(SequenceDraw_ClipMaskDepth(), 0);
        }
    }
}

namespace {

// Two flat sprites for the clip mask: a 40 × 40 red mask and a 100 × 100 green subject.
class SequenceClipPixels : public SequenceWindow {
protected:
    void SetUp() override
    {
        SequenceWindow::SetUp();
        Sprite_Init();
        m_mask = MakeSprite(40, 0xFF0000FFu, 0);
        m_subject = MakeSprite(100, 0xFF00FF00u, 1);
    }
    void TearDown() override
    {
        Graphics_Flush();
        for (int32_t s : {m_mask, m_subject})
            Sprite_Data(s)->m_entries = nullptr;
        Sprite_Free();
        for (int32_t page : m_pages)
            if (page >= 0)
                Texture_Free(page);
        SequenceWindow::TearDown();
    }
    int32_t MakeSprite(int32_t side, uint32_t colour, int slot)
    {
        std::vector<uint32_t> texels(size_t(side * side), colour);
        m_pages[slot] = Texture_CreateFromData(side, side, reinterpret_cast<const uint8_t*>(texels.data()),
            side * side * 4);
        m_entries[slot] = TexturePageEntry{0, 0, int16_t(side), int16_t(side), 0, 0, int16_t(side), int16_t(side),
            int16_t(side), int16_t(side), int16_t(m_pages[slot])};
        m_entryPointers[slot] = &m_entries[slot];
        int32_t index = Sprite_Create();
        CSprite* s = Sprite_Data(index);
        s->m_entries = &m_entryPointers[slot];
        s->m_frameCount = 1;
        s->m_width = s->m_height = side;
        s->ComputeCullRadius();
        return index;
    }
    int32_t m_mask = -1, m_subject = -1;
    int32_t m_pages[2] = {-1, -1};
    TexturePageEntry m_entries[2]{};
    TexturePageEntry* m_entryPointers[2]{};
};

} // namespace

TEST_F(SequenceClipPixels, TheSubjectShowsOnlyInsideTheMask)
{
    CSequenceBaseTrack* maskPart = Track(TRACK_CLIP_MASK_MASK);
    Children(maskPart, {Track(TRACK_GRAPHIC, {{0, 60, false, m_mask}})});
    CSequenceBaseTrack* subjectPart = Track(TRACK_CLIP_MASK_SUBJECT);
    Children(subjectPart, {Track(TRACK_GRAPHIC, {{0, 60, false, m_subject}})});
    CSequenceBaseTrack* clip = Track(TRACK_CLIP_MASK);
    Children(clip, {maskPart, subjectPart});
    m_sequence->tracks = clip;
    TrackEvalNode* maskNode = Node();
    TrackEvalNode* subjectNode = Node();
    m_root->firstChild = maskNode;
    maskNode->next = subjectNode;
    maskNode->firstChild = Node();
    subjectNode->firstChild = Node();

    Graphics_SetViewport(0, 0, 640, 480);
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    Graphics_Clear(0xFF000000u, 0, 7, 1.0f);
    Draw();
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(10, 10), 0xFF00FF00u);  // subject, inside the mask
    EXPECT_EQ(GLFixture_Pixel(38, 38), 0xFF00FF00u);
    EXPECT_EQ(GLFixture_Pixel(60, 20), 0xFF000000u);  // subject, outside the mask
    EXPECT_EQ(GLFixture_Pixel(90, 90), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(200, 200), 0xFF000000u); // neither

    // Afterwards drawing is unclipped again: the subject alone covers its whole square.
    m_sequence->tracks = subjectPart->tracks;
    m_root->firstChild = Node();
    Graphics_Clear(0xFF000000u, 0, 7, 1.0f);
    Draw();
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(90, 90), 0xFF00FF00u);
    m_sequence->tracks = clip;
}
