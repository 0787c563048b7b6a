// Skeleton instances in a running room: frame counts and image indices, the pose update turning frame
// steps into animation time, the update and event bridges into scripts, copies, and animation control.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/ds_container.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "draw/draw_setup.h"
#include "draw/skeleton_builtins.h"
#include "draw/sprite_draw.h"
#include "draw/sprite_runtime.h"
#include "sprite/sprite_table.h"
#include "format/game_file.h"
#include "os/load_save.h"
#include "gpu/camera.h"
#include "os/timing.h"
#include "instance/drawing_instance.h"
#include "script/event.h"
#include "support/room_fixture.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "support/skeleton_fixture.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_texts.h"
#include "support/builtin_calls.h"
#include "instance/skeleton_state.h"
#include "draw/skeleton_custom_attachment.h"

namespace {

// These numbers are passed with EVENT_OTHER when a test attaches a script body; under any other
// number the pose update would not reach that body.
constexpr int32_t ANIMATION_UPDATE = 58;
constexpr int32_t ANIMATION_EVENT = 59;

// Gives each test a running room with one instance that shows the "timing" skeleton, plus a "hero"
// skeleton and a sprite without one to switch to. The game timer runs at 30 frames a second, so
// frame n of the one-second animation "one" lies at n / 30 s. Much of the state is global, so
// TearDown has to put back or clear what SetUp and the tests changed.
class SkeletonInstances : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_savedFormat = GameData_NewFormat;
        GameData_NewFormat = true;
        // The sprites are added by bare file name, so the prefix must point at the temporary
        // folder, and the files must be written, before Sprite_Add runs.
        LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str());
        Skeleton_WriteFile(m_bundle, "timing.json", TIMING_JSON);
        Skeleton_WriteFile(m_bundle, "timing.atlas", TIMING_ATLAS);
        Skeleton_WriteFile(m_bundle, "hero.json", SKELETON_JSON);
        Skeleton_WriteFile(m_bundle, "hero.atlas", SKELETON_ATLAS);
        // Keeps what loading prints out of the test output. The capture ends before the
        // assertions, so a failing one cannot leave it open.
        testing::internal::CaptureStdout();
        m_sprite = Sprite_Add("timing.json", SpriteLoadOptions{});
        m_hero = Sprite_Add("hero.json", SpriteLoadOptions{});
        testing::internal::GetCapturedStdout();
        ASSERT_GE(m_sprite, 0);
        ASSERT_GE(m_hero, 0);
        Sprite_Data(m_sprite)->m_playbackSpeedType = 1;  // frames per game frame: the game's rate drives it
        m_bitmap = Sprite_Create();
        m_object = Object_Add("obj_skeleton");
        m_instance = Add(m_object);
        m_instance->SetSpriteIndex(m_sprite);
        FrameTimer_SetFPS(&g_GameTimer, 30);
    }
    void TearDown() override
    {
        g_DrawingInstance = nullptr;
        GameData_NewFormat = m_savedFormat;
        // The room goes before the sprites, because an instance's record is made from its sprite's
        // skeleton.
        RoomFixture::TearDown();
        Sprite_Free();
        DS_FreeAll();
        LoadSave_SetBundlePrefix(nullptr);
    }
    // Asked anew on each call, since a sprite change or a CopyFrom replaces the record and leaves
    // earlier pointers to it stale.
    SkeletonInstance* Record() { return m_instance->GetSkeletonInstance(); }
    float TrackTime() { return Record()->state->tracks[0].trackTime; }
    // Poses the record of m_instance directly. The instance argument decides whether the update
    // event runs, so leaving it null poses without that event.
    void Update(float frame, float x = 10, float y = 20, float xs = 1, float ys = 1, float angle = 0,
        CInstance* instance = nullptr)
    {
        SkeletonInstance_Update(Record(), instance, nullptr, frame, x, y, xs, ys, angle);
    }

    TempDir m_bundle;
    int32_t m_sprite = -1, m_hero = -1, m_bitmap = -1, m_object = -1;
    CInstance* m_instance = nullptr;
    bool m_savedFormat = false;
};

