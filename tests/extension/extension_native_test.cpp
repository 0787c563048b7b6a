// Native extension libraries through the external-call builtins and the native layer: every signature
// of the test library, how values become arguments, library names and lookups, freeing and the limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "extension/external_call_builtins.h"
#include "extension_fixture.h"
#include "os/load_save.h"
#include "script/runtime_error.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

constexpr int REAL = 0, TEXT = 1;

// Digit i of a call's arguments: 1 .. 9 again and again, so sixteen of them still fold exactly.
int Digit(int i)
{
    return i % 9 + 1;
}

class NativeCalls : public ExtensionBundle {
protected:
    void SetUp() override { m_library = Bundle("libvxtest.so"); }

    // external_define (library, name, call type, result type, n, types...); the raised message or "<none>".
    std::string Define(const char* library, const std::string& name, int resultType, const std::vector<int>& types,
                       double* id, int callType = 1)
    {
        std::vector<RValue> args = {V_String(library), V_String(name.c_str()), V_Real(callType), V_Real(resultType),
                                    V_Real(double(types.size()))};
        for (int type : types)
            args.push_back(V_Real(type));
        RValue result;
        std::string raised = Builtin_TryFunction(&result, F_ExternalDefine, int(args.size()), args.data());
        *id = RValue_Kind(&result) == VALUE_REAL ? result.real : -99;
        RValue_Release(&result);
        for (RValue& a : args)
            RValue_Release(&a);
        return raised;
    }
    double Define(const std::string& name, int resultType, const std::vector<int>& types)
    {
        double id = -99;
        EXPECT_EQ(Define("libvxtest.so", name, resultType, types, &id), "<none>") << name;
        return id;
    }

