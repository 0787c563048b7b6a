// Saves that fail halfway: a child process whose file-size limit stops the write keeps every old
// file as it was, leaves no temporary file, and reports the failure through each saving path.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "data/async_save_load.h"
#include "data/buffer.h"
#include "data/data_setup.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "data/ini_file.h"
#include "support/ds_values.h"
#include "instance/event_lists.h"
#include "instance/object_table.h"
#include "data/async_post.h"
#include "net/net_setup.h"
#include "runner/async_pass.h"
#include "os/load_save.h"
#include "script/builtin_table.h"
#include "support/room_fixture.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

using dstest::MapReal;

// Bytes a file may reach in the child. The new contents are 3000 bytes, so a write starts and then
// stops partway. The limit also covers the child's own output file, so its messages have to stay
// short.
constexpr rlim_t LIMIT = 1000;
const std::string OLD_SAVE(4096, 'o');
const std::string OLD_INI = "[s]\r\nk=\"old\"\r\n";
const std::string OLD_BUFFER(64, 'b');

// Registers the buffer rows only if the name is not in the table yet. The arguments stay the
// caller's, which must release any strings among them; a result that is no real number becomes
// -12345.
double CallReal(const char* name, std::initializer_list<RValue> args)
{
    int32_t index = -1;
    if (!Code_Function_Find(name, &index))
        Buffer_RegisterFunctions();
    RValue result = Builtin_CallKeeping(name, args);
    double x = result.kind == VALUE_REAL ? result.real : -12345;
    RValue_Release(&result);
    return x;
}

// The child's checks: each failure is one "FAIL:" line on its output, which the parent reads.
void Check(bool ok, const char* what)
{
    if (!ok)
        std::printf("FAIL: %s\n", what);
}

// The statuses an instance's other-72 handler saw.
std::vector<double> s_asyncStatuses;

// Runs only in the forked child, because the size limit and the ignored signal apply to the whole
// process. Results go out as text, since gtest failures recorded here would never reach the
// parent.
void RunChildSaves()
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit lowered = limit;
    // Only the soft limit is lowered. The hard one stays, which is what allows the limit to be
    // raised again further down.
    lowered.rlim_cur = LIMIT;
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error that the saving code can report.
    std::signal(SIGXFSZ, SIG_IGN);
    Check(setrlimit(RLIMIT_FSIZE, &lowered) == 0, "setrlimit");

    std::string big(3 * LIMIT, 'n');
    Check(!LoadSave_WriteSaveFile("qor_save.sav", big.data(), int64_t(big.size())), "LoadSave_WriteSaveFile is false");

    IniFile* ini = IniFile_New();
    Check(ini->Open("game.ini", false), "ini opened");
    Check(ini->WriteString("s", "k", big.c_str()), "ini written");
    // Output to a file is held back until flushed, so the lines are pushed out around the failing
    // write and survive even if the child ends early.
    std::fflush(stdout);
    // The text returned by Serialise belongs to the caller; here only the write it attempts
    // matters.
    MemoryManager::Free(ini->Serialise());
    std::fflush(stdout);
    Check(ini->m_dirty, "the ini stays changed after a failed write");
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_ResolveSavePath(path, sizeof path, "game.ini");
    Check(ReadWholeFile(path) == OLD_INI, "the old ini is kept");

    int32_t buffer = Buffer_New(int32_t(big.size()), 0, 1);
    Buffer_WriteArrayAt(buffer, big.data(), int32_t(big.size()));
    RValue name = V_String("buf.bin");
    Check(CallReal("buffer_save", {V_Real(buffer), name}) == -1, "buffer_save gives -1");
    RValue_Release(&name);

    // The forked child has its own copy of the room and its instance, so the event of this save
    // reaches the handler that fills s_asyncStatuses.
    AsyncSaveLoad_Save(buffer, "async.bin", 0, -1);
    Async_ProcessRequests();
    Check(s_asyncStatuses == std::vector<double>{0}, "the asynchronous save reports status 0");

    // With the limit back, the flush that failed is tried again by the next one.
    Check(setrlimit(RLIMIT_FSIZE, &limit) == 0, "setrlimit back");
    MemoryManager::Free(ini->Serialise());
    Check(!ini->m_dirty, "the retried flush succeeds");
    IniFile_Delete(ini);
    Buffer_FreeAll();
}

