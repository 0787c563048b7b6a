// Gamepad mapping strings and the mapping database: parsing, printing, lists, file and environment
// sources, and lookup by GUID.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/memory_manager.h"
#include "platform/gamepad_database.h"
#include "platform/gamepad_mapping.h"
#include "support/save_area_fixture.h"

namespace {

// The fields stand in a different order from the printed one, "guide:" is empty and the platform
// has a capital, so this one line exercises reordering, skipping and platform matching together.
const char GAMESTOP_LINE[] =
    "0500000047532047616d657061640000,GameStop Gamepad,a:b0,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,guide:,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,"
    "rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b2,y:b3,"
    "platform:Linux,";
// The same 16 bytes as the 32 hex digits that open the line above, two digits to a byte. Lookups
// take bytes while records are written in hex, so the two must change together.
const uint8_t GAMESTOP_GUID[16] = {0x05, 0, 0, 0, 0x47, 0x53, 0x20, 0x47, 0x61, 0x6d, 0x65, 0x70, 0x61, 0x64, 0, 0};
const uint8_t OTHER_GUID[16] = {0xab, 0xcd, 0xef, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// OTHER_GUID as text. Its letters a to f are what give the upper-case lookup test something to
// change.
const char OTHER_HEX[] = "abcdef0102030405060708090a0b0c0d";

// Takes ownership of the block: the text is copied first and the block freed after, so a printing
// call can be passed straight in. A null block reads as "(null)", which keeps it apart from an
// empty text.
std::string Text(char* block)
{
    std::string text = block ? block : "(null)";
    MemoryManager::Free(block);
    return text;
}

// Sends a line through the parser and back to text, freeing both the record and its text. "(none)"
// means the parser gave no record, as opposed to the "(null)" of a record without text.
std::string Printed(const char* line)
{
    GamepadMapping* mapping = GamepadMapping_Parse(line);
    if (!mapping)
        return "(none)";
    std::string text = Text(GamepadMapping_ToText(mapping));
    GamepadMapping_Free(mapping);
    return text;
}

// Borrows the record and frees nothing. A lookup that finds nothing becomes "(none)", so it shows
// up as a plain string mismatch instead of a null dereference.
std::string NameOf(const GamepadMapping* mapping) { return mapping ? mapping->name : "(none)"; }

// The output order comes from the slots, not from the input: "back:b8" is the third field of the
// first line but is printed last, and the platform moves up to follow the name.
TEST(GamepadMapping, PrintsLinesBackInSlotOrder)
{
    struct Case {
        const char* line;
        const char* printed;
    } cases[] = {
        {GAMESTOP_LINE,
         "0500000047532047616d657061640000,GameStop Gamepad,platform:linux,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,"
         "rightshoulder:b5,lefttrigger:b6,righttrigger:b7,start:b9,leftstick:b10,rightstick:b11,dpup:h0.1,"
         "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,back:b8,"},
        // Platform values read without regard to case; unknown ones are Windows.
        {"g,n,platform:WINDOWS,a:b1", "g,n,platform:Windows,a:b1,"},
        {"g,n,Platform:mac os x,", "g,n,platform:Mac OS X,"},
        {"g,n,platform:Android", "g,n,platform:android,"},
        {"g,n,platform:beos,b:b2", "g,n,platform:Windows,b:b2,"},
        // No platform field: this system's.
        {"g,n,", "g,n,platform:linux,"},
        {"g,,guide:b5", "g,,platform:linux,guide:b5,"},
        // Unknown keys and empty values are skipped; keys read without regard to case.
        {"g,n,turbo:b3,guide:,LeftX:a4,dpup:h1.2", "g,n,platform:linux,dpup:h1.2,leftx:a4,"},
        // A field without a colon ends the parse.
        {"g,n,a:b0,oops,b:b1", "g,n,platform:linux,a:b0,"},
        // Modifiers are not printed; a sign before a key makes it name no slot, so it is skipped.
        {"g,n,righty:-a3,leftx:+a2~", "g,n,platform:linux,leftx:a2,righty:a3,"},
        {"g,n,-lefty:b1,+lefty:h0.1,leftx:a0", "g,n,platform:linux,leftx:a0,"},
        {"g,n,+a:b1,-back:b2", "g,n,platform:linux,"},
        // A later binding of one slot replaces the earlier.
        {"g,n,a:b0,a:b7", "g,n,platform:linux,a:b7,"},
        // Fewer than two commas give no record.
        {"", "(none)"},
        {"guid only", "(none)"},
        {"guid,name", "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printed(c.line), c.printed) << c.line;
    EXPECT_EQ(GamepadMapping_Parse(nullptr), nullptr);
}

// Each binding lists kind, index, hat mask and modifiers. In "h0.4" the character three after the
// "h" is the 4, but in "h12.4" it is the dot, hence mask 0. Likewise "a1~" has its "~" two after
// the "a", where "a12~" has the 2. Buttons and axes keep mask -1, while a hat without a mask gets
// 0, and an index too large for int32 stops at INT32_MAX.
TEST(GamepadMapping, ValuesGiveKindIndexMaskAndModifiers)
{
    struct Case {
        const char* value;
        GamepadBinding binding;
    } cases[] = {
        {"b3", {GAMEPAD_BIND_BUTTON, 3, -1, 0}},
        {"h0.4", {GAMEPAD_BIND_HAT, 0, 4, 0}},
        {"h12.4", {GAMEPAD_BIND_HAT, 12, 0, 0}},  // the mask is read three characters after the "h"
        {"h0", {GAMEPAD_BIND_HAT, 0, 0, 0}},
        {"h", {GAMEPAD_BIND_HAT, 0, 0, 0}},
        {"a", {GAMEPAD_BIND_AXIS, 0, -1, 0}},
        {"a3~", {GAMEPAD_BIND_AXIS, 3, -1, GAMEPAD_MOD_INVERT}},
        {"a12~", {GAMEPAD_BIND_AXIS, 12, -1, 0}},  // the "~" is looked for two characters after the "a"
        {"a1~", {GAMEPAD_BIND_AXIS, 1, -1, GAMEPAD_MOD_INVERT}},
        {"a1 ~", {GAMEPAD_BIND_AXIS, 1, -1, 0}},
        {"+a2", {GAMEPAD_BIND_AXIS, 2, -1, GAMEPAD_MOD_POSITIVE}},
        {"-a2~", {GAMEPAD_BIND_AXIS, 2, -1, GAMEPAD_MOD_NEGATIVE | GAMEPAD_MOD_INVERT}},
        {"b99999999999", {GAMEPAD_BIND_BUTTON, INT32_MAX, -1, 0}},
        {"x5", {GAMEPAD_BIND_NONE, -1, -1, 0}},
    };
    for (const Case& c : cases) {
        GamepadMapping* mapping = GamepadMapping_Parse((std::string("g,n,lefttrigger:") + c.value).c_str());
        ASSERT_NE(mapping, nullptr);
        // A reference into the record, so all checks on it must come before the record is freed at
        // the end of the pass.
        const GamepadBinding& b = mapping->bindings[GAMEPAD_SLOT_LEFTTRIGGER];
        EXPECT_EQ(b.kind, c.binding.kind) << c.value;
        EXPECT_EQ(b.index, c.binding.index) << c.value;
        EXPECT_EQ(b.hatMask, c.binding.hatMask) << c.value;
        EXPECT_EQ(b.modifiers, c.binding.modifiers) << c.value;
        // The value may only reach the slot its key names; every other slot has to stay unbound.
        for (int slot = 0; slot < GAMEPAD_SLOT_COUNT; slot++) {
            if (slot != GAMEPAD_SLOT_LEFTTRIGGER) {
                EXPECT_EQ(mapping->bindings[slot].kind, GAMEPAD_BIND_NONE) << slot;
            }
        }
        GamepadMapping_Free(mapping);
    }
}

// Short values end before the mask or the "~" would be read: what lies past their end is never taken.
TEST(GamepadMapping, ShortValuesNeverReadPastTheirEnd)
{
    // The characters after the NUL are bait at the offsets the parser looks at: three after the
    // "h" lies a 7 here and a 5 in bareHat, and two after the "a" lies a "~" in axis. A parser
    // that ignored the end would report them as a mask or an inversion.
    const char hat[] = {'h', '0', '\0', '7', '\0'};
    const char bareHat[] = {'h', '\0', 'x', '5', '\0'};
    const char axis[] = {'a', '\0', '~', '\0'};
    GamepadBinding b = {GAMEPAD_BIND_NONE, -1, -1, 0};
    ASSERT_TRUE(GamepadMapping_ParseBinding(hat, &b));
    EXPECT_EQ(b.hatMask, 0);
    ASSERT_TRUE(GamepadMapping_ParseBinding(bareHat, &b));
    EXPECT_EQ(b.hatMask, 0);
    // Back to the unbound state, so that the kind and modifiers checked next come from this parse.
    b = {GAMEPAD_BIND_NONE, -1, -1, 0};
    ASSERT_TRUE(GamepadMapping_ParseBinding(axis, &b));
    EXPECT_EQ(b.modifiers, 0);
    EXPECT_EQ(b.kind, GAMEPAD_BIND_AXIS);

    // Blocks of exactly the value's size, so the address checker sees a read past them.
    for (const char* value : {"h", "h0", "h1.", "a", "a3", "+h", "-a"}) {
        // Counts the terminator, which is the last byte the parser may touch. For "a3" the "~"
        // position is that terminator; for "a" it is already one byte outside the block.
        size_t n = std::strlen(value) + 1;
        char* exact = static_cast<char*>(std::malloc(n));
        std::memcpy(exact, value, n);
        b = {GAMEPAD_BIND_NONE, -1, -1, 0};
        EXPECT_TRUE(GamepadMapping_ParseBinding(exact, &b)) << value;
        std::free(exact);
    }
}

// The slot is bound to b4 first, so the bad x5 has something to destroy. The parse also has to go
// on to the next field, which b1 shows.
TEST(GamepadMapping, AnUnknownValueIsLoggedAndKeepsTheSlot)
{
    testing::internal::CaptureStdout();
    GamepadMapping* mapping = GamepadMapping_Parse("g,n,a:b4,a:x5,b:b1");
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(mapping, nullptr);
    // This message has no line end, unlike the one for a whole mapping string that fails.
    EXPECT_EQ(out, "Unable to parse gamepad mapping value - x5");
    EXPECT_EQ(mapping->bindings[GAMEPAD_SLOT_A].kind, GAMEPAD_BIND_BUTTON);
    EXPECT_EQ(mapping->bindings[GAMEPAD_SLOT_A].index, 4);
    EXPECT_EQ(mapping->bindings[GAMEPAD_SLOT_B].index, 1);
    // Parsing alone does not put a record in the database, so the test still owns it and frees it
    // itself.
    EXPECT_EQ(mapping->inDatabase, 0);
    GamepadMapping_Free(mapping);
}

// The database starts empty for each test and is emptied again after it; HOME and the bundle are
// scratch directories, and the environment mapping is unset.
class GamepadDatabase : public SaveArea {
protected:
    void SetUp() override
    {
        SaveArea::SetUp();
        // A null stop record drops the whole list; the gamepad fixture passes the front it saved
        // instead, to keep the records that were there before.
        GamepadMapping_DropDatabaseUntil(nullptr);
        // The slash is part of the prefix, because file names are appended to it directly.
        m_bundle = m_dir.File("bundle") + "/";
        ASSERT_EQ(mkdir(m_bundle.c_str(), 0700), 0);
        LoadSave_SetBundlePrefix(m_bundle.c_str());
        // A value set on the developer's machine would otherwise take part in the startup test.
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        SaveArea_SetGameName("pads");
    }
    // Undoes process-wide state, which would otherwise reach later tests: the startup test sets
    // the environment variable and leaves it set. The base class goes last, mirroring the set-up.
    void TearDown() override
    {
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        LoadSave_SetBundlePrefix(nullptr);
        GamepadMapping_DropDatabaseUntil(nullptr);
        SaveArea::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Binary mode keeps the line ends as given.
    void WriteBundle(const char* name, const std::string& bytes)
    {
        std::ofstream(m_bundle + name, std::ios::binary) << bytes;
    }
    // Passes the length explicitly, so a NUL byte inside the list reaches the parser. Output is
    // captured even when no log is wanted; since gtest allows one stdout capture at a time, this
    // must not be called inside another.
    int32_t ParseList(const std::string& bytes, std::string* log = nullptr)
    {
        testing::internal::CaptureStdout();
        int32_t added = GamepadMapping_ParseList(bytes.data(), int64_t(bytes.size()));
        std::string out = testing::internal::GetCapturedStdout();
        if (log)
            *log = out;
        return added;
    }
    std::string m_bundle;
};

// The cases share one database and must keep their order: the empty list at the end adds nothing,
// so "eight" from the case before is still in front. A run such as "\r\n\r\n" after text ends one
// line, but a line end at the very start leaves an empty line, which is logged.
TEST_F(GamepadDatabase, ListLinesEndAtRunsOfLineEndsAndSkipComments)
{
    struct Case {
        std::string bytes;
        int32_t added;
        const char* log;
        const char* front;  // the name of the front record afterwards
    } cases[] = {
        {"g1,one,a:b0\r\n\r\ng2,two,\n", 2, "", "two"},
        {"# comment,with,commas\ng3,three,", 1, "", "three"},
        {"\r\ng4,four,", 1, "Unable to parse mapping string - \n", "four"},
        {"g5,five,\nnot a mapping\n\n#,x,y\rg6,six,\r", 2, "Unable to parse mapping string - not a mapping\n", "six"},
        {std::string("g7,seven,\0a:b1\ng8,eight,", 24), 2, "", "eight"},  // a NUL byte ends its line's text
        {"", 0, "", "eight"},
    };
    for (const Case& c : cases) {
        std::string log;
        EXPECT_EQ(ParseList(c.bytes, &log), c.added) << c.bytes;
        EXPECT_EQ(log, c.log) << c.bytes;
        EXPECT_EQ(NameOf(GamepadMapping_DatabaseFront()), c.front) << c.bytes;
        EXPECT_EQ(GamepadMapping_DatabaseFront()->inDatabase, 1);
    }
    EXPECT_EQ(GamepadMapping_ParseList(nullptr, 5), 0);
}

// Each added line goes to the front, so the list reads windows, second, first. The search passes
// over the Windows record and stops at "second", whose GUID was written in upper case.
TEST_F(GamepadDatabase, LookupTakesTheLaterLineIgnoresCaseAndSkipsOtherPlatforms)
{
    std::string upper = OTHER_HEX;
    for (char& c : upper)
        c = char(std::toupper(c));
    EXPECT_EQ(GamepadMapping_FindByGuid(OTHER_GUID), nullptr);
    ParseList(std::string(OTHER_HEX) + ",first,a:b0\n" + upper + ",second,a:b1\n" + OTHER_HEX
              + ",windows,platform:windows\n");
    EXPECT_EQ(NameOf(GamepadMapping_FindByGuid(OTHER_GUID)), "second");
    // A mapping for Windows never matches here, even in front.
    EXPECT_EQ(NameOf(GamepadMapping_DatabaseFront()), "windows");
    EXPECT_EQ(NameOf(GamepadMapping_FindByGuid(GAMESTOP_GUID)), "(none)");
}

// The database is not emptied between the three loads, and the saved file still exists at the last
// one, so the environment has to win over both other sources for the same GUID.
TEST_F(GamepadDatabase, StartupPrefersTheEnvironmentThenTheFileThenTheBuiltInList)
{
    testing::internal::CaptureStdout();
    GamepadMapping_LoadStartup();
    // The built-in list parses cleanly.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Unable"), std::string::npos);
    EXPECT_EQ(NameOf(GamepadMapping_FindByGuid(GAMESTOP_GUID)), "GameStop Gamepad");
    // A second built-in record, which neither the file nor the environment overrides.
    const uint8_t switchPro[16] = {5, 0, 0, 0, 0x7e, 5, 0, 0, 9, 0x20, 0, 0, 1, 0, 0, 0};
    const GamepadMapping* pro = GamepadMapping_FindByGuid(switchPro);
    ASSERT_NE(pro, nullptr);
    EXPECT_EQ(pro->bindings[GAMEPAD_SLOT_GUIDE].index, 9);
    EXPECT_EQ(pro->bindings[GAMEPAD_SLOT_START].index, 12);

    std::string file = "0500000047532047616d657061640000,From File,a:b3,\n";
    ASSERT_TRUE(LoadSave_WriteSaveFile("gamecontrollerdb.txt", file.data(), int64_t(file.size())));
    GamepadMapping_LoadStartup();
    EXPECT_EQ(NameOf(GamepadMapping_FindByGuid(GAMESTOP_GUID)), "From File");

    // The hex digits are in upper case and no line end follows, unlike the file's line. The final
    // 1 replaces a value that is already set.
    setenv("SDL_GAMECONTROLLERCONFIG", "0500000047532047616D657061640000,From Environment,a:b5", 1);
    GamepadMapping_LoadStartup();
    EXPECT_EQ(NameOf(GamepadMapping_FindByGuid(GAMESTOP_GUID)), "From Environment");
    // Overriding works per GUID: built-in records that the other sources do not name can still be
    // found.
    EXPECT_EQ(NameOf(GamepadMapping_FindByGuid(switchPro)), "Nintendo Switch Pro Controller");
}

TEST_F(GamepadDatabase, FilesComeFromTheSaveAreaBeforeTheBundle)
{
    // A name found in neither place adds nothing and leaves the database empty.
    EXPECT_EQ(GamepadMapping_LoadFile("pads.txt"), 0);
    EXPECT_EQ(GamepadMapping_DatabaseFront(), nullptr);
    WriteBundle("pads.txt", "g1,bundle one,\ng2,bundle two,\n");
    EXPECT_EQ(GamepadMapping_LoadFile("pads.txt"), 2);
    EXPECT_EQ(NameOf(GamepadMapping_DatabaseFront()), "bundle two");
    ASSERT_TRUE(LoadSave_WriteSaveFile("pads.txt", "g3,saved,", 9));
    // The count of 1 shows that the saved file replaces the bundled one of the same name; reading
    // both would have added 3.
    EXPECT_EQ(GamepadMapping_LoadFile("pads.txt"), 1);
    EXPECT_EQ(NameOf(GamepadMapping_DatabaseFront()), "saved");
}

TEST_F(GamepadDatabase, DatabaseTextListsEveryRecordFromTheFront)
{
    // An empty database gives an empty text rather than null, which would read "(null)" here.
    EXPECT_EQ(Text(GamepadMapping_DatabaseText()), "");
    ParseList("g1,one,a:b0\ng2,two,platform:android,dpup:h0.1");
    EXPECT_TRUE(GamepadMapping_AddFromString("g3,three,"));
    EXPECT_EQ(Text(GamepadMapping_DatabaseText()),
              "g3,three,platform:linux,\ng2,two,platform:android,dpup:h0.1,\ng1,one,platform:linux,a:b0,\n");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(GamepadMapping_AddFromString("no commas"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to parse mapping string - no commas\n");
    // The failed add left the front record as it was.
    EXPECT_EQ(NameOf(GamepadMapping_DatabaseFront()), "three");
}

} // namespace
