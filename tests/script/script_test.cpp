// The script table: loading from a SCPT chunk, lookups, script calls and preparation.
#include "format/game_reader.h"
#include "script/script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/object_model.h"
#include "core/rvalue.h"
#include "gamedata/gamedata_writer.h"
#include "core/function_object.h"
#include "runner/script_prepare.h"
#include "script/code_tables.h"
#include "script/vm_state.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"

namespace {

// What the latest script function was given; calls alone builds up over several. The argument
// globals are copied during the call, because Script_Perform puts the old ones back before the
// test can look.
struct Seen {
    std::vector<std::string> calls; // function name, in call order
    CInstance* self;
    CInstance* other;
    int argc;
    RValue* pointers[32];
    RValue* argumentValues;
    int32_t argumentCount;
};
Seen g_seen;
bool g_throw;

void Record(const char* name, CInstance* self, CInstance* other, int argc, RValue** args)
{
    g_seen.calls.push_back(name);
    g_seen.self = self;
    g_seen.other = other;
    g_seen.argc = argc;
    for (int i = 0; i < argc && i < 32; i++)
        g_seen.pointers[i] = args[i];
    g_seen.argumentValues = g_ArgumentValues;
    g_seen.argumentCount = g_ArgumentCount;
}

void ScriptA(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
{
    Record("a", self, other, argc, args);
    result = V_Real(1);
}

void ScriptB(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
{
    Record("b", self, other, argc, args);
    // Throws after the call is recorded but before a result is set, so a test sees both that the
    // function ran and that it failed.
    if (g_throw)
        RaiseError("b failed");
    result = V_Real(2);
}

void Global0(CInstance* self, CInstance* other, RValue&, int argc, RValue** args) { Record("g0", self, other, argc, args); }
void Global1(CInstance* self, CInstance* other, RValue&, int argc, RValue** args) { Record("g1", self, other, argc, args); }

// A game file whose SCPT chunk holds the given slots; keeps the bytes for the table's names.
struct GameFile {
    std::vector<uint8_t> bytes;
    size_t chunk = 0;
    uint32_t chunkLength = 0;

    explicit GameFile(const std::vector<GDScript>& scripts)
    {
        GDWriter w;
        GD_Begin(w);
        // Skips the chunk's 8-byte head, so chunk is where the data begins. The last four bytes of
        // the head are the length, which is read back from the finished image below.
        chunk = GD_Offset(w) + 8;
        GD_WriteScripts(w, scripts);
        GD_WriteStrings(w);
        bytes = GD_Finish(w);
        std::memcpy(&chunkLength, bytes.data() + chunk - 4, 4);
    }
    // The loaded table keeps pointers to names inside bytes, so this object must outlive the table
    // and its bytes must not be reallocated meanwhile.
    bool Load()
    {
        GameReader r;
        GameReader_Init(&r, bytes.data(), static_cast<int64_t>(bytes.size()));
        GameReader_SetChunk(&r, ChunkId("SCPT"), static_cast<int64_t>(chunk), chunkLength);
        return Script_Load(&r);
    }
    void PutU32(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    uint32_t U32(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
};

// SCPT [qsl_Script_a, empty, qsl_Script_b, qsl_Script_a (a constructor), a nameless one], bound
// to the game functions a, b, g0 and g1.
class Scripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen{};
        g_throw = false;
        Code_Function_Free();
        m_record.gameFunctionCount = 4;
        m_record.gameFunctions = m_functions;
        // Installed by address, so a test can still change the function count afterwards and the
        // next Script_Prepare sees it.
        LinkRecord_Install(&m_record);
        ASSERT_TRUE(m_file.Load());
    }
    void TearDown() override
    {
        // Runs while m_file still holds the names that the table points to. The link record and
        // the argument globals are cleared too, since they may point at members or locals of the
        // test.
        Script_Free();
        GlobalInit_Free();
        LinkRecord_Install(nullptr);
        g_JSFunctionPrototype = nullptr;
        g_GlobalObject = nullptr;
        g_ArgumentValues = nullptr;
        g_ArgumentCount = 0;
    }

    VariableNamesScope m_variableNames;
    GameFunctionEntry m_functions[4] = {
        {"qsl_Script_a", ScriptA, nullptr},
        {"qsl_Script_b", ScriptB, nullptr},
        {"qsl_GlobalScript_0", Global0, nullptr},
        {"qsl_GlobalScript_1", Global1, nullptr},
    };
    CompiledCodeLinkRecord m_record{};
    GameFile m_file{{{true, "qsl_Script_a", 0},
                     {false, nullptr, 0},
                     {true, "qsl_Script_b", 1},
                     {true, "qsl_Script_a", 0x80000000u},
                     {true, nullptr, 1}}};

    GCTestRootContainer m_roots; // made before SetUp, gone after TearDown
};

TEST_F(Scripts, LoadAndLookups)
{
    EXPECT_EQ(Script_GetCount(), 5);
    EXPECT_EQ(Script_Get(1), nullptr);
    // A script can be named by its slot or by 100000 plus its slot, so 2 and 100002 are the same
    // script and 100001 is the empty slot 1.
    EXPECT_FALSE(Script_Exists(100001));
    EXPECT_TRUE(Script_Exists(100002));
    EXPECT_TRUE(Script_Exists(2));
    EXPECT_EQ(Script_Get(3)->m_codeIndex, static_cast<int32_t>(0x80000000u));

    // Slots 0 and 3 both hold this name and the later one wins. Script_Find needs the full name
    // and returns the bare slot; Script_FindByName also takes the name without its qsl_Script_
    // prefix and returns 100000 plus the slot.
    EXPECT_EQ(Script_Find("qsl_Script_a"), 3);
    EXPECT_EQ(Script_Find("qsl_Script_b"), 2);
    EXPECT_EQ(Script_Find("a"), -1);
    EXPECT_EQ(Script_FindByName("a"), 100003);
    EXPECT_EQ(Script_FindByName("qsl_Script_b"), 100002);
    EXPECT_EQ(Script_FindByName("c"), -1);

    // An empty slot and an index out of range both give <undefined>, while the nameless script in
    // slot 4 exists and gives an empty text.
    const struct {
        int32_t index;
        const char* name;
    } names[] = {{100000, "a"}, {0, "a"}, {2, "b"}, {1, "<undefined>"}, {100001, "<undefined>"},
                 {5, "<undefined>"}, {-1, "<undefined>"}, {4, ""}};
    for (const auto& row : names)
        EXPECT_STREQ(Script_GetName(row.index), row.name) << row.index;
    EXPECT_STREQ(Script_GetFullName(2), "qsl_Script_b");
    // Unlike Script_GetName, this lookup takes the bare slot alone and does not reduce 100002 to
    // 2.
    EXPECT_STREQ(Script_GetFullName(100002), "<undefined>");

    // The name the script keeps points into the file image.
    const char* kept = Script_Get(0)->m_name;
    EXPECT_GE(kept, reinterpret_cast<const char*>(m_file.bytes.data()));
    EXPECT_LT(kept, reinterpret_cast<const char*>(m_file.bytes.data() + m_file.bytes.size()));
}

TEST_F(Scripts, LoadRefusesOffsetsOutsideTheFile)
{
    // The chunk starts with the count and goes on with one offset per slot, so chunk + 4 holds the
    // offset of slot 0's record. That record begins with its name offset, which is why a case
    // below writes at record.
    size_t record = m_file.U32(m_file.chunk + 4);
    uint32_t outside = static_cast<uint32_t>(m_file.bytes.size());
    // Each value breaks one bound: a record at the very end, one with just 6 bytes left, a name
    // past the end, and a count whose offsets would take 4 * 0x40000000 bytes, which is 0 when
    // kept in 32 bits.
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    } damages[] = {
        {"record offset", m_file.chunk + 4, outside},
        {"record offset at the last bytes", m_file.chunk + 4, outside - 6},
        {"name offset", record, outside + 100},
        {"count beyond the chunk", m_file.chunk, 0x40000000},
    };
    for (const Damage& d : damages) {
        // Each case damages its own copy, so the damage does not add up and the fixture's image
        // stays whole.
        GameFile file = m_file;
        file.PutU32(d.at, d.value);
        EXPECT_FALSE(file.Load()) << d.what;
    }
    // A name without its terminating NUL inside the file.
    GameFile file = m_file;
    // The name offset then points at this last byte, so a search for the end of the name would run
    // out of the image.
    file.bytes.back() = 'x';
    file.PutU32(record, outside - 1);
    EXPECT_FALSE(file.Load());
}

TEST_F(Scripts, PerformHandsOnArgumentPointers)
{
    // Binds the scripts to their functions; without it Script_Perform has nothing to call and
    // returns false.
    ASSERT_TRUE(Script_Prepare());
    RValue values[3] = {V_Real(10), V_String("text"), V_Real(30)};
    ScriptArguments arguments{3, values};
    // Stands for the arguments of a script that is already running. Script_Perform replaces the
    // two globals for the call and has to restore them afterwards.
    RValue outer = V_Real(0);
    g_ArgumentValues = &outer;
    g_ArgumentCount = 1;
    // These are not real instances. The addresses are passed on and compared, so nothing on the
    // way may look inside them.
    auto* self = reinterpret_cast<CInstance*>(&values[0]);
    auto* other = reinterpret_cast<CInstance*>(&values[1]);

    RValue result = V_Real(0);
    EXPECT_TRUE(Script_Perform(100002, self, other, 3, result, &arguments));
    EXPECT_TRUE(Script_Perform(2, self, other, 3, result, &arguments));
    ASSERT_EQ(g_seen.calls, (std::vector<std::string>{"b", "b"}));
    EXPECT_EQ(g_seen.self, self);
    EXPECT_EQ(g_seen.other, other);
    EXPECT_EQ(g_seen.argc, 3);
    // The script gets the addresses of the caller's own values rather than of copies.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(g_seen.pointers[i], &values[i]);
    EXPECT_EQ(g_seen.argumentValues, values);
    EXPECT_EQ(g_seen.argumentCount, 3);
    EXPECT_EQ(result.real, 2.0);
    EXPECT_EQ(g_ArgumentValues, &outer);
    EXPECT_EQ(g_ArgumentCount, 1);
    EXPECT_EQ(values[1].str->count, 1); // nothing released, nothing kept

    // Restored on a throw as well.
    g_throw = true;
    EXPECT_EQ(Raised([&] { Script_Perform(2, self, other, 3, result, &arguments); }), "b failed");
    EXPECT_EQ(g_ArgumentValues, &outer);
    EXPECT_EQ(g_ArgumentCount, 1);
    g_throw = false;

    // More arguments than fit on the stack.
    RValue many[20];
    for (int i = 0; i < 20; i++)
        many[i] = V_Real(i);
    ScriptArguments manyArguments{20, many};
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 20, result, &manyArguments));
    EXPECT_EQ(g_seen.argc, 20);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(g_seen.pointers[i], &many[i]);

