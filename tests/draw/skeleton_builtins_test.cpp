// The skeleton-sprite builtins on an instance of a small skeleton sprite and on one without: results,
// console lines and runtime errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rvalue.h"
#include "data/ds_native.h"
#include "draw/draw_setup.h"
#include "draw/skeleton_builtins.h"
#include "draw/skeleton_draw.h"
#include "draw/sprite_runtime.h"
#include "format/game_file.h"
#include "os/load_save.h"
#include "os/timing.h"
#include "support/room_fixture.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "support/skeleton_fixture.h"
#include "skeleton/skeleton_pose.h"
#include "sprite/sprite_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// Calls the skeleton builtins straight from their native table, with a caller that has a skeleton
// sprite, one that has none, or no caller at all. SetUp writes a small skeleton and a picture into
// a scratch bundle and loads both as sprites, then adds the two instances. Tests go through Call,
// which keeps the console output of the latest builtin in m_log; Real, Text and Items build on it
// and check or convert the result. Because each call replaces m_log, a message has to be checked
// before the next builtin runs.
class SkeletonBuiltins : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        // Must come before the sprites are added, since they are named without a directory. The
        // slash is part of the prefix.
        LoadSave_SetBundlePrefix((m_bundle.Path() + "/").c_str());
        Skeleton_WriteFile(m_bundle, "hero.json", SKELETON_JSON);
        Skeleton_WriteFile(m_bundle, "hero.atlas", SKELETON_ATLAS);
        // Keeps the loader's console output out of the test log; the text is thrown away.
        testing::internal::CaptureStdout();
        m_sprite = Sprite_Add("hero.json", SpriteLoadOptions{});
        testing::internal::GetCapturedStdout();
        ASSERT_GE(m_sprite, 0);
        std::vector<uint8_t> png = Skeleton_PagePng();
        Skeleton_WriteFile(m_bundle, "pic.png", std::string(png.begin(), png.end()));
        m_bitmapSprite = Sprite_Add("pic.png", SpriteLoadOptions{});
        ASSERT_GE(m_bitmapSprite, 0);
        m_savedFormat = GameData_NewFormat;
        GameData_NewFormat = true;
        m_vectorSprite = Sprite_Create();
        // Just the kind is set and no vector content is loaded, which is enough for the test that
        // such a sprite is refused as an attachment.
        Sprite_Data(m_vectorSprite)->m_kind = SPRITE_KIND_VECTOR;
        int32_t object = Object_Add("obj_skeleton");
        m_skeletal = Add(object);
        m_skeletal->i_spriteindex = m_sprite;
        m_plain = Add(object);
        // The timer is global and one test changes it to 25, so the rate is set again for each
        // test. Frame numbers below depend on it.
        FrameTimer_SetFPS(&g_GameTimer, 30);
    }
    void TearDown() override
    {
        GameData_NewFormat = m_savedFormat;
        RoomFixture::TearDown();
        // Comes after the room's teardown, so the sprites are still there while that runs.
        Sprite_Free();
        DS_FreeAll();
        LoadSave_SetBundlePrefix(nullptr);
    }

    // The builtin's result for the instance; console output in m_log.
    RValue Call(BuiltinFunction f, CInstance* self, std::vector<RValue> args)
    {
        RValue result;
        testing::internal::CaptureStdout();
        try {
            result = Builtin_CallFunction(f, std::move(args), self);
        } catch (...) {
            // GoogleTest allows one stdout capture at a time, so it has to end before the error
            // travels on. Without this, the next Call after a raised error would abort the test
            // program.
            m_log = testing::internal::GetCapturedStdout();
            throw;
        }
        m_log = testing::internal::GetCapturedStdout();
        return result;
    }
    double Real(BuiltinFunction f, CInstance* self, std::vector<RValue> args)
    {
        RValue r = Call(f, self, std::move(args));
        EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
        return r.real;
    }
    std::string Text(BuiltinFunction f, CInstance* self, std::vector<RValue> args)
    {
        RValue r = Call(f, self, std::move(args));
        std::string text = RValue_Kind(&r) == VALUE_STRING ? V_Text(r) : "<not text>";
        RValue_Release(&r);
        return text;
    }
    // The array's elements as text ("%g" for numbers).
    std::vector<std::string> Items(BuiltinFunction f, CInstance* self, std::vector<RValue> args)
    {
        RValue r = Call(f, self, std::move(args));
        std::vector<std::string> items;
        EXPECT_EQ(RValue_Kind(&r), VALUE_ARRAY);
        // The kind is tested again in the loop condition because the expectation above does not
        // stop the function; any other kind gives an empty list.
        for (int32_t i = 0; RValue_Kind(&r) == VALUE_ARRAY && i < r.arr->m_length; i++) {
            const RValue& v = r.arr->m_items[i];
            char number[32];
            // %g drops trailing zeros, so 6.25 becomes "6.25" and a zero becomes "0", the forms
            // the tests compare with.
            std::snprintf(number, sizeof number, "%g", v.real);
            items.push_back(RValue_Kind(&v) == VALUE_STRING ? V_Text(v) : number);
        }
        RValue_Release(&r);
        return items;
    }

    const SkeletonNatives& k = g_SkeletonNatives;
    TempDir m_bundle;
    int32_t m_sprite = -1, m_bitmapSprite = -1, m_vectorSprite = -1;
    CInstance* m_skeletal = nullptr;
    CInstance* m_plain = nullptr;
    std::string m_log;
    bool m_savedFormat = false;
};