// The fixture has only assigned the sprite, so everything checked here is what building a record
// sets by itself.
TEST_F(SkeletonInstances, ARecordStartsWithTheFirstAnimationTheDefaultSkinAndTheSetupPose)
{
    SkeletonInstance* r = Record();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, 0), "one");
    EXPECT_EQ(r->currentAnimation, 0);
    EXPECT_STREQ(SkeletonInstance_GetSkinName(r), "default");
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(r, "hand"), "fist");
    EXPECT_FLOAT_EQ(r->skeleton->bones[1].x, 3.0f);
    EXPECT_EQ(r->lastFrame, 0.0f);
}

// In a one-second animation the image number equals the frame rate in use. The timer's 30, the
// sprite's 12 and the room's 20 differ, so the number shows which of them was asked.
TEST_F(SkeletonInstances, ImageNumberIsTheFormAPeriodAndTheIndexFollowsItsChanges)
{
    struct Case {
        const char* what;
        bool newer;
        int speedType;
        float speed;
        bool room;
        int32_t expected;
    } cases[] = {
        {"newer, frames per game frame: the game's rate", true, 1, 12, true, 30},
        {"newer, frames per second: the sprite's speed", true, 0, 12, true, 12},
        {"older: the room speed", false, 0, 12, true, 20},
        {"older without a room: 30", false, 1, 12, false, 30},
    };
    m_room.m_speed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameData_NewFormat = c.newer;
        Sprite_Data(m_sprite)->m_playbackSpeedType = c.speedType;
        Sprite_Data(m_sprite)->m_playbackSpeed = c.speed;
        g_RunRoom = c.room ? &m_room : nullptr;
        EXPECT_EQ(m_instance->GetImageNumber(), c.expected);
    }
    // The last case left no room and the older format behind; the index checks below need the
    // newer format at the timer's 30 frames.
    g_RunRoom = &m_room;
    GameData_NewFormat = true;
    Sprite_Data(m_sprite)->m_playbackSpeedType = 1;

    // 30 frames of "one", then "short" (15.3 frames) halves the index and the last frame with it.
    m_instance->SetImageIndex(15.0f);
    EXPECT_FLOAT_EQ(m_instance->GetImageIndex(), 15.0f);
    SkeletonInstance_SetAnimation(Record(), "short");
    // Set after the switch, because the rescaling happens when the image index is next read and
    // not in SetAnimation. The index becomes 15 × 0.51 = 7.65 and the last frame trunc(10.2) = 10.
    Record()->lastFrame = 20.0f;
    EXPECT_FLOAT_EQ(m_instance->GetImageIndex(), 15.0f * 15.3f / 30.0f);
    EXPECT_EQ(Record()->lastFrame, std::trunc(15.3f / 30.0f * 20.0f));
    // An animation without length has no place to keep: nothing is scaled into it or out of it.
    SkeletonInstance_SetAnimation(Record(), "still");
    EXPECT_FLOAT_EQ(m_instance->GetImageIndex(), 7.65f);
    SkeletonInstance_SetAnimation(Record(), "one");
    EXPECT_FLOAT_EQ(m_instance->GetImageIndex(), 7.65f);
    EXPECT_TRUE(std::isfinite(m_instance->GetImageIndex()));
}

// The new record starts from the hero's own first animation, and the "short" chosen before is not
// carried over. The pointer in first is stale once the sprite changes. A sprite without a skeleton
// leaves no record at all.
TEST_F(SkeletonInstances, ASpriteChangeRebuildsTheRecord)
{
    SkeletonInstance* first = Record();
    SkeletonInstance_SetAnimation(first, "short");
    m_instance->SetSpriteIndex(m_hero);
    ASSERT_NE(m_instance->m_skeleton, nullptr);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(Record(), 0), "walk");
    m_instance->SetSpriteIndex(m_bitmap);
    EXPECT_EQ(m_instance->m_skeleton, nullptr);
    EXPECT_EQ(m_instance->GetSkeletonInstance(), nullptr);
}

