// The vantrel executable in a scratch bundle, started on a game whose header names a Steam application
// while no Steam library exists: the start-up lines and the application id file beside the executable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_writer.h"
#include "support/child_start.h"
#include "support/temp_dir.h"

namespace {

// Header version 13 carries the application id at word 30.
std::vector<uint8_t> SteamGameBytes(uint32_t appId)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader header;
    header.version = 13;
    header.gameName = "vantrel";
    header.displayName = "vantrel steam";
    header.steamAppId = appId;
    GD_WriteHeader(w, header);
    GDOptions options;
    options.newer = false;
    GD_WriteOptions(w, options);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// Runs the copy without a display, so it ends after the header pass; its standard output.
std::string RunWithoutDisplay(const TempDir& dir)
{
    ChildStart child;
    child.args = {dir.File("vantrel"), "-debugoutput", "x"};
    child.set = {{"HOME", dir.File("home")}};
    child.unset = {"DISPLAY", "LD_LIBRARY_PATH"};
    child.out = dir.File("out.txt");
    child.err = dir.File("err.txt");
    child.directory = "/";
    pid_t pid = ChildStart_Run(child);
    // A failed fork gives −1, and a kill of −1 would reach every process we may signal.
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return "";
    }
    // At most 3,000 looks 20 ms apart: a minute at least, longer on a busy machine.
    int status = 0;
    for (int look = 0; waitpid(pid, &status, WNOHANG) == 0; look++) {
        if (look == 3000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "vantrel did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadWholeFile(dir.File("out.txt"));
}

TEST(SteamProcess, AbsentLibraryLogsItsStartAndWritesTheIdFile)
{
    TempDir dir;
    std::filesystem::copy_file(VANTREL_EXECUTABLE, dir.File("vantrel"));
    std::filesystem::create_directories(dir.File("home"));
    std::filesystem::create_directories(dir.File("assets"));
    ASSERT_TRUE(GD_SaveFile(SteamGameBytes(12345), dir.File("assets/game.unx")));
    std::string out = RunWithoutDisplay(dir);
    EXPECT_EQ(ReadWholeFile(dir.File("steam_appid.txt")), "12345");
    const std::string lines[] = {
        "steamfile:" + dir.File("steam_appid.txt") + "\n", "Steam_Init\n", "Error: Failed to load libsteam_api.so: ",
        "Failed LoadSteamLib() call: Error loading libsteam_api.so\n", "SteamInit failed: Error loading libsteam_api.so\n"};
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- output:\n" << out;
        at = found + line.size();
    }
}

}  // namespace
