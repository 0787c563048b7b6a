// Writes the game-data fuzzer's seeds with tools/gamedata: one file per layout, per object-record
// version and per kind of damage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/gamedata_audio.h"
#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_curves.h"
#include "gamedata/gamedata_extensions.h"
#include "gamedata/gamedata_fonts.h"
#include "gamedata/gamedata_languages.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_sequences.h"
#include "gamedata/gamedata_shaders.h"
#include "gamedata/gamedata_sprites.h"
#include "gamedata/gamedata_tags.h"
#include "gamedata/gamedata_textures.h"
#include "gamedata/gamedata_timelines.h"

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
    std::vector<size_t> code =
        GD_WriteCode(w, {{"qsl_a", {0x45050000u, 0, 0x45050000u, 0, 0x33000000u, 0x4A050000u, 0}}}, newer);
    size_t c = code[0];
    GD_WriteVariables(w, {{"hp", -1, 0, {c, c + 8}}, {"score", -1, 1, {}}, {"lives", -1, 2, {}}}, newer, {2, 3, 0});
    GD_WriteFunctions(w, {{"show_debug_message", {newer ? c + 24 : c + 20}}, {"scr_a", {}}}, newer,
                      {{"qsl_a", {"i"}}});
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

static uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A parent with a physics shape and events of several types, an empty slot, an unnamed object and a
// child whose collision event names its parent: inheritance, collision events and the physics block.
static std::vector<GDObject> Family()
{
    GDObject parent;
    parent.name = "obj_parent";
    parent.sprite = 3;
    parent.depth = -10;
    parent.usesPhysics = true;
    parent.shape = 2;
    parent.vertices = {{0, 0}, {16, 0}, {16, 16}};
    parent.events = {{{0, 0}}, {}, {{0, 0}, {11, 0}}, {{0, 0}, {1, 0, true}}};
    GDObject hole;
    hole.present = false;
    GDObject unnamed;
    unnamed.solid = true;
    unnamed.mask = 3;
    GDObject child;
    child.name = "obj_child";
    child.parent = 0;
    child.persistent = true;
    child.sprite = 0x80000001u; // the marker bit
    child.events = {{}, {}, {}, {}, {{0, 0}, {3, 0}}, {}, {}, {{4, 0}}, {{0, 0}}};
    return {parent, hole, unnamed, child};
}

// A header of the version (newer layout from 14), one code unit the events run, objects and strings.
static std::vector<uint8_t> Objects(uint8_t version, const std::vector<GDObject>& objects)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.version = version;
    h.majorVersion = version >= 14 ? 2 : 1;
    h.roomOrder = {0};
    GD_WriteHeader(w, h);
    GD_WriteCode(w, {{"qsl_Object_obj_parent_Create_0", {0x45050000u, 0}}}, version >= 14);
    GD_WriteObjects(w, objects, version);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// Options with audio on (so AGRP is read), sounds of every kind with an empty slot, three groups and
// embedded audio with an absent record.
// Sequences with tracks of every layout, animation curves and timelines.
static std::vector<uint8_t> Sequences()
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.roomOrder = {0};
    GD_WriteHeader(w, h);
    GDCurve curve{"ac_ease", {}};
    curve.channels.push_back(GDCurveChannel{"x", 1, 16, {{0, 0}, {0.5f, 1}, {1, 0}}});
    GDSeqChannel real;
    real.real = 2;
    real.embeddedCurve = true;
    real.curve = curve;
    GDSeqKey realKey{0, 10, 0, 0, {real}};
    GDSeqTrack position;
    position.typeName = "RealTrack";
    position.kind = 3;
    position.subType = 14;
    position.keys = {realKey};
    GDSeqTrack graphic;
    graphic.typeName = "GraphicTrack";
    graphic.kind = 1;
    graphic.tagCount = 2;
    graphic.tagWords = {0, 0, 1};
    graphic.resources = {GDSeqResource{"QMAnimCurve", curve}, GDSeqResource{"QMOther", {}}};
    graphic.subTracks = {position};
    GDSeqChannel sprite;
    sprite.value = 0;
    graphic.keys = {GDSeqKey{0, 30, 1, 0, {sprite}}};
    GDSeqChannel message;
    message.texts = {"hello", nullptr};
    GDSequence sequence;
    sequence.name = "seq_intro";
    sequence.misalign = 2;
    sequence.tracks = {graphic};
    sequence.messages = {GDSeqKey{59.9999f, 0, 0, 0, {message}}};
    sequence.functions = {{0, "scr_a"}, {-1, "scr_a"}};
    GDSeqChannel moment;
    moment.texts = {"scr_a"};
    sequence.moments = {GDSeqKey{5, 0, 0, 0, {moment}}};
    GDSequence empty;
    empty.present = false;
    GD_WriteSequences(w, {sequence, empty});
    GD_WriteAnimCurves(w, {curve});
    GD_WriteTimelines(w, {GDTimeline{true, "tl_a", {{10, 0}, {20, 0}}}, GDTimeline{false, nullptr, {}}});
    GD_WriteStrings(w);
    return GD_Finish(w);
}

