// TBitmap, a device-independent bitmap held as a BMP file without its signature, and BitmapLoader, the
// one-frame holder of a decoded image.
#pragma once
#include <cstdint>

struct CStream;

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
