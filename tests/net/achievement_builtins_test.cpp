// Achievement and cloud builtins with no service behind them: argument checks, results, request ids.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "core/string_record.h"
#include "data/http_req_context.h"
#include "net/achievement_cache.h"
#include "net/net_setup.h"
#include "os/load_save.h"
#include "platform/platform_hooks.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// Calls the achievement and cloud builtins by name, as entries of the builtin table, and checks
// their result, what they raise and which platform hook they reach. Each test has its own
// directory with a save and a bundle folder, which the file builtins search through the two
// prefixes. The availability flag, the request id and the hook counter live outside the fixture,
// so tests compare counts as differences and switch the service off again after use.
class AchievementBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before any Call, which looks its builtin up by name.
        PlatformServices_RegisterFunctions();
        mkdir(m_dir.File("save").c_str(), 0755);
        mkdir(m_dir.File("bundle").c_str(), 0755);
        // The prefix is joined directly to the file name, so it has to end in a slash.
        SavePrePend_Set((m_dir.File("save") + "/").c_str());
        LoadSave_SetBundlePrefix((m_dir.File("bundle") + "/").c_str());
    }
    void TearDown() override
    {
        // m_dir is destroyed only after TearDown, so the prefixes are cleared before the directory
        // they name goes away.
        LoadSave_SetBundlePrefix(nullptr);
        SavePrePend_Set(nullptr);
        Code_Function_Free();
    }
    // The result, and in raised what was raised ("<none>" when nothing).
    static RValue Call(const char* builtin, int argc, RValue* args, std::string* raised = nullptr)
    {
        RValue result;
        std::string message = Builtin_TryIndex(&result, Builtin_Index(builtin), argc, args);
        if (raised)
            *raised = message;
        else
            EXPECT_EQ(message, "<none>") << builtin;
        // The arguments stay with the caller, who releases the texts among them.
        return result;
    }
    TempDir m_dir;
};

TEST_F(AchievementBuiltins, NoServiceAndArgumentChecks)
{
    EXPECT_EQ(Call("achievement_available", 0, nullptr).real, 0.0);
    EXPECT_EQ(Call("Ombi_AchievementsAvailable", 0, nullptr).real, 0.0);
    // The platform's start of the service is what marks it unavailable.
    AchievementCache_SetAvailable(true);
    // Set to 1 first, because a flag that was already 0 could not show that the start of the
    // service clears it.
    EXPECT_EQ(Call("achievement_available", 0, nullptr).real, 1.0);
    Platform_InitAchievements();
    EXPECT_EQ(Call("achievement_available", 0, nullptr).real, 0.0);
    // argc decides what the builtin sees, not how many args are filled: the second row fills two
    // and passes one. The count is checked before the types, since that row's number in place of a
    // text raises the count message.
    struct Case {
        const char* builtin;
        int argc;
        RValue args[3];
        const char* raised;
    } cases[] = {
        {"achievement_post", 2, {V_Real(5), V_Real(1)}, "Illegal argument type"},
        {"achievement_post", 1, {V_Real(5), V_Real(1)}, "Illegal argument count"},
        {"achievement_post_score", 2, {V_Real(5), V_Real(1)}, "Illegal argument type"},
        {"cloud_string_save", 2, {V_Real(1), V_Real(2)}, "Illegal argument type"},
        {"cloud_string_save", 3, {V_Real(1), V_Real(2), V_Real(3)}, "Illegal argument count"},
    };
    for (Case& c : cases) {
        std::string raised;
        RValue result = Call(c.builtin, c.argc, c.args, &raised);
        // A call that raises still leaves 0 as its result.
        EXPECT_EQ(result.real, 0.0) << c.builtin;
        EXPECT_EQ(raised, c.raised) << c.builtin;
    }
    // Valid arguments with no service: nothing is raised and the result is 0.
    RValue post[2] = {V_String("ach"), V_Real(50)};
    RValue result = Call("achievement_post", 2, post);
    EXPECT_EQ(result.real, 0.0);
    // Only the text needs a release; the number holds nothing.
    RValue_Release(&post[0]);
}

TEST_F(AchievementBuiltins, CloudGivesTheNextRequestIdWithoutTakingIt)
{
    // Read once, before the calls. Each call answers this same id, so none of them moves the
    // counter.
    int32_t next = g_HttpNextId;
    RValue args[2] = {V_Real(1), V_String("d")};
    EXPECT_EQ(Call("cloud_string_save", 2, args).real, next);
    EXPECT_EQ(Call("cloud_string_save", 2, args).real, next);
    EXPECT_EQ(Call("cloud_synchronise", 0, nullptr).real, next);
    RValue_Release(&args[1]);

    // The temporary stream closes at the end of this statement, so the data is in the file before
    // the builtin reads it.
    std::ofstream(m_dir.File("save/slot.dat")) << "data";
    RValue file[2] = {V_String("slot.dat"), V_String("d")};
    EXPECT_EQ(Call("cloud_file_save", 2, file).real, next);
    RValue_Release(&file[0]);
    // The old text was released just above. The description in file[1] serves both calls and is
    // released at the end.
    file[0] = V_String("missing.dat");
    testing::internal::CaptureStdout();
    RValue result = Call("cloud_file_save", 2, file);
    std::string log = testing::internal::GetCapturedStdout();
    // A file that cannot be opened gives 0 instead of a request id, and logs a line but raises
    // nothing.
    EXPECT_EQ(result.real, 0.0);
    EXPECT_NE(log.find("ERROR!!! :: Failed to open file: missing.dat\n"), std::string::npos) << log;
    RValue_Release(&file[0]);
    RValue_Release(&file[1]);
}

