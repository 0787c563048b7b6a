// Writers of the "ROOM" and "BGND" chunks: rooms with their lists and layers, backgrounds with tilesets.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

struct GDWriter;

// Records of fixed size written as their int32 words.
using GDWords = std::vector<uint32_t>;

struct GDLayer {
    const char* name = nullptr;
    int32_t id = 0;
    int32_t type = 2;  // 1 background, 2 instances, 3 assets, 4 tilemap
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    // Words 9 on for types 1, 2 and 4 (written as given).
    GDWords body;
    // Type 3: the tile, sprite and sequence lists; an absent list writes offset 0. Sprite and sequence
    // records name themselves through `assetNames` (word 0 of each record is patched with it).
    std::optional<std::vector<GDWords>> tiles, sprites, sequences;
    std::vector<const char*> spriteNames, sequenceNames;
};

struct GDRoom {
    bool present = true;
    const char* name = nullptr;
    const char* caption = nullptr;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0;
    bool showColour = true;
    int32_t code = -1;
    int32_t flags = 0;
    std::vector<GDWords> backgrounds; // 10 words each
    std::vector<GDWords> views;       // 14 words each
    // Null entries (nullopt) write record offset 0; an absent list writes offset 0.
    std::optional<std::vector<std::optional<GDWords>>> instances = std::vector<std::optional<GDWords>>{};
    std::vector<GDWords> tiles;       // 12 words each
    int32_t physics = 0;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    std::vector<GDLayer> layers;
    std::vector<int32_t> sequences;
};

// Writes "ROOM"; returns each room's record offset (0 for an absent one).
std::vector<uint32_t> GD_WriteRooms(GDWriter& w, const std::vector<GDRoom>& rooms);

struct GDBackground {
    bool present = true;
    const char* name = nullptr;
    bool transparent = false, smooth = false, preload = false;
    bool hasItem = true;
    int16_t itemWidth = 0, itemHeight = 0; // the item's full size, at its bytes 16 and 18
    int32_t format = 0;
    int32_t tileWidth = 0, tileHeight = 0, borderX = 0, borderY = 0, columns = 0, framesPerTile = 0, tileCount = 0;
    int64_t frameTime = 0;
    std::vector<int32_t> tileTable;
};

// Writes "BGND" (its texture items inside the chunk); returns each background's record offset.
std::vector<uint32_t> GD_WriteBackgrounds(GDWriter& w, const std::vector<GDBackground>& backgrounds);

// A RoomInstanceRecord: x, y, object, id, code, xscale, yscale, image speed, image index, colour, angle, pre-code.
GDWords GD_InstanceRecord(int32_t x, int32_t y, int32_t object, int32_t id, int32_t code = -1, int32_t preCode = -1);
// An instance layer ("Instances", id 1) listing the instances in drawing order.
GDLayer GD_InstanceLayer(const std::vector<uint32_t>& ids);
uint32_t GD_FloatWord(float v);