TEST_F(SkeletonBuiltins, WithoutASkeletonEveryMemberGivesItsDefault)
{
    // An instance whose sprite is no skeleton, and a struct method's self, which is no instance at all.
    auto* structSelf = new ZyObjectBase(0, VALUE_UNSET);
    // The cast passes an object that is no CInstance, so a builtin has to notice this before it
    // reads any instance member. Both callers must get the same defaults.
    CInstance* callers[] = {m_plain, reinterpret_cast<CInstance*>(structSelf)};
    for (CInstance* self : callers) {
        SCOPED_TRACE(self == m_plain ? "plain instance" : "struct");
        // The plain setter answers 0 here, while the extended one below answers -1.
        EXPECT_EQ(Real(k.animationSet, self, {V_String("walk")}), 0.0);
        EXPECT_EQ(Real(k.animationMix, self, {V_String("walk"), V_String("idle"), V_Real(0.5)}), -1.0);
        EXPECT_EQ(Real(k.animationSetExt, self, {V_String("walk"), V_Real(1)}), -1.0);
        EXPECT_EQ(Real(k.animationGetFrame, self, {V_Real(0)}), -1.0);
        // The default is still an array, holding the single number -1, so a script can index the
        // result in either case.
        EXPECT_EQ(Items(k.animationGetEventFrames, self, {V_String("walk"), V_String("step")}),
            (std::vector<std::string>{"-1"}));
        EXPECT_EQ(Text(k.animationGet, self, {}), "");
        EXPECT_EQ(Text(k.skinGet, self, {}), "");
        EXPECT_EQ(Text(k.attachmentGet, self, {V_String("body")}), "");
        EXPECT_EQ(Real(k.skinSet, self, {V_String("gold")}), -1.0);
        EXPECT_EQ(Real(k.slotColourGet, self, {V_String("body")}), -1.0);
        EXPECT_EQ(Real(k.slotAlphaGet, self, {V_String("body")}), -1.0);
        EXPECT_EQ(Real(k.boneDataGet, self, {V_String("arm"), V_Real(-1)}), -1.0);
        RValue found = Call(k.findSlot, self, {V_Real(0), V_Real(0), V_Real(-1)});
        EXPECT_TRUE(Builtin_GivesUndefined(found)) << "no slot query without a skeleton caller";
    }
    // Asking must not build a skeleton for the plain instance as a side effect.
    EXPECT_EQ(m_plain->m_skeleton, nullptr);
    delete structSelf;
}