TEST_F(SkeletonInstances, ThePoseUpdateTurnsFrameStepsIntoAnimationTime)
{
    SkeletonInstance_SetAnimation(Record(), "third");  // period 10: rate 30 × 1/3 s
    struct Case {
        const char* what;
        // The period is 10 frames, so going forward from 9.5 to 0.5 is 10 - 9.5 + 0.5 = 1 frame,
        // and from 9.5 to 0 half a frame. From 0.5 to 9.5 the difference of 9 frames is taken as
        // it is, 9 / 30 = 0.3 s, and the direction drops to 0.
        float last;
        int32_t direction;
        float frame;
        int32_t newDirection;
        float seconds;
    } cases[] = {
        {"a long jump forward counts as a jump: direction 0, 9 frames", 0.5f, 1, 9.5f, 0, 0.3f},
        {"across the loop's end going forward: one frame", 9.5f, 1, 0.5f, 0, 1.0f / 30},
        {"to the start from near the end without a direction: half a frame", 9.5f, 0, 0.0f, 0, 0.5f / 30},
        {"a step back", 5.0f, -1, 4.0f, -1, -1.0f / 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own previous frame and direction, so their order does not matter.
        // Only the track time runs on, which is why its change is compared and not its value.
        Record()->lastFrame = c.last;
        Record()->lastDirection = c.direction;
        Record()->forceUpdate = true;
        float before = TrackTime();
        Update(c.frame);
        EXPECT_NEAR(TrackTime() - before, c.seconds, 1e-5);
        EXPECT_EQ(Record()->lastDirection, c.newDirection);
        EXPECT_EQ(Record()->lastFrame, c.frame);
        EXPECT_FALSE(Record()->forceUpdate);
    }
}

// An instance's own draw poses its own skeleton, outside any Draw event too: its image index wraps by
// its animation's 30 frames, it is the current skeleton instance for the draw only, and the one that
// was current before comes back.
TEST_F(SkeletonInstances, DrawingAnInstancePosesItsOwnSkeletonAtItsWrappedIndex)
{
    CSprite* sprite = Sprite_Data(m_sprite);
    CInstance* before = Add(m_object);
    CInstance* seenDrawing = nullptr;
    // The draw poses the skeleton, the pose update runs this event, and the body notes which
    // instance is current at that moment. The instance in before has the same object, hence the
    // check of self.
    AddEvent(m_object, EVENT_OTHER, ANIMATION_UPDATE, 0, {m_object});
    SetBody(0, [&](CInstance* self, CInstance*) {
        if (self == m_instance)
            seenDrawing = g_DrawingInstance;
    });
    struct Case {
        const char* what;
        void (*draw)(CSprite*, CInstance*);
        CInstance* current;
    } cases[] = {
        {"the transformed draw", [](CSprite* s, CInstance* i) { SpriteDraw_DrawInstance(s, i); }, nullptr},
        {"the simple draw", [](CSprite* s, CInstance* i) { SpriteDraw_DrawInstanceSimple(s, i); }, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seenDrawing = nullptr;
        g_DrawingInstance = c.current;
        m_instance->SetImageIndex(62.0f);
        // Both cases draw at the same image index, and unchanged inputs would otherwise apply
        // nothing the second time.
        Record()->forceUpdate = true;
        c.draw(sprite, m_instance);
        EXPECT_FLOAT_EQ(Record()->lastFrame, 2.0f) << "62 wrapped by 30 frames";
        EXPECT_EQ(seenDrawing, m_instance);
        EXPECT_EQ(g_DrawingInstance, c.current);
    }
}

TEST_F(SkeletonInstances, UnchangedInputsRunTheUpdateEventButAdvanceOnce)
{
    int updates = 0;
    AddEvent(m_object, EVENT_OTHER, ANIMATION_UPDATE, 0, {m_object});
    SetBody(0, [&](CInstance* self, CInstance* other) {
        EXPECT_EQ(self, m_instance);
        EXPECT_EQ(other, m_instance);
        updates++;
    });
    Update(3, 10, 20, 1, 1, 0, m_instance);
    float after = TrackTime();
    EXPECT_NEAR(after, 0.1f, 1e-6);
    Update(3, 10, 20, 1, 1, 0, m_instance);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(TrackTime(), after) << "the second update changed nothing";

    // Unchanged inputs apply nothing: a bone moved by hand stays until a forced update applies again.
    Record()->skeleton->bones[1].x = 99;
    // The default arguments repeat the frame and placement of the updates above; only the instance
    // is missing.
    Update(3);
    EXPECT_EQ(Record()->skeleton->bones[1].x, 99.0f);
    EXPECT_EQ(updates, 2) << "no instance, no event";
    // Seeking to frame 3 lands where the track already is. What counts is that it sets
    // forceUpdate, so the next update applies the animation and the bone returns to 3.
    SkeletonInstance_SetFrame(Record(), 0, 3);
    EXPECT_TRUE(Record()->forceUpdate);
    Update(3);
    EXPECT_EQ(Record()->skeleton->bones[1].x, 3.0f);

    // Mirroring goes to the skeleton's scale, the root keeps a positive one; the angle turns the root back.
    Update(3, 5, 6, -2, 0.5f, 30);
    const SkeletonPose* k = Record()->skeleton;
    // The sign and the size of a scale are split: -2 becomes -1 on the skeleton and 2 on the root
    // bone.
    EXPECT_EQ(k->scaleX, -1.0f);
    EXPECT_EQ(k->scaleY, 1.0f);
    EXPECT_EQ(k->bones[0].scaleX, 2.0f);
    EXPECT_EQ(k->bones[0].scaleY, 0.5f);
    EXPECT_EQ(k->bones[0].rotation, -30.0f);
    EXPECT_EQ(k->x, 5.0f);

    // An animation without length advances nothing but is still applied and placed.
    SkeletonInstance_SetAnimation(Record(), "still");
    float still = TrackTime();
    // No angle is given, so the root goes back from -30 to 0, which shows that the placement was
    // written although the track time stood still.
    Update(8, 40, 50);
    EXPECT_EQ(TrackTime(), still);
    EXPECT_EQ(Record()->skeleton->x, 40.0f);
    EXPECT_EQ(Record()->skeleton->bones[0].rotation, 0.0f);
}

// The animation-event map as key → value text.
std::map<std::string, std::string> MapContents(int32_t index)
{
    // Copies the entries as text, because the map is gone once the event is over. The lock is held
    // for the whole walk, and a null map gives an empty result.
    std::map<std::string, std::string> contents;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(index);
    for (DsMapEntry* e = map ? map->FindFirst() : nullptr; e; e = map->FindNext(&e->key)) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", e->value.real);
        contents[V_Text(e->key)] = RValue_Kind(&e->value) == VALUE_STRING ? V_Text(e->value) : number;
    }
    return contents;
}

TEST_F(SkeletonInstances, KeyedEventsReachScriptsOnlyWhileAnInstanceIsDrawn)
{
    std::vector<std::map<std::string, std::string>> seen;
    std::vector<int32_t> maps;
    AddEvent(m_object, EVENT_OTHER, ANIMATION_EVENT, 0, {m_object});
    SetBody(0, [&](CInstance* self, CInstance*) {
        EXPECT_EQ(self, m_instance);
        // The index is kept so that the test can check afterwards that the map was destroyed.
        maps.push_back(g_EventDataMap);
        seen.push_back(MapContents(g_EventDataMap));
    });
    Update(6);  // 0.2 s: no context, so the key at 0 is lost
    EXPECT_TRUE(seen.empty());

    // Keyed events need a current drawing instance. It is cleared right after the update, so the
    // rest of the test runs outside a draw again.
    g_DrawingInstance = m_instance;
    Update(24, 10, 20, 1, 1, 0, m_instance);  // 0.2 s → 0.8 s passes 0.25, 0.5 and 0.75
    g_DrawingInstance = nullptr;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::map<std::string, std::string>{
                           {"name", "beat"}, {"track", "0"}, {"integer", "7"}, {"float", "1.5"}, {"string", "data"}}));
    EXPECT_EQ(seen[1].at("name"), "tick");
    EXPECT_EQ(seen[1].at("string"), "") << "neither the key nor its event has a string";
    EXPECT_EQ(seen[2].at("string"), "own") << "the key's own string comes first";
    for (int32_t map : maps)
        EXPECT_EQ(Ds_Exists(map, DS_KIND_MAP), 0);
    EXPECT_EQ(g_EventDataMap, -1);

    // A temporary record posed outside any draw raises nothing.
    SkeletonInstance* temporary = SkeletonState_NewInstance(Sprite_Data(m_sprite)->m_skeleton);
    // Going from 0 to 24 / 30 = 0.8 s passes the same keys as above, but with no current instance
    // the count stays at 3.
    SkeletonInstance_Update(temporary, nullptr, nullptr, 24, 0, 0, 1, 1, 0);
    SkeletonInstance_Delete(temporary);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SkeletonInstances, TheBridgeDestroysOnlyItsOwnMap)
{
    int32_t replacement = -1;
    AddEvent(m_object, EVENT_OTHER, ANIMATION_EVENT, 0, {m_object});
    SetBody(0, [&](CInstance*, CInstance*) {
        // The body swaps the bridge's map for a new one under the same index. The index alone
        // therefore cannot tell the bridge whether the map is still its own, and destroying by
        // index would take the script's map.
        int32_t own = g_EventDataMap;
        DsMap_Destroy(own);
        replacement = DsMap_Create();
        EXPECT_EQ(replacement, own) << "the new map takes the freed slot";
    });
    g_DrawingInstance = m_instance;
    Update(9, 10, 20, 1, 1, 0, m_instance);  // passes the key at 0.25 s
    ASSERT_GE(replacement, 0);
    // The map is left to DS_FreeAll in TearDown.
    EXPECT_EQ(Ds_Exists(replacement, DS_KIND_MAP), 1) << "the script's own map stays";
    EXPECT_EQ(g_EventDataMap, -1);
}

