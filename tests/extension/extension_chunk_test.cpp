// The "EXTN" chunk written with tools/gamedata and read by the load, its damage, and the preparation
// that binds every function: ids, the per-id tables, lookups by name and id, and calls of bound functions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/string_record.h"
#include "extension_fixture.h"
#include "support/game_load_fixture.h"
#include "gamedata/gamedata_extensions.h"
#include "extension/extension.h"
#include "extension/extension_setup.h"
#include "support/vm_fixture.h"
#include "support/builtin_capture.h"
#include "script/builtin_table.h"
#include "script/code_constant.h"
#include "support/script_values.h"

namespace {

// The kind numbers follow the chunk's coding, where 2 goes with a real and 1 with a text: "vx_r_t"
// is declared with {2} and return kind 1. The external_define builtin codes the same two as 0 and
// 1, so numbers cannot be carried from one to the other. The defaults describe a function that
// returns a real and has kind 11, which binds with call form 1.
GDExtensionFunction Function(const char* name, int32_t id, const char* symbol, std::vector<int32_t> kinds,
                             int32_t returnKind = 2, int32_t kind = 11)
{
    GDExtensionFunction f;
    f.name = name;
    f.id = id;
    f.kind = kind;
    f.returnKind = returnKind;
    f.externalName = symbol;
    f.argumentKinds = std::move(kinds);
    return f;
}

// The package gets exactly one file record, and all the functions go into it. A test that needs a
// second file or other file fields changes p.files afterwards. A null library is allowed and reads
// back as a null file name.
GDExtensionPackage Package(const char* name, std::vector<GDExtensionFunction> functions,
                           const char* library = "libvxtest.so")
{
    GDExtensionPackage p;
    p.name = name;
    GDExtensionFile file;
    file.fileName = library;
    file.functions = std::move(functions);
    p.files.push_back(file);
    return p;
}

class ExtensionChunk : public GameLoadTest {
protected:
    // The loaded packages and id tables live in the global g_Extensions, so they are freed here,
    // before the base fixture's own teardown, and the next test starts without them.
    void TearDown() override
    {
        Extension_Free();
        GameLoadTest::TearDown();
    }
    // Builds a new file image with the extension chunk first and a scripts chunk only when scripts
    // are given. Offsets taken from an earlier image do not hold after this call, because m_chunk
    // is set again.
    std::vector<uint8_t>& Write(const std::vector<GDExtensionPackage>& packages,
                                const std::vector<GDScript>& scripts = {})
    {
        GDWriter w = Begin();
        m_chunk = GD_WriteExtensions(w, packages);
        if (!scripts.empty())
            GD_WriteScripts(w, scripts);
        return Finish(w);
    }
    // Loads and prepares; the main console's lines of both go to m_output.
    void LoadAndPrepare()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // later checks still run against whatever was loaded.
        ASSERT_TRUE(Load()) << m_output;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Extension_Prepare());
        // Appended rather than assigned, because m_output already holds the lines of the load.
        m_output += testing::internal::GetCapturedStdout();
    }
    // Null has two meanings: the index is past the count, or the file marks that package as
    // absent. Tests that care check packageCount first. A negative index is not caught.
    CExtensionPackage* PackageAt(int32_t i) { return i < g_Extensions.packageCount ? g_Extensions.packages[i] : nullptr; }
    // Overwrites four bytes of the image in place without a range check, so the offset must leave
    // room for all four. The copy also works at unaligned offsets.
    void Patch(size_t at, uint32_t value) { std::memcpy(m_file.data() + at, &value, 4); }

    // Position of the chunk's content in the image: the package count is at m_chunk and the offset
    // of the first package at m_chunk + 4.
    size_t m_chunk = 0;
};

// A std::string must not be built from a null pointer, so null becomes a visible word. This also
// keeps a missing text distinct from an empty one in the comparisons.
std::string Text(const char* text)
{
    return text ? text : "<none>";
}