TEST_F(SkeletonBuiltins, AnimationsFramesAndEvents)
{
    EXPECT_EQ(Text(k.animationGet, m_skeletal, {}), "walk") << "the first animation starts at creation";
    EXPECT_EQ(Real(k.animationSet, m_skeletal, {V_String("idle")}), 1.0);
    EXPECT_EQ(Text(k.animationGet, m_skeletal, {}), "idle");
    // Frame 45 lies inside the animation: idle lasts 2 s, which is 60 frames at 30 per second.
    EXPECT_EQ(Real(k.animationSetFrame, m_skeletal, {V_Real(0), V_Real(45)}), 0.0);
    EXPECT_FLOAT_EQ(float(Real(k.animationGetFrame, m_skeletal, {V_Real(0)})), 45.0f);

    // An unknown animation resets the image index and the frame.
    m_skeletal->SetImageIndex(7.0f);
    EXPECT_EQ(Real(k.animationSet, m_skeletal, {V_String("fly")}), 1.0);
    EXPECT_EQ(m_skeletal->GetImageIndex(), 0.0f);
    EXPECT_EQ(Real(k.animationGetFrame, m_skeletal, {V_Real(0)}), 0.0);
    // The failed request still answered 1 and reset the frame, yet idle stays the current
    // animation.
    EXPECT_EQ(Text(k.animationGet, m_skeletal, {}), "idle");

    // The number picks the track. Track 2 is set, read and cleared here, and reads as an empty
    // name once cleared.
    EXPECT_EQ(Real(k.animationSetExt, m_skeletal, {V_String("walk"), V_Real(2)}), 1.0);
    EXPECT_EQ(Text(k.animationGetExt, m_skeletal, {V_Real(2)}), "walk");
    EXPECT_EQ(Real(k.animationClear, m_skeletal, {V_Real(2)}), 0.0);
    EXPECT_EQ(Text(k.animationGetExt, m_skeletal, {V_Real(2)}), "");

    EXPECT_FLOAT_EQ(float(Real(k.animationGetDuration, m_skeletal, {V_String("idle")})), 2.0f);
    EXPECT_EQ(Real(k.animationGetDuration, m_skeletal, {V_String("fly")}), 0.0);
    EXPECT_EQ(m_log, "WARNING: Could not find animation \"fly\"\n");
    // At 25 frames per second walk's 0.5 s gives 12.5 frames, a half that shows the rounding up to
    // 13. The event frames below are not rounded: 6.25 is 0.25 s × 25 and 12.5 is 0.5 s × 25.
    FrameTimer_SetFPS(&g_GameTimer, 25);
    EXPECT_EQ(Real(k.animationGetFrames, m_skeletal, {V_String("walk")}), 13.0) << "0.5 s × 25, rounded";
    EXPECT_EQ(Real(k.animationGetFrames, m_skeletal, {V_String("fly")}), 0.0);
    EXPECT_EQ(Items(k.animationGetEventFrames, m_skeletal, {V_String("walk"), V_String("step")}),
        (std::vector<std::string>{"6.25", "12.5"}));
    // An existing animation without the named event gives the same single -1 as a caller without a
    // skeleton.
    EXPECT_EQ(Items(k.animationGetEventFrames, m_skeletal, {V_String("idle"), V_String("step")}),
        (std::vector<std::string>{"-1"}));
    EXPECT_EQ(Real(k.animationMix, m_skeletal, {V_String("walk"), V_String("idle"), V_Real(0.25)}), 1.0);
    const SkeletonInstance* r = m_skeletal->GetSkeletonInstance();
    // Reads the mix back from the animation state, from walk to idle, because the builtin's answer
    // of 1 does not show which pair was stored.
    EXPECT_FLOAT_EQ(SkeletonAnimState_GetMix(r->state, SkeletonData_FindAnimation(r->data, "walk"),
                        SkeletonData_FindAnimation(r->data, "idle")),
        0.25f);
}

