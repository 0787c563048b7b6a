// Breakpoints, steps, conditions and watches on bytecode the test assembles, with source lines: the
// main thread runs the code and is held in the break loop while a peer thread asks and resumes.
#include "debug_link_fixture.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "instance/instance.h"
#include "script/builtin_variable.h"
#include "debugger/debug_break.h"
#include "debugger/debug_records.h"
#include "debugger/debug_watch.h"
#include "support/vm_fixture.h"
#include "debugger/debugger_setup.h"

namespace {

// Source text of n lines "l1" ... "ln", and where each line starts.
struct Source {
    std::string text;
    std::vector<uint32_t> starts; // starts[k] is line k + 1
    explicit Source(int lines, const char* prefix)
    {
        for (int k = 1; k <= lines; k++) {
            starts.push_back(uint32_t(text.size()));
            text += std::string(prefix) + std::to_string(k) + "\n";
        }
    }
};

// A debug-line record {word count, (code offset, character offset)...}.
std::vector<uint32_t> DebugLines(const std::vector<std::pair<uint32_t, uint32_t>>& entries)
{
    // The leading count is in words and leaves itself out: three entries give 6, followed by six
    // words.
    std::vector<uint32_t> words{uint32_t(2 * entries.size())};
    for (auto [code, character] : entries) {
        words.push_back(code);
        words.push_back(character);
    }
    return words;
}

struct Stop {
    // Stays false when no stop was read, so tests check it before they trust code and pc.
    bool ok = false;
    uint64_t code = 0;
    uint32_t pc = 0;
};

// Asks for the paused state until the game is held (the requests wait while it runs); the code and pc.
Stop WaitStop(DebugClient& client)
{
    // Up to 200 requests with 5 ms between them. An empty reply ends the wait at once, and either
    // way the caller gets a Stop whose ok is false.
    for (int i = 0; i < 200; i++) {
        client.Send(DEBUG_CMD_PAUSED_UPDATE, DebugWire_Le32(0));
        DebugReply r = client.ReadReply(nullptr, 5000);
        if (r.bytes.empty())
            return {};
        // Three leading words are skipped; the fourth is the state, where 1 means held. Behind it
        // a 32-bit and a 64-bit field are skipped to reach the code address and the pc.
        r.U32();
        r.U32();
        r.U32();
        if (r.U32() == 1) {
            r.U32();
            r.U64();
            Stop stop;
            stop.code = r.U64();
            stop.pc = r.U32();
            // Checked after the last read, so a record that ends early is not reported as a stop.
            stop.ok = !r.shortRead;
            return stop;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

std::string Breakpoint(const uint8_t* address, bool enable)
{
    // A request for one breakpoint: count, 64-bit address, then 1 to set or 0 to remove. It ends
    // there; a conditional breakpoint appends its condition as a byte string.
    return DebugWire_Le32(1) + DebugWire_Le64(uint64_t(uintptr_t(address))) + DebugWire_Le32(enable ? 1 : 0);
}

} // namespace

// Sets up two units with debug lines, a caller returning 42 and a callee returning 7, and attaches
// a debug client. Tests place breakpoints by pumping the link on this thread, then run the caller
// here while a second thread drives the client, because a held run blocks its own thread.
class DebugBreakTest : public DebugLinkFixture, public VMUnits {
protected:
    void SetUp() override
    {
        DebugLinkFixture::SetUp();
        Begin();
        // The callee: script 100000, one line of its own.
        GDBytecode callee;
        callee.PushImmediate(7); // 0
        callee.Ret(GD_I);        // 4
        m_callee = Unit(callee, 0, 0, 0, "qsl_Script_callee");
        Attach(m_callee, m_calleeSource, {{0, m_calleeSource.starts[0]}}, m_calleeLines);
        AddScript(m_callee, "callee");
        // The caller: line 10 calls the callee, line 11 stores, line 12 returns 42.
        GDBytecode main;
        // The offsets in these comments are what the tests use as pcs. A call takes 8 bytes and
        // the other instructions here 4, so the code ends at 36.
        main.PushImmediate(1); // 0  line 10
        main.Popz(GD_I);       // 4
        main.Call(100000, 0);  // 8
        main.Popz(GD_V);       // 16
        main.PushImmediate(2); // 20 line 11
        main.Popz(GD_I);       // 24
        main.PushImmediate(42); // 28 line 12
        main.Ret(GD_I);        // 32
        m_main = Unit(main);
        Attach(m_main, m_mainSource,
               {{0, m_mainSource.starts[9]}, {20, m_mainSource.starts[10]}, {28, m_mainSource.starts[11]}},
               m_mainLines);
        VMBuffer::Prepare(m_main->m_buffer);
        VMBuffer::Prepare(m_callee->m_buffer);
        Open();
        Attach(m_client);
    }
    void TearDown() override
    {
        // The units point into the line vectors owned by this fixture, so the pointers are dropped
        // before the units and the fixture go away.
        for (CCode* code : {m_main, m_callee})
            code->m_debugLines = nullptr;
        End();
        DebugLinkFixture::TearDown();
    }
    using DebugLinkFixture::Attach;
    // The code keeps raw pointers into store and source.text, so both must outlive its use and
    // stay unmodified. Declaring this overload would hide the base class's Attach, which SetUp
    // calls with the client; the using line keeps it visible.
    static void Attach(CCode* code, const Source& source, const std::vector<std::pair<uint32_t, uint32_t>>& entries,
                       std::vector<uint32_t>& store)
    {
        store = DebugLines(entries);
        code->m_debugLines = reinterpret_cast<const uint8_t*>(store.data());
        // The size covers the leading count word too: three entries make seven words, 28 bytes.
        code->m_debugLineBytes = int64_t(4 * store.size());
        code->m_sourceText = source.text.c_str();
    }
    static const uint8_t* At(CCode* code, int32_t offset) { return code->m_buffer->m_code + offset; }
    static uint64_t Address(CCode* code) { return uint64_t(uintptr_t(code->m_buffer->m_code)); }

    void SetBreakpoint(const uint8_t* address, bool enable = true)
    {
        m_client.Send(DEBUG_CMD_BREAKPOINTS, Breakpoint(address, enable));
        // Sending only queues the request; pumping handles it on this thread. The loop runs until
        // the breakpoint's presence matches enable and gives up silently after 500 turns, so a
        // test that depends on it checks the table itself.
        for (int i = 0; i < 500 && (VM_Breakpoint_Find(address) != nullptr) != enable; i++)
            Pump();
    }
    // Runs the caller on this thread while the peer's script runs on another; the peer always ends by
    // letting the game run, so the run ends.
    double RunWithPeer(const std::function<void(DebugClient&)>& peer)
    {
        // The thread borrows peer by reference, which holds because it is joined before this
        // method returns.
        std::thread thread([&] {
            peer(m_client);
            // Sent even when the peer gave up early. Without it a held run would never return and
            // the join below would never be reached.
            m_client.Send(DEBUG_CMD_RUN);
        });
        double result = RunReal(m_main);
        // Joining also makes what the peer wrote into the test's locals, such as its stops and
        // answers, readable on this thread afterwards.
        thread.join();
        return result;
    }

    Source m_mainSource{12, "l"};
    Source m_calleeSource{1, "c"};
    std::vector<uint32_t> m_mainLines, m_calleeLines;
    CCode* m_main = nullptr;
    CCode* m_callee = nullptr;
    DebugClient m_client;
};

TEST_F(DebugBreakTest, ABreakpointHoldsTheRunUntilTheRunCommand)
{
    SetBreakpoint(At(m_main, 20));
    ASSERT_NE(VM_Breakpoint_Find(At(m_main, 20)), nullptr);
    Stop stop;
    double result = RunWithPeer([&](DebugClient& client) { stop = WaitStop(client); });
    // The full result shows that the held run went on from offset 20 to its normal end.
    EXPECT_EQ(result, 42.0);
    ASSERT_TRUE(stop.ok);
    EXPECT_EQ(stop.code, Address(m_main));
    EXPECT_EQ(stop.pc, 20u);
    EXPECT_FALSE(Debug_Paused());
    // Removed, it no longer stops the run.
    SetBreakpoint(At(m_main, 20), false);
    // No peer is running here, so a breakpoint still in place would hold this run with nobody to
    // resume it.
    EXPECT_EQ(RunReal(m_main), 42.0);
}

TEST_F(DebugBreakTest, AddressesThatAreNoInstructionStartAreIgnored)
{
    static uint8_t elsewhere[16];
    // Offset 10 lies inside the 8-byte call at 8, offset 2 inside the first instruction, the
    // static array belongs to no bytecode, and 36 is just past the final return.
    for (const uint8_t* address : {At(m_main, 10), At(m_main, 2), static_cast<const uint8_t*>(elsewhere),
                                   At(m_main, 36)}) {
        m_client.Send(DEBUG_CMD_BREAKPOINTS, Breakpoint(address, true));
        // A refused address leaves no change to wait for, so the link gets a fixed number of turns
        // to handle the request.
        for (int i = 0; i < 20; i++)
            Pump();
        EXPECT_EQ(VM_Breakpoint_Find(address), nullptr);
    }
    // The flag records that a breakpoint request arrived, even though each address in it was
    // turned down.
    EXPECT_TRUE(g_DebugLink.breakpointsReceived);
    EXPECT_EQ(RunReal(m_main), 42.0);
    // A count past the request reads what is there: nothing.
    m_client.Send(DEBUG_CMD_BREAKPOINTS, DebugWire_Le32(1000000));
    for (int i = 0; i < 20; i++)
        Pump();
    EXPECT_TRUE(Debug_IsConnected());
}

TEST_F(DebugBreakTest, StepOverCrossesTheCallAndStopsOnTheNextLine)
{
    SetBreakpoint(At(m_main, 0));
    Stop first, second;
    RunWithPeer([&](DebugClient& client) {
        first = WaitStop(client);
        client.Send(DEBUG_CMD_STEP, DebugWire_Le32(1));
        second = WaitStop(client);
    });
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.pc, 0u);
    EXPECT_EQ(second.code, Address(m_main)) << "not in the callee";
    EXPECT_EQ(second.pc, 20u) << "line 11";
}

TEST_F(DebugBreakTest, StepIntoStopsInsideTheCallee)
{
    SetBreakpoint(At(m_main, 8));
    Stop first, second;
    RunWithPeer([&](DebugClient& client) {
        first = WaitStop(client);
        // Step kind 0 goes into calls. From the call at 8 the next line to begin is the callee's
        // own, at its offset 0.
        client.Send(DEBUG_CMD_STEP, DebugWire_Le32(0));
        second = WaitStop(client);
    });
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.pc, 8u);
    EXPECT_EQ(second.code, Address(m_callee));
    EXPECT_EQ(second.pc, 0u);
}

TEST_F(DebugBreakTest, StepOutStopsOnlyBackInTheCaller)
{
    SetBreakpoint(At(m_callee, 0));
    Stop first, second;
    RunWithPeer([&](DebugClient& client) {
        first = WaitStop(client);
        client.Send(DEBUG_CMD_STEP, DebugWire_Le32(2));
        second = WaitStop(client);
    });
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.code, Address(m_callee));
    EXPECT_EQ(second.code, Address(m_main));
    EXPECT_EQ(second.pc, 16u);
}

