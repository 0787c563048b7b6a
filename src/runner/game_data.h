// The two walks over the loaded game file: the header pass and the main pass LoadGameData.
#pragma once
#include <cstdint>

// What the header pass remembers of the file.
struct GameFileState {
    int64_t stringTable;   // file offset of the STRG chunk's data, -1 when none
    uint32_t stringCount;
    bool hasCode;          // a CODE chunk was seen
    int64_t variChunk;     // file offset of the VARI chunk's data, -1 when none
    int64_t variWords;     // its length in 32-bit words
    bool headerRead;       // the header pass found exactly one header
    bool damaged;          // the header pass met a fault: the main pass does not walk
    int64_t textureChunk;  // file offset of the TXTR chunk's data, -1 when none
    int64_t textureLength;
};

extern GameFileState g_GameFileState;

// The header pass: GEN8 header fields, CODE presence, the STRG table and VARI. Prints one fault line
// and stops at the first damage (including a wrong magic or body length, no header, two headers).
void Runner_ReadHeader(uint8_t* data, int64_t size);
// The texture pages of the TXTR chunk the header pass found start decoding on worker threads
// (gpu/texture_decode.h); nothing for a damaged file or one without pages.
void ChunkWalk_DecodeTexturesAhead(uint8_t* data, int64_t size);
// The main pass: resets the tables, makes the global object, walks every chunk through its reader and
// binds the compiled code's names. False for no data, a damaged file or an unknown chunk.
bool LoadGameData(uint8_t* data, int64_t size);
// The undo of a load, so that another file can be walked: everything the two walks made. The process
// shutdown frees the same through its own ordered steps and the three parts below.
void ChunkWalk_FreeGameData();
// Texture pages and groups, and the particle shapes' hold on them.
void ChunkWalk_FreeTextures();
// The event code objects: global initialisers, game-end codes, code locals and code records.
void ChunkWalk_FreeCode();
// What is kept of the file itself: header names, the string table, sound chunks, option constants and
// the walk's state.
void ChunkWalk_ForgetFile();
