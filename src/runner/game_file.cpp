// RunnerLoadGame: the game file's path, options.ini, the debug-info file and the file itself.
#include "runner/game_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/ini_file.h"
#include "os/load_save.h"
#include "physics_world/physics_world_setup.h"
#include "platform/platform_hooks.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "runner/command_line.h"
#include "runner/run_state.h"
#include "runner/runner_variables.h"
#include "script/code_tables.h"
#include "script/script.h"
#include "script/vm_state.h"

// Finds the game file, reads the options and debug-info files that belong to it and loads its
// bytes into memory. RunnerLoadGame drives the order: compiled code linked, name resolved to a
// path, options, debug info, then the game file; a missing name or unreadable file ends the
// process. The bytes, the parsed options and the display name live in globals, and
// GameFile_Release frees and nulls them.
void GameFile_Release()
{
    MemoryManager::Free(g_GameFileData);
    g_GameFileData = nullptr;
    g_GameFileSize = 0;
    IniFile_Delete(g_OptionsIni);
    g_OptionsIni = nullptr;
    MemoryManager::Free(g_IniDisplayName);
    g_IniDisplayName = nullptr;
    DebugInfo_Free();
}

// A new text: the first `keep` bytes of path followed by suffix.
static char* GameFile_Splice(const char* path, size_t keep, const char* suffix)
{
    // The extra byte carries the suffix's terminator, so the second copy also ends the text.
    size_t extra = std::strlen(suffix) + 1;
    char* out = static_cast<char*>(MemoryManager::Alloc(keep + extra, __FILE__, __LINE__, false));
    std::memcpy(out, path, keep);
    std::memcpy(out + keep, suffix, extra);
    return out;
}

char* GameFile_DebugInfoPath(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // The later of the two separators starts the file name: "a/b\c.win" gives "c.win". Without a
    // separator the whole path is the name.
    const char* name = slash && (!back || slash > back) ? slash + 1 : back ? back + 1 : path;
    // Only the file name's dot counts: a dotted directory must not cut the path.
    const char* dot = std::strrchr(name, '.');
    // "v1.2/data.win" gives "v1.2/data.zydebug", while "v1.2/data" gives null.
    return dot ? GameFile_Splice(path, static_cast<size_t>(dot - path), ".zydebug") : nullptr;
}

// The options path: the directory up to the last '/', else the last '\\', then "/options.ini".
static char* GameFile_OptionsPath(const char* path)
{
    // Here a '/' wins even when a '\\' follows it: "a/b\c.win" gives "a/options.ini". A bare file
    // name gives null, and no options are read.
    const char* end = std::strrchr(path, '/');
    if (!end)
        end = std::strrchr(path, '\\');
    return end ? GameFile_Splice(path, static_cast<size_t>(end - path), "/options.ini") : nullptr;
}

// "True", "False" or an integer, non-zero true; a missing key leaves the setting.
static void GameFile_ReadOrientation(const IniFile* ini, const char* key, bool* setting)
{
    const char* value = ini->ReadString("Linux", key, nullptr);
    if (!value)
        return;
    // Case does not matter. Other text goes through strtol, so "yes" reads as 0 and sets false.
    if (strcasecmp(value, "True") == 0)
        *setting = true;
    else if (strcasecmp(value, "False") == 0)
        *setting = false;
    else
        *setting = std::strtol(value, nullptr, 10) != 0;
}

void GameFile_ReadLinuxSection(const IniFile* ini)
{
    if (const char* name = ini->ReadString("Linux", "DisplayName", nullptr)) {
        MemoryManager::Free(g_IniDisplayName);
        g_IniDisplayName = ZyStrDup(name);
        g_pLogConsole->Output("INI DisplayName=%s\n", name);
    }
    bool* allowed = Window_AllowedOrientations();
    // The slots are 0 landscape, 1 portrait, 2 landscape flipped and 3 portrait flipped, which is
    // not the order of the reads.
    GameFile_ReadOrientation(ini, "OrientLandscape", &allowed[0]);
    GameFile_ReadOrientation(ini, "OrientLandscapeFlipped", &allowed[2]);
    GameFile_ReadOrientation(ini, "OrientPortrait", &allowed[1]);
    GameFile_ReadOrientation(ini, "OrientPortraitFlipped", &allowed[3]);
    // Runs even when the section has no orientation key; the settings then go out as they stood.
    Platform_SetOrientations(allowed[0], allowed[1], allowed[2], allowed[3]);
    if (const char* debug = ini->ReadString("Linux", "Debug", nullptr))
        if (std::strtol(debug, nullptr, 10) != 0) {
            // Debug can only switch these on: a value of 0 changes nothing, whereas Trace below
            // sets its flag either way.
            g_DebugOverlayFlags = DEBUG_OVERLAY_FRAME_RATE;
            Physics_InitAssertHandler();
        }
    if (const char* trace = ini->ReadString("Linux", "Trace", nullptr))
        g_VMTrace = std::strtol(trace, nullptr, 10) != 0;
}