// Every text and number of the records; empty slots and files stay empty; a package draws once from the
// generator for its provisional name.
TEST_F(ExtensionChunk, RecordsHoldWhatTheFileSays)
{
    GDExtensionPackage alpha = Package("Alpha", {});
    alpha.second = "second text";
    alpha.third = "third text";
    alpha.files[0].finalName = "alpha_final";
    alpha.files[0].initName = "alpha_init";
    alpha.files[0].kind = 2;
    std::vector<int32_t> twenty;
    // The kinds run 1, 2, 2, 1, 2, 2 and so on, so a reader that shifts or repeats entries gives a
    // different sequence.
    for (int32_t i = 0; i < 20; i++)
        twenty.push_back(i % 3 == 0 ? 1 : 2);
    alpha.files[0].functions = {Function("alpha_one", 4, "vx_r_t", {2}, 1, 12), Function("alpha_many", 9, "vx_many", twenty)};
    GDExtensionFile absent;
    absent.present = false;
    alpha.files.push_back(absent);
    GDExtensionPackage missing;
    missing.present = false;
    GDExtensionPackage beta = Package("Beta", {Function("beta_one", 2, nullptr, {})}, nullptr);
    Write({alpha, missing, beta});

    // The expected generator state is worked out first: seed, draw twice, and note the next
    // number. After seeding again, the load must leave the generator at that same point. The
    // absent package between the two real ones draws nothing; if it did, the next number would be
    // the fourth of the sequence instead of the third.
    Random_SetSeed(1234);
    Random_Int(999);
    Random_Int(999);
    uint32_t afterTwoDraws = Random_Next32();
    Random_SetSeed(1234);
    ASSERT_TRUE(Load()) << m_output;
    EXPECT_EQ(Random_Next32(), afterTwoDraws) << "one draw for each of the two packages";

    ASSERT_EQ(g_Extensions.packageCount, 3);
    EXPECT_EQ(PackageAt(1), nullptr);
    CExtensionPackage* a = PackageAt(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Text(a->name), "Alpha");
    EXPECT_EQ(Text(a->second), "second text");
    EXPECT_EQ(Text(a->third), "third text");
    ASSERT_EQ(a->fileCount, 2);
    CExtensionFile* file = &a->files[0];
    EXPECT_EQ(Text(file->fileName), "libvxtest.so");
    EXPECT_EQ(Text(file->finalName), "alpha_final");
    EXPECT_EQ(Text(file->initName), "alpha_init");
    EXPECT_EQ(file->kind, 2);
    EXPECT_EQ(file->constantCount, 0) << "the chunk carries no constants";
    ASSERT_EQ(file->functionCount, 2);
    CExtensionFunction* one = &file->functions[0];
    EXPECT_EQ(Text(one->name), "alpha_one");
    EXPECT_EQ(Text(one->externalName), "vx_r_t");
    EXPECT_EQ(one->id, 4);
    EXPECT_EQ(one->kind, 12);
    EXPECT_EQ(one->returnKind, 1);
    EXPECT_EQ(one->argCount, 1);
    EXPECT_EQ(one->argKinds[0], 2);
    CExtensionFunction* many = &file->functions[1];
    EXPECT_EQ(many->argCount, 20) << "the count stays as given";
    // The loop stops at the size of the kinds array and not at argCount, which is 20 here and
    // would lead past the stored kinds.
    for (int32_t i = 0; i < EXTENSION_ARGUMENT_KINDS; i++)
        EXPECT_EQ(many->argKinds[i], twenty[size_t(i)]) << i;

    // An absent file still takes its place in the array, so the indexes of files match those in
    // the chunk and fileCount includes it.
    CExtensionFile* empty = &a->files[1];
    EXPECT_EQ(empty->fileName, nullptr);
    EXPECT_EQ(empty->functionCount, 0);
    CExtensionPackage* b = PackageAt(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Text(b->files[0].fileName), "<none>");
    EXPECT_EQ(Text(b->FindFunction("beta_one")->externalName), "<none>");
}