TEST_F(DebugBreakTest, ConditionsStopAboveOneHalfAndOnErrors)
{
    // Conditions are read only in the new format; the end of this test shows the older one
    // stopping regardless.
    GameData_NewFormat = true;
    struct Case {
        const char* name;
        std::function<void(GDBytecode&)> code;
        bool hit;
    };
    // The result must lie strictly above one half, so 0.5 passes by and 0.51 stops. NaN compares
    // false and does not stop. A condition that raises an error or never finishes counts as a hit,
    // which also means that endless code has to be cut off.
    Case cases[] = {
        {"0.5", [](GDBytecode& a) { a.PushD(0.5); a.Ret(GD_D); }, false},
        {"0.51", [](GDBytecode& a) { a.PushD(0.51); a.Ret(GD_D); }, true},
        {"NaN", [](GDBytecode& a) { a.PushD(std::nan("")); a.Ret(GD_D); }, false},
        {"error", [](GDBytecode& a) { a.PushGlobal(100123); a.Ret(GD_V); }, true},
        {"loop", [](GDBytecode& a) { int top = a.NewLabel(); a.Bind(top); a.B(top); }, true},
    };
    for (Case& c : cases) {
        GDBytecode a;
        c.code(a);
        std::vector<uint32_t> words = a.Finish();
        std::string code(reinterpret_cast<const char*>(words.data()), 4 * words.size());
        // The name, the code and then four zero words, in the places where Watch puts the counts
        // of its four lists.
        std::string payload = DebugWire_ByteString("cond") + DebugWire_ByteString(code) + DebugWire_Le32(0) +
                              DebugWire_Le32(0) + DebugWire_Le32(0) + DebugWire_Le32(0);
        // The entry only points at payload, which therefore has to live until the last call with
        // it.
        VMBreakpoint entry{0, const_cast<uint8_t*>(At(m_main, 20)), int32_t(payload.size()),
                           reinterpret_cast<const uint8_t*>(payload.data())};
        // The break clears the flag after a condition, whatever the held code had left in it.
        g_ErrorFlag = true;
        EXPECT_EQ(Debug_BreakpointHit(&entry), c.hit) << c.name;
        EXPECT_FALSE(g_ErrorFlag) << c.name;
        EXPECT_FALSE(g_ErrorCatching) << c.name;
        // Cut anywhere, the payload is no condition: the breakpoint stops.
        entry.conditionLength = int32_t(payload.size()) - 3;
        EXPECT_TRUE(Debug_BreakpointHit(&entry)) << c.name;
    }
    // The older format has no conditions.
    GameData_NewFormat = false;
    std::string never = "x";
    VMBreakpoint entry{0, nullptr, 1, reinterpret_cast<const uint8_t*>(never.data())};
    EXPECT_TRUE(Debug_BreakpointHit(&entry));
}

