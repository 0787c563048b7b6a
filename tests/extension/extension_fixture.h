// A scratch bundle holding copies of the test library (tests/extension/vxtest_library.c) under the names a
// test asks for. Each copy is a file of its own, so it loads as a library of its own with fresh counters.
#pragma once
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "extension/extension_native.h"
#include "os/load_save.h"
#include "runner/command_line.h"
#include "support/temp_dir.h"

// The bundle prefix points at the scratch directory while it lives; calls are on ("-ext" off).
class VxBundle {
public:
    VxBundle() : m_bundle(m_dir.Path() + "/bundle/")
    {
        std::filesystem::create_directories(m_bundle);
        LoadSave_SetBundlePrefix(m_bundle.c_str());
        g_LaunchOptions.extensionCalls = true;
    }
    ~VxBundle()
    {
        Extension_FreeAllLibraries();
        LoadSave_SetBundlePrefix(nullptr);
        g_LaunchOptions.extensionCalls = true;
    }
    VxBundle(const VxBundle&) = delete;
    VxBundle& operator=(const VxBundle&) = delete;

    // Copies the test library into the bundle as `name`; returns its path there.
    std::string Add(const std::string& name)
    {
        std::string path = m_bundle + name;
        std::filesystem::copy_file(VXTEST_LIBRARY, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    const TempDir& Dir() const { return m_dir; }

    // An exported counter of the library at path, read without loading it: -1 while it is not loaded.
    static int Counter(const std::string& path, const char* symbol)
    {
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            return -1;
        auto read = reinterpret_cast<int (*)()>(dlsym(handle, symbol));
        int value = read ? read() : -1;
        dlclose(handle);
        return value;
    }
    static int Calls(const std::string& path) { return Counter(path, "vx_call_count"); }
    static bool Loaded(const std::string& path)
    {
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

private:
    TempDir m_dir;
    std::string m_bundle;
};

class ExtensionBundle : public ::testing::Test {
protected:
    std::string Bundle(const std::string& name) { return m_vx.Add(name); }
    static int Counter(const std::string& path, const char* symbol) { return VxBundle::Counter(path, symbol); }
    static int Calls(const std::string& path) { return VxBundle::Calls(path); }
    static bool Loaded(const std::string& path) { return VxBundle::Loaded(path); }

    VxBundle m_vx;
};