static uint8_t* GameFile_ReadAnywhere(const char* path, int64_t* size)
{
    // The save area is asked first, so an options or debug file there takes the place of the one
    // beside the game.
    uint8_t* data = LoadSave_ReadSaveFile(path, size);
    return data ? data : LoadSave_ReadFile(path, size);
}

static void GameFile_ReadOptions(const char* path)
{
    char* options = GameFile_OptionsPath(path);
    if (!options)
        return;
    g_pStartupConsole->Output("Checking if INIFile exists at %s\n", options);
    int64_t size;
    uint8_t* text = GameFile_ReadAnywhere(options, &size);
    if (text) {
        g_pStartupConsole->Output("INIFile %s Exists, loading....\n", options);
        // The earlier options are dropped only once the new file has been read; without a file
        // they stay.
        IniFile_Delete(g_OptionsIni);
        g_OptionsIni = IniFile_New();
        g_OptionsIni->OpenFromString(reinterpret_cast<const char*>(text), size);
        VirtualKey_ReadIni(g_OptionsIni);
        MemoryManager::Free(text);
        GameFile_ReadLinuxSection(g_OptionsIni);
    }
    MemoryManager::Free(options);
}

static void GameFile_ReadDebugInfo(const char* path)
{
    char* debugPath = GameFile_DebugInfoPath(path);
    if (!debugPath)
        return;
    int64_t size;
    uint8_t* data = GameFile_ReadAnywhere(debugPath, &size);
    // A missing debug file is no error. The bytes are handed over and not freed here.
    if (data)
        DebugInfo_Load(data, size);
    MemoryManager::Free(debugPath);
}

// The compiled game's link record, asked for once and kept for the whole run. A program without
// game code fills no functions and keeps whatever record it installed itself.
static void GameFile_LinkCompiledCode()
{
    static CompiledCodeLinkRecord* s_record;
    if (s_record)
        return;
    auto* record = static_cast<CompiledCodeLinkRecord*>(
        MemoryManager::Alloc(sizeof(CompiledCodeLinkRecord), __FILE__, __LINE__, true));
    CompiledCodeLinkRecord_Fill(record);
    // With no functions s_record stays null, so a later call asks again. Otherwise the record is
    // installed and must stay allocated.
    if (record->gameFunctionCount <= 0) {
        MemoryManager::Free(record);
        return;
    }
    s_record = record;
    LinkRecord_Install(record);
}

int RunnerLoadGame()
{
    const char* name = g_GameFileName;
    g_pStartupConsole->Output("RunnerLoadGame: %s\n", name ? name : "");
    // The compiled game brings its link record; its entries are the runner's code units.
    GameFile_LinkCompiledCode();
    if (!name || !*name)
        std::exit(1); // no name, and this platform has no game-file chooser to ask
    // A prefix set earlier is kept; only an empty one gets the default.
    if (!*LoadSave_GetBundlePrefix())
        LoadSave_SetBundlePrefix("assets/");
    char path[LOADSAVE_PATH_SIZE];
    bool fromBundle = LoadSave_BundleFileExists(name);
    if (fromBundle)
        LoadSave_ResolveBundlePath(path, sizeof path, name);
    else
        LoadSave_ResolveSavePath(path, sizeof path, name);
    g_pStartupConsole->Output("RunnerLoadGame() - %s\n", path);
    // The name as given is copied before g_GameFileName is freed, because `name` points at that
    // same text. The copy serves the failure message and perhaps g_ProgramGameName.
    char* argument = ZyStrDup(name);
    MemoryManager::Free(g_GameFileName);
    g_GameFileName = ZyStrDup(path);
    g_pStartupConsole->Output("ZyG Game launching. Game file: %s\n", path);
    GameFile_ReadOptions(path);
    GameFile_ReadDebugInfo(path);

    g_pStartupConsole->Output("Reading File %s\n", path);
    Debug_BeginScope("WAD file");
    MemoryManager::Free(g_GameFileData);
    int64_t size = 0;
    g_GameFileData = LoadSave_ReadFile(path, &size);
    Debug_EndScope();
    if (!g_GameFileData) {
        g_pLogConsole->Output("FAILED to load File %s\n", path);
        char message[LOADSAVE_PATH_SIZE + 64];
        // The message holds its own copy of the name, cut to fit if need be, so the argument can
        // be freed before it is shown.
        std::snprintf(message, sizeof message, "Unable to find game!!: %s", argument);
        MemoryManager::Free(argument);
        ShowMessage(message);
        std::exit(1);
    }
    g_GameFileSize = size;
    Variable_BuiltIn_InitWorkingDirectory();
    g_pStartupConsole->Output("Loaded File %s(%d)\n", path, static_cast<int32_t>(size));
    // The tag is accepted in either byte order. The test only decides whether a line is printed; a
    // file with another tag still counts as loaded here.
    if (size >= 4 && (std::memcmp(g_GameFileData, "FORM", 4) == 0 || std::memcmp(g_GameFileData, "MROF", 4) == 0))
        g_pStartupConsole->Output("IFF wad found\n");
    // The copy is either handed to g_ProgramGameName or freed, so it has one owner on both paths.
    if (!g_ProgramGameName)
        g_ProgramGameName = argument;
    else
        MemoryManager::Free(argument);
    return 0;
}