TEST_F(DebugBreakTest, AConditionThatHoldsNotLetsTheRunPass)
{
    GameData_NewFormat = true;
    GDBytecode a;
    a.PushD(0.25);
    a.Ret(GD_D);
    std::vector<uint32_t> words = a.Finish();
    std::string code(reinterpret_cast<const char*>(words.data()), 4 * words.size());
    std::string condition = DebugWire_ByteString("c") + DebugWire_ByteString(code) + DebugWire_Le32(0) +
                            DebugWire_Le32(0) + DebugWire_Le32(0) + DebugWire_Le32(0);
    // The condition is wrapped in a byte string of its own behind the enable word, so its length
    // is known before its parts are read.
    m_client.Send(DEBUG_CMD_BREAKPOINTS, DebugWire_Le32(1) + DebugWire_Le64(Address(m_main) + 20) +
                                             DebugWire_Le32(1) + DebugWire_ByteString(condition));
    for (int i = 0; i < 500 && !VM_Breakpoint_Find(At(m_main, 20)); i++)
        Pump();
    ASSERT_NE(VM_Breakpoint_Find(At(m_main, 20)), nullptr);
    VM_Breakpoints_Arm();
    // 0.25 is not above one half. No peer is there to resume, so a wrong stop would hang the test
    // here instead of failing the comparison.
    EXPECT_EQ(RunReal(m_main), 42.0) << "runs through without a stop";
    EXPECT_FALSE(Debug_Paused());
}