    // external_call (id, args...); the caller releases the result. The arguments are released.
    static RValue Call(double id, std::vector<RValue> args)
    {
        args.insert(args.begin(), V_Real(id));
        return Builtin_CallFunction(F_ExternalCall, std::move(args));
    }
    static double CallReal(double id, std::vector<RValue> args)
    {
        RValue result = Call(id, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
        double value = result.real;
        RValue_Release(&result);
        return value;
    }
    static std::string CallText(double id, std::vector<RValue> args)
    {
        RValue result = Call(id, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_STRING);
        std::string text = RValue_Kind(&result) == VALUE_STRING && result.str && result.str->text ? result.str->text
                                                                                                  : "<no text>";
        RValue_Release(&result);
        return text;
    }

    std::string m_library;
};

struct Signature {
    std::vector<int> kinds;
    std::string name;  // vx_<kinds>_ without the result letter
};

std::vector<Signature> Signatures()
{
    std::vector<Signature> all;
    for (int n = 0; n <= 4; n++)
        for (int mask = 0; mask < (1 << n); mask++) {
            Signature s{{}, "vx_"};
            for (int i = 0; i < n; i++) {
                bool text = mask & (1 << (n - 1 - i));
                s.kinds.push_back(text ? TEXT : REAL);
                s.name += text ? "t" : "r";
            }
            s.name += "_";
            all.push_back(s);
        }
    for (int n = 5; n <= 16; n++)
        all.push_back({std::vector<int>(size_t(n), REAL), "vx_" + std::string(size_t(n), 'r') + "_"});
    return all;
}

TEST_F(NativeCalls, EverySignatureGetsEachArgumentInItsPlace)
{
    std::vector<Signature> signatures = Signatures();
    ASSERT_EQ(signatures.size(), 43u);  // 31 mixes of up to four, 12 counts of five to sixteen
    int calls = 0;
    for (const Signature& s : signatures)
        for (int resultType : {REAL, TEXT}) {
            std::string name = s.name + (resultType == TEXT ? "t" : "r");
            double id = Define(name, resultType, s.kinds);
            ASSERT_GE(id, 0) << name;
            std::vector<RValue> args;
            double folded = 0;
            std::string joined;
            for (size_t i = 0; i < s.kinds.size(); i++) {
                int digit = Digit(int(i));
                std::string text = std::to_string(digit) + (s.kinds[i] == TEXT ? "t" : "");
                args.push_back(s.kinds[i] == TEXT ? V_String(text.c_str()) : V_Real(digit));
                folded = folded * 10 + digit;
                joined += (i ? "," : "") + text;
            }
            if (resultType == TEXT)
                EXPECT_EQ(CallText(id, std::move(args)), joined) << name;
            else
                EXPECT_EQ(CallReal(id, std::move(args)), folded) << name;
            EXPECT_EQ(Calls(m_library), ++calls) << name;
        }
}

TEST_F(NativeCalls, ANullTextResultIsAStringWithoutText)
{
    double id = Define("vx_null_t", TEXT, {});
    RValue result = Call(id, {});
    EXPECT_EQ(RValue_Kind(&result), VALUE_STRING);
    EXPECT_TRUE(!result.str || !result.str->text);
    RValue_Release(&result);
    EXPECT_EQ(Calls(m_library), 1);
}

// Numbers of every kind give their double and anything else 0; a text argument takes a string's text, a
// pointer's address, and null from a string without a record or any other kind.
TEST_F(NativeCalls, ValuesBecomeDoublesAndTexts)
{
    double real = Define("vx_r_t", TEXT, {REAL});
    RValue noRecord = V_Kind(VALUE_STRING);
    noRecord.str = nullptr;
    char buffer[] = "from a buffer";
    struct Case {
        const char* what;
        double id;
        RValue value;
        const char* expected;
    } cases[] = {
        {"real", real, V_Real(2.5), "2.5"},
        {"int32", real, V_Int32(-7), "-7"},
        {"int64", real, V_Int64(1234567890123), "1.23457e+12"},
        {"bool", real, V_Bool(true), "1"},
        {"string as real", real, V_String("5"), "0"},
        {"undefined as real", real, V_Kind(VALUE_UNDEFINED), "0"},
        {"pointer as real", real, V_Ptr(buffer), "0"},
    };
    for (Case& c : cases)
        EXPECT_EQ(CallText(c.id, {c.value}), c.expected) << c.what;

    double text = Define("vx_t_t", TEXT, {TEXT});
    Case texts[] = {
        {"string", text, V_String("abc"), "abc"},
        {"string without a record", text, noRecord, "(null)"},
        {"pointer", text, V_Ptr(buffer), "from a buffer"},
        {"real as text", text, V_Real(5), "(null)"},
    };
    for (Case& c : texts)
        EXPECT_EQ(CallText(c.id, {c.value}), c.expected) << c.what;
}

// A three-argument mix (text, real, text) returning text: the two texts and the number in their places.
TEST_F(NativeCalls, AMixedCallReturnsANewString)
{
    double id = Define("vx_trt_t", TEXT, {TEXT, REAL, TEXT});
    EXPECT_EQ(CallText(id, {V_String("left"), V_Real(42), V_String("right")}), "left,42,right");
    EXPECT_EQ(CallReal(Define("vx_trt_r", REAL, {TEXT, REAL, TEXT}), {V_String("3"), V_Real(4), V_String("5")}), 345);
}

// Calls that do not fit the definition call nothing and answer the real 0.
TEST_F(NativeCalls, CallsThatDoNotFitCallNothing)
{
    double two = Define("vx_rr_r", REAL, {REAL, REAL});
    EXPECT_EQ(CallReal(two, {V_Real(1), V_Real(2)}), 12);
    EXPECT_EQ(Calls(m_library), 1);
    struct Case {
        const char* what;
        double id;
        int argc;
    } cases[] = {
        {"one argument too few", two, 1},
        {"one argument too many", two, 3},
        {"seventeen values after the id", two, 17},
        {"an index past the table", 100000, 2},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (int i = 0; i < c.argc; i++)
            args.push_back(V_Real(1));
        EXPECT_EQ(CallReal(c.id, std::move(args)), 0) << c.what;
        EXPECT_EQ(Calls(m_library), 1) << c.what;
    }
    EXPECT_EQ(CallReal(-1, {}), -1) << "a negative id";
    RValue none = V_Kind(VALUE_UNDEFINED);
    F_ExternalCall(none, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(RValue_Kind(&none), VALUE_REAL);
    EXPECT_EQ(none.real, -1) << "no id at all";
}

// The definition refuses, silently, what no routine can call.
TEST_F(NativeCalls, DefinitionsBeyondTheRoutinesFailSilently)
{
    int32_t sixTexts[NATIVE_MAX_ARGUMENTS] = {1, 1, 1, 1, 1, 1};
    int32_t fiveWithOneText[NATIVE_MAX_ARGUMENTS] = {0, 0, 0, 0, 1};
    int32_t reals[NATIVE_MAX_ARGUMENTS + 1] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(Extension_DefineNative("libvxtest.so", "vx_rrrrrr_r", 1, 6, sixTexts, false), -1);
    EXPECT_EQ(Extension_DefineNative("libvxtest.so", "vx_rrrrr_r", 1, 5, fiveWithOneText, false), -1);
    EXPECT_EQ(Extension_DefineNative("libvxtest.so", "vx_rrrrrrrrrrrrrrrr_r", 1, 17, reals, false), -1);
    EXPECT_EQ(Extension_DefineNative("libvxtest.so", "vx_r_r", 1, -1, reals, false), -1);
    EXPECT_EQ(Extension_DefineNative("libvxtest.so", "vx_missing", 1, 0, reals, false), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Loaded(m_library)) << "a missing symbol keeps no library open for nothing";
    int32_t before = g_NativeFunctions.count;
    EXPECT_GE(Extension_DefineNative("libvxtest.so", "vx_rrrr_r", 1, 4, reals, false), 0);
    EXPECT_EQ(g_NativeFunctions.count, before + 1) << "the missing symbol left no record";
    for (int32_t i = 0; i < g_NativeFunctions.count; i++)
        EXPECT_STRNE(g_NativeFunctions.records[i]->name, "vx_missing");
}

// "-ext": every call answers the real 0 and calls nothing; definitions and registrations still happen.
TEST_F(NativeCalls, SkippedCallsAnswerZeroWhileDefinitionsGoOn)
{
    g_LaunchOptions.extensionCalls = false;
    double id = Define("vx_r_r", REAL, {REAL});
    EXPECT_GE(id, 0);
    EXPECT_EQ(CallReal(id, {V_Real(5)}), 0);
    double text = Define("vx_t_t", TEXT, {TEXT});
    RValue result = Call(text, {V_String("x")});
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << "not even the result kind changes";
    EXPECT_EQ(result.real, 0);
    RValue_Release(&result);
    EXPECT_EQ(Calls(m_library), 0);
    EXPECT_GE(Define("vx_RegisterCallbacks_hook", REAL, {}), 0);
    EXPECT_EQ(Counter(m_library, "vx_registration_count"), 1);
    g_LaunchOptions.extensionCalls = true;
    EXPECT_EQ(CallReal(id, {V_Real(5)}), 5);
}

// The library named "vxtest.dll" is found as "libvxtest.so", the second pattern: one line for each name
// tried before it, and the record keeps the path it was opened from.
TEST_F(NativeCalls, PatternsFindTheLibraryUnderAnotherName)
{
    int32_t none[NATIVE_MAX_ARGUMENTS] = {};
    testing::internal::CaptureStdout();
    int32_t index = Extension_DefineNative("vxtest.dll", "vx_r_r", 1, 1, none, false);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_GE(index, 0) << printed;
    EXPECT_EQ(printed.find("error trying to load vxtest.dll - "), 0u) << printed;
    EXPECT_NE(printed.find("\nerror trying to load vxtest.so - "), std::string::npos) << printed;
    size_t lines = 0;
    for (char c : printed)
        lines += c == '\n';
    EXPECT_EQ(lines, 2u) << printed;
    EXPECT_STREQ(g_NativeFunctions.records[index]->path, m_library.c_str());
}

// Defined twice: one record with the newer signature and one open library, closed by one free.
TEST_F(NativeCalls, ADefinitionAgainSharesTheRecordAndTheLibrary)
{
    double first = Define("vx_r_t", REAL, {REAL});  // the wrong result kind, never called
    double second = Define("vx_rr_r", REAL, {REAL, REAL});
    EXPECT_NE(first, second);
    double again = Define("vx_r_t", TEXT, {REAL});
    EXPECT_EQ(again, first);
    EXPECT_EQ(CallText(first, {V_Real(3)}), "3") << "the newer signature returns text";
    EXPECT_EQ(g_NativeFunctions.records[int32_t(first)]->handle, g_NativeFunctions.records[int32_t(second)]->handle);

    Extension_FreeLibrary(m_library.c_str());
    EXPECT_FALSE(Loaded(m_library)) << "one open, one close";
    EXPECT_EQ(CallReal(first, {V_Real(3)}), 0);
    EXPECT_EQ(CallReal(second, {V_Real(3), V_Real(4)}), 0);

    // Defined again after the free, the record takes the new library and its symbol.
    EXPECT_EQ(Define("vx_r_t", TEXT, {REAL}), first);
    EXPECT_TRUE(Loaded(m_library));
    EXPECT_EQ(CallText(first, {V_Real(8)}), "8");
    EXPECT_EQ(Calls(m_library), 1) << "a fresh load counts from nothing";
    EXPECT_EQ(CallReal(second, {V_Real(3), V_Real(4)}), 0) << "the other record waits for its own definition";
}

// external_free takes the name the script defined with, whichever file it resolved to.
TEST_F(NativeCalls, ExternalFreeUnloadsByTheDefinedName)
{
    double id = -1;
    testing::internal::CaptureStdout();
    std::string raised = Define("vxtest.dll", "vx_r_r", REAL, {REAL}, &id);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, "<none>");
    ASSERT_GE(id, 0);
    RValue unused = V_Kind(VALUE_UNDEFINED);
    RValue name = V_String("vxtest.dll");
    F_ExternalFree(unused, nullptr, nullptr, 1, &name);
    RValue_Release(&name);
    EXPECT_FALSE(Loaded(m_library));
    EXPECT_EQ(CallReal(id, {V_Real(3)}), 0);
}

// The save area is never searched: a library planted there is not loaded, only the name as given is tried.
TEST_F(NativeCalls, TheSaveAreaIsNeverSearched)
{
    std::string save = m_vx.Dir().Path() + "/save/";
    std::filesystem::create_directories(save);
    SavePrePend_Set(save.c_str());
    std::filesystem::copy_file(VXTEST_LIBRARY, save + "planted.so");
    ASSERT_TRUE(LoadSave_SaveFileExists("planted.so"));
    int32_t none[NATIVE_MAX_ARGUMENTS] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(Extension_DefineNative("planted.so", "vx_r_r", 1, 1, none, false), -1);
    std::string printed = testing::internal::GetCapturedStdout();
    SavePrePend_Set(nullptr);
    EXPECT_EQ(printed.find("error trying to load planted.so - "), 0u) << printed;
    EXPECT_FALSE(Loaded(save + "planted.so"));
}

// Names and patterns that do not fit the 1,024-byte path fail the definition.
TEST_F(NativeCalls, PathsThatDoNotFitFailTheDefinition)
{
    int32_t none[NATIVE_MAX_ARGUMENTS] = {};
    std::string tooLong(1100, 'a');
    // Fits as given, but "lib%s_linux_armeabi-v7a.so" over it does not.
    std::string patternTooLong = std::string(1000, 'b') + ".dll";
    testing::internal::CaptureStdout();
    EXPECT_EQ(Extension_DefineNative(tooLong.c_str(), "vx_r_r", 1, 1, none, false), -1);
    EXPECT_EQ(Extension_DefineNative(patternTooLong.c_str(), "vx_r_r", 1, 1, none, false), -1);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find(tooLong), std::string::npos) << "the long name was never tried";
}

