// Writes the game-data fuzzer's seeds with tools/gamedata: one file per layout and per kind of damage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/gamedata_chunks.h"

// Every seed is built in memory and handed to Save, which puts it in s_dir, so main sets that
// before the first call. Full lays out a complete file through one GDWriter. The result saved as
// "newer" is also the base that main copies afresh for each damaged seed, so the kinds of damage
// don't add up. A failed write is reported on stderr and the run goes on to the next seed.
static std::string s_dir;

static void Save(const std::string& name, const std::vector<uint8_t>& bytes)
{
    if (!GD_SaveFile(bytes, s_dir + "/" + name))
        std::fprintf(stderr, "game_data_seeds: cannot write %s\n", name.c_str());
}

// A whole file in either layout: header, options, code with chained references, scripts, textures.
static std::vector<uint8_t> Full(bool newer, bool scriptObjects)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.version = newer ? 15 : 13;
    h.majorVersion = newer ? 2 : 1;
    h.infoFlags = scriptObjects ? 0x8000 : 0x81;
    h.roomOrder = {0, 1};
    GD_WriteHeader(w, h);
    GDOptions o;
    o.newer = newer;
    o.constants = {{"@@DrawColour", "0xFF0000"}, {"VersionMajor", "1"}, {"Speed", "3"}};
    GD_WriteOptions(w, o);
    GD_WriteScripts(w, {{true, "scr_a", 0}, {false, nullptr, 0}});
    // Code comes before variables and functions because their references are given as positions
    // counted from code[0].
    std::vector<size_t> code =
        GD_WriteCode(w, {{"gml_a", {0x45050000u, 0, 0x45050000u, 0, 0x33000000u, 0x4A050000u, 0}}}, newer);
    size_t c = code[0];
    GD_WriteVariables(w, {{"hp", -1, 0, {c, c + 8}}, {"score", -1, 1, {}}, {"lives", -1, 2, {}}}, newer, {2, 3, 0});
    // The one call is referenced by a different word in each layout: c + 24 is the zero after
    // 0x4A050000, c + 20 is the 0x4A050000 word itself.
    GD_WriteFunctions(w, {{"show_debug_message", {newer ? c + 24 : c + 20}}, {"scr_a", {}}}, newer,
                      {{"gml_a", {"i"}}});
    GD_WriteCodeIds(w, "GLOB", {0});
    GD_WriteCodeIds(w, "GMEN", {0});
    GD_WriteTexturePageItems(w, {0, 1, 5});
    GD_WriteTextures(w, {{1, 2, GD_PngLikeImage(8, 8, 16)}, {0, 0, GD_PngLikeImage(4, 4, 8)}}, newer);
    GD_BeginChunk(w, "NINE");
    GD_U32(w, 0);
    GD_EndChunk(w);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

static void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    if (at + 4 <= b.size())
        std::memcpy(b.data() + at, &v, 4);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: game_data_seeds <directory>\n");
        return 1;
    }
    s_dir = argv[1];
    std::vector<uint8_t> newer = Full(true, false);
    Save("newer", newer);
    Save("older", Full(false, false));
    // Differs from "newer" only in infoFlags, where 0x8000 replaces 0x81.
    Save("script_objects", Full(true, true));
    for (uint8_t version : {7, 8, 10, 11, 12, 13, 14}) {
        GDWriter w;
        GD_Begin(w);
        GDHeader h;
        h.version = version;
        h.roomOrder = {0};
        GD_WriteHeader(w, h);
        GD_WriteStrings(w);
        Save("header_v" + std::to_string(version), GD_Finish(w));
    }
    std::vector<uint8_t> b = newer;
    b.resize(b.size() / 2);
    Save("cut_inside", b);
    b = newer;
    // The whole size is eight more than the number of bytes that follow this field.
    PutU32(b, 4, static_cast<uint32_t>(b.size()));
    Save("wrong_body_length", b);
    b = newer;
    std::memcpy(b.data(), "MROF", 4);
    Save("reversed_magic", b);
    b = newer;
    // Still positive as a signed 32-bit number, but adding 16 or more to it overflows one.
    PutU32(b, 12, 0x7FFFFFF0u);
    Save("chunk_length_past_end", b);
    b = newer;
    PutU32(b, b.size() - 8, 0xFFFFFFFFu);
    Save("text_past_end", b);
    GDDebugInfo d;
    d.entries = {0, 1, 9};
    d.offsets = {-1, 0};
    d.records = {"record"};
    d.instances = {100001};
    d.script = {1, 2, 3, 4};
    Save("debug_info", GD_DebugInfoFile(d));
    return 0;
}
