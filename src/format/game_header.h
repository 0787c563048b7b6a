// The game file's header chunk "GEN8" (also "GEN7" and "GENL") as read: the record every floor consults.
#pragma once
#include <cstdint>

struct GameHeader {
    const uint8_t* data;      // the chunk's data in the image; null until a header is read
    int64_t length;
    uint8_t quiet;            // bit 0 set: debug off
    uint8_t version;
    char* configName;         // owned; "Default" for offset 0
    char* gameName;           // owned; null for offset 0
    const char* displayName;  // in the image; null when none (version 10 and later)
    int32_t gameId;
    int32_t majorVersion;     // read from version 8 on, 1 before
    uint64_t value104;
    uint64_t value112;        // all bits set when absent
    uint32_t steamAppId;
    uint32_t debuggerPort;
    int32_t windowWidth;
    int32_t windowHeight;
    uint32_t infoFlags;
    int32_t formatNumber;     // 800, or 700 for "GEN7" and "GENL"
    float gameSpeed;          // frames per second, 0 until a valid one is read
    bool loaded;              // set by GEN8_Load
};

constexpr uint32_t HEADER_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t HEADER_FLAG_RESIZABLE = 0x40;
constexpr uint32_t HEADER_FLAG_F11_TOGGLES = 0x80;
constexpr uint32_t HEADER_FLAG_STEAM = 0x1000;
constexpr uint32_t HEADER_FLAG_SCRIPT_OBJECTS = 0x8000;
constexpr uint32_t HEADER_DEFAULT_DEBUGGER_PORT = 6502;

extern GameHeader g_GameHeader;

// Back to the state before any header: 800 x 480, flags 2, port 6502; frees the kept names.
void GameHeader_Reset();