TEST_F(SkeletonBuiltins, SkinsAttachmentsAndSlotColours)
{
    EXPECT_EQ(Text(k.skinGet, m_skeletal, {}), "default");
    EXPECT_EQ(Real(k.skinSet, m_skeletal, {V_String("gold")}), 1.0);
    EXPECT_EQ(Text(k.skinGet, m_skeletal, {}), "gold");
    EXPECT_EQ(Text(k.attachmentGet, m_skeletal, {V_String("body")}), "torso");
    EXPECT_EQ(Real(k.attachmentSet, m_skeletal, {V_String("hand"), V_String("fist")}), 1.0);
    EXPECT_EQ(Text(k.attachmentGet, m_skeletal, {V_String("hand")}), "fist");

    // A sprite index makes an attachment named like the sprite; a number naming no sprite clears.
    EXPECT_EQ(Real(k.attachmentSet, m_skeletal, {V_String("hand"), V_Real(m_bitmapSprite)}), 1.0);
    EXPECT_EQ(Text(k.attachmentGet, m_skeletal, {V_String("hand")}), Sprite_GetName(m_bitmapSprite));
    EXPECT_EQ(Real(k.attachmentSet, m_skeletal, {V_String("hand"), V_Real(9999)}), 1.0);
    EXPECT_EQ(Text(k.attachmentGet, m_skeletal, {V_String("hand")}), "");

    EXPECT_EQ(Real(k.attachmentCreate, m_skeletal,
                  {V_String("wing"), V_Real(m_vectorSprite), V_Real(0), V_Real(0), V_Real(0), V_Real(1), V_Real(1), V_Real(0)}),
        -1.0);
    EXPECT_EQ(m_log, "ERROR: Sprite '" + std::string(Sprite_GetName(m_vectorSprite))
                         + "' is not valid for use as an attachment (must be a bitmap)\n");
    // Held in a variable and passed by copy. The third value is the subimage, the one that the
    // refused call after it makes negative.
    std::vector<RValue> create{V_String("wing"), V_Real(m_bitmapSprite), V_Real(0), V_Real(0), V_Real(0), V_Real(1),
        V_Real(1), V_Real(0)};
    EXPECT_EQ(Real(k.attachmentCreate, m_skeletal, create), 1.0);
    EXPECT_EQ(Real(k.attachmentCreate, m_skeletal,
                  {V_String("wing2"), V_Real(m_bitmapSprite), V_Real(-1), V_Real(0), V_Real(0), V_Real(1), V_Real(1), V_Real(0)}),
        -1.0) << "negative subimage";
    // Relies on the attachment created above, and puts it in a different slot from the one used so
    // far.
    EXPECT_EQ(Real(k.attachmentSet, m_skeletal, {V_String("body"), V_String("wing")}), 1.0);
    EXPECT_EQ(Text(k.attachmentGet, m_skeletal, {V_String("body")}), "wing");

    // 4278190080 is 0xFF000000, so the expected value is 0xFF0080FF. The top byte is full although
    // the slot's own alpha is 64 / 255, which slotAlphaGet reports separately.
    EXPECT_EQ(Real(k.slotColourGet, m_skeletal, {V_String("body")}), 4278190080.0 + 0x80FF);
    // A slot that does not exist reads as 0xFFFFFFFF, with an alpha of 1 on the next line.
    EXPECT_EQ(Real(k.slotColourGet, m_skeletal, {V_String("tail")}), 4294967295.0);
    EXPECT_EQ(Real(k.slotAlphaGet, m_skeletal, {V_String("tail")}), 1.0);
    EXPECT_FLOAT_EQ(float(Real(k.slotAlphaGet, m_skeletal, {V_String("body")})), 64.0f / 255.0f);
    EXPECT_EQ(Real(k.slotColourSet, m_skeletal, {V_String("hand"), V_Real(0x0000FF), V_Real(0.5)}), 1.0);
    // Setting an alpha of 0.5 leaves the top byte of the colour at 0xFF; the alpha is seen through
    // its own getter.
    EXPECT_EQ(Real(k.slotColourGet, m_skeletal, {V_String("hand")}), 4278190080.0 + 0xFF);
    EXPECT_FLOAT_EQ(float(Real(k.slotAlphaGet, m_skeletal, {V_String("hand")})), 0.5f);

    int32_t map = DsMap_Create();
    EXPECT_EQ(Real(k.boneDataGet, m_skeletal, {V_String("arm"), V_Real(map)}), 1.0);
    // With a skeleton present a bad map or bone answers 0; the -1 of the first test stands for a
    // caller without one.
    EXPECT_EQ(Real(k.boneDataGet, m_skeletal, {V_String("arm"), V_Real(-1)}), 0.0) << "no map";
    EXPECT_EQ(Real(k.boneStateGet, m_skeletal, {V_String("leg"), V_Real(map)}), 0.0) << "no bone";
}

