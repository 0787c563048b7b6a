// Fuzz target over the input module's untrusted files: the bytes as an input playback file, as a
// virtual-key block of a game save, and as the text of "options.ini" with its virtual-key sections.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "data/buffer.h"
#include "data/ini_file.h"
#include "platform/input_state.h"
#include "platform/platform_setup.h"
#include "platform/virtual_keys.h"
#include "runner/command_line.h"
#include "script/code_constant.h"

namespace {

// The process id in the name keeps fuzzing processes that run side by side from overwriting each
// other's file. An unset or empty TMPDIR falls back to /tmp.
std::string PlaybackPath()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vantrel_input_fuzz_" + std::to_string(getpid()) + ".rec";
}

void AsPlaybackFile(const uint8_t* data, size_t size)
{
    // Built on the first call and kept until exit, so the pointer lent to g_LaunchOptions below
    // stays valid for every input.
    static const std::string path = PlaybackPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    g_LaunchOptions.inputFile = const_cast<char*>(path.c_str());
    g_LaunchOptions.playback = true;
    IO_Init();
    // Volatile, so the compiler can't drop the reads summed into it; strlen also walks the
    // keyboard string up to its terminator.
    volatile size_t sink = 0;
    for (int step = 0; step < 4; step++) {
        IO_Update();
        sink = sink + std::strlen(IO_GetKeyboardString()) + static_cast<size_t>(IO_GetKey() & 1)
               + static_cast<size_t>(IO_MouseDown(1, 0)) + static_cast<size_t>(IO_GetRawMouseX(0) & 1);
    }
    IO_End();
    // Playback is switched off again because AsOptionsText calls IO_Init for the same input and
    // must not start from this file.
    g_LaunchOptions.playback = false;
    g_LaunchOptions.inputFile = nullptr;
    std::remove(path.c_str());
}

void AsSaveBlock(const uint8_t* data, size_t size)
{
    IBuffer buffer(16, BUFFER_GROW, 1);
    if (size)
        buffer.WriteArray(BUFFER_U8, data, static_cast<int32_t>(size));
    // Writing left the position after the last byte; loading has to start at the first.
    buffer.Seek(BUFFER_SEEK_START, 0);
    VirtualKey_Load(&buffer);
    IBuffer out(16, BUFFER_GROW, 1);
    VirtualKey_Save(&out);
    VirtualKeys_End();
}

void AsOptionsText(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    IniFile* ini = IniFile_New();
    // The reader gets a writable copy, as the fuzzer's input is const, and the copy outlives the
    // IniFile deleted below.
    ini->OpenFromString(text.data(), static_cast<int64_t>(text.size()));
    VirtualKey_ReadIni(ini);
    IniFile_Delete(ini);
    IO_Init();
    // Touches over the keys just read, as the input update tests them.
    for (int32_t i = 0; i < 4; i++)
        g_Input.touches[i] = IOTouch{-1, i * 37, i * 53, {0, 0}};
    // The touches lie at (0,0), (37,53), (74,106) and (111,159); the second update starts from the
    // state the first one left.
    IO_Update();
    IO_Update();
    IO_End();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static's initializer runs on the first input only, so the builtins are registered once
    // per process.
    static bool constants = [] {
        Code_Constant_RegisterBuiltins();
        return true;
    }();
    (void)constants;
    AsPlaybackFile(data, size);
    AsSaveBlock(data, size);
    AsOptionsText(data, size);
    return 0;
}