namespace {

// Offsets are in bytes from the start of the watch's code. For a function or text they name the
// operand word, 4 for an instruction at 0; for a variable they name the instruction itself, as the
// cases below show.
struct WatchSites {
    std::vector<std::tuple<std::string, int32_t, uint32_t>> variables; // name, scope, offset
    std::vector<std::pair<std::string, uint32_t>> functions;            // name, offset
    std::vector<std::string> texts;
    std::vector<uint32_t> pushes;
};

std::string WatchCode(const std::function<void(GDBytecode&)>& build)
{
    GDBytecode a;
    build(a);
    std::vector<uint32_t> words = a.Finish();
    // Built with an explicit length, because bytecode contains zero bytes that would end a C
    // string early.
    return std::string(reinterpret_cast<const char*>(words.data()), 4 * words.size());
}

std::string Watch(uint32_t id, const std::string& code, const WatchSites& s)
{
    // A watch record is its id, the expression's text, its code and then four counted lists:
    // variables, functions, texts and pushes. Each name in the first two is given a single site.
    std::string w = DebugWire_Le32(id) + DebugWire_ByteString("expr") + DebugWire_ByteString(code);
    w += DebugWire_Le32(uint32_t(s.variables.size()));
    for (auto& [name, scope, offset] : s.variables)
        w += DebugWire_ByteString(name) + DebugWire_Le32(1) + DebugWire_Le32(uint32_t(scope)) + DebugWire_Le32(offset);
    w += DebugWire_Le32(uint32_t(s.functions.size()));
    for (auto& [name, offset] : s.functions)
        w += DebugWire_ByteString(name) + DebugWire_Le32(1) + DebugWire_Le32(offset);
    w += DebugWire_Le32(uint32_t(s.texts.size()));
    // The terminating zero is part of the counted bytes, so "hello" goes out with length 6.
    for (const std::string& text : s.texts)
        w += DebugWire_ByteString(text + std::string(1, '\0'));
    w += DebugWire_Le32(uint32_t(s.pushes.size()));
    for (uint32_t offset : s.pushes)
        w += DebugWire_Le32(offset);
    return w;
}

// A value record as text: numbers as numbers, strings quoted.
std::string ValueText(DebugReply& r)
{
    uint32_t kind = r.U32();
    // The top four bits of the kind word are masked off before the choice. Kinds 0 and 13, real
    // and bool, both carry a double.
    switch (kind & 0x0FFFFFFF) {
    case 0:
    case 13: {
        double d = r.F64();
        // A whole number prints plainly and a fraction is marked with a plus: 7.0 gives "7" and
        // 0.25 gives "0+".
        return std::to_string(int64_t(d)) + (d == double(int64_t(d)) ? "" : "+");
    }
    case 1: return "\"" + r.String() + "\"";
    case 7: return std::to_string(r.I32());
    case 10: return std::to_string(int64_t(r.U64()));
    default: return "kind " + std::to_string(kind);
    }
}

} // namespace