// Counts and offsets that lead outside the file fail the load with the walk's line.
TEST_F(ExtensionChunk, ReadsOutsideTheFileFailTheLoad)
{
    // One package with one file and one function, so each record is reached through the first
    // offset of its parent. The init name is set because one of the cases damages that offset.
    auto sample = [] {
        GDExtensionPackage p = Package("P", {Function("f", 0, "vx_r_r", {2, 2})});
        p.files[0].initName = "init";
        return std::vector<GDExtensionPackage>{p};
    };
    // Offsets inside the sample: the package record, its file record and that file's function record.
    auto package = [this] { return size_t(U32At(m_chunk + 4)); };
    // The package record keeps its file count at +12 and the offset of its first file at +16.
    // These lambdas read the image each time they are called, so they follow the file that was
    // written last.
    auto file = [&] { return size_t(U32At(package() + 16)); };
    // In the file record the init name is at +8, the function count at +16 and the first
    // function's offset at +20. In the function record the symbol name is at +16 and the argument
    // count at +20.
    auto function = [&] { return size_t(U32At(file() + 20)); };
    // The values cover different ways out of the file. Some offsets lie wholly beyond it, while
    // others, such as size - 8 for a package, start inside but leave too little room for the
    // record. The counts are large enough to upset 32-bit arithmetic: 0x40000000 entries of four
    // bytes give a product that wraps to 0.
    struct Case {
        const char* what;
        // Held as a function because the offsets and the file size are known only once the sample
        // has been written. It returns the place to patch and the value to put there.
        std::function<std::pair<size_t, uint32_t>()> damage;
    } cases[] = {
        {"package count past the chunk", [this] { return std::pair{m_chunk, 0x40000000u}; }},
        {"package past the file", [this] { return std::pair{m_chunk + 4, uint32_t(m_file.size() - 8)}; }},
        {"package name past the file", [&] { return std::pair{package(), 0xFFFFFF00u}; }},
        {"file count past the file", [&] { return std::pair{package() + 12, 0x7FFFFFFFu}; }},
        {"file past the file", [&] { return std::pair{package() + 16, uint32_t(m_file.size() - 2)}; }},
        {"init name past the file", [&] { return std::pair{file() + 8, uint32_t(m_file.size() + 100)}; }},
        {"function count past the file", [&] { return std::pair{file() + 16, 0xFFFFFFFFu}; }},
        {"function past the file", [&] { return std::pair{file() + 20, uint32_t(m_file.size() - 12)}; }},
        {"argument count past the file", [&] { return std::pair{function() + 20, 0x3FFFFFFFu}; }},
        {"symbol name past the file", [&] { return std::pair{function() + 16, 0x80000000u}; }},
    };
    for (const Case& c : cases) {
        // Each case starts from an undamaged image, so a failure comes from its own patch alone.
        // The write has to come before damage(), which reads the new image.
        Write(sample());
        auto [at, value] = c.damage();
        Patch(at, value);
        EXPECT_FALSE(Load()) << c.what;
        EXPECT_NE(m_output.find("Damaged game file: chunk EXTN"), std::string::npos) << c.what << "\n" << m_output;
        // A failed load may have stored part of the packages. Freeing here must bring the count
        // back to 0 and clears the way for the next case.
        ChunkWalk_FreeGameData();
        EXPECT_EQ(g_Extensions.packageCount, 0) << c.what;
    }
}

// Preparation against a bundle that holds the test library.
class ExtensionPrepare : public ExtensionChunk {
protected:
    // The chunk names the library by its bare file name, while m_library is the full path of the
    // copy, which Loaded and Calls need to find it.
    void SetUp() override
    {
        ExtensionChunk::SetUp();
        m_vx = std::make_unique<VxBundle>();
        m_library = m_vx->Add("libvxtest.so");
    }
    void TearDown() override
    {
        // Destroying the bundle closes the libraries and resets the bundle prefix, and this
        // happens before the extension tables and the game data are torn down.
        m_vx.reset();
        ExtensionChunk::TearDown();
    }
    // Calls by id and takes over the arguments, releasing them after the call. The result starts
    // as undefined, so -999 means that no real came back; this separates an id that calls nothing
    // from a bound function that answers the real 0. The optional flag passes on what
    // Extension_Call returned.
    static double CallReal(int32_t id, std::vector<RValue> args, bool* called = nullptr)
    {
        RValue result = V_Kind(VALUE_UNDEFINED);
        bool ok = Extension_Call(id, int(args.size()), args.data(), &result);
        if (called)
            *called = ok;
        double value = RValue_Kind(&result) == VALUE_REAL ? result.real : -999;
        RValue_Release(&result);
        for (RValue& a : args)
            RValue_Release(&a);
        return value;
    }
    // Gives null when the function has no native record. The id is used as an index unchecked, so
    // it must be below g_Extensions.idCount.
    const NativeFunctionRecord* NativeOf(int32_t id)
    {
        int32_t index = g_Extensions.nativeIndex[id];
        return index >= 0 ? g_NativeFunctions.records[index] : nullptr;
    }

