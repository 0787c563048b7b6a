// Backgrounds and tilesets: the "BGND" chunk, the background table with its names.
#pragma once
#include <cstdint>

struct GameReader;

struct CBackground {
    int32_t width;
    int32_t height;
    bool transparent;
    bool smooth;
    bool preload;
    int32_t textureId;        // a texture of the background's own; -1 none
    const uint8_t* entry;     // its texture-page item in the image; null none
    int32_t tileWidth, tileHeight;
    int32_t tileBorderX, tileBorderY;
    int32_t tileColumns;
    int32_t framesPerTile;
    int32_t tileCount;
    int64_t frameTime;        // microseconds
    const uint8_t* tileTable; // tileCount x framesPerTile int32 words in the image

    // The texture-page item (as its address) when there is one, else the texture id.
    intptr_t GetTexture() const;
    // Reads the record at file offset `at`; false after the reader's report.
    bool LoadFromChunk(GameReader* reader, int64_t at);

    // Drawing through its texture-page item or its own texture; colours 0xBBGGRR.
    void DrawPart(uint32_t colour, float left, float top, float width, float height, float x, float y,
        float xScale, float yScale, float alpha);
    void DrawGeneral(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top, float width,
        float height, float x, float y, float xScale, float yScale, float angle, float alpha);
    void DrawTiled(float x, float y, float xScale, float yScale, float areaLeft, float areaTop, float areaWidth,
        float areaHeight, bool tileH, bool tileV, uint32_t colour, float alpha);
};

int32_t Background_Count();
bool Background_Exists(int32_t index);
// The background, or null for an index that names none.
CBackground* Background_Data(int32_t index);
// The name, "<undefined>" for an index that names no background.
const char* Background_GetName(int32_t index);
// Lowest index with exactly that name (case-sensitive), -1 for none.
int32_t Background_Find(const char* name);