// The body runs in the middle of SkeletonInstance_Update and takes away the record being updated,
// first by a sprite change and then by a copy. The update has to notice this after the event and
// stop without touching the old record. The pointer in old is stale after the first update, so the
// second one asks Record() again.
TEST_F(SkeletonInstances, ScriptsThatReplaceTheRecordDuringAnUpdateEndIt)
{
    CInstance* other = Add(m_object);
    other->SetSpriteIndex(m_hero);
    int calls = 0;
    AddEvent(m_object, EVENT_OTHER, ANIMATION_UPDATE, 0, {m_object});
    SetBody(0, [&](CInstance* self, CInstance*) {
        if (self != m_instance)
            return;
        calls++;
        if (calls == 1)
            self->SetSpriteIndex(m_hero);
        else
            self->CopyFrom(other, false);
    });
    g_DrawingInstance = m_instance;
    SkeletonInstance* old = Record();
    SkeletonInstance_Update(old, m_instance, nullptr, 3, 1, 2, 1, 1, 0);
    ASSERT_NE(m_instance->m_skeleton, nullptr);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(Record(), 0), "walk") << "the hero's record replaced it";
    SkeletonInstance_Update(Record(), m_instance, nullptr, 4, 1, 2, 1, 1, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_NE(m_instance->m_skeleton, other->m_skeleton);
}

