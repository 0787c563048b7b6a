// The vantrel executable on the built game data under the X server: it starts the game, runs without a
// runtime error and ends with status 0 when its window is closed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_start.h"
#include "support/temp_dir.h"
#include "support/window_close.h"

namespace {

const char kMesaDriver[] = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

// The built files in a bundle beside a copy of vantrel. The game's name, which is also the window's
// title, is swapped for one of the same length unique to this run, so no other window is closed.
std::string MakeBundle(const TempDir& dir, const std::string& title)
{
    namespace fs = std::filesystem;
    fs::copy_file(VANTREL_EXECUTABLE, dir.File("vantrel"));
    fs::create_directories(dir.File("assets"));
    fs::create_directories(dir.File("home"));
    for (const char* file : {"audiogroup1.dat", "audiogroup2.dat", "icon.png"})
        fs::copy_file(std::string(VANTREL_BUILT_ASSETS) + "/" + file, dir.File(std::string("assets/") + file));
    std::string game = ReadWholeFile(std::string(VANTREL_BUILT_ASSETS) + "/game.unx");
    const std::string name("\x07\0\0\0VANTREL\0", 12);
    size_t at = game.find(name);
    if (at == std::string::npos || game.find(name, at + 1) != std::string::npos || title.size() != 7)
        return "";
    game.replace(at + 4, 7, title);
    std::ofstream(dir.File("assets/game.unx"), std::ios::binary) << game;
    return dir.File("vantrel");
}

struct ProcessRun {
    int status = -1;
    std::string out, err;
};

// Starts the bundle's vantrel with the extra arguments, closes its window once it shows and waits for it.
ProcessRun RunAndCloseTheWindow(const std::vector<std::string>& extra)
{
    TempDir dir;
    ProcessRun run;
    // Seven characters, as the name it replaces.
    std::string title = std::to_string(100000 + getpid() % 100000);
    title = "VT" + title.substr(title.size() - 5);
    const std::string exe = MakeBundle(dir, title);
    EXPECT_FALSE(exe.empty()) << "the built game.unx names the game once, as VANTREL";
    if (exe.empty())
        return run;

    // Sound goes to a file through OpenAL Soft's wave backend, as on a machine without a sound card.
    std::ofstream(dir.File("alsoft.conf")) << "[general]\ndrivers=wave\n[wave]\nfile=" << dir.File("out.wav") << "\n";
    ChildStart child;
    child.args = {exe, "-debugoutput", "x"};
    for (const std::string& a : extra)
        child.args.push_back(a);
    child.set = {{"HOME", dir.File("home")}, {"ALSOFT_CONF", dir.File("alsoft.conf")}};
    // Mesa's driver stays loaded, so its own leaks meet the suppression list by name.
    if (access(kMesaDriver, R_OK) == 0)
        child.set.emplace_back("LD_PRELOAD", kMesaDriver);
    child.out = dir.File("out.txt");
    child.err = dir.File("err.txt");
    child.directory = "/";
    pid_t pid = ChildStart_Run(child);
    EXPECT_GT(pid, 0);
    if (pid <= 0)
        return run;
    EXPECT_TRUE(WindowClose_Titled(title)) << "no window titled " << title;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "vantrel did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(dir.File("out.txt"));
    run.err = ReadWholeFile(dir.File("err.txt"));
    return run;
}

} // namespace

TEST(GameProcess, StartsTheGameAndEndsWithStatus0WhenTheWindowIsClosed)
{
    ProcessRun run = RunAndCloseTheWindow({});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The window takes the builder's icon, the ship's first frame.
    for (const char* line : {"Icon: w=48 h=48\n", "Process Chunk: SEQN", "Process Chunk: ROOM", "Run_Start\n",
             "Entering main loop.\n", "Window closed\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    for (const char* bad : {"unknown Chunk", "Damaged game file", "Invalid shader", "ERROR", "runtime error"}) {
        EXPECT_EQ(run.out.find(bad), std::string::npos) << bad << "\n" << run.out;
        EXPECT_EQ(run.err.find(bad), std::string::npos) << bad << "\n" << run.err;
    }
}

// A playback name that is no regular file is refused at start-up instead of holding it: a FIFO without a
// writer would block the open before the window ever showed.
TEST(GameProcess, APlaybackFifoIsRefusedAndTheGameStillStartsAndCloses)
{
    TempDir fifoDir;
    const std::string fifo = fifoDir.File("input.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ProcessRun run = RunAndCloseTheWindow({"-playback", fifo});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const std::string& line : {"Input playback: " + fifo + " is not a regular file, nothing is played back\n",
             std::string("Entering main loop.\n"), std::string("Window closed\n")})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}
