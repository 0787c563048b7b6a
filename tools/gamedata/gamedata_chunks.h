// Writers of the chunks the game-file loader reads: header, options, code, variables, functions,
// texture items and pages, code-id lists, plus the debug-info file and options.ini.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/gamedata_writer.h"

struct GDHeader {
    const char* id = "GEN8";          // "GEN7" and "GENL" are read the same way
    uint8_t quiet = 0;
    uint8_t version = 15;
    const char* configName = nullptr; // null writes offset 0
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    int32_t gameId = 0;
    const char* gameName = "Game";
    int32_t majorVersion = 2;         // written from version 8 on; up to 7 offset 44 is the room count
    int32_t windowWidth = 1280;
    int32_t windowHeight = 720;
    uint32_t infoFlags = 0;
    const char* displayName = nullptr;
    uint64_t value104 = 0;
    uint64_t value112 = 0;
    uint32_t steamAppId = 0;
    uint32_t debuggerPort = 6502;
    std::vector<int32_t> roomOrder;
    float gameSpeed = 60.0f;          // written for version 14 and later with a major version above 1
    int64_t truncateTo = -1;          // cut the chunk to this many bytes (damaged-file fixtures)
};
// Word position of the room order for a version.
int64_t GD_RoomOrderWord(uint8_t version);
// Returns the offset of the chunk's data.
size_t GD_WriteHeader(GDWriter& w, const GDHeader& h);

struct GDOptions {
    bool newer = true;
    uint32_t newerVersion = 2;
    uint64_t flags = 0;                  // newer layout
    std::vector<std::pair<int, uint32_t>> words; // older layout: (byte offset, value) over zeros
    uint32_t windowColour = 0xFFFFFF;
    std::vector<std::pair<std::string, std::string>> constants;
};
void GD_WriteOptions(GDWriter& w, const GDOptions& o);

struct GDCode {
    const char* name;
    std::vector<uint32_t> bytecode;      // words
    uint32_t locals = 0;                 // newer layout, as are the rest
    uint32_t args = 0;                   // argument count, bits 0-12 of the argument word
    uint32_t flags = 0;                  // bits 13-15 of the argument word
    uint32_t entry = 0;                  // byte offset of the first instruction
    int32_t shareWith = -1;              // a record whose bytecode this one points at instead of its own
};
// Writes "CODE" in either layout; returns the file offset of each record's first bytecode word.
std::vector<size_t> GD_WriteCode(GDWriter& w, const std::vector<GDCode>& units, bool newer);

// One name's references: the reference offsets r in chain order. The chain's deltas are written into
// the words they link (VARI: the word at r + 4, low 29 or 28 bits; FUNC: r + 4 older or r newer, all 32).
struct GDVariable {
    const char* name;
    int32_t instanceType = -1;           // newer layout
    int32_t variableId = 0;              // newer layout
    std::vector<size_t> refs;
    int64_t countOverride = -1;          // the stored reference count when not refs.size()
};
struct GDVariableCounts {
    uint32_t globals = 0, instances = 0, locals = 0;
};
void GD_WriteVariables(GDWriter& w, const std::vector<GDVariable>& vars, bool newer, GDVariableCounts counts = {});

struct GDFunction {
    const char* name;
    std::vector<size_t> refs;
};
struct GDCodeLocals {
    const char* unitName;
    std::vector<const char*> locals;
};
void GD_WriteFunctions(GDWriter& w, const std::vector<GDFunction>& functions, bool newer,
                       const std::vector<GDCodeLocals>& locals = {});

// "TPAG": one 22-byte item per entry, `page` the TXTR record number. Returns the item offsets.
std::vector<size_t> GD_WriteTexturePageItems(GDWriter& w, const std::vector<int16_t>& pages);
struct GDTexture {
    uint32_t flags = 0;
    uint32_t scale = 0;                  // newer format only
    std::vector<uint8_t> image;          // encoded image bytes, placed after the records
};
// "TXTR"; returns the file offset of each image.
std::vector<size_t> GD_WriteTextures(GDWriter& w, const std::vector<GDTexture>& pages, bool newer);
// A PNG signature and IHDR for width x height, then `filler` bytes: an encoded page nobody decodes at load.
std::vector<uint8_t> GD_PngLikeImage(uint32_t width, uint32_t height, size_t filler);
// A real 8-bit RGBA PNG file; texels are 0xAABBGGRR words, rows top first (missing ones transparent).
std::vector<uint8_t> GD_PngImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);

// "GLOB" or "GMEN": count and code ids.
void GD_WriteCodeIds(GDWriter& w, const char id[4], const std::vector<int32_t>& ids);

// A whole ".zydebug" file: DBGI {n, entries, m, offsets}, INST {count, entries}, SCPT. An offset given
// as -(k + 1) points at debug record k, written word-aligned after the chunks. SCPT is the source table
// {count, file offsets} of {length, text, NUL} by code index when sources are given (an empty text has
// none), else the script bytes as they stand.
struct GDDebugInfo {
    std::vector<uint32_t> entries;
    std::vector<int64_t> offsets;
    std::vector<std::string> records;
    std::vector<uint32_t> instances;
    std::vector<uint8_t> script;
    std::vector<std::string> sources;
};
std::vector<uint8_t> GD_DebugInfoFile(const GDDebugInfo& d);
// A debug-line record for GDDebugInfo::records: the word count, then (code offset, character offset) pairs.
std::string GD_DebugLineRecord(const std::vector<std::pair<uint32_t, uint32_t>>& lines);

// "options.ini" text: sections of (key, value) lines.
using GDIniSection = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
std::string GD_OptionsIni(const std::vector<GDIniSection>& sections);