    // Held by pointer so that the bundle can be created after the base SetUp and destroyed before
    // the base TearDown, which a plain member would not allow.
    std::unique_ptr<VxBundle> m_vx;
    std::string m_library;
};

// "OmbiGames" is never bound: its names are unknown and the tables hold one entry each, untouched.
TEST_F(ExtensionPrepare, OmbiGamesBindsNothing)
{
    Write({Package("OmbiGames", {Function("omb_call", 5, "vx_r_r", {2})})});
    ASSERT_TRUE(Load());
    EXPECT_EQ(Extension_FindFunctionId("omb_call"), 5) << "known until preparation";
    // This loads the same image a second time, now followed by the preparation, so the two lookups
    // of the name differ only by that step.
    LoadAndPrepare();
    EXPECT_EQ(Extension_FindFunctionId("omb_call"), -1);
    EXPECT_EQ(PackageAt(0), nullptr);
    // The tables normally reach up to the highest id, which would be six entries for id 5. With
    // the package dropped, a single unbound entry remains.
    ASSERT_EQ(g_Extensions.idCount, 1);
    EXPECT_EQ(g_Extensions.nativeIndex[0], -1);
    EXPECT_EQ(g_Extensions.callMode[0], EXTENSION_CALL_MODE_UNBOUND);
    EXPECT_EQ(g_Extensions.functions[0], nullptr);
    EXPECT_FALSE(VxBundle::Loaded(m_library));
    // Starts as true so that the check below proves the call reported failure.
    bool called = true;
    CallReal(5, {V_Real(1)}, &called);
    EXPECT_FALSE(called);
}

// The constants of an extension file are named constants with the real 0, each name trimmed and checked
// as a game constant's: an invalid one is shown and left out, and the preparation still succeeds.
TEST_F(ExtensionPrepare, FileConstantsAreDefinedAsNamedConstants)
{
    Write({Package("Consts", {Function("c_call", 1, "vx_r_r", {2})})});
    ASSERT_TRUE(Load()) << m_output;
    const struct {
        const char* text;
        const char* defined;  // the constant's name, or none
    } cases[] = {
        {"  ext_speed \t", "ext_speed"},
        {"2fast", nullptr},
        {"_k9", "_k9"},
        {"a-b", nullptr},
    };
    // The constants are put straight into the loaded record, since the chunk has no place for
    // them. This must happen between the load and the preparation, and LoadAndPrepare cannot be
    // used because its load would replace the record.
    CExtensionFile* file = &PackageAt(0)->files[0];
    file->SetConstantCount(int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); i++)
        file->constants[i].name = ZyStrDup(cases[i].text);
    // Taken after the load, so the difference at the end counts only what the preparation added:
    // two of the four names.
    int32_t before = g_Constants.count;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Extension_Prepare());
    std::string shown = testing::internal::GetCapturedStdout();
    int32_t defined = 0;
    for (const auto& c : cases) {
        if (c.defined) {
            const RValue* value = Code_Constant_Find(c.defined);
            ASSERT_NE(value, nullptr) << c.text;
            EXPECT_EQ(value->real, 0) << c.text;
            defined++;
        } else {
            // The message has two spaces before "is". The invalid names have no blanks around
            // them, so the text looks the same whether it is shown before or after trimming.
            EXPECT_NE(shown.find("Constant name " + std::string(c.text) + "  is not valid."), std::string::npos)
                << shown;
            EXPECT_EQ(Code_Constant_Find(c.text), nullptr) << c.text;
        }
    }
    EXPECT_EQ(Code_Constant_Find("  ext_speed \t"), nullptr) << "only the trimmed name";
    EXPECT_EQ(g_Constants.count, before + defined);
    EXPECT_EQ(g_Extensions.callMode[1], EXTENSION_CALL_MODE_NATIVE) << "the functions are bound all the same";
}