static std::vector<uint8_t> Audio()
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.roomOrder = {0};
    GD_WriteHeader(w, h);
    GDOptions o;
    o.flags = 4;
    GD_WriteOptions(w, o);
    GDSound streamed;
    streamed.name = "snd_music";
    streamed.kind = 100;
    streamed.fileName = "music.ogg";
    streamed.group = 1;
    streamed.audioIndex = 9;
    GDSound empty;
    empty.present = false;
    GDSound wav;
    wav.name = "snd_hit";
    wav.gain = 0.5f;
    wav.audioIndex = 0;
    GDSound decoded;
    decoded.kind = 103;
    decoded.group = 2;
    decoded.audioIndex = 1;
    GD_WriteSounds(w, {streamed, empty, wav, decoded});
    GD_WriteAudioGroups(w, {"audiogroup_default", nullptr, "music"});
    GD_WriteAudio(w, {{true, GD_WavImage16({0, 100, -100, 0}, 1, 44100)}, {false, {}}});
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// A header and a shader chunk: a skipped entry, a shader with attributes, one with the extension
// block of each version.
static std::vector<uint8_t> Shaders(std::vector<size_t>* records)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.roomOrder = {0};
    GD_WriteHeader(w, h);
    GDShader plain;
    plain.sources[2] = "#version 120\nattribute vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n";
    plain.sources[3] = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    plain.attributes = {"in_Position", "in_TextureCoord", "in_Colour", "in_TextureCoord"};
    GDShader absent;
    absent.present = false;
    GDShader first = plain, second = plain;
    first.name = "shd_ext1";
    first.extensionVersion = 1;
    first.blob = {1, 2, 3, 4, 5, 6, 7, 8};
    first.blobSize = 8;
    second.name = "shd_ext2";
    second.extensionVersion = 2;
    second.attributes.clear();
    *records = GD_WriteShaders(w, {absent, plain, first, second});
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// Sprites of every form: plain, count after a zero, extended v1 to v3 with masks, sequence and nine-slice,
// vector, skeleton (both block versions) and an unknown kind, over four page items.
static std::vector<uint8_t> Sprites(bool newer, std::vector<size_t>* records)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.majorVersion = newer ? 2 : 1;
    GD_WriteHeader(w, h);
    std::vector<size_t> items = GD_WritePageItems(w, std::vector<GDPageItem>(4));
    std::vector<GDSprite> s(9);
    for (size_t i = 0; i < s.size(); i++) {
        s[i].frames = {uint32_t(items[0]), 0, uint32_t(items[3])};
        s[i].masks = {std::vector<uint8_t>(16 * 2, 0x81)};
    }
    s[1].countAfterZero = true;
    for (int v = 1; v <= 3; v++) {
        s[size_t(1 + v)].extended = true;
        s[size_t(1 + v)].version = v;
        s[size_t(1 + v)].sequence = true;
        s[size_t(1 + v)].sequenceData = std::vector<uint8_t>(16, 0);
        s[size_t(1 + v)].nineSlice = true;
    }
    s[5].extended = true;
    s[5].kind = 1;
    s[5].kindData = {8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    s[6].extended = true;
    s[6].kind = 2;
    s[6].kindData = {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 'b', 'c', 0};
    s[7].extended = true;
    s[7].kind = 2;
    s[7].kindData = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 'b', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9};
    s[8].extended = true;
    s[8].kind = 9;
    *records = GD_WriteSprites(w, s, newer);
    GD_WriteTextures(w, {{0, 0, GD_PngImage(64, 16, {})}}, newer);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// Backgrounds (one a tileset) and rooms with every list, physics, layers of each type and sequences.
