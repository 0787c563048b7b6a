// The save-area fixture: HOME in a scratch directory, no game name, sandbox on, nothing kept after.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "os/load_save.h"
#include "support/temp_dir.h"

inline std::string Resolved(const char* name, int size = 2048)
{
    char buffer[2048];
    std::memset(buffer, 'Q', sizeof buffer);
    int result = LoadSave_ResolveSavePath(buffer, size, name);
    return std::to_string(result) + ":" + buffer;
}

inline bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// HOME points into a scratch directory for the test and back afterwards; no name, sandbox on.
class SaveArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        m_hadHome = home != nullptr;
        m_oldHome = home ? home : "";
        m_home = m_dir.File("home");
        ASSERT_EQ(mkdir(m_home.c_str(), 0700), 0);
        setenv("HOME", m_home.c_str(), 1);
        SaveArea_SetGameName(nullptr);
        SavePrePend_Set(nullptr);
        SaveArea_SetSandbox(true);
    }
    void TearDown() override
    {
        SaveArea_SetGameName(nullptr);
        SavePrePend_Set(nullptr);
        SaveArea_SetSandbox(true);
        if (m_hadHome)
            setenv("HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("HOME");
    }
    TempDir m_dir;
    std::string m_home;
    std::string m_oldHome;
    bool m_hadHome = false;
};