// Three packages with deliberate clashes: "shared" and "lost" each appear twice, and id 3 is used
// by two functions. Lookup by name and lookup by id settle these differently. "shared" resolves to
// id 3 from the first package, but entry 3 belongs to "later", so a call through that id runs
// vx_rr_r with two arguments.
TEST_F(ExtensionPrepare, TablesTakeEachFunctionAndItsBinding)
{
    Write({Package("First", {Function("shared", 3, "vx_r_r", {2}, 2, 12), Function("pair", 1, "vx_rr_r", {2, 2}),
                             Function("lost", 6, "vx_r_r", {2}, 2, 11), Function("form", 4, "vx_rrr_r", {2, 2, 2}, 2, 12)}),
           Package("Second", {Function("shared", 7, "vx_r_r", {2}), Function("later", 3, "vx_rr_r", {2, 2})}),
           Package("Third", {Function("lost", 8, "vx_r_r", {2})}, "nowhere.so")},
          {{true, "pair", 0}});
    // "lost" of the first package has id 6 but shares its file: its binding works; the third package's
    // library is missing.
    LoadAndPrepare();
    // The highest id is 8, so there are nine entries, and the unused ids 0, 2 and 5 stay in the
    // tables as unbound holes.
    EXPECT_EQ(g_Extensions.idCount, 9);
    EXPECT_EQ(Extension_FindFunctionId("shared"), 3) << "the earlier package";
    EXPECT_EQ(Text(g_Extensions.functions[3]->name), "later") << "the later function of id 3 owns the entry";
    EXPECT_EQ(Text(Extension_GetFunctionName(7)), "shared");
    EXPECT_EQ(g_Extensions.functions[3]->package, PackageAt(1));
    // Id 8 is in this list although its library is missing: the call mode says that a function
    // owns the id, and only the native index tells whether its binding worked.
    for (int32_t id : {1, 3, 4, 6, 7, 8})
        EXPECT_EQ(g_Extensions.callMode[id], EXTENSION_CALL_MODE_NATIVE) << id;
    for (int32_t id : {0, 2, 5})
        EXPECT_EQ(g_Extensions.callMode[id], EXTENSION_CALL_MODE_UNBOUND) << id;

    // Kind 12 calls with form 0, any other kind with form 1.
    ASSERT_NE(NativeOf(4), nullptr);
    EXPECT_EQ(NativeOf(4)->callForm, 0);
    ASSERT_NE(NativeOf(1), nullptr);
    EXPECT_EQ(NativeOf(1)->callForm, 1);
    // The test library folds its real arguments into decimal digits, so 1, 2, 3 give 123, and a
    // swapped or lost argument would change the number.
    EXPECT_EQ(CallReal(4, {V_Real(1), V_Real(2), V_Real(3)}), 123) << "both forms call alike";
    // One record for one library and symbol: "shared" (3, kind 12), "lost" and the second "shared".
    EXPECT_EQ(g_Extensions.nativeIndex[6], g_Extensions.nativeIndex[7]);

    // A missing library leaves native index -1 with call mode 0: the call answers the real 0.
    EXPECT_EQ(g_Extensions.nativeIndex[8], -1);
    bool called = false;
    // The real 0 differs from the helper's -999, so together with the flag it shows that the call
    // was answered and not refused.
    EXPECT_EQ(CallReal(8, {V_Real(4)}, &called), 0);
    EXPECT_TRUE(called);
    EXPECT_NE(m_output.find("error trying to load nowhere.so - "), std::string::npos) << m_output;

    EXPECT_EQ(CallReal(1, {V_Real(4), V_Real(2)}), 42);
    EXPECT_EQ(CallReal(3, {V_Real(5), V_Real(6)}), 56);
    EXPECT_EQ(CallReal(7, {V_Real(9)}), 9);
    // The four calls are those of ids 4, 1, 3 and 7. The call of id 8 had no library to reach and
    // is not counted.
    EXPECT_EQ(VxBundle::Calls(m_library), 4);
    RValue args[2] = {V_Real(1), V_Real(2)};
    RValue result = V_Kind(VALUE_UNDEFINED);
    EXPECT_TRUE(Extension_CallByFunctionIndex(FUNCTION_INDEX_EXTENSION + 1, 2, args, &result));
    EXPECT_EQ(result.real, 12);
    // Id 9 equals idCount and is thus the first one past the tables. This call and the next, with
    // a negative id, must leave the 12 of the previous call in result.
    EXPECT_FALSE(Extension_CallByFunctionIndex(FUNCTION_INDEX_EXTENSION + 9, 2, args, &result));
    EXPECT_FALSE(Extension_Call(-1, 2, args, &result));
    EXPECT_EQ(result.real, 12) << "an unbound id leaves the result untouched";

    // Names: a compiled script of the name wins; otherwise 500000 + id.
    int32_t index = -1;
    EXPECT_TRUE(Code_Function_Find("pair", &index));
    EXPECT_EQ(index, FUNCTION_INDEX_SCRIPT + 0);
    EXPECT_TRUE(Code_Function_Find("shared", &index));
    EXPECT_EQ(index, FUNCTION_INDEX_EXTENSION + 3);
    EXPECT_EQ(Code_Function_GetArgCount(FUNCTION_INDEX_EXTENSION + 1), 2);
    // Id 5 lies inside the tables but has no function, and -100 is the answer for that, not a
    // count of 0.
    EXPECT_EQ(Code_Function_GetArgCount(FUNCTION_INDEX_EXTENSION + 5), -100);
}

