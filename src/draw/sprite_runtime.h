// Sprites made at run time: frames loaded from files, strips, pixels and bitmaps, merged or given another
// sprite's alpha; the table operations that add, replace, duplicate and assign sprites, and images fetched
// over HTTP.
#pragma once
#include <cstddef>
#include <cstdint>

class BitmapLoader;
class CBitmap32;
class CSprite;
class TBitmap;

// What the sprite builtins pass with a file name or URL.
struct SpriteLoadOptions {
    int32_t frames = 1;
    bool precise = false;
    bool transparent = false;
    bool smooth = false;
    bool preload = true;
    int32_t originX = 0;
    int32_t originY = 0;
};

enum SpriteImageKind : int32_t {
    SPRITE_IMAGE_OTHER = 0,
    SPRITE_IMAGE_JPEG = 1,
    SPRITE_IMAGE_GIF = 2,
    SPRITE_IMAGE_PNG = 3,
};

// The image kind by the first bytes, looking only at the bytes there are.
SpriteImageKind SpriteDraw_SniffImage(const uint8_t* data, int64_t length);
// JPEG or GIF by their first bytes, else PNG, into the sprite's frames. With error, libjpeg's text is
// left there on failure for the caller to raise; without (data from the network) a failure only answers
// false, and only a PNG start is tried as PNG.
bool SpriteDraw_DecodeImage(CSprite* sprite, const uint8_t* data, int64_t length, const SpriteLoadOptions& options,
    char* error, size_t errorSize);

// LoadStrip splits the loader's image into frames of width ÷ frames columns (false when there is no image or
// a frame would have no column); plain keeps the image's alpha.
bool SpriteDraw_LoadStrip(CSprite* sprite, BitmapLoader* loader, bool transparent, bool smooth, int32_t frames,
    bool plain);
bool SpriteDraw_LoadFromPixels(CSprite* sprite, const uint32_t* pixels, int32_t width, int32_t height, int32_t frames,
    bool precise, bool transparent, bool smooth, int32_t originX, int32_t originY);
// A ".json" name with its ".atlas" beside it as a skeleton, else a JPEG, GIF or PNG image, read from
// the save area or the bundle.
bool SpriteDraw_LoadFromFile(CSprite* sprite, const char* name, const SpriteLoadOptions& options);
void SpriteDraw_SetFromBitmap(CSprite* sprite, const CBitmap32* bitmap, bool precise, bool transparent, bool smooth,
    bool preload, int32_t originX, int32_t originY, bool keepAlpha);
// Appends the bitmap, brought to the sprite's size; false for sprites without bitmaps of their own.
bool SpriteDraw_AddFrameFromBitmap(CSprite* sprite, const CBitmap32* bitmap, bool transparent, bool smooth,
    bool keepAlpha);
void SpriteDraw_Merge(CSprite* sprite, const CSprite* source);
void SpriteDraw_SetAlphaFromSprite(CSprite* sprite, const CSprite* source);
// A new 32-bit TBitmap copy of the frame's own bitmap (the caller deletes it); null for a frame out of
// range, a sprite without bitmaps of its own, or one that is not a bitmap sprite.
TBitmap* SpriteDraw_GetFrameBitmap(const CSprite* sprite, int32_t frame);

// A new sprite from a file or URL; −1 when the file is missing or undecodable (the count unchanged).
// A URL's index comes at once with no frames; event 60 tells when its data arrived.
int32_t Sprite_Add(const char* name, const SpriteLoadOptions& options);
// True when a file loaded into the slot; false for a URL (filled later) or a failure.
bool Sprite_Replace(int32_t index, const char* name, const SpriteLoadOptions& options);
// A copy of a bitmap sprite in a new slot, frames of the game file read back into frames of its own.
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Assign(int32_t destination, int32_t source);

// Starts the GET whose completion fills the slot and performs event 60 with the result map.
void SpriteDraw_StartUrlLoad(int32_t index, const char* url, const SpriteLoadOptions& options);
// The completion of a sprite's URL load; returns the event number 60. Exposed for the fuzzer.
struct HTTP_REQ_CONTEXT;
int32_t SpriteDraw_UrlLoadComplete(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
void SpriteDraw_UrlLoadCleanup(HTTP_REQ_CONTEXT* context);

// Every instance of the current room showing the sprite gets its bounding box recomputed.
void Sprite_MarkInstancesDirty(int32_t index);
