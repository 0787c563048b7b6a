// A scratch save area (a HOME of its own) and bundle for the file builtins, with helpers to place,
// read and call.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "data/data_setup.h"
#include "data/file_builtins.h"
#include "ds_builtin_call.h"
#include "support/scratch_home.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

// SetUp opens a home inside one temporary directory with a second one as the bundle, then looks up
// a builtin so that calls by name work. The Put helpers place input, while Saved and SaveHas look
// at the real files, so results are checked on disk and not through the builtins under test. The
// free functions below make the calls and release the arguments they are given.
struct FileArea : testing::Test {
    TempDir dir;
    TempDir bundle;
    std::string home;
    ScratchHome scratch;

    void SetUp() override
    {
        home = dir.File("home");
        // A fatal failure inside Open returns only from Open; the wrapper stops SetUp as well.
        ASSERT_NO_FATAL_FAILURE(scratch.Open(home, "files", bundle.Path()));
        dstest::Builtin("file_text_close"); // registers the families
    }
    void TearDown() override
    {
        // Files are closed while the save area still exists, because closing can write bytes that
        // are still pending.
        File_CloseAllText();
        File_CloseAllBinary();
        scratch.Close();
    }
    // The save area's real directory.
    std::string SaveDir() const { return home + "/.config/files/"; }
    static void PutSave(const std::string& name, const std::string& bytes) { SaveArea_Put(name, bytes); }
    void PutBundle(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return.
        std::ofstream(bundle.File(name), std::ios::binary) << bytes;
    }
    std::string Saved(const std::string& name) const { return ReadWholeFile(SaveDir() + name); }
    bool SaveHas(const std::string& name) const
    {
        struct stat st;
        return stat((SaveDir() + name).c_str(), &st) == 0;
    }
};

// Builtin calls by name with owned argument values.
inline RValue FCall(const char* name, std::initializer_list<RValue> args = {})
{
    RValue r = dstest::Call(name, args);
    // List elements are const, so each is released through a local copy; callers must not use the
    // arguments again.
    for (const RValue& a : args) {
        RValue copy = a;
        RValue_Release(&copy);
    }
    return r;
}

inline double FReal(const char* name, std::initializer_list<RValue> args = {})
{
    RValue r = FCall(name, args);
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL) << name;
    double x = RValue_Kind(&r) == VALUE_REAL ? r.real : -12345.0;
    RValue_Release(&r);
    return x;
}

inline std::string FText(const char* name, std::initializer_list<RValue> args = {})
{
    RValue r = FCall(name, args);
    EXPECT_EQ(RValue_Kind(&r), VALUE_STRING) << name;
    std::string t = RValue_Kind(&r) == VALUE_STRING ? V_Text(r) : "<not a string>";
    RValue_Release(&r);
    return t;
}

// The message a call raised, or "<none>"; the result is released.
inline std::string FRaised(const char* name, std::initializer_list<RValue> args = {})
{
    std::string message = "<none>";
    try {
        RValue r = dstest::Call(name, args);
        RValue_Release(&r);
    } catch (const ZyQSLException& e) {
        message = Raised_Message(e);
    }
    // This runs after the catch, so the arguments are released whether or not the call raised.
    for (const RValue& a : args) {
        RValue copy = a;
        RValue_Release(&copy);
    }
    return message;
}
