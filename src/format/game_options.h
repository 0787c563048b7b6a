// The game options the options chunk sets, named by their field in the chunk's older layout.
#pragma once
#include <cstdint>

// Fields marked "not read" are kept only because the options chunk carries them.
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