// Compiled code calls function index 500000 + id through the interpreter, arguments in their order; id 0
// is callable.
TEST_F(ExtensionPrepare, TheInterpreterCallsByFunctionIndex)
{
    // Ids 0 and 2 leave a hole at 1, which the second unit below uses as an id that is in range
    // but has no function.
    Write({Package("P", {Function("first", 0, "vx_rr_r", {2, 2}), Function("text", 2, "vx_t_t", {1}, 1)})});
    LoadAndPrepare();
    VMUnits units;
    GDBytecode call;
    call.PushD(2);  // the last argument goes first
    call.PushD(4);
    call.Call(FUNCTION_INDEX_EXTENSION + 0, 2);
    call.Ret(GD_V);
    // The pushes are 2 and then 4, so the function receives 4 first and 2 second, and folds them
    // to 4 * 10 + 2 = 42.
    EXPECT_EQ(units.RunReal(units.Unit(call)), 42);
    GDBytecode unbound;
    unbound.PushD(1);
    unbound.Call(FUNCTION_INDEX_EXTENSION + 1, 1);
    unbound.Ret(GD_V);
    RValue result = units.RunUnit(units.Unit(unbound));
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED) << "id 1 has no function: nothing was called";
    RValue_Release(&result);
    EXPECT_EQ(VxBundle::Calls(m_library), 1);
    // The units keep their compiled code as plain pointers, which this test deletes once nothing
    // runs them any more.
    for (CCode* code : units.m_units)
        delete code;
}

