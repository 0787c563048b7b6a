// The debug builtins: debug text on the console and in the debugger's queue, the overlay bit, the
// debug commands (matched by prefix) with their trace records, and extension options.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/gc.h"
#include "core/run_state.h"
#include "core/debugger_link.h"
#include "data/ini_file.h"
#include "data/misc_builtins.h"
#include "debugger/debug_builtins.h"
#include "runner/game_file.h"
#include "runner/game_header.h"
#include "runner/run_state.h"
#include "room_record/room.h"
#include "support/room_fixture.h"
#include "vm/vm_exec.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

using DebugBuiltin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

RValue CallDebug(DebugBuiltin f, std::vector<RValue> args)
{
    return Builtin_CallFunction(f, std::move(args));
}

// What the call printed on the log console.
template <typename F>
std::string Printed(F f)
{
    // The test framework allows one capture of standard output at a time, so calls to Printed must
    // not be nested.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Keeps the process-wide settings the tests change and puts them back, and empties the message
// queue on both sides, so that no test sees another's messages or flags.
class DebugBuiltins : public testing::Test {
protected:
    void SetUp() override
    {
        m_newFormat = GameData_NewFormat;
        m_quiet = g_GameHeader.quiet;
        m_overlay = g_DebugOverlayFlags;
        DebugMessages_Clear();
    }
    void TearDown() override
    {
        GameData_NewFormat = m_newFormat;
        g_GameHeader.quiet = m_quiet;
        g_DebugOverlayFlags = m_overlay;
        // The two VM switches are not saved but simply turned off, the state the other tests start
        // from.
        g_VMTrace = false;
        g_VMBadRefsIgnore = false;
        DebugMessages_Clear();
        IniFile_Delete(g_OptionsIni);
        // Cleared after the delete, so the next test starts without options instead of with a
        // pointer to a freed file.
        g_OptionsIni = nullptr;
    }
    bool m_newFormat = false;
    uint8_t m_quiet = 0;
    uint32_t m_overlay = 0;
};

TEST_F(DebugBuiltins, LongMessagesArePrintedWholeWithOneLineEnd)
{
    // 2500 characters need several pieces, and the running alphabet makes a lost, repeated or
    // swapped piece visible in the comparison.
    std::string text;
    for (int i = 0; i < 2500; i++)
        text += char('a' + i % 26);
    EXPECT_EQ(Printed([&] { CallDebug(F_ShowDebugMessage, {V_String(text.c_str())}); }), text + "\n");
    EXPECT_EQ(Printed([] { CallDebug(F_ShowDebugMessage, {V_Real(12)}); }), "12\n");
    std::string exact(1024, 'q');
    EXPECT_EQ(Printed([&] { CallDebug(F_ShowDebugMessage, {V_String(exact.c_str())}); }), exact + "\n");
    // The text is printed as data and not used as a format, so its %s comes out unchanged.
    EXPECT_EQ(Printed([] { CallDebug(F_ShowDebugMessage, {V_String("100%s done")}); }), "100%s done\n");
}

// Each Output call's text, as the console formatted it.
class RecordingConsole : public tagIConsole {
public:
    bool IsOpen() override { return true; }
    int Output(const char* format, ...) override
    {
        // Larger than the longest single call expected below, 1025 bytes, so the recorded text is
        // not cut.
        char text[4096];
        va_list args;
        va_start(args, format);
        int n = vsnprintf(text, sizeof text, format, args);
        va_end(args);
        calls.emplace_back(text);
        return n;
    }
    std::vector<std::string> calls;
};

TEST(DebugText, LongTextsGoOutInPiecesOf1023Bytes)
{
    // Up to 1024 characters go out in one call with the line end. Longer texts are cut into pieces
    // of 1023: 2500 gives 1023, 1023 and 454 plus the line end, 455, and 1025 leaves 2 plus the
    // line end. An empty text still sends its line end.
    struct Case {
        size_t length;
        std::vector<size_t> pieces; // the last one carries the line end
    } cases[] = {{2500, {1023, 1023, 455}}, {1024, {1025}}, {1025, {1023, 3}}, {12, {13}}, {0, {1}}};
    for (const Case& c : cases) {
        std::string text(c.length, 'k');
        RecordingConsole console;
        DebugText_Write(&console, text.c_str());
        std::vector<size_t> sizes;
        std::string joined;
        for (const std::string& call : console.calls) {
            sizes.push_back(call.size());
            joined += call;
        }
        EXPECT_EQ(sizes, c.pieces) << c.length;
        EXPECT_EQ(joined, text + "\n");
    }
}

TEST_F(DebugBuiltins, MessagesReachTheDebuggerQueueOnlyWhenTheHeaderAllowsIt)
{
    // Queueing needs both the new format and a quiet byte of 0; each of the other two rows breaks
    // one of these.
    struct Case {
        bool newFormat;
        uint8_t quiet;
        bool queued;
    } cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
    for (const Case& c : cases) {
        DebugMessages_Clear();
        GameData_NewFormat = c.newFormat;
        g_GameHeader.quiet = c.quiet;
        Printed([] { CallDebug(F_ShowDebugMessage, {V_String("hello %d")}); });
        Printed([] { CallDebug(F_DebugEvent, {V_String("CheckGLError")}); });
        // Both builtins add to the queue, so two messages are expected, and their texts are stored
        // with the %d unexpanded.
        ASSERT_EQ(g_DebugMessages.count, c.queued ? 2 : 0) << c.newFormat << " " << int(c.quiet);
        if (c.queued) {
            EXPECT_EQ(g_DebugMessages.records[0].kind, 1);
            EXPECT_STREQ(g_DebugMessages.records[0].text, "hello %d");
            EXPECT_STREQ(g_DebugMessages.records[1].text, "CheckGLError");
        }
    }
}

TEST_F(DebugBuiltins, TheQueueHolds4096MessagesOf511Characters)
{
    std::string longText(600, 'z');
    Debug_AddMessage(2, "%s", longText.c_str());
    EXPECT_EQ(std::string(g_DebugMessages.records[0].text), std::string(511, 'z'));
    // Record 0 already holds the long text, so counting from 1 fills the queue exactly and puts
    // "m4095" last.
    for (int i = 1; i < DEBUG_MESSAGE_LIMIT; i++)
        Debug_AddMessage(4, "m%d", i);
    EXPECT_EQ(g_DebugMessages.count, DEBUG_MESSAGE_LIMIT);
    // A full queue is not yet an overflow. The flag is set by the next message, which is dropped
    // while the earlier ones stay.
    EXPECT_FALSE(g_DebugMessages.overflow);
    EXPECT_STREQ(g_DebugMessages.records[4095].text, "m4095");
    Debug_AddMessage(4, "dropped");
    EXPECT_EQ(g_DebugMessages.count, DEBUG_MESSAGE_LIMIT);
    EXPECT_TRUE(g_DebugMessages.overflow);
}

TEST_F(DebugBuiltins, OverlayBitTwo)
{
    // Another bit is set beforehand to show that only bit 2 is touched: 0x10 becomes 0x12 and then
    // 0x10 again.
    g_DebugOverlayFlags = 0x10;
    CallDebug(F_ShowDebugOverlay, {V_Bool(true)});
    EXPECT_EQ(g_DebugOverlayFlags, 0x12u);
    CallDebug(F_ShowDebugOverlay, {V_Real(0)});
    EXPECT_EQ(g_DebugOverlayFlags, 0x10u);
}

TEST_F(DebugBuiltins, CommandsMatchByPrefix)
{
    // Text behind a command is ignored, as in "VMTraceOnNow". "MultithreadGCOf" shows that this
    // command is already recognised without its last letter.
    struct Case {
        const char* text;
        bool* flag;
        bool expected;
    } cases[] = {
        {"VMTraceOnNow", &g_VMTrace, true},
        {"VMTraceOff", &g_VMTrace, false},
        {"VMBadRefsIgnore", &g_VMBadRefsIgnore, true},
        {"VMBadRefsCrash please", &g_VMBadRefsIgnore, false},
        {"MultithreadGCOn", &g_GCSettings.freeModeRequested, true},
        {"MultithreadGCOf", &g_GCSettings.freeModeRequested, false},
        {"BreakOnError", &g_BreakOnError, true},
    };
    // The fixture does not restore this setting or g_BreakOnError, so the test does it itself
    // after the loop.
    bool savedFreeMode = g_GCSettings.freeModeRequested;
    for (const Case& c : cases) {
        *c.flag = !c.expected;
        // The flag was just set to the opposite of what is expected, so a command that does
        // nothing fails the check.
        CallDebug(F_DebugEvent, {V_String(c.text)});
        EXPECT_EQ(*c.flag, c.expected) << c.text;
    }
    g_GCSettings.freeModeRequested = savedFreeMode;
    g_BreakOnError = false;
    // Debug output is the start-up console's printing.
    const struct {
        const char* text;
        const char* printed;
    } outputs[] = {{"OutputDebugOn", "start-up line\n"}, {"OutputDebugOff", ""}, {"OutputDebugOn!", "start-up line\n"}};
    for (const auto& o : outputs) {
        CallDebug(F_DebugEvent, {V_String(o.text)});
        // The console pointer is read inside the lambda, after the command ran, so the print goes
        // to whichever console is current by then.
        EXPECT_EQ(Printed([] { g_pStartupConsole->Output("start-up line\n"); }), o.printed) << o.text;
    }
    CallDebug(F_DebugEvent, {V_String("OutputDebugOff")});
    // Unknown texts and texts shorter than a command change nothing.
    CallDebug(F_DebugEvent, {V_String("VMTrace")});
    // "VMTrace" is only the beginning of the on and off commands and must not count as either.
    EXPECT_FALSE(g_VMTrace);
    EXPECT_NE(Printed([] { CallDebug(F_DebugEvent, {V_String("DumpMeNow")}); }).find("Total memory used = "),
              std::string::npos);
}

TEST_F(DebugBuiltins, ResourceCountsListEveryKindInOrder)
{
    CRoom* saved = g_RunRoom;
    // Without a current room the listing has no instance line. The old room is put back straight
    // after the call, before a check can fail.
    g_RunRoom = nullptr;
    std::string printed = Printed([] { CallDebug(F_DebugEvent, {V_String("ResourceCounts")}); });
    g_RunRoom = saved;
    const char* kinds[] = {"DS Lists", "DS Maps", "DS Queues", "DS Grids", "DS Priority", "DS Stacks", "MP Grids",
                           "Sprites", "Surfaces", "Paths", "Buffers", "Fonts", "Rooms", "Timelines",
                           "Audio Emitters", "Particle Systems", "Particle Types", "Particle Emitters"};
    // The whole text is compared, so both the order and the zeros matter: a resource of these
    // kinds left alive by an earlier test would change the result.
    std::string expected = "Resource Counts\n";
    for (const char* kind : kinds)
        expected += std::string(kind) + ": 0\n";
    EXPECT_EQ(printed, expected); // no room is current, so no instance line
}

using DebugInRoom = RoomFixture;

TEST_F(DebugInRoom, ResourceCountsCountTheCurrentRoomsInstances)
{
    int32_t object = Object_Add("obj_counted");
    Add(object);
    Add(object);
    Add(object);
    std::string printed = Printed([] { CallDebug(F_DebugEvent, {V_String("ResourceCounts")}); });
    // With a room, its instance count appears between the grids and the sprites. Only this stretch
    // is compared, as the room may bring other resources.
    EXPECT_NE(printed.find("MP Grids: 0\nInstances: 3\nSprites: 0\n"), std::string::npos) << printed;
}

TEST_F(DebugBuiltins, EveryTextIsATraceEventAsGiven)
{
    TempDir dir;
    std::string path = dir.File("trace.bin");
    // The writer points at path's characters and the global points at this local writer. The
    // global is therefore cleared before the file is read and before either goes out of scope.
    TraceWriter writer{nullptr, 0, path.c_str(), 0};
    g_TraceWriter = &writer;
    CallDebug(F_DebugEvent, {V_String("mark %s %d")});
    g_TraceWriter = nullptr;
    EXPECT_NE(ReadWholeFile(path).find("mark %s %d"), std::string::npos);
}

TEST_F(DebugBuiltins, ExtensionOptions)
{
    EXPECT_EQ(Raised([] { CallDebug(F_ExtensionGetString, {V_String("Ext")}); }),
              "extension_get_string() - should be passed two parameters");
    // No options are loaded yet, and the error is the same as for a section that is absent from a
    // loaded file.
    EXPECT_EQ(Raised([] { CallDebug(F_ExtensionGetString, {V_String("Ext"), V_String("key")}); }),
              "extension_get_string() - Extension not found, extension name not listed with options");
    g_OptionsIni = IniFile_New();
    g_OptionsIni->OpenFromString("[Ext]\nkey=value\n[Other]\nx=1\n");
    RValue found = CallDebug(F_ExtensionGetString, {V_String("Ext"), V_String("key")});
    EXPECT_EQ(V_Text(found), "value");
    RValue_Release(&found);
    RValue missing = CallDebug(F_ExtensionGetString, {V_String("Ext"), V_String("nope")});
    EXPECT_EQ(V_Text(missing), "<none>");
    RValue_Release(&missing);
    EXPECT_EQ(Raised([] { CallDebug(F_ExtensionGetString, {V_String("Absent"), V_String("key")}); }),
              "extension_get_string() - Extension not found, extension name not listed with options");
    // While errors are caught, the failing call returns to its caller, and the result must then be
    // a proper empty string rather than an unset value.
    CatchingScope catching;
    RValue caught = CallDebug(F_ExtensionGetString, {V_String("Absent"), V_String("key")});
    EXPECT_EQ(RValue_Kind(&caught), VALUE_STRING);
    EXPECT_EQ(V_Text(caught), "");
    RValue_Release(&caught);
}

} // namespace
