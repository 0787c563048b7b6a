// PNG decoding for textures: one current decode of 8-bit RGBA texels at a time, halved as often as the
// texture global scale asks, and the size of a PNG read from its header.
#pragma once
#include <cstdint>

struct GLTexture;
struct PNGReader;

// The current decode's texels (rows of width × 4 bytes, top first), or null with -1 × -1 when the data
// is not a readable PNG. A second call before PNG_FreeDecoded answers the current decode for the same
// data and nothing for other data.
uint8_t* PNG_Decode(const uint8_t* data, int64_t size, int32_t* width, int32_t* height, bool allowScale);
void PNG_FreeDecoded();
// The module's shutdown hook: nothing to do.
void PNG_Term();
// A whole decode at full size in a reader of its own, for a worker thread: it touches no module state,
// logs nothing and reads no side beyond `limit`. Null when the data is not a readable PNG.
PNGReader* PNG_DecodeApart(const uint8_t* data, int64_t size, int32_t limit);
// Makes a reader of PNG_DecodeApart over `data` the current decode, halved as PNG_Decode halves, and
// answers as PNG_Decode does. While a decode is current the reader is freed and PNG_Decode answers.
uint8_t* PNG_Adopt(PNGReader* reader, const uint8_t* data, int64_t size, int32_t* width, int32_t* height,
    bool allowScale);
// Width and height of the record's PNG source from its header, and format 6; false when unreadable.
bool getTextureInfo(GLTexture* texture);

// Releases a reader with its libpng structures, texels and rows; nothing for null.
void PNG_FreeReader(PNGReader* reader);
// The size from the header without decoding, -1 × -1 and false when unreadable. While a decode is
// current the answer is that decode's size, and the decode is released.
bool PNG_GetSize(const uint8_t* data, int64_t size, int32_t* width, int32_t* height);
// As PNG_Decode, the texels copied into the caller's buffer of capacity bytes, which is returned; null
// when the data is unreadable or the image does not fit. The decode stays current until PNG_FreeDecoded.
uint8_t* PNG_DecodeInto(const uint8_t* data, int64_t size, uint8_t* texels, int64_t capacity, int32_t* width,
    int32_t* height, bool allowScale);
