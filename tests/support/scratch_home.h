// A save area of a test's own: HOME moved to a scratch directory (and the bundle, when asked, to
// another), put back as it was afterwards; with helpers to place and find files in the save area.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "os/load_save.h"

struct ScratchHome {
    std::string oldHome;
    bool hadHome = false;
    bool withBundle = false;

    // Makes `home` and points HOME at it, in a sandboxed save area named `game`; a fixture's SetUp
    // calls it and stops on a fatal failure, as gtest does for a failed SetUp.
    void Open(const std::string& home, const char* game, const std::string& bundleDir = "")
    {
        const char* h = std::getenv("HOME");
        hadHome = h != nullptr;
        oldHome = h ? h : "";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        setenv("HOME", home.c_str(), 1);
        SaveArea_SetGameName(game);
        SavePrePend_Set(nullptr);
        SaveArea_SetSandbox(true);
        withBundle = !bundleDir.empty();
        if (withBundle)
            LoadSave_SetBundlePrefix((bundleDir + "/").c_str());
    }
    void Close()
    {
        if (withBundle)
            LoadSave_SetBundlePrefix(nullptr);
        SaveArea_SetGameName(nullptr);
        SavePrePend_Set(nullptr);
        if (hadHome)
            setenv("HOME", oldHome.c_str(), 1);
        else
            unsetenv("HOME");
    }
};

// Where a save-area name resolves to.
inline std::string SaveArea_PathOf(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    EXPECT_EQ(LoadSave_ResolveSavePath(path, sizeof path, name), 0);
    return path;
}

// Writes a whole file into the save area.
inline void SaveArea_Put(const std::string& name, const std::string& bytes)
{
    ASSERT_TRUE(LoadSave_WriteSaveFile(name.c_str(), bytes.data(), int64_t(bytes.size())));
}