static std::vector<uint8_t> Rooms(int32_t major)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.majorVersion = major;
    h.roomOrder = {0, 1};
    GD_WriteHeader(w, h);
    GDBackground tiles;
    tiles.name = "bg_tiles";
    tiles.itemWidth = 64;
    tiles.itemHeight = 32;
    tiles.format = 2;
    tiles.tileWidth = 16;
    tiles.tileHeight = 16;
    tiles.columns = 4;
    tiles.framesPerTile = 2;
    tiles.tileCount = 2;
    tiles.tileTable = {0, 1, 2, 3};
    GDBackground plain;
    plain.name = "bg_plain";
    plain.hasItem = false;
    GDBackground absent;
    absent.present = false;
    GD_WriteBackgrounds(w, {tiles, absent, plain});
    GDRoom room;
    room.name = "rm_a";
    room.flags = 0x30007;
    room.physics = 1;
    room.backgrounds = {{1, 0, 0, 0, 0, 1, 1, 0, 0, 1}};
    room.views = {{1, 0, 0, 320, 240, 0, 0, 640, 480, 32, 32, uint32_t(-1), uint32_t(-1), uint32_t(-1)}};
    room.instances = std::vector<std::optional<GDWords>>{GD_InstanceRecord(5, 6, 0, 100001), std::nullopt};
    room.tiles = {{0, 0, 0, 0, 0, 16, 16, 100, 10000001, GD_FloatWord(1), GD_FloatWord(1), 0xFFFFFFFFu}};
    GDLayer assets;
    assets.name = "assets";
    assets.id = 3;
    assets.type = 3;
    assets.tiles = room.tiles;
    assets.sprites = std::vector<GDWords>{{0, 1, 2, 3, GD_FloatWord(1), GD_FloatWord(1), 0xFFFFFFFFu, 0, 0, 0, 0}};
    assets.sequences = assets.sprites;
    GDLayer map;
    map.name = "map";
    map.id = 4;
    map.type = 4;
    map.body = {0, 2, 2, 1, 2, 3, 4};
    GDLayer instances;
    instances.name = "inst";
    instances.id = 5;
    instances.body = {1, 100001};
    GDLayer back;
    back.name = "back";
    back.id = 6;
    back.type = 1;
    back.body = {1, 0, 0, 1, 1, 0, 0xFFFFFFFFu, 0, 0, 0};
    room.layers = {assets, map, instances, back};
    room.sequences = {0, -1};
    GDRoom none;
    none.present = false;
    GD_WriteRooms(w, {room, none, GDRoom{}});
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// Offset of the first chunk with that id (of its data), or 0.
static size_t ChunkData(const std::vector<uint8_t>& b, const char* id)
{
    for (size_t at = 8; at + 8 <= b.size(); at += 8 + U32At(b, at + 4))
        if (std::memcmp(b.data() + at, id, 4) == 0)
            return at + 8;
    return 0;
}

