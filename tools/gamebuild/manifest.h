// The game's manifest: its lines read into records (game, order, options, audio groups, sprites, sounds,
// fonts, shaders, objects, layers, sequences, rooms), names resolved to indices, every problem collected.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A problem, printed as "<file>:<line>: <text>" (line 0 prints "<file>: <text>").
struct GBProblem {
    std::string file;
    int line = 0;
    std::string text;
};
std::string GB_ProblemText(const GBProblem& p);

// One manifest line split into its kind, positional words and key=value fields.
struct GBLine {
    int number = 0;
    bool indented = false;
    std::string kind;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> fields;
};

struct GBGame {
    int line = 0;
    std::string name = "VANTREL", displayName = "VANTREL", config = "Default";
    uint32_t gameId = 0;
    int32_t width = 1024, height = 768;
    uint32_t infoFlags = 0;
    uint32_t lastInstanceId = 100000, lastTileId = 10000000;
    uint32_t port = 6502, steamId = 0;
    float speed = 60.0f;
    std::vector<std::string> order;  // room names
    int orderLine = 0;
    std::vector<std::string> constructors; // scripts (without qsl_Script_) that `new` may call
    int constructorsLine = 0;
    uint64_t optionFlags = 0;
    uint32_t windowColour = 0;
    std::string icon;                // the sprite whose first frame is the window's icon; none when empty
};

struct GBSprite {
    int line = 0;
    std::string name;
    int32_t width = 0, height = 0, originX = 0, originY = 0;
    int32_t frames = 1;
    float speed = 0.0f;
    int32_t speedType = 1;          // 1 frames per step, 0 frames per second
    bool fullBox = false;           // bounding-box mode 1: the whole image
};

struct GBSound {
    int line = 0;
    std::string name;
    int32_t group = 0;
    float length = 0.0f;            // seconds
};

struct GBFont {
    int line = 0;
    std::string name, face;
    int32_t size = 12;
    bool bold = false;
    int32_t cell = 0;               // monospace: every glyph advances this many pixels (0: any)
    int32_t lineMax = 0;            // the line height is at most this (0: any)
    std::string text;               // a text whose width is held to at most textMax ('_' stands for a space)
    int32_t textMax = 0;
};

struct GBShader {
    int line = 0;
    std::string name, vertexFile, fragmentFile;
};

struct GBEvent {
    std::string suffix;             // "Create_0", "Collision_oBullet", ...
    int32_t type = 0, number = 0;
};

struct GBObject {
    int line = 0;
    std::string name;
    int32_t sprite = -1, mask = -1, parent = -1, depth = 0;
    bool visible = true, persistent = false;
    std::vector<GBEvent> events;    // in manifest order
};

struct GBLayer {
    int line = 0;
    std::string name;
    int32_t depth = 0;
    int32_t type = 2;               // 1 background, 2 instances, 3 assets
    int32_t sprite = -1;            // background layers
};

struct GBTrack {
    int line = 0;
    std::string name;
    int32_t sprite = -1;
    float from = 0, to = 0;
};
struct GBMoment {
    int line = 0;
    int32_t frame = 0;
    std::string script;             // without the qsl_Script_ prefix
};
struct GBSequenceEvent {
    int line = 0;
    int32_t event = 0;
    std::string script;
};
struct GBSequence {
    int line = 0;
    std::string name;
    float length = 0;
    std::vector<GBTrack> tracks;
    std::vector<GBMoment> moments;
    std::vector<GBSequenceEvent> events;
};

struct GBInstance {
    int line = 0;
    int32_t object = -1;
    int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    int32_t layer = -1;             // index into the room's layers
    std::string code;               // full game-function name or empty
};
struct GBRoomSequence {
    int line = 0;
    int32_t sequence = -1;
    int32_t x = 0, y = 0;
    int32_t layer = -1;             // index into the room's layers
};
struct GBRoom {
    int line = 0;
    std::string name;
    int32_t width = 1024, height = 768, speed = 60;
    std::vector<int32_t> layers;    // indices into GBManifest::layers
    std::string code;
    std::vector<GBInstance> instances;
    std::vector<GBRoomSequence> sequences;
};

// Indexed tables hold one slot per index up to the highest; `present` says which slots are filled.
template <typename T>
struct GBTable {
    std::vector<T> items;
    std::vector<bool> present;
    int32_t Find(const std::string& name) const
    {
        for (size_t i = 0; i < items.size(); i++)
            if (present[i] && items[i].name == name)
                return int32_t(i);
        return -1;
    }
};

struct GBManifest {
    std::string file;               // as problems name it
    std::string directory;          // where files the manifest names are found
    GBGame game;
    std::vector<std::string> audioGroups;
    GBTable<GBSprite> sprites;
    GBTable<GBSound> sounds;
    GBTable<GBFont> fonts;
    GBTable<GBShader> shaders;
    GBTable<GBObject> objects;
    GBTable<GBLayer> layers;
    GBTable<GBSequence> sequences;
    GBTable<GBRoom> rooms;
    std::vector<int32_t> roomOrder; // resolved GBGame::order
};

// Splits the text into lines; a '#' starts a comment.
std::vector<GBLine> Manifest_Split(const std::string& text);
// Reads the manifest's entries, resolving names; every problem found is appended.
GBManifest Manifest_Read(const std::string& file, const std::string& directory, const std::string& text,
    std::vector<GBProblem>& problems);
// The event suffix as (type, number); false for an unknown suffix. Collision targets are looked up
// in `objects` by name.
bool Manifest_EventOf(const std::string& suffix, const GBTable<GBObject>& objects, GBEvent& event);
