// The vantrel executable on the sample game: the start-up names the debugger step, and nothing of the
// process listens on a TCP port while the game runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/small_game.h"
#include "support/child_start.h"
#include "support/temp_dir.h"
#include "support/window_close.h"

namespace {

// Socket inodes the process holds open.
std::set<std::string> SocketInodes(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code error;
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// Inodes of listening TCP sockets (state 0A) in a /proc/net table.
std::set<std::string> ListeningInodes(const std::string& table)
{
    std::set<std::string> inodes;
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmit, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >> inode;
        if (state == "0A")
            inodes.insert(inode);
    }
    return inodes;
}

} // namespace

TEST(DebugDormantProcess, TheGameRunsWithoutListeningOnAnyPort)
{
    TempDir dir;
    std::filesystem::copy_file(VANTREL_EXECUTABLE, dir.File("vantrel"));
    std::filesystem::create_directories(dir.File("home"));
    std::filesystem::create_directories(dir.File("assets"));
    SmallGame game;
    game.displayName = "vantrel dormant debugger " + std::to_string(getpid());
    ASSERT_TRUE(SmallGame_Write(game, dir.File("assets/game.unx")));

    // Ports are this test's subject; leaks at exit are the start-up tests' (their check, through the line
    // buffering's preload, takes a minute).
    std::string sanitizer = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    ChildStart child;
    // Line-buffered, so the main loop's line shows while the game runs.
    child.args = {"/usr/bin/stdbuf", "-oL", dir.File("vantrel"), "-debugoutput", "x"};
    child.set = {{"HOME", dir.File("home")},
                 {"ASAN_OPTIONS", sanitizer + (sanitizer.empty() ? "" : ":") + "detect_leaks=0"}};
    child.out = child.err = dir.File("out.txt");
    child.directory = "/";
    pid_t pid = ChildStart_Run(child);
    ASSERT_GT(pid, 0) << "fork failed";

    // Checked while the main loop runs.
    bool running = false;
    std::set<std::string> held;
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 2000 && !running && !ended; i++) {
        running = ReadWholeFile(dir.File("out.txt")).find("Entering main loop.\n") != std::string::npos;
        ended = !running && waitpid(pid, &status, WNOHANG) == pid;
        if (!running && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (running) {
        held = SocketInodes(pid);
        std::set<std::string> listening = ListeningInodes("/proc/net/tcp");
        for (const std::string& inode : ListeningInodes("/proc/net/tcp6"))
            listening.insert(inode);
        for (const std::string& inode : held)
            EXPECT_EQ(listening.count(inode), 0u) << "the game listens on a TCP socket (inode " << inode << ")";
    }
    if (running) {
        EXPECT_TRUE(WindowClose_Titled(game.displayName));
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "vantrel did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string out = ReadWholeFile(dir.File("out.txt"));
    ASSERT_TRUE(running) << out;
    EXPECT_NE(out.find("Debug Init Remote Interface\nVM Init\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Creating Debugger server port:"), std::string::npos) << out;
    EXPECT_EQ(out.find("[DbgServer]"), std::string::npos) << out;
}