// Texture groups before and embedded entries after the texture chunks, on raw, PVR and PNG pages.
static std::vector<uint8_t> TextureGroups(uint32_t groupVersion)
{
    GDWriter w;
    GD_Begin(w);
    GD_WriteHeader(w, GDHeader{});
    GDTextureGroup a, b;
    a.name = "Default";
    a.textures = {0, 2, 9};
    a.sprites = {0, 1};
    a.skeletonSprites = {0};
    a.fonts = {0};
    a.tilesets = {1};
    b.textures = {1};
    GD_WriteTextureGroups(w, {a, b}, groupVersion);
    std::vector<size_t> items = GD_WriteTexturePageItems(w, {0, 1, 2});
    GD_WriteTextures(w,
        {{0, 0, GD_RawImage(4, 4, {0xFF0000FFu})}, {0, 0, GD_RawImage(2, 2, {0xF0F0u}, true)},
            {0, 0, GD_PvrImage(8, 8, 16)}},
        true);
    GD_WriteEmbeddedImages(w, {{"pt_shape_disk", items[0]}, {"__pt_shape_snow_1", items[1]}, {nullptr, 0}});
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// A FONT chunk of two fonts and an empty slot in the older (version 16) or newer (17) record form.
static std::vector<uint8_t> Fonts(uint8_t version)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.version = version;
    GD_WriteHeader(w, h);
    GDFont a;
    a.sizeWord = version > 16 ? GD_FontSizeWord(11.5f) : 12;
    a.range = 0x03010020u;
    a.sheetEntry = {0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0};
    for (uint16_t c = 32; c < 40; c++) {
        GDFontGlyph g;
        g.character = c;
        g.x = int16_t((c - 32) * 8);
        g.w = 6;
        g.h = 10;
        g.shift = 7;
        if (c == 34)
            g.kerning = {{32, -1}, {33, 2}};
        a.glyphs.push_back(g);
    }
    GDFont empty;
    empty.present = false;
    GDFont b;
    b.name = "fnt_b";
    b.glyphs = {a.glyphs[0]};
    GD_WriteFonts(w, {a, empty, b}, version > 16);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// A header, the tag chunk and the language table; their data offsets for the damaged forms.
static std::vector<uint8_t> TagsAndLanguages(size_t* tags, size_t* lang)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.roomOrder = {0};
    GD_WriteHeader(w, h);
    GDTags t;
    t.tags = {"red", "blue"};
    t.entries = {{GD_TagKey(1, 0), {"red", nullptr, "blue"}}, {GD_TagKey(2, 0), {"red"}}};
    *tags = GD_WriteTags(w, t);
    GDLanguages l;
    l.entries = {"greeting"};
    l.languages = {{"en", "US", {"hello"}}, {"en", "", {"hi"}}};
    *lang = GD_WriteLanguages(w, l);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// Two packages (one slot empty, one file empty), a function of 20 argument kinds and one without texts.
static std::vector<uint8_t> Extensions(size_t* data)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader h;
    h.roomOrder = {0};
    GD_WriteHeader(w, h);
    GDExtensionFunction wide;
    wide.name = "ext_wide";
    wide.id = 3;
    wide.externalName = "wide";
    wide.argumentKinds.assign(20, 2);
    GDExtensionFunction bare;
    bare.id = -1;
    bare.kind = 12;
    bare.returnKind = 1;
    GDExtensionFile file;
    file.fileName = "libext.so";
    file.initName = "ext_init";
    file.finalName = "ext_final";
    file.functions = {wide, bare};
    GDExtensionFile empty;
    empty.present = false;
    GDExtensionPackage package;
    package.name = "Package";
    package.second = "second";
    package.files = {file, empty};
    GDExtensionPackage absent;
    absent.present = false;
    *data = GD_WriteExtensions(w, {package, absent});
    GD_WriteStrings(w);
    return GD_Finish(w);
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
    Save("script_objects", Full(true, true));
    Save("sequences_curves_timelines", Sequences());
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
    PutU32(b, 4, static_cast<uint32_t>(b.size()));
    Save("wrong_body_length", b);
    b = newer;
    std::memcpy(b.data(), "MROF", 4);
    Save("reversed_magic", b);
    b = newer;
    PutU32(b, 12, 0x7FFFFFF0u);
    Save("chunk_length_past_end", b);
    b = newer;
    PutU32(b, b.size() - 8, 0xFFFFFFFFu);
    Save("text_past_end", b);
    for (int32_t major : {1, 2})
        Save("rooms_major" + std::to_string(major), Rooms(major));
    b = Rooms(2);
    PutU32(b, U32At(b, ChunkData(b, "ROOM") + 4) + 88, static_cast<uint32_t>(b.size() - 4));
    Save("rooms_layer_list_past_end", b);
    // Object records: without physics, with the older and the newer physics block, a parent cycle,
    // and an action list and a vertex count running past the file.
    for (uint8_t version : {5, 8, 15})
        Save("objects_v" + std::to_string(version), Objects(version, Family()));
    std::vector<GDObject> cycle = Family();
    cycle[0].parent = 3;
    Save("objects_parent_cycle", Objects(15, cycle));
    b = Objects(15, Family());
    size_t record = U32At(b, ChunkData(b, "OBJT") + 4);
    size_t events = record + 32 + 48 + 3 * 8; // the version 15 physics block and its vertices
    size_t list = U32At(b, events + 4);
    size_t event = U32At(b, list + 4);
    PutU32(b, event + 8, static_cast<uint32_t>(b.size() - 16));
    Save("objects_action_past_end", b);
    b = Objects(15, Family());
    PutU32(b, record + 32 + 32, 0x01000000u);
    Save("objects_vertices_past_end", b);
    // Audio chunks, whole and with a sound record, a group name and an audio record past the file.
    std::vector<uint8_t> audio = Audio();
    Save("audio", audio);
    b = audio;
    PutU32(b, ChunkData(b, "SOND") + 4, 0xFFFFFF00u);
    Save("audio_sound_past_end", b);
    b = audio;
    PutU32(b, U32At(b, ChunkData(b, "AGRP") + 4), 0x7FFFFFF0u);
    Save("audio_group_name_past_end", b);
    b = audio;
    PutU32(b, U32At(b, ChunkData(b, "AUDO") + 4), 0x10000000u);
    Save("audio_record_past_end", b);
    std::vector<size_t> records;
    b = Shaders(&records);
    Save("shaders", b);
    size_t shdr = ChunkData(b, "SHDR");
    PutU32(b, shdr, 0x40000000u);
    Save("shaders_count_past_end", b);
    b = Shaders(&records);
    PutU32(b, records[1] + 40, 0x10000000u);
    Save("shaders_attributes_past_end", b);
    b = Shaders(&records);
    PutU32(b, records[2] + 12 * 4 + 4 * 4, 0x7FFFFFF0u); // after four attribute names: the first blob
    Save("shaders_blob_past_end", b);
    b = Shaders(&records);
    PutU32(b, records[3] + 8 * 4, 0x7FFFFFF0u);
    Save("shaders_source_past_end", b);
    // Sprites of every form, and records whose counts, lists, masks and blocks run past the file.
    std::vector<size_t> sprites;
    Save("sprites_older", Sprites(false, &sprites));
    Save("sprites", b = Sprites(true, &sprites));
    PutU32(b, ChunkData(b, "SPRT"), 0x40000000u);
    Save("sprites_count_past_end", b);
    b = Sprites(true, &sprites);
    PutU32(b, sprites[0] + 56, 0x00FFFFFFu);
    Save("sprites_frames_past_end", b);
    b = Sprites(true, &sprites);
    PutU32(b, sprites[0] + 60 + 3 * 4, 0x01000000u);
    Save("sprites_masks_past_end", b);
    b = Sprites(true, &sprites);
    PutU32(b, sprites[4] + 80, 0x7FFFFFF0u);
    Save("sprites_nine_slice_past_end", b);
    b = Sprites(true, &sprites);
    PutU32(b, sprites[6] + 84 + 4, 0x7FFFFFF0u);
    Save("sprites_skeleton_past_end", b);
    GDDebugInfo d;
    d.entries = {0, 1, 9};
    d.offsets = {-1, 0};
    d.records = {"record"};
    d.instances = {100001};
    d.script = {1, 2, 3, 4};
    Save("debug_info", GD_DebugInfoFile(d));
    Save("fonts_v16", Fonts(16));
    b = Fonts(17);
    Save("fonts_v17", b);
    PutU32(b, U32At(b, ChunkData(b, "FONT") + 4) + 11 * 4, 0x00FFFFFFu); // the glyph count runs past the file
    Save("fonts_glyphs_past_end", b);
    Save("texture_groups_v0", TextureGroups(0));
    Save("texture_groups_v2", TextureGroups(2));
    b = TextureGroups(1);
    Save("texture_groups", b);
    size_t tgin = ChunkData(b, "TGIN");
    PutU32(b, U32At(b, tgin + 12 + 4), 0x00FFFFFFu); // the first group's texture count runs past the file
    Save("texture_groups_list_past_end", b);
    b = TextureGroups(1);
    PutU32(b, ChunkData(b, "EMBI") + 4, 0x10000000u);
    Save("embedded_count_past_end", b);
    // Tags and languages, whole and with counts running past the chunk.
    size_t tagsData = 0, langData = 0;
    Save("tags_and_languages", b = TagsAndLanguages(&tagsData, &langData));
    PutU32(b, tagsData + 4, 0x40000000u);
    Save("tags_count_past_end", b);
    b = TagsAndLanguages(&tagsData, &langData);
    PutU32(b, langData + 4, 0x10000000u); // language records far past the chunk
    Save("languages_count_past_end", b);
    // Extension packages, whole and with a count or an offset running past the file.
    size_t extn = 0;
    Save("extensions", b = Extensions(&extn));
    size_t package = U32At(b, extn + 4), file = U32At(b, package + 16), function = U32At(b, file + 20);
    PutU32(b, package + 12, 0x7FFFFFFFu);
    Save("extensions_file_count_past_end", b);
    b = Extensions(&extn);
    PutU32(b, function + 20, 0x3FFFFFFFu);
    Save("extensions_argument_count_past_end", b);
    b = Extensions(&extn);
    PutU32(b, file + 20, static_cast<uint32_t>(b.size() - 4));
    Save("extensions_function_past_end", b);
    return 0;
}