// Getter for the provided variable "x". It reports failure without a self, and otherwise answers
// the instance's i_x as a real.
bool GetSelfX(CInstance* self, int, RValue* out)
{
    if (!self)
        return false;
    out->real = self->i_x;
    out->kind = VALUE_REAL;
    return true;
}

TEST_F(DebugBreakTest, WatchesAnswerTheirIdAndValueOrUnableToEvaluate)
{
    // "x" of whatever self the watch runs with.
    BuiltinVariable_ClearProvided();
    BuiltinVariable_Provide("x", GetSelfX, nullptr);
    Variable_BuiltIn_Init();
    // The destructor takes the variable out again however the test ends, so later tests do not
    // find "x" registered.
    struct Unregister {
        ~Unregister()
        {
            BuiltinVariable_ClearProvided();
            Variable_Shutdown();
        }
    } unregister;
    struct Case {
        const char* name;
        std::string code;
        WatchSites sites;
        std::string expected;
    };
    // The call's operand 0 is a placeholder that the site at 4 replaces with "callee", hence 7.
    // PushS(1) picks the second text. A call and a return take 12 bytes, so a site at 12 is past
    // the end, and a text site at 0 would hit the opcode; both are refused.
    Case cases[] = {
        {"function site", WatchCode([](GDBytecode& a) { a.Call(0, 0); a.Ret(GD_V); }), {{}, {{"callee", 4}}, {}, {}},
         "7"},
        {"text push", WatchCode([](GDBytecode& a) { a.PushS(1); a.Ret(GD_V); }), {{}, {}, {"zero", "hello"}, {4}},
         "\"hello\""},
        {"variable of the dummy self", WatchCode([](GDBytecode& a) { a.PushVar(-1, 0); a.Ret(GD_V); }),
         {{{"x", 1, 0}}, {}, {}, {}}, "0"},
        {"raises an error", WatchCode([](GDBytecode& a) { a.PushGlobal(100123); a.Ret(GD_V); }), {},
         "\"Unable to evaluate\""},
        {"loops for ever", WatchCode([](GDBytecode& a) { int top = a.NewLabel(); a.Bind(top); a.B(top); }), {},
         "\"Unable to evaluate\""},
        {"site past the code", WatchCode([](GDBytecode& a) { a.Call(0, 0); a.Ret(GD_V); }),
         {{}, {{"callee", 12}}, {}, {}}, "\"Unable to evaluate\""},
        {"text site at the start", WatchCode([](GDBytecode& a) { a.PushS(0); a.Ret(GD_V); }), {{}, {}, {"t"}, {0}},
         "\"Unable to evaluate\""},
    };
    // Each request gets a new id, so an answer left over from an earlier one would not match.
    uint32_t id = 40;
    for (Case& c : cases) {
        DebugReply r = Ask(m_client, DEBUG_CMD_WATCHES, DebugWire_Le32(1) + Watch(id, c.code, c.sites));
        EXPECT_EQ(r.U32(), 1u) << c.name;
        EXPECT_EQ(r.U32(), id) << c.name;
        EXPECT_EQ(ValueText(r), c.expected) << c.name;
        EXPECT_EQ(r.Left(), 0u) << c.name;
        EXPECT_FALSE(g_ErrorFlag) << c.name;
        id++;
    }
    // Two in one request, and a count past the request stops at its end; the game goes on.
    std::string two = Watch(1, cases[0].code, cases[0].sites) + Watch(2, cases[3].code, cases[3].sites);
    DebugReply r = Ask(m_client, DEBUG_CMD_WATCHES, DebugWire_Le32(5) + two);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(ValueText(r), "7");
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(ValueText(r), "\"Unable to evaluate\"");
    // The failed watch must leave nothing behind that disturbs the game's own code.
    EXPECT_EQ(RunReal(m_main), 42.0);
}