TEST_F(SkeletonInstances, ACopyTakesAnimationSkinAttachmentsMixesAndPose)
{
    SkeletonInstance* source = Record();
    SkeletonInstance_SetAnimation(source, "short");
    SkeletonInstance_SetSkin(source, "other");
    std::vector<uint8_t> png = Skeleton_PagePng();
    // Built from iterators and not from a char pointer, since PNG data contains zero bytes that
    // would end the string early.
    Skeleton_WriteFile(m_bundle, "pic.png", std::string(png.begin(), png.end()));
    int32_t picture = Sprite_Add("pic.png", SpriteLoadOptions{});
    ASSERT_TRUE(SkeletonInstance_CreateSpriteAttachment(source, "patch", picture, 0, 0xFFFFFF, 1, 1, 1, 1, 0, 1));
    SkeletonInstance_SetAttachment(source, "hand", "patch", false);
    SkeletonInstance_SetMix(source, "one", "short", 0.3f);
    SkeletonInstance_SetCollisionDraw(source, true);
    // Gives the source the pose that is checked on the copy below: frame 4, x 30, a root scale of
    // 2 and a root rotation of -15.
    Update(4, 30, 40, 2, 1, 15);

    CInstance* copy = Add(m_object);
    copy->CopyFrom(m_instance, false);
    SkeletonInstance* r = static_cast<SkeletonInstance*>(copy->m_skeleton);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r, source);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, 0), "short");
    EXPECT_STREQ(SkeletonInstance_GetSkinName(r), "other");
    EXPECT_EQ(r->customCount, 1);
    const SkeletonAtlasPage& page = r->customAtlases[0]->pages[0];
    const SkeletonAtlasPage& from = source->customAtlases[0]->pages[0];
    // The texture is shared between the two records, while the attachment made from it is not, as
    // the slot check below shows.
    EXPECT_EQ(page.texture, from.texture);
    EXPECT_STREQ(page.name, from.name);
    EXPECT_GT(from.width, 0) << "the source's page has the size of the sprite frame's texture";
    EXPECT_EQ(page.width, from.width);
    EXPECT_EQ(page.height, from.height);
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(r, "hand"), "patch");
    EXPECT_NE(r->skeleton->slots[0].attachment, source->skeleton->slots[0].attachment) << "its own custom attachment";
    EXPECT_FLOAT_EQ(SkeletonAnimState_GetMix(r->state, SkeletonData_FindAnimation(r->data, "one"),
                        SkeletonData_FindAnimation(r->data, "short")),
        0.3f);
    EXPECT_TRUE(r->drawCollision);
    EXPECT_EQ(r->lastFrame, 4.0f);
    EXPECT_EQ(r->skeleton->x, 30.0f);
    EXPECT_EQ(r->skeleton->bones[0].scaleX, 2.0f);
    EXPECT_EQ(r->skeleton->bones[0].rotation, -15.0f);
    EXPECT_EQ(r->lastDirection, 0);
}