// The registered rows are the real natives: define, call, free, then the calls answer 0.
TEST_F(ExtensionPrepare, TheRegisteredBuiltinsDefineCallAndFree)
{
    External_RegisterFunctions();
    RValue id = V_Kind(VALUE_UNDEFINED), result = V_Kind(VALUE_UNDEFINED);
    // After the library and symbol come call type 0, result type 1 (text), the count 2, and the
    // argument types 1 (text) and 0 (real), matching vx_tr_t. No game file is involved: the
    // definition comes from the builtin alone.
    EXPECT_EQ(Builtin_CallCapturing("external_define",
                                    {V_String("libvxtest.so"), V_String("vx_tr_t"), V_Real(0), V_Real(1), V_Real(2),
                                     V_Real(1), V_Real(0)},
                                    &id),
              "<none>");
    ASSERT_EQ(RValue_Kind(&id), VALUE_REAL);
    EXPECT_EQ(Builtin_CallCapturing("external_call", {V_Real(id.real), V_String("six"), V_Real(7)}, &result), "<none>");
    EXPECT_EQ(V_Text(result), "six,7");
    // The text result must be released before result is used again for the next call.
    RValue_Release(&result);
    EXPECT_EQ(Builtin_CallCapturing("external_free", {V_String("libvxtest.so")}), "<none>");
    EXPECT_FALSE(VxBundle::Loaded(m_library));
    // The id outlives the library. The call is still accepted, but it answers a real instead of
    // the text that the definition promised.
    EXPECT_EQ(Builtin_CallCapturing("external_call", {V_Real(id.real), V_String("six"), V_Real(7)}, &result), "<none>");
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 0);
    // A negative id is answered with -1, unlike the 0 of a defined function whose library has
    // gone.
    EXPECT_EQ(Builtin_CallCapturing("external_call", {V_Real(-1)}, &result), "<none>");
    EXPECT_EQ(result.real, -1);
}

// Twenty argument kinds keep sixteen, the count stays 20, and the binding fails: calls answer 0.
TEST_F(ExtensionPrepare, TwentyArgumentsNeverBind)
{
    // The symbol with sixteen reals does exist in the library, so it is the declared count of 20
    // that prevents the binding and not a missing name.
    Write({Package("P", {Function("wide", 0, "vx_rrrrrrrrrrrrrrrr_r", std::vector<int32_t>(20, 2))})});
    LoadAndPrepare();
    EXPECT_EQ(Extension_GetArgCount(0), 20);
    EXPECT_EQ(g_Extensions.nativeIndex[0], -1);
    std::vector<RValue> args;
    for (int i = 0; i < 20; i++)
        args.push_back(V_Real(1));
    EXPECT_EQ(CallReal(0, std::move(args)), 0);
}

// Ids the tables cannot hold get no entry and no binding; the tables stay small and such ids call nothing.
TEST_F(ExtensionPrepare, IdsOutsideTheTablesAreRefused)
{
    // The ids sit on both sides of the limits: -1 is just below the valid range,
    // EXTENSION_ID_LIMIT (100000) just above it, and 99999 is the last valid one. "last" uses
    // another symbol so that its result of 12 cannot come from one of the refused functions.
    Write({Package("P", {Function("negative", -1, "vx_r_r", {2}), Function("huge", 2147483000, "vx_r_r", {2}),
                         Function("edge", EXTENSION_ID_LIMIT, "vx_r_r", {2}), Function("last", 99999, "vx_rr_r", {2, 2})})});
    LoadAndPrepare();
    EXPECT_NE(m_output.find("Extension function negative has an invalid id -1\n"), std::string::npos) << m_output;
    EXPECT_NE(m_output.find("Extension function huge has an invalid id 2147483000\n"), std::string::npos);
    EXPECT_NE(m_output.find("Extension function edge has an invalid id 100000\n"), std::string::npos);
    // The size comes from "last" alone, 99999 + 1. Had the id 2147483000 been counted, the tables
    // would have needed over two billion entries.
    EXPECT_EQ(g_Extensions.idCount, 100000);
    for (const char* name : {"negative", "huge", "edge"})
        EXPECT_EQ(Extension_FindFunctionId(name), -1) << name;
    int32_t index = -1;
    EXPECT_FALSE(Code_Function_Find("huge", &index));
    bool called = true;
    for (int32_t id : {-1, 2147483000, EXTENSION_ID_LIMIT}) {
        CallReal(id, {V_Real(1)}, &called);
        EXPECT_FALSE(called) << id;
    }
    EXPECT_EQ(CallReal(99999, {V_Real(1), V_Real(2)}), 12);
    // Only the call of id 99999 reached the library; the refused ids named a symbol that exists
    // there and still added nothing to the counter.
    EXPECT_EQ(VxBundle::Calls(m_library), 1);
}

}  // namespace