    // No arguments at all.
    EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 0, result, nullptr));
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_EQ(g_seen.argumentValues, nullptr);

    size_t calls = g_seen.calls.size();
    // 1 and 100001 are the empty slot, 5 and 100005 lie just past the five slots, and the rest are
    // out of range in either form.
    for (int32_t bad : {-1, 1, 5, 99999, 100001, 100005, INT32_MAX})
        EXPECT_FALSE(Script_Perform(bad, nullptr, nullptr, 0, result, nullptr)) << bad;
    EXPECT_EQ(g_seen.calls.size(), calls);
    RValue_Release(&values[1]);
}

TEST_F(Scripts, PrepareBindsAndRunsGlobalCodeOnce)
{
    RValue global;
    RValue_InitStruct(&global);
    g_GlobalObject = global.obj;
    // Indices into the game function table, run in the order listed: 3 is g1 and 2 is g0, so g1
    // comes first.
    const int32_t globalCodes[] = {3, 2};
    GlobalInit_SetCodes(globalCodes, 2);

    ASSERT_TRUE(Script_Prepare());
    ASSERT_NE(g_JSFunctionPrototype, nullptr);
    EXPECT_STREQ(g_JSFunctionPrototype->m_className, "[[Method]]");
    EXPECT_NE(g_JSFunctionPrototype->FindValue("toString"), nullptr);
    EXPECT_EQ(Script_Get(0)->m_function, &m_functions[0]);
    EXPECT_EQ(Script_Get(3)->m_function, &m_functions[0]); // the constructor bit is not part of the index
    EXPECT_EQ(Script_Get(2)->m_function, &m_functions[1]);
    EXPECT_EQ(CScript::GetCode(Script_Get(0)), nullptr);
    // Slots 0 and 3 are both bound to ScriptA. This lookup gives the first of them, whereas
    // Script_Find gives the last for their shared name.
    EXPECT_EQ(Script_FindByFunction(ScriptA), Script_Get(0));
    EXPECT_EQ(Script_FindByFunction(Global0), nullptr);
    ASSERT_EQ(g_seen.calls, (std::vector<std::string>{"g1", "g0"}));
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(global.obj));
    EXPECT_EQ(g_seen.other, reinterpret_cast<CInstance*>(global.obj));

    // A prototype that exists already is kept.
    ZyObjectBase* prototype = g_JSFunctionPrototype;
    // Clears the list, so the second preparation has no global code to run again.
    GlobalInit_Free();
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_JSFunctionPrototype, prototype);
}

