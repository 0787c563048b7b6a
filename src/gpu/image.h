// Images in memory: 32-bit bitmaps and the loader's frame bitmaps, the GIF, JPEG and PNG decoders, and
// PNG encoding into memory and into the save area.
#pragma once
#include <cstddef>
#include <cstdint>

struct CStream;
class TBitmap;
struct GLTexture;
struct PNGReader;

// CBitmap32: an in-memory 32-bit image (0xAARRGGBB words, rows from the top) with its constructors,
// edge passes, resize, bounds and stream form.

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

// TBitmap, a device-independent bitmap held as a BMP file without its signature, and BitmapLoader, the
// one-frame holder of a decoded image.

// The block's header: 52 bytes, then the palette or the pixel rows.
constexpr int32_t BITMAP_HEADER_BYTES = 52;

enum BitmapFormat : int32_t {
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6,
    BITMAP_FORMAT_32 = 7,
};

class TBitmap {
public:
    uint8_t* m_block = nullptr; // owned
    void* m_source = nullptr;   // never set in this system
    uint8_t* m_pixels = nullptr; // into the block
    int64_t m_blockLength = 0;
    int32_t m_format = BITMAP_FORMAT_32;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pitch = 0;
    int32_t m_changes = -1;

    static TBitmap* Create();
    static void Delete(TBitmap* bitmap);

    // A stream that is empty or does not start with "BM" leaves the bitmap empty, and so does one whose
    // header, palette or rows do not lie inside it. Rows end up top first; 8-bit pixels become 32-bit.
    void LoadFromStream(CStream* stream);
    void SetWidth(int32_t width);
    int32_t GetWidth() const { return m_width; }
    void SetHeight(int32_t height);
    int32_t GetHeight() const { return m_height; }
    void SetPixelFormat(int32_t format);
    int32_t GetPixelFormat() const { return m_format; }
    // Makes a zero-filled block on first use; null when the size cannot be held.
    uint8_t* GetScanLine(int32_t row, uint8_t** line, int32_t* pitch);
    void ReleaseScanLine() {}
    void Assign(const TBitmap* other);
    void FreeImage();
    void* GetSource() const { return m_source; }

private:
    void UpdatePitch();
    bool ReadHeader(bool fromFile);
};

// Row bytes in memory for a format code (no padding).
int32_t Bitmap_Pitch(int32_t format, int32_t width);
int32_t Bitmap_FormatFromBits(int32_t bits);

class BitmapLoader {
public:
    uint8_t* m_frame = nullptr; // the block of the one frame, owned
    int64_t m_frameLength = 0;
    int32_t m_frameCount = 0;

    // A loader with one 32-bit frame copied from pixels (rows from the top); no frame for null pixels or
    // a size that cannot be held.
    static BitmapLoader* CreateFromRGBA(const uint32_t* pixels, int32_t width, int32_t height);
    static void Delete(BitmapLoader* loader);
    bool LoadsAnimated() const { return false; }
    int32_t GetFrameCount() const { return m_frameCount; }
    // A new TBitmap owning a copy of the frame, or null past the frame count; the caller deletes it.
    TBitmap* GetFrame(int32_t index) const;
};

// A flag, then (when non-zero) a TBitmap read from the compressed block that follows; null for flag 0.
TBitmap* Stream_ReadBitmap(CStream* stream);

// JPEG and GIF bytes decoded into 32-bit pixels (bytes red, green, blue, alpha; rows from the top).

// The largest image the decoders make: larger ones answer null before any pixel is allocated.
constexpr int64_t IMAGE_DECODE_MAX_PIXELS = int64_t(1) << 26;

// A new memory-manager block of width × height words, or null when the data holds no complete header.
// Bytes libjpeg rejects raise a runtime error with its own text (null when errors are being caught).
// Width and height are written as soon as the header is read.
uint32_t* JPEG_Decode(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height);
uint32_t* JPEG_DecodeLimited(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    int64_t maxPixels);
// The same without raising: rejected bytes answer null with libjpeg's text in error ("" when none).
uint32_t* JPEG_DecodeQuiet(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    char* error = nullptr, size_t errorSize = 0);

// The first image of a GIF over the logical screen; null when the data cannot be opened or fully read.
uint32_t* GIF_Decode(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height);
uint32_t* GIF_DecodeLimited(const uint8_t* bytes, int64_t length, int32_t* width, int32_t* height,
    int64_t maxPixels);

// PNG decoding for textures: one current decode of 8-bit RGBA texels at a time, halved as often as the
// texture global scale asks, and the size of a PNG read from its header.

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

// PNG files of RGBA texels in the save area: screenshots, surface and sprite saves.

// Texels rows top first, red, green, blue, alpha. The file replaces an earlier one only once it is whole,
// with missing directories of the name made; false, creating nothing, for a name the save area refuses.
bool Graphics_SavePNG(const char* name, const uint8_t* texels, int32_t width, int32_t height);

// Encoding 8-bit RGBA rows as PNG with libpng: into a file (write_png_file, above) or into memory.

// Takes the encoded bytes in order; false stops the encoding.
using PngSink = bool (*)(void* context, const uint8_t* bytes, size_t length);

// The rows (row i at pixels + i × width × 4, bytes in memory order) encoded with bit depth 8, RGBA, no
// interlace, default compression and filter. On a failure the console gets the line of the failed step,
// each prefixed with "[prefix] ", and the answer is false.
bool PNG_WriteRGBA(PngSink sink, void* context, const uint8_t* pixels, int32_t width, int32_t height,
    const char* prefix);

// A PNG file in a new memory-manager block (the caller frees it), or null after the failure line.
uint8_t* PNG_EncodeRGBA(const uint8_t* pixels, int32_t width, int32_t height, const char* prefix, size_t* length);
