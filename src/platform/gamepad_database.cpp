// The gamepad mapping database.
#include "platform/gamepad_database.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "os/load_save.h"
#include "os/os_services.h"

// Holds the mapping records as one linked list and searches it by GUID. Text from the built-in
// list, a file, the environment or a script is parsed into records, and Database_Add puts each at
// the front, so the search meets the newest record for a GUID first. Pads and device slots keep
// plain pointers into this list, so a record may be freed only when none of them still uses it.
static GamepadMapping* g_GamepadMappings;

// Two whole lines of the built-in list; the others name devices whose bindings are not known here.
static const char GAMEPAD_BUILTIN_MAPPINGS[] =
    "# Windows - DINPUT\n"
    "# Linux\n"
    "0500000047532047616d657061640000,GameStop Gamepad,a:b0,b:b1,back:b8,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,guide:,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,"
    "rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b2,y:b3,"
    "platform:Linux,\n"
    "050000007e0500000920000001000000,Nintendo Switch Pro Controller,a:b0,b:b1,x:b2,y:b3,"
    "leftshoulder:b4,lefttrigger:b6,rightshoulder:b5,righttrigger:b7,start:b12,guide:b9,leftstick:b10,"
    "rightstick:b11,dpup:h0.1,dpdown:h0.4,dpright:h0.2,dpleft:h0.8,leftx:a0,lefty:a1,rightx:a2,"
    "righty:a3,platform:Linux,";

static void Database_Add(GamepadMapping* mapping)
{
    // The flag marks the record as the database's own, so a pad that drops it does not free it. A
    // record must not be added twice, as relinking it would corrupt the list.
    mapping->inDatabase = 1;
    mapping->next = g_GamepadMappings;
    g_GamepadMappings = mapping;
}

static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

int32_t GamepadMapping_ParseList(const char* bytes, int64_t length)
{
    if (!bytes || length <= 0)
        return 0;
    // The input need not end in a zero byte and must stay unchanged, so lines are cut inside a
    // private copy. Records outlive that copy and must not point into it.
    char* copy = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, bytes, size_t(length));
    copy[length] = '\0';
    int32_t added = 0;
    int64_t i = 0;
    while (i < length) {
        char* line = copy + i;
        while (i < length && !IsLineEnd(copy[i]))
            i++;
        // The whole run of line ends closes this one line.
        while (i < length && IsLineEnd(copy[i]))
            copy[i++] = '\0';
        if (line[0] == '#')
            continue;
        if (GamepadMapping* mapping = GamepadMapping_Parse(line)) {
            Database_Add(mapping);
            added++;
        } else {
            g_pLogConsole->Output("Unable to parse mapping string - %s\n", line);
        }
    }
    MemoryManager::Free(copy);
    return added;
}

int32_t GamepadMapping_LoadFile(const char* name)
{
    int64_t size = 0;
    uint8_t* bytes = nullptr;
    // A file in the save area hides the bundled one completely; if it exists but cannot be read,
    // the bundle is not tried.
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes)
        return 0;
    int32_t added = GamepadMapping_ParseList(reinterpret_cast<const char*>(bytes), size);
    MemoryManager::Free(bytes);
    return added;
}

bool GamepadMapping_AddFromString(const char* text)
{
    GamepadMapping* mapping = GamepadMapping_Parse(text);
    if (!mapping) {
        g_pLogConsole->Output("Unable to parse mapping string - %s\n", text ? text : "");
        return false;
    }
    Database_Add(mapping);
    return true;
}

GamepadMapping* GamepadMapping_FindByGuid(const uint8_t guid[16])
{
    char hex[33];
    // Each call writes two digits and a zero that the next call overwrites; the last zero lands at
    // index 32, which is why the buffer holds 33. The record found still belongs to the database.
    for (int i = 0; i < 16; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", guid[i]);
    int32_t platform = Platform_GetOSType();
    for (GamepadMapping* m = g_GamepadMappings; m; m = m->next)
        if (m->platform == platform && strcasecmp(m->guid, hex) == 0)
            return m;
    return nullptr;
}

char* GamepadMapping_DatabaseText()
{
    size_t total = 0;
    // The one-byte zeroed block is already the empty string an empty database returns. Records
    // "ab" and "c" grow it to 4 bytes and then 6, giving "ab\nc\n". The caller frees the block.
    char* text = static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, true));
    for (const GamepadMapping* m = g_GamepadMappings; m; m = m->next) {
        char* line = GamepadMapping_ToText(m);
        size_t n = std::strlen(line);
        text = static_cast<char*>(MemoryManager::ReAlloc(text, total + n + 2, __FILE__, __LINE__));
        std::memcpy(text + total, line, n);
        text[total + n] = '\n';
        text[total + n + 1] = '\0';
        total += n + 1;
        MemoryManager::Free(line);
    }
    return text;
}

void GamepadMapping_LoadStartup()
{
    GamepadMapping_ParseList(GAMEPAD_BUILTIN_MAPPINGS, int64_t(sizeof GAMEPAD_BUILTIN_MAPPINGS - 1));
    GamepadMapping_LoadFile("gamecontrollerdb.txt");
    if (char* value = Platform_GetEnv("SDL_GAMECONTROLLERCONFIG")) {
        // The variable is parsed as a single mapping, not as a list of lines, and text that does
        // not parse is skipped without a log entry.
        if (GamepadMapping* mapping = GamepadMapping_Parse(value))
            Database_Add(mapping);
        MemoryManager::Free(value);
    }
}

GamepadMapping* GamepadMapping_DatabaseFront() { return g_GamepadMappings; }

void GamepadMapping_DropDatabaseUntil(const GamepadMapping* keep)
{
    // If the record to keep is not in the list, the loop runs to the end and frees everything. The
    // next pointer is saved before its record is freed.
    while (g_GamepadMappings && g_GamepadMappings != keep) {
        GamepadMapping* next = g_GamepadMappings->next;
        GamepadMapping_Free(g_GamepadMappings);
        g_GamepadMappings = next;
    }
}
