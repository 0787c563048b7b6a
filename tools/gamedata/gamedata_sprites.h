// Writers of the "SPRT" chunk (plain and extended sprite records with their kind data, stored masks,
// sequence and nine-slice blocks) and of "TPAG" items with their full geometry.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "gamedata/gamedata_sequences.h"
#include "gamedata/gamedata_writer.h"

// No override of a count field.
constexpr int32_t GD_NO_OVERRIDE = INT32_MIN;

struct GDSprite {
    bool present = true;              // false writes offset 0: an empty slot
    const char* name = "spr";         // null writes name offset 0
    int32_t width = 16, height = 16;
    int32_t bboxLeft = 0, bboxRight = 15, bboxBottom = 15, bboxTop = 0;
    int32_t transparent = 1, smooth = 0, preload = 1;
    int32_t bboxMode = 0;
    int32_t collisionKind = 1;        // 1 precise, 2 rotated box
    int32_t originX = 0, originY = 0;
    bool extended = false;            // word 56 = -1
    bool countAfterZero = false;      // plain form, newer format: word 56 = 0 and the count at 60
    int32_t version = 3;              // extended form, newer format
    int32_t kind = 0;                 // extended form: 0 bitmap, 1 vector, 2 skeleton
    float speed = 15.0f;
    int32_t speedType = 0;
    std::vector<uint32_t> frames;     // TPAG item offsets; 0 for a frame without entry
    int32_t frameCountOverride = GD_NO_OVERRIDE; // written instead of frames.size() (damaged records)
    int32_t maskCount = -1;           // -1: masks.size()
    std::vector<std::vector<uint8_t>> masks; // each height × ((width + 7) / 8) bytes
    std::vector<uint8_t> kindData;    // vector, skeleton or unknown kinds: the words after the header
    bool sequence = false;            // a sequence block: the skipped word, then sequenceData
    std::vector<uint8_t> sequenceData;
    std::optional<GDSequence> sequenceRecord; // written in place of sequenceData when given
    bool nineSlice = false;
    int32_t nineSliceBox[4] = {0, 0, 0, 0}; // left, top, right, bottom
    int32_t nineSliceEnabled = 1;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};
};

// "SPRT": count, record offsets, records. `newer` must match the header (major version above 1).
// Returns each record's offset (0 for an empty slot).
std::vector<size_t> GD_WriteSprites(GDWriter& w, const std::vector<GDSprite>& sprites, bool newer);

// One TPAG item: the rectangle on the page, the kept rectangle inside the full image, the full size and the
// TXTR record number.
struct GDPageItem {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 16, sourceHeight = 16;
    int16_t targetX = 0, targetY = 0, targetWidth = 16, targetHeight = 16;
    int16_t fullWidth = 16, fullHeight = 16;
    int16_t page = 0;
};
// "TPAG" of the given items; returns their file offsets.
std::vector<size_t> GD_WritePageItems(GDWriter& w, const std::vector<GDPageItem>& items);