// Paths relative to the directory, with subdirectories listed themselves and then their contents,
// as in "default" and "default/x". The recursion is tried on every entry and ends at plain files,
// which opendir refuses.
std::set<std::string> Listing(const std::string& directory, const std::string& prefix = "")
{
    std::set<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..")
                continue;
            names.insert(prefix + n);
            for (const std::string& inner : Listing(directory + "/" + n, prefix + n + "/"))
                names.insert(inner);
        }
        closedir(d);
    }
    return names;
}

} // namespace

// A room whose one instance records the status of every asynchronous save or load it is told of.
class AtomicSave : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        s_asyncStatuses.clear();
        int32_t object = Object_Add("obj_saves");
        AddEvent(object, EVENT_OTHER, ASYNC_EVENT_SAVE_LOAD, 0, {object});
        Object_BuildEventLists();
        SetBody(0, [](CInstance*, CInstance*) { s_asyncStatuses.push_back(MapReal(g_AsyncLoadMap, "status")); });
        Add(object);
    }
    void TearDown() override
    {
        AsyncQueue_FreeAll();
        Object_FreeEventLists();
        RoomFixture::TearDown();
    }
};

TEST_F(AtomicSave, AWriteStoppedHalfwayKeepsTheOldFilesAndReportsFailure)
{
    TempDir dir;
    std::string home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const char* oldHome = std::getenv("HOME");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards oldHome
    // only tells whether HOME was set at all.
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    SaveArea_SetGameName("atomic");
    SavePrePend_Set(nullptr);
    SaveArea_SetSandbox(true);
    // The old files are written before the fork, while no limit applies, so that the child has
    // something to lose.
    ASSERT_TRUE(LoadSave_WriteSaveFile("qor_save.sav", OLD_SAVE.data(), int64_t(OLD_SAVE.size())));
    ASSERT_TRUE(LoadSave_WriteSaveFile("game.ini", OLD_INI.data(), int64_t(OLD_INI.size())));
    ASSERT_TRUE(LoadSave_WriteSaveFile("buf.bin", OLD_BUFFER.data(), int64_t(OLD_BUFFER.size())));
    std::string area = GetSavePrePend();
    std::string output = dir.File("child.txt");

    // Without this, text still buffered here would be copied into the child and printed twice.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        RunChildSaves();
        std::fflush(nullptr);
        // Leaves without running the exit handlers and destructors inherited from the parent,
        // which would otherwise act on its directories.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string out = ReadWholeFile(output);
    EXPECT_EQ(out.find("FAIL:"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR!!! :: Failed to write file: game.ini\n"), std::string::npos) << out;

    EXPECT_EQ(ReadWholeFile(area + "qor_save.sav"), OLD_SAVE);
    EXPECT_EQ(ReadWholeFile(area + "buf.bin"), OLD_BUFFER);
    EXPECT_NE(ReadWholeFile(area + "game.ini"), OLD_INI); // written by the retry
    // "default" is the folder of the asynchronous save, left empty by the failure. A leftover
    // temporary file would show up as one more name.
    EXPECT_EQ(Listing(area), (std::set<std::string>{"qor_save.sav", "game.ini", "buf.bin", "default"}));

    // A new file gets the mode fopen would give it.
    mode_t saved = umask(027);
    // With the mask 027, the usual 0666 becomes 0640: the group loses writing and others lose
    // everything.
    EXPECT_TRUE(LoadSave_WriteSaveFile("mode.bin", "x", 1));
    umask(saved);
    struct stat info{};
    ASSERT_EQ(stat((area + "mode.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    SaveArea_SetGameName(nullptr);
    SavePrePend_Set(nullptr);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}
