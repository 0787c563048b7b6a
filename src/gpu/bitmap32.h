// CBitmap32: an in-memory 32-bit image (0xAARRGGBB words, rows from the top) with its constructors,
// edge passes, resize, bounds and stream form.
#pragma once
#include <cstddef>
#include <cstdint>

struct CStream;
class TBitmap;

// {left, top, right, bottom}, inclusive.
struct BitmapBounds {
    int32_t left, top, right, bottom;
};

class CBitmap32 {
public:
    CBitmap32() = default;
    CBitmap32(const CBitmap32& other);
    // From a 24- or 32-bit TBitmap: each pixel's first three bytes in memory order, alpha 255; other formats
    // give an invalid bitmap. Then background removal and smoothing.
    CBitmap32(const TBitmap* tbitmap, bool removeBack, bool smooth);
    CBitmap32& operator=(const CBitmap32&) = delete;
    virtual ~CBitmap32();

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The stream form: version 540 (valid flag, zlib block) or 800 (raw block); anything else leaves it invalid.
    void LoadFromStream(CStream* stream);
    void SaveToStream(CStream* stream) const;
    // Pixels of the source rectangle; invalid unless it lies wholly inside a valid source.
    void InitSubRect(const CBitmap32* source, int32_t x, int32_t y, int32_t w, int32_t h);
    // max(w, 1) × max(h, 1) opaque pixels of the 0x00BBGGRR colour.
    void InitFilled(int32_t w, int32_t h, uint32_t colour);
    // Kinds 0 horizontal, 1 vertical, 2 rectangle, 3 ellipse, 4 double horizontal, 5 double vertical; others black.
    void InitGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind);
    // w × h pixels copied as they are (alpha kept), then background removal and smoothing.
    void InitFromPixels32(const uint8_t* pixels, int32_t w, int32_t h, bool removeBack, bool smooth);

    // A 32-bit TBitmap copied as it is, alpha kept; other formats give an invalid bitmap.
    void InitFromTBitmap32(const TBitmap* tbitmap, bool removeBack, bool smooth);
    // InitFromTBitmap32 when keeping alpha, else the converting constructor's pixels.
    void InitFromTBitmap(const TBitmap* tbitmap, bool removeBack, bool smooth, bool keepAlpha);
    // New TBitmaps (the caller deletes them) of the words' bytes 0–2 (24-bit) or all four (32-bit); null for
    // an invalid bitmap or one a TBitmap cannot hold.
    TBitmap* ToTBitmap24() const;
    TBitmap* ToTBitmap() const;

    void Assign(const CBitmap32* other);
    void RemoveBackground(bool smooth);
    void BleedColours();
    void Smooth();
    void SetAlpha(uint8_t alpha);
    void ApplyAlphaMask(const CBitmap32* mask);
    void Resize(int32_t w, int32_t h);
    // {width − 1, height − 1, 0, 0} widened by every pixel above 0x00FFFFFF; all 0 for an invalid bitmap.
    BitmapBounds GetOpaqueBounds() const;
    void FreePixels();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    uint32_t* GetData(uint32_t* byteLength) const
    {
        *byteLength = m_byteLength;
        return m_pixels;
    }

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_byteLength = 0;
    uint32_t* m_pixels = nullptr;
};

// True for sides of at least 1 whose byte length (w × h × 4) fits in 32 bits.
bool Bitmap32_SizeFits(int64_t w, int64_t h);

// The bitmap's words as an 8-bit RGBA PNG, bytes in memory order, top row first.
bool write_png_file(const CBitmap32* bitmap, const char* path);