// external_define's own checks come first, in their order; a failed binding raises the last message,
// and with error catching on the result stays -1.
TEST_F(NativeCalls, ExternalDefineChecksItsArguments)
{
    struct Case {
        const char* what;
        std::vector<RValue> args;
        const char* message;
    };
    auto args = [](const char* library, const char* name, double n, std::vector<int> types) {
        std::vector<RValue> v = {V_String(library), V_String(name), V_Real(1), V_Real(0), V_Real(n)};
        for (int t : types)
            v.push_back(V_Real(t));
        return v;
    };
    std::vector<Case> cases;
    cases.push_back({"four arguments", {V_String("libvxtest.so"), V_String("vx__r"), V_Real(1), V_Real(0)},
                     "Wrong number of arguments to external_define()"});
    cases.push_back({"one type short", args("libvxtest.so", "vx_r_r", 1, {}), "Wrong number of arguments to external_define()"});
    cases.push_back({"seventeen arguments", args("libvxtest.so", "vx_r_r", 17, std::vector<int>(17, 0)),
                     "DLL functions can have at most 16 arguments"});
    cases.push_back({"seventeen arguments, one short", args("libvxtest.so", "vx_r_r", 17, std::vector<int>(16, 0)),
                     "Wrong number of arguments to external_define()"});
    cases.push_back({"five with a text", args("libvxtest.so", "vx_rrrrr_r", 5, {0, 0, 1, 0, 0}),
                     "DLL functions with more than 4 arguments cannot have string arguments"});
    cases.push_back({"no such library", args("nowhere.so", "vx_r_r", 1, {0}), "Error defining an external function."});
    cases.push_back({"no such symbol", args("libvxtest.so", "vx_nothing", 1, {0}), "Error defining an external function."});
    for (Case& c : cases) {
        RValue result;
        testing::internal::CaptureStdout();
        std::string raised = Builtin_TryFunction(&result, F_ExternalDefine, int(c.args.size()), c.args.data());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(raised, c.message) << c.what;
        {
            CatchingScope catching;
            testing::internal::CaptureStdout();
            RValue caught;
            Builtin_TryFunction(&caught, F_ExternalDefine, int(c.args.size()), c.args.data());
            testing::internal::GetCapturedStdout();
            EXPECT_TRUE(g_ErrorFlag) << c.what;
            EXPECT_EQ(caught.real, -1) << c.what;
        }
        RValue_Release(&result);
        for (RValue& a : c.args)
            RValue_Release(&a);
    }
    double id = -1;
    EXPECT_EQ(Define("libvxtest.so", "vx_tttt_t", TEXT, {TEXT, TEXT, TEXT, TEXT}, &id), "<none>")
        << "four texts are allowed";
    EXPECT_EQ(CallText(id, {V_String("a"), V_String("b"), V_String("c"), V_String("d")}), "a,b,c,d");
}

}  // namespace