TEST_F(DebugBreakTest, AWatchRunsWhileTheGameIsHeldInABreak)
{
    SetBreakpoint(At(m_main, 20));
    std::string answer;
    std::string code = WatchCode([](GDBytecode& a) { a.Call(0, 0); a.Ret(GD_V); });
    RunWithPeer([&](DebugClient& client) {
        // Leaving early is fine: RunWithPeer still sends the run command, and the empty answer
        // then fails the check below.
        if (!WaitStop(client).ok)
            return;
        client.Send(DEBUG_CMD_WATCHES, DebugWire_Le32(1) + Watch(9, code, {{}, {{"callee", 4}}, {}, {}}));
        DebugReply r = client.ReadReply(nullptr);
        // Five words come before the value: the three leading words that WaitStop skips too, the
        // number of watches and the id.
        r.U32();
        r.U32();
        r.U32();
        r.U32();
        r.U32();
        answer = ValueText(r);
    });
    EXPECT_EQ(answer, "7");
}

namespace {

bool s_flagSeen;

// A builtin the held code calls right after the break. It copies the error flag as that code sees
// it, and its result 3 proves that the run got this far.
void ReadErrorFlag(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    s_flagSeen = g_ErrorFlag;
    result.real = 3;
    result.kind = VALUE_REAL;
}

} // namespace

// The held code goes on with the error flag the break left it, also after watches that failed: a set
// flag would skip every Clean Up event the code performs until its unit ends.
TEST_F(DebugBreakTest, WatchesInABreakLeaveTheHeldCodesErrorFlagAlone)
{
    Code_Function_Add("debug_error_flag", ReadErrorFlag, 0, false);
    int32_t probe = -1;
    ASSERT_TRUE(Code_Function_Find("debug_error_flag", &probe));
    GDBytecode a;
    a.PushImmediate(1); // 0 line 1
    a.Popz(GD_I);       // 4
    // The breakpoint sits on this call, so the probe is the first thing to run after the release,
    // before other code could change the flag.
    a.Call(probe, 0);   // 8 line 2
    a.Ret(GD_V);        // 16
    CCode* code = Unit(a);
    Source source{2, "w"};
    std::vector<uint32_t> lines;
    Attach(code, source, {{0, source.starts[0]}, {8, source.starts[1]}}, lines);
    VMBuffer::Prepare(code->m_buffer);
    SetBreakpoint(At(code, 8));
    struct Case {
        const char* name;
        std::string code;
        WatchSites sites;
        std::string expected;
    };
    const Case cases[] = {
        {"fails", WatchCode([](GDBytecode& w) { w.PushGlobal(100123); w.Ret(GD_V); }), {}, "\"Unable to evaluate\""},
        {"loops for ever", WatchCode([](GDBytecode& w) { int top = w.NewLabel(); w.Bind(top); w.B(top); }), {},
         "\"Unable to evaluate\""},
        {"answers", WatchCode([](GDBytecode& w) { w.Call(0, 0); w.Ret(GD_V); }), {{}, {{"callee", 4}}, {}, {}}, "7"},
    };
    for (const Case& c : cases) {
        // Preset to true, so the check passes only if the probe really ran and saw a clear flag.
        s_flagSeen = true;
        std::string answer;
        // RunWithPeer always runs the fixture's caller, so the thread is written out here to run
        // the probing unit.
        std::thread thread([&] {
            if (WaitStop(m_client).ok) {
                m_client.Send(DEBUG_CMD_WATCHES, DebugWire_Le32(1) + Watch(5, c.code, c.sites));
                DebugReply r = m_client.ReadReply(nullptr);
                for (int i = 0; i < 5; i++)
                    r.U32();
                answer = ValueText(r);
            }
            m_client.Send(DEBUG_CMD_RUN);
        });
        double result = RunReal(code);
        thread.join();
        EXPECT_EQ(answer, c.expected) << c.name;
        EXPECT_EQ(result, 3.0) << c.name;
        EXPECT_FALSE(s_flagSeen) << c.name;
    }
    // The line vector is a local of this test, so the unit must let go of it before it is
    // destroyed.
    code->m_debugLines = nullptr;
}
