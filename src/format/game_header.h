// The game file's header chunk "GEN8" (also "GEN7" and "GENL") as read, and the game options the options
// chunk sets: the records every floor consults.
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

// The game options, named by their field in the options chunk's older layout. Fields marked "not read"
// are kept only because the chunk carries them.
struct GameOptions {
    bool fullScreen;          // +0x00
    bool option04;            // +0x04, not read
    bool audioOn;             // +0x08, left alone by the reset
    bool option0C;            // +0x0C, not read
    bool showCursor;          // +0x10
    int32_t option14;         // +0x14, not read
    bool option18;            // +0x18, not read
    bool option1C;            // +0x1C, not read
    uint32_t windowColour;    // +0x20
    bool changeDisplayMode;   // +0x24
    int32_t option28;         // +0x28, not read
    int32_t option2C;         // +0x2C, not read
    int32_t option30;         // +0x30, not read
    bool option34;            // +0x34, not read
    int32_t option38;         // +0x38, not read
    bool option3C[6];         // +0x3C to +0x50, not read
    int32_t option54;         // +0x54, not read
    bool option58;            // +0x58, not read
    bool option5C;            // +0x5C, not read
    bool option6C;            // +0x6C, not read
    int32_t option70;         // +0x70, not read
    bool option74;            // +0x74, not read
    bool option7C;            // +0x7C, not read
    bool unsetVariableValue;  // +0x84: a missing variable reads 12345678.9
    bool option88;            // +0x88, not read; taken only from header version 5 on
    bool noFileSandbox;       // file names outside the save area are used as they are
    // The user constants the chunk declares; the lists own their texts.
    int32_t constantCount;    // +0x8C
    char** constantNames;
    char** constantValues;
};

extern GameOptions g_GameOptions;
// Set by the constants "VersionMajor" and "VersionMinor"; shown by the debug overlay.
extern int32_t g_GameVersionMajor;
extern int32_t g_GameVersionMinor;