class SkeletonControl : public SkeletonInstances {
protected:
    // Calls a builtin with m_instance as its caller and leaves what it printed in m_log, replacing
    // the text of the previous call. The result belongs to the caller.
    RValue Call(BuiltinFunction f, std::vector<RValue> args)
    {
        testing::internal::CaptureStdout();
        RValue result = Builtin_CallFunction(f, std::move(args), m_instance);
        m_log = testing::internal::GetCapturedStdout();
        return result;
    }
    const SkeletonNatives& k = g_SkeletonNatives;
    std::string m_log;
};

TEST_F(SkeletonControl, AnimationsTracksSkinsAndFrames)
{
    SkeletonInstance* r = Record();
    // Setting answers true only when the switch mixes.
    EXPECT_FALSE(SkeletonInstance_SetAnimation(r, "short"));
    SkeletonInstance_SetMix(r, "short", "one", 0.2f);
    // A value to watch: the switch from "short" to "one" has a mix of 0.2 and keeps it, while
    // "one" to "third" has none and sets it back to 0.
    r->lastFrame = 6;
    EXPECT_TRUE(SkeletonInstance_SetAnimation(r, "one"));
    EXPECT_EQ(r->lastFrame, 6.0f) << "a mixed start keeps the frame sequence";
    EXPECT_FALSE(SkeletonInstance_SetAnimation(r, "third"));
    EXPECT_EQ(r->lastFrame, 0.0f);

    // A missing name answers false; the builtin then restarts track 0 at frame 0 and image_index 0.
    EXPECT_FALSE(SkeletonInstance_SetAnimation(r, "fly"));
    // The index and the frame are moved off 0 first, so that the restart shows. "third" stays on
    // the track because "fly" does not exist.
    m_instance->SetImageIndex(5);
    SkeletonInstance_SetFrame(r, 0, 4);
    Call(k.animationSet, {V_String("fly")});
    EXPECT_EQ(m_instance->GetImageIndex(), 0.0f);
    EXPECT_EQ(SkeletonInstance_GetFrame(r, 0), 0.0f);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, 0), "third");

    // Other tracks answer false and leave the current animation.
    EXPECT_FALSE(SkeletonInstance_SetAnimationOnTrack(r, "one", 3));
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, 3), "one");
    EXPECT_EQ(r->currentAnimation, SkeletonData_FindAnimation(r->data, "third"));
    // Tracks outside the state clear nothing and read "" and 0.
    SkeletonInstance_ClearTrack(r, 40);
    SkeletonInstance_ClearTrack(r, -1);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, 40), "");
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, -1), "");
    EXPECT_EQ(SkeletonInstance_GetFrame(r, 40), 0.0f);
    // For a track outside the state the frame passed in comes back unchanged, whereas a successful
    // seek answers the time in seconds.
    EXPECT_EQ(SkeletonInstance_SetFrame(r, 40, 7), 7.0f);
    SkeletonInstance_ClearTrack(r, 3);
    EXPECT_STREQ(SkeletonInstance_GetAnimationName(r, 3), "");

    // No skin name sets the default skin.
    SkeletonInstance_SetSkin(r, "other");
    EXPECT_STREQ(SkeletonInstance_GetSkinName(r), "other");
    SkeletonInstance_SetSkin(r, nullptr);
    EXPECT_STREQ(SkeletonInstance_GetSkinName(r), "default");

    // A 1 s animation at 60 fps after 1.5 s is at frame 30; seeking wraps and answers the time.
    FrameTimer_SetFPS(&g_GameTimer, 60);
    SkeletonInstance_SetAnimation(r, "one");
    r->state->tracks[0].trackTime = 1.5f;
    EXPECT_FLOAT_EQ(SkeletonInstance_GetFrame(r, 0), 30.0f);
    r->forceUpdate = false;
    // 75 / 60 = 1.25 s wraps to 0.25 s, and -15 / 60 = -0.25 s wraps up to 0.75 s, so a negative
    // frame counts back from the end.
    EXPECT_FLOAT_EQ(SkeletonInstance_SetFrame(r, 0, 75), 0.25f);
    EXPECT_FLOAT_EQ(r->state->tracks[0].trackTime, 0.25f);
    EXPECT_TRUE(r->forceUpdate);
    EXPECT_FLOAT_EQ(SkeletonInstance_SetFrame(r, 0, -15), 0.75f);

    // An empty animation: frame 0, and seeking changes nothing.
    SkeletonInstance_SetAnimation(r, "still");
    r->forceUpdate = false;
    EXPECT_EQ(SkeletonInstance_GetFrame(r, 0), 0.0f);
    EXPECT_EQ(SkeletonInstance_SetFrame(r, 0, 12), 12.0f);
    EXPECT_FALSE(r->forceUpdate);
    r->lastFrame = 5;
    // Without a length no frame can be worked out from the time of 2 s, so the last frame falls to
    // 0 and does not stay at 5.
    SkeletonInstance_UpdateAtTime(r, 2.0f, 0, 0, 1, 1, 0);
    EXPECT_EQ(r->lastFrame, 0.0f);
}