TEST_F(SkeletonBuiltins, BoundsDrawsAndTheSlotQuery)
{
    EXPECT_EQ(Items(k.getBounds, m_skeletal, {V_Real(-1)}), (std::vector<std::string>{"0", ""}));
    EXPECT_EQ(Items(k.getMinMax, m_skeletal, {}), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(Real(k.getNumBounds, m_skeletal, {}), 0.0);

    // Fills the arguments after the id with zeros up to the wanted count, so a test can choose a
    // complete call or a short one.
    auto draw = [&](double id, int count) {
        std::vector<RValue> args{V_Real(id)};
        while (int(args.size()) < count)
            args.push_back(V_Real(0));
        return Real(k.drawInstance, m_skeletal, args);
    };
    EXPECT_EQ(draw(987654, 11), -1.0);
    EXPECT_EQ(m_log, "skeleton_draw_instance: could not find specified instance 987654\n");
    EXPECT_EQ(draw(m_plain->i_id, 11), -1.0);
    EXPECT_EQ(m_log, "skeleton_draw_instance: specified instance " + std::to_string(m_plain->i_id)
                         + " does not have skeleton data\n");
    // The same instance gave a message with eleven arguments. The empty log shows that the count
    // is checked before the instance is examined.
    EXPECT_EQ(draw(m_plain->i_id, 4), -1.0);
    EXPECT_EQ(m_log, "") << "fewer than eleven arguments draw nothing";
    // A valid call answers -1 as well, so the empty log is what tells it from the refusals above.
    EXPECT_EQ(draw(m_skeletal->i_id, 11), -1.0);
    EXPECT_EQ(m_log, "");

    int32_t list = DsList_Create();
    RValue found = Call(k.findSlot, m_skeletal, {V_Real(0), V_Real(0), V_Real(list)});
    EXPECT_TRUE(Builtin_GivesUndefined(found));
    // The builtin gives undefined even for a skeleton caller, so the query's outcome is checked on
    // the function itself. The three calls that follow each spoil one argument of this one: the
    // instance, the list, then the sprite.
    EXPECT_TRUE(SpriteDraw_FindSkeletonSlots(Sprite_Data(m_sprite), m_skeletal, list, 0, 0));
    EXPECT_FALSE(SpriteDraw_FindSkeletonSlots(Sprite_Data(m_sprite), nullptr, list, 0, 0));
    EXPECT_FALSE(SpriteDraw_FindSkeletonSlots(Sprite_Data(m_sprite), m_skeletal, -1, 0, 0));
    EXPECT_FALSE(SpriteDraw_FindSkeletonSlots(Sprite_Data(m_bitmapSprite), m_skeletal, list, 0, 0));

    // Works without a caller, so the switch does not belong to an instance. The test ends with it
    // on, so that later tests do not inherit the off state.
    EXPECT_EQ(Real(k.enableBlendModes, nullptr, {V_Real(0)}), -1.0);
    EXPECT_EQ(Real(k.getEnableBlendModes, nullptr, {}), 0.0);
    EXPECT_EQ(Real(k.enableBlendModes, nullptr, {V_Real(1)}), -1.0);
    EXPECT_EQ(Real(k.getEnableBlendModes, nullptr, {}), 1.0);
}

TEST_F(SkeletonBuiltins, ListsAppendInDataOrderAndRefuseOtherKindsAndFreedLists)
{
    int32_t list = DsList_Create();
    // An entry placed beforehand shows that the builtins append and do not clear the list.
    DsList_AddString(list, "kept");
    EXPECT_EQ(Real(k.animationList, nullptr, {V_Real(m_sprite), V_Real(list)}), -1.0);
    EXPECT_EQ(Real(k.boneList, nullptr, {V_Real(m_sprite), V_Real(list)}), -1.0);
    // One kept entry, two animations and two bones make 5. Index 2 is therefore the second
    // animation and index 4 the second bone.
    ASSERT_EQ(DsList_Size(list), 5);
    EXPECT_STREQ(DsList_GetString(list, 0), "kept");
    EXPECT_STREQ(DsList_GetString(list, 2), "idle");
    EXPECT_STREQ(DsList_GetString(list, 4), "arm");
    // Adds one entry for each of the two slots, 5 to 7; the instance form below adds two more, 7
    // to 9.
    EXPECT_EQ(Real(k.slotData, nullptr, {V_Real(m_sprite), V_Real(list)}), 1.0);
    EXPECT_EQ(DsList_Size(list), 7);
    EXPECT_EQ(Real(k.slotDataInstance, m_skeletal, {V_Real(list)}), 1.0);
    EXPECT_EQ(DsList_Size(list), 9);

    struct Case {
        BuiltinFunction function;
        const char* message;
    } cases[] = {
        {k.animationList, "skeleton_animation_list: Sprite is not a Skeleton"},
        {k.skinList, "skeleton_skin_list: Sprite is not a Skeleton"},
        {k.boneList, "skeleton_bone_list: Sprite is not a Skeleton"},
        {k.slotList, "skeleton_slot_list: Sprite is not a Skeleton"},
        {k.slotData, "skeleton_slot_map: Sprite is not a Skeleton"},
    };
    // An index that was valid once. No list is created after it is destroyed, so the number cannot
    // be in use again when the cases run.
    int32_t freed = DsList_Create();
    DsList_Destroy(freed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each call has one bad argument, first the sprite and then the list, so the error can be
        // traced to it. The text is searched for, not compared, as the message may hold more
        // around it.
        EXPECT_NE(Raised([&] { Call(c.function, nullptr, {V_Real(m_bitmapSprite), V_Real(list)}); }).find(c.message),
            std::string::npos);
        EXPECT_NE(Raised([&] { Call(c.function, nullptr, {V_Real(m_sprite), V_Real(freed)}); })
                      .find("Data structure with index does not exist."),
            std::string::npos);
    }
    // Tested outside the table because it takes the skeleton from its caller and has no sprite
    // argument.
    EXPECT_NE(Raised([&] { Call(k.slotDataInstance, m_skeletal, {V_Real(freed)}); })
                  .find("Data structure with index does not exist."),
        std::string::npos);
}

}  // namespace
