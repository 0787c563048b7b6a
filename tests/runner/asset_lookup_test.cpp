/*
 * Builds one small game file whose assets partly share names, loads it, and checks lookups from a
 * name to an index and kind and from an index and kind back to a name. LoadEveryKind writes the
 * file, runs the load and then changes the timelines at run time, so it must come first in a test.
 * The lookups read global tables, which the fixture clears after each test. The last test loads
 * with an extra header flag and reads the same names from a global object, where name collisions
 * can resolve differently.
 */
#include "draw/draw_setup.h"
#include "room/room_setup.h"
#include "runner/asset_lookup.h"

#include <string>

#include "anim/timeline_table.h"
#include "audio/sound_entry.h"
#include "core/object_base.h"
#include "core/run_state.h"
#include "draw/font.h"
#include "support/game_load_fixture.h"
#include "gamedata/gamedata_audio.h"
#include "gamedata/gamedata_fonts.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_paths.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_sprites.h"
#include "instance/object_table.h"
#include "instance/path_table.h"
#include "script/code_constant.h"
#include "sprite/sprite_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "anim/anim_setup.h"

namespace {

class AssetLookup : public GameLoadTest {
protected:
    // The asset tables and the script constants are global, so without this a test would find the
    // names left by the one before it. The base teardown runs last.
    void TearDown() override
    {
        Sprite_Init();
        Background_Free();
        Path_FreeAll();
        Font_Init();
        TimeLine_Free();
        Object_FreeAll();
        SoundTables_FreeAll();
        Code_Constant_Free();
        GameLoadTest::TearDown();
    }

    // One file with names shared across kinds; a timeline made at run time.
    void LoadEveryKind(uint32_t infoFlags = 0)
    {
        GDHeader header;
        header.infoFlags = infoFlags;
        GDWriter w = Begin(header);
        GDObject object;
        object.name = "a";
        GDObject second;
        second.name = "obj_b";
        GD_WriteObjects(w, {object, second}, 15);
        GDSprite sprite;
        // Shares its name with object 0. It is written second below and so becomes sprite 1, which
        // keeps a sprite answer (1) distinguishable from an object answer (0).
        sprite.name = "a";
        GDSprite other;
        other.name = "spr_only";
        GD_WriteSprites(w, {other, sprite}, true);
        // Sounds 0 and 2 share a name with a different one between them, so a lookup answering 2
        // shows that the later sound was taken.
        GDSound s1, s2, s3;
        s1.name = "s";
        s2.name = "snd_mid";
        s3.name = "s";
        GD_WriteSounds(w, {s1, s2, s3});
        GDBackground background;
        background.name = "bg_tiles";
        background.hasItem = false;
        GD_WriteBackgrounds(w, {background});
        GDPath empty, path;
        // Slot 0 holds no path but still uses up an index, so "pth_loop" is path 1.
        empty.present = false;
        path.name = "pth_loop";
        GD_WritePaths(w, {empty, path});
        GDFont font;
        font.name = "fnt_hud";
        GD_WriteFonts(w, {font}, true);
        // Slots 0 to 4: "other", an empty one, "go", "go" without the prefix, and "go" again.
        // Script indices are reported with 100000 added, so slot 2 is expected as 100002.
        GD_WriteScripts(w, {{true, "qsl_Script_other", 0}, {false, nullptr, 0}, {true, "qsl_Script_go", 0},
                            {true, "go", 0}, {true, "qsl_Script_go", 0}});
        GDRoom room;
        room.name = "rm_main";
        GD_WriteRooms(w, {room});
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        // Two timelines get indices 0 and 1. Deleting 0 empties that slot without moving the
        // other, which keeps index 1 and its generated name.
        TimeLine_Add();
        TimeLine_Add();
        TimeLine_Delete(0);
    }