TEST_F(SkeletonControl, FrameCountsEventFramesAndWarnings)
{
    FrameTimer_SetFPS(&g_GameTimer, 30);
    // 15.3 + 0.5 = 15.8 is cut to 15, so the count is rounded to the nearest frame.
    EXPECT_EQ(Call(k.animationGetFrames, {V_String("short")}).real, 15.0) << "trunc(0.51 × 30 + 0.5)";
    FrameTimer_SetFPS(&g_GameTimer, 60);
    double frames[4];
    // "beat" is keyed at 0.25 and 0.75 s, which at 60 frames a second are frames 15 and 45. The
    // answer is the count, and only that many entries of the array are read.
    EXPECT_EQ(SkeletonInstance_GetEventFrames(Record(), "one", "beat", frames, 4), 2);
    EXPECT_EQ(frames[0], 15.0);
    EXPECT_EQ(frames[1], 45.0);

    struct Case {
        BuiltinFunction function;
        std::vector<const char*> args;
        // The whole printed text is compared, and an empty one means that the call must print
        // nothing. The event cases go from a missing animation to one without events to one
        // without this event.
        std::string log;
    } cases[] = {
        {k.animationGetEventFrames, {"fly", "beat"}, "WARNING: Could not find animation \"fly\"\n"},
        {k.animationGetEventFrames, {"short", "beat"}, "WARNING: Could not find any events in animation \"short\"\n"},
        {k.animationGetEventFrames, {"one", "boom"},
            "WARNING: Could not find event with name \"boom\" in animation \"one\"\n"},
        {k.animationGetDuration, {"fly"}, "WARNING: Could not find animation \"fly\"\n"},
        {k.animationGetFrames, {"fly"}, "WARNING: Could not find animation \"fly\"\n"},
        {k.animationGetDuration, {"one"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (const char* a : c.args)
            args.push_back(V_String(a));
        RValue r = Call(c.function, args);
        // The result is released whatever its kind; m_log already holds the text of this call
        // alone.
        RValue_Release(&r);
        EXPECT_EQ(m_log, c.log);
    }
}

}  // namespace