// The list of global init codes comes from the game file: an entry naming a script that is no global
// script (one that deletes the saves, say) is damage. It is named, the file is refused at the entry's
// offset, and none of the list's code runs.
TEST_F(Scripts, GlobalInitEntriesThatAreNoGlobalScriptsRefuseTheFile)
{
    RValue global;
    RValue_InitStruct(&global);
    g_GlobalObject = global.obj;
    // The chunk as the file holds it: its 8-byte head at offset 100, the count, then the ids.
    std::vector<uint8_t> image(100 + 8 + 16, 0);
    // Count 3, then the codes 0, 2 and 1. The count is at offset 108, so entry 0 is at 112 and
    // entry 2 at 120, the offsets the log must name. Code 2 is a global script, but it must not
    // run either.
    const uint32_t words[] = {3, 0, 2, 1};
    std::memcpy(&image[108], words, sizeof words);
    GameReader reader;
    GameReader_Init(&reader, image.data(), int64_t(image.size()));
    GameReader_SetChunk(&reader, ChunkId("GLOB"), 108, 16);
    ASSERT_TRUE(GLOB_Load(&reader));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Script_Prepare());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_seen.calls.empty()) << "nothing of a damaged list runs";
    const char* lines[] = {
        "Global init entry 0 (code 0, \"qsl_Script_a\") is not a global script: not run\n",
        "Damaged game file: chunk GLOB, file offset 112\n",
        "Global init entry 2 (code 1, \"qsl_Script_b\") is not a global script: not run\n",
        "Damaged game file: chunk GLOB, file offset 120\n",
    };
    for (const char* line : lines)
        EXPECT_NE(log.find(line), std::string::npos) << line << log;

    // The same list set by the runtime rather than read from a file is refused without an offset.
    const int32_t globalCodes[] = {0, 2};
    GlobalInit_SetCodes(globalCodes, 2);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Script_Prepare());
    log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_seen.calls.empty());
    // The new list did not come from a file, so there is no offset to report although the
    // preparation still fails.
    EXPECT_EQ(log.find("Damaged"), std::string::npos) << log;
}

TEST_F(Scripts, PrepareRefusesCodeIndicesPastTheTable)
{
    m_record.gameFunctionCount = 1; // script b's code index 1 lies past the table
    EXPECT_FALSE(Script_Prepare());
    EXPECT_EQ(Script_Get(2)->m_function, nullptr);
    RValue result = V_Real(0);
    // A script left without a function is refused at the call as well, instead of being called
    // through a null pointer.
    EXPECT_FALSE(Script_Perform(2, nullptr, nullptr, 0, result, nullptr));

    m_record.gameFunctionCount = 4;
    const int32_t globalCodes[] = {9};
    // With all four functions back the scripts can be bound, so the refusal now comes from code 9,
    // which lies past the table.
    GlobalInit_SetCodes(globalCodes, 1);
    EXPECT_FALSE(Script_Prepare());
    EXPECT_TRUE(g_seen.calls.empty());
}

} // namespace