    // Passes the name as the single string argument. The caller owns the result and must release
    // it when it is a string.
    static RValue Call(void (*f)(RValue&, CInstance*, CInstance*, int, RValue*), const std::string& name)
    {
        return Builtin_CallFunction(f, {V_String(name.c_str())});
    }
};

TEST_F(AssetLookup, NamesAcrossEveryTable)
{
    LoadEveryKind();
    // Each row is checked through the native lookup and through both builtins. The misses cover a
    // difference in case only, the empty name, a very long name, and a script name given with its
    // stored prefix.
    struct Case {
        std::string name;
        int32_t index;
        int32_t kind;
    } cases[] = {
        {"a", 0, ASSET_OBJECT},               // the object before the sprite
        {"obj_b", 1, ASSET_OBJECT},
        {"spr_only", 0, ASSET_SPRITE},
        {"s", 2, ASSET_SOUND},                // the later sound
        {"snd_mid", 1, ASSET_SOUND},
        {"bg_tiles", 0, ASSET_BACKGROUND},
        {"pth_loop", 1, ASSET_PATH},
        {"fnt_hud", 0, ASSET_FONT},
        {"__newtimeline1", 1, ASSET_TIMELINE}, // left in place by the deletion
        {"go", 100002, ASSET_SCRIPT},         // the first slot stored with the prefix
        {"other", 100000, ASSET_SCRIPT},
        {"qsl_Script_go", -1, ASSET_NONE},
        {"rm_main", 0, ASSET_ROOM},
        {"A", -1, ASSET_NONE},
        {"", -1, ASSET_NONE},
        {std::string(5000, 'g'), -1, ASSET_NONE},
    };
    for (const Case& c : cases) {
        // A marker value: the lookup has to write the kind on a miss too, so 99 surviving the call
        // fails the check.
        int32_t kind = 99;
        // Only the first 20 characters are printed, which keeps the 5000-character name out of the
        // failure message.
        EXPECT_EQ(Asset_FindByName(c.name.c_str(), &kind), c.index) << c.name.substr(0, 20);
        EXPECT_EQ(kind, c.kind) << c.name.substr(0, 20);
        RValue index = Call(F_AssetGetIndex, c.name);
        RValue type = Call(F_AssetGetType, c.name);
        EXPECT_EQ(index.real, c.index) << c.name.substr(0, 20);
        EXPECT_EQ(type.real, c.kind) << c.name.substr(0, 20);
    }
}

TEST_F(AssetLookup, NameOfAnIndexAndKind)
{
    LoadEveryKind();
    // Scripts answer to the slot number with or without the added 100000, so 2 and 100002 both
    // give "go". Slot 3 gives "go" as well, because the prefix is dropped from slot 2's name. An
    // index past the end, such as object 7, has no name.
    struct Case {
        int32_t index;
        int32_t kind;
        const char* name; // null: none
    } cases[] = {
        {0, ASSET_OBJECT, "a"},
        {7, ASSET_OBJECT, nullptr},
        {1, ASSET_SPRITE, "a"},
        {0, ASSET_SOUND, nullptr},            // sounds have no name by index
        {0, ASSET_ROOM, "rm_main"},
        {0, ASSET_BACKGROUND, "bg_tiles"},
        {0, ASSET_PATH, nullptr},             // empty slot
        {1, ASSET_PATH, "pth_loop"},
        {100002, ASSET_SCRIPT, "go"},
        {2, ASSET_SCRIPT, "go"},
        {3, ASSET_SCRIPT, "go"},
        {100001, ASSET_SCRIPT, nullptr},      // empty slot
        {-1, ASSET_SCRIPT, nullptr},
        {0, ASSET_FONT, "fnt_hud"},
        {0, ASSET_TIMELINE, nullptr},          // emptied by the deletion
        {1, ASSET_TIMELINE, "__newtimeline1"},
        {0, 9, nullptr},
        {0, 13, nullptr},
        {0, ASSET_SEQUENCE, nullptr},
    };
    for (const Case& c : cases) {
        const char* name = Asset_GetName(c.index, c.kind);
        EXPECT_EQ(name ? std::string(name) : "<none>", c.name ? c.name : "<none>") << c.index << " " << c.kind;
    }
}

TEST_F(AssetLookup, ConstantsAnswerNamesNoAssetHas)
{
    LoadEveryKind();
    Code_Constant_DefineReal("c_speed", 3);
    // Defining the name again replaces the value, so the lookup below expects 4 and not 3.
    Code_Constant_DefineReal("c_speed", 4);
    Code_Constant_DefineReal("a", 9); // an asset of the name wins
    RValue text = V_String("hello");
    Code_Constant_Define("c_text", &text);
    // The constant is still found and read after this release, so it must hold its own reference
    // to the string.
    RValue_Release(&text);

    EXPECT_EQ(Call(F_AssetGetIndex, "c_speed").real, 4);
    EXPECT_EQ(Call(F_AssetGetIndex, "a").real, 0);
    // Constants answer only the index query; to the type query the name stays unknown.
    EXPECT_EQ(Call(F_AssetGetType, "c_speed").real, -1);
    const RValue* stored = Code_Constant_Find("c_text");
    ASSERT_NE(stored, nullptr);
    // The result shares the stored string. With a count of n before the call, it is n + 1 while
    // the result lives and n again after its release.
    int32_t before = stored->str->count;
    RValue result = Call(F_AssetGetIndex, "c_text");
    ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
    EXPECT_EQ(V_Text(result), "hello");
    EXPECT_EQ(stored->str->count, before + 1);
    RValue_Release(&result);
    EXPECT_EQ(stored->str->count, before);
}

// With the script-object option the load names every asset in the global "resource" object.
TEST_F(AssetLookup, TheResourceObjectNamesEveryAssetTheLaterOfANameWinning)
{
    LoadEveryKind(0x8000);
    ASSERT_TRUE(GameData_ScriptObjects);
    RValue* cell = g_GlobalObject->FindValue("resource");
    ASSERT_TRUE(cell && RValue_Kind(cell) == VALUE_OBJECT);
    ZyObjectBase* resource = cell->obj;
    // Here a later asset overwrites an earlier one of the same name: "a" gives sprite 1 where the
    // lookup by name gives object 0, and "go" gives 100004 where it gives 100002.
    struct Case {
        const char* name;
        double index; // -1: absent
    } cases[] = {
        {"a", 1},             // the sprite after the object
        {"obj_b", 1},
        {"spr_only", 0},
        {"s", 2},
        {"snd_mid", 1},
        {"bg_tiles", 0},
        {"pth_loop", 1},
        {"fnt_hud", 0},
        {"go", 100004},       // the last of the slots whose name is "go" without the prefix
        {"other", 100000},
        {"rm_main", 0},
        {"qsl_Script_go", -1},
        {"__newtimeline0", -1}, // made after the load
        {"<undefined>", -1},
    };
    for (const Case& c : cases) {
        RValue* value = resource->FindValue(c.name);
        if (c.index < 0) {
            // Absent means either no cell at all or a cell that was never set.
            EXPECT_TRUE(!value || RValue_Kind(value) == VALUE_UNSET) << c.name;
            continue;
        }
        ASSERT_TRUE(value && RValue_Kind(value) == VALUE_REAL) << c.name;
        EXPECT_EQ(value->real, c.index) << c.name;
        EXPECT_EQ(value->flags, 1u) << c.name;
    }
}

}  // namespace