// While the service is there the posts hand their name and number to the platform's hooks; without it
// the arguments are checked and nothing is handed on.
TEST_F(AchievementBuiltins, PostsReachTheirHooksOnlyWhileTheServiceIsThere)
{
    // The Ombi_ names reach the same hooks as their achievement_ counterparts. Fractions and
    // negative numbers must arrive unchanged, as 12.5 and -3 do.
    struct Case {
        const char* builtin;
        double number;
        const char* handed;
    } const cases[] = {
        {"achievement_post", 50, "Platform_PostAchievement(\"ach\", 50)"},
        {"Ombi_PostAchievement", 12.5, "Platform_PostAchievement(\"ach\", 12.5)"},
        {"achievement_increment", 2.5, "Platform_IncrementAchievement(\"ach\", 2.5)"},
        {"achievement_post_score", 120, "Platform_PostScore(\"ach\", 120)"},
        {"Ombi_PostScore", -3, "Platform_PostScore(\"ach\", -3)"},
    };
    for (bool available : {false, true}) {
        AchievementCache_SetAvailable(available);
        for (const Case& c : cases) {
            RValue args[2] = {V_String("ach"), V_Real(c.number)};
            // Taken anew for each call, because the counter runs on through the rows.
            int64_t calls = PlatformHooks_CallCount();
            // The result is 0 with and without the service, so only the hook count tells the two
            // apart.
            EXPECT_EQ(Call(c.builtin, 2, args).real, 0.0) << c.builtin;
            if (available) {
                EXPECT_EQ(PlatformHooks_CallCount(), calls + 1) << c.builtin;
                EXPECT_STREQ(PlatformHooks_LastCall(), c.handed);
            } else {
                // The last call is not compared here: it would still be that of some earlier post.
                EXPECT_EQ(PlatformHooks_CallCount(), calls) << c.builtin << ": no service";
            }
            RValue_Release(&args[0]);
        }
    }
    // SetUp does not reset this flag, so leaving it on would reach the tests that follow.
    AchievementCache_SetAvailable(false);
}

TEST_F(AchievementBuiltins, CloudSavesHandTheDataDescriptionAndCompletionToTheHooks)
{
    // notes.txt exists only in the bundle and slot.dat only in the save folder, so the rows show
    // that both places are searched. The availability flag is not set here: the cloud hooks are
    // reached without it.
    std::ofstream(m_dir.File("bundle/notes.txt")) << "from the bundle";
    std::ofstream(m_dir.File("save/slot.dat")) << "data";
    struct Case {
        const char* builtin;
        std::vector<const char*> texts; // the arguments, all texts
        const char* handed;             // null: no hook call
    } const cases[] = {
        {"cloud_string_save", {"text", "desc"}, "Platform_CloudSave(\"text\", \"desc\", callback)"},
        {"cloud_file_save", {"slot.dat", "d"}, "Platform_CloudSave(\"data\", \"d\", callback)"},
        {"cloud_file_save", {"notes.txt", "b"}, "Platform_CloudSave(\"from the bundle\", \"b\", callback)"},
        {"cloud_file_save", {"missing.dat", "d"}, nullptr},
        {"cloud_synchronise", {}, "Platform_CloudSynchronise(callback)"},
    };
    for (const Case& c : cases) {
        // Room for two texts, the most a row has. texts.size() is passed as argc, so
        // cloud_synchronise gets none.
        RValue args[2];
        for (size_t i = 0; i < c.texts.size(); i++)
            args[i] = V_String(c.texts[i]);
        int64_t calls = PlatformHooks_CallCount();
        // Keeps the line about the missing file out of the test's output.
        testing::internal::CaptureStdout();
        Call(c.builtin, int(c.texts.size()), args);
        testing::internal::GetCapturedStdout();
        if (c.handed) {
            EXPECT_EQ(PlatformHooks_CallCount(), calls + 1) << c.builtin;
            EXPECT_STREQ(PlatformHooks_LastCall(), c.handed);
        } else {
            // Reads texts[0], so a row without a hook call needs at least one text.
            EXPECT_EQ(PlatformHooks_CallCount(), calls) << c.builtin << " " << c.texts[0];
        }
        // Releases just the entries that were filled above.
        for (size_t i = 0; i < c.texts.size(); i++)
            RValue_Release(&args[i]);
    }
}

} // namespace
