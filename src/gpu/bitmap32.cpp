// CBitmap32: constructors, gradients, background removal and edge passes, resize, bounds, stream form.
#include "gpu/image.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "data/stream.h"

// Creates, edits and serialises images held as one tightly packed array of 32-bit words: alpha in
// the top byte, then red, green and blue. Pixel storage is obtained through Bitmap32_Allocate,
// which drops the old pixels first, so a refused size or bad source leaves an empty, invalid
// bitmap rather than the former image. The editing passes work on that array and do nothing while
// the bitmap is invalid. Background removal chains keying, colour bleeding and optional edge
// smoothing, in that order. Loading accepts two stream layouts, while saving writes only the
// compressed one.
static constexpr uint32_t BITMAP_OPAQUE = 0xFF000000u;
static constexpr uint32_t BITMAP_TRANSPARENT_MAX = 0x00FFFFFFu; // a word at or below has alpha 0

bool Bitmap32_SizeFits(int64_t w, int64_t h)
{
    // The limits on each side are tested before the product, so w * h cannot overflow 64 bits. The
    // product limit keeps the byte length within 32 bits: 32768 × 32767 passes, 32768 × 32768
    // would need exactly 2^32 bytes and is refused.
    return w >= 1 && h >= 1 && w <= INT32_MAX && h <= INT32_MAX && w * h <= int64_t(UINT32_MAX / 4);
}

// Makes the bitmap valid with w × h uninitialised (or zeroed) pixels; invalid when the size does not fit.
static bool Bitmap32_Allocate(CBitmap32* b, int64_t w, int64_t h, bool zero)
{
    // Runs before the size test, so a false return also means the old image is gone. Callers must
    // not still need pixels of the same bitmap.
    b->FreePixels();
    if (!Bitmap32_SizeFits(w, h))
        return false;
    b->m_byteLength = static_cast<uint32_t>(w * h * 4);
    b->m_pixels = static_cast<uint32_t*>(MemoryManager::Alloc(b->m_byteLength, __FILE__, __LINE__, zero));
    b->m_width = static_cast<int32_t>(w);
    b->m_height = static_cast<int32_t>(h);
    b->m_valid = true;
    return true;
}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    Assign(&other);
}

CBitmap32::~CBitmap32()
{
    FreePixels();
}

void* CBitmap32::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CBitmap32::operator delete(void* block)
{
    MemoryManager::Free(block);
}

void CBitmap32::FreePixels()
{
    // All fields are cleared together, since other methods judge the bitmap by m_valid and
    // m_pixels; a second call then finds a null pointer.
    MemoryManager::Free(m_pixels);
    m_pixels = nullptr;
    m_byteLength = 0;
    m_width = 0;
    m_height = 0;
    m_valid = false;
}

void CBitmap32::Assign(const CBitmap32* other)
{
    // Without this test self-assignment would free the pixels it is about to copy.
    if (other == this)
        return;
    FreePixels();
    if (!other || !other->m_valid || !other->m_pixels)
        return;
    if (Bitmap32_Allocate(this, other->m_width, other->m_height, false))
        std::memcpy(m_pixels, other->m_pixels, m_byteLength);
}

// Copies a rectangle that must lie wholly inside the source; nothing is clipped, and a rectangle
// reaching outside leaves this bitmap empty. The source must be a different bitmap, because this
// one is freed before the source is examined.
void CBitmap32::InitSubRect(const CBitmap32* source, int32_t x, int32_t y, int32_t w, int32_t h)
{
    FreePixels();
    // The sums are 64-bit so that a large x + w cannot wrap past the test. A zero or negative w or
    // h gets through here and is refused by Bitmap32_Allocate.
    if (!source || !source->m_valid || !source->m_pixels || x < 0 || y < 0
        || int64_t(x) + w > source->m_width || int64_t(y) + h > source->m_height)
        return;
    if (!Bitmap32_Allocate(this, w, h, false))
        return;
    for (int32_t row = 0; row < h; row++)
        std::memcpy(m_pixels + size_t(row) * size_t(w),
            source->m_pixels + (size_t(y) + size_t(row)) * size_t(source->m_width) + size_t(x), size_t(w) * 4);
}

void CBitmap32::InitFilled(int32_t w, int32_t h, uint32_t colour)
{
    // Sizes below 1 are raised to 1, so a 0 × 5 request gives a 1 × 5 bitmap, not an invalid one.
    if (!Bitmap32_Allocate(this, w > 1 ? w : 1, h > 1 ? h : 1, false))
        return;
    // The colour argument has red in its low byte while the pixel word has blue there, so the
    // outer bytes swap: 0x0000FF becomes 0xFFFF0000.
    uint32_t word = BITMAP_OPAQUE | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    for (size_t i = 0, n = size_t(m_width) * size_t(m_height); i < n; i++)
        m_pixels[i] = word;
}

// The opaque word between the two 0x00BBGGRR colours at parameter f.
static uint32_t Bitmap32_Blend(uint32_t colour1, uint32_t colour2, double f)
{
    uint32_t word = BITMAP_OPAQUE;
    for (int shift = 0; shift < 24; shift += 8) {
        double c1 = (colour1 >> shift) & 0xFF;
        double c2 = (colour2 >> shift) & 0xFF;
        // Rounds to nearest instead of truncating: from 0 to 255 at f = 0.25 gives 63.75, stored
        // as 64.
        uint32_t c = static_cast<uint32_t>(std::lrint(f * c2 + (1.0 - f) * c1)) & 0xFF;
        word |= c << (16 - shift); // red (the colour's low byte) goes to bits 16-23
    }
    return word;
}

static int32_t Min2(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// Computes a position f for each pixel, 0 giving colour1 and values towards 1 approaching colour2.
// Kinds 0 and 1 run left to right and top to bottom, 2 goes inward from all four edges, 3 is
// elliptical, 4 and 5 run from two opposite edges to the middle. An unknown kind leaves the bitmap
// opaque black.
void CBitmap32::InitGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind)
{
    if (!Bitmap32_Allocate(this, w > 1 ? w : 1, h > 1 ? h : 1, false))
        return;
    for (size_t i = 0, n = size_t(m_width) * size_t(m_height); i < n; i++)
        m_pixels[i] = BITMAP_OPAQUE;
    // The bitmap was allocated with sides of at least 1, but the loops below use the raw w and h,
    // also as divisors, so a smaller request stops here with one black row or column.
    if (w < 1 || h < 1)
        return;
    double half = Min2(w, h) * 0.5;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            double f;
            switch (kind) {
            // f stops short of 1: with w = 4 the columns get 0, 0.25, 0.5 and 0.75, so pure
            // colour2 is not reached.
            case 0: f = double(x) / w; break;
            case 1: f = double(y) / h; break;
            case 2: f = Min2(Min2(x, w - 1 - x), Min2(y, h - 1 - y)) / half; break;
            // Fills everything with colour1 first; the corners outside the largest ellipse keep
            // it.
            case 3: f = 0.0; break;
            case 4: f = Min2(x, w - 1 - x) / (w * 0.5); break;
            case 5: f = Min2(y, h - 1 - y) / (h * 0.5); break;
            default: return;
            }
            m_pixels[size_t(y) * size_t(w) + size_t(x)] = Bitmap32_Blend(colour1, colour2, f);
        }
    }
    if (kind != 3)
        return;
    // Ever smaller ellipses, each a step nearer colour2.
    for (int32_t k = 0; k < half; k++) {
        uint32_t word = Bitmap32_Blend(colour1, colour2, k / half);
        double rx = (w - 2.0 * k) * 0.5, ry = (h - 2.0 * k) * 0.5;
        for (int32_t y = k; y < h - k; y++) {
            for (int32_t x = k; x < w - k; x++) {
                double dx = (x - w * 0.5) / rx, dy = (y - h * 0.5) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    m_pixels[size_t(y) * size_t(w) + size_t(x)] = word;
            }
        }
    }
}

void CBitmap32::InitFromPixels32(const uint8_t* pixels, int32_t w, int32_t h, bool removeBack, bool smooth)
{
    FreePixels();
    if (!pixels || !Bitmap32_Allocate(this, w, h, false))
        return;
    std::memcpy(m_pixels, pixels, m_byteLength);
    if (removeBack)
        RemoveBackground(smooth);
}

// The TBitmap's rows when it holds a w × h image of the format whose rows lie inside its block.
static const uint8_t* Bitmap32_TBitmapRows(const TBitmap* t, int32_t format)
{
    // The pitch may exceed the row's pixel bytes, allowing padded rows, but not fall below them,
    // which also rules out negative pitches. A 24-bit row of 5 pixels needs at least 15 bytes.
    if (t == nullptr || t->m_block == nullptr || t->m_pixels == nullptr || t->m_format != format
        || !Bitmap32_SizeFits(t->m_width, t->m_height)
        || t->m_pitch < int64_t(format == BITMAP_FORMAT_24 ? 3 : 4) * t->m_width)
        return nullptr;
    int64_t start = t->m_pixels - t->m_block;
    // Requires the whole span of pitch × height, padding of the last row included, to end within
    // the block.
    if (start < 0 || start + int64_t(t->m_pitch) * t->m_height > t->m_blockLength)
        return nullptr;
    return t->m_pixels;
}

// Accepts 24-bit and 32-bit sources and makes each pixel opaque, dropping any alpha a 32-bit
// source holds; InitFromTBitmap32 is the path that keeps it.
CBitmap32::CBitmap32(const TBitmap* t, bool removeBack, bool smooth)
{
    int32_t format = t != nullptr ? t->m_format : 0;
    int32_t bytes = format == BITMAP_FORMAT_24 ? 3 : 4;
    const uint8_t* rows = format == BITMAP_FORMAT_24 || format == BITMAP_FORMAT_32 ? Bitmap32_TBitmapRows(t, format) : nullptr;
    if (rows == nullptr || !Bitmap32_Allocate(this, t->m_width, t->m_height, false))
        return;
    for (int32_t y = 0; y < m_height; y++) {
        const uint8_t* p = rows + int64_t(t->m_pitch) * y;
        uint32_t* out = m_pixels + size_t(y) * size_t(m_width);
        for (int32_t x = 0; x < m_width; x++, p += bytes)
            out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | BITMAP_OPAQUE;
    }
    if (removeBack)
        RemoveBackground(smooth);
}

void CBitmap32::InitFromTBitmap32(const TBitmap* t, bool removeBack, bool smooth)
{
    FreePixels();
    const uint8_t* rows = Bitmap32_TBitmapRows(t, BITMAP_FORMAT_32);
    if (rows == nullptr || !Bitmap32_Allocate(this, t->m_width, t->m_height, false))
        return;
    // Copied row by row because the source pitch may include padding while the rows here are
    // packed.
    for (int32_t y = 0; y < m_height; y++)
        std::memcpy(m_pixels + size_t(y) * size_t(m_width), rows + int64_t(t->m_pitch) * y, size_t(m_width) * 4);
    if (removeBack)
        RemoveBackground(smooth);
}

void CBitmap32::InitFromTBitmap(const TBitmap* t, bool removeBack, bool smooth, bool keepAlpha)
{
    if (keepAlpha) {
        InitFromTBitmap32(t, removeBack, smooth);
        return;
    }
    // The conversion that forces opaque alpha exists only as a constructor, so it builds a
    // temporary whose pixels are then copied.
    CBitmap32 converted(t, removeBack, smooth);
    Assign(&converted);
}

// A new TBitmap of the format holding the bitmap's words, `bytes` of each.
static TBitmap* Bitmap32_ToTBitmap(const CBitmap32* b, int32_t format, int32_t bytes)
{
    if (!b->m_valid || b->m_pixels == nullptr)
        return nullptr;
    TBitmap* t = TBitmap::Create();
    t->SetPixelFormat(format);
    t->SetWidth(b->m_width);
    t->SetHeight(b->m_height);
    int32_t pitch = 0;
    uint8_t* rows = t->GetScanLine(0, nullptr, &pitch);
    if (rows == nullptr) {
        TBitmap::Delete(t);
        return nullptr;
    }
    // Each row restarts from the pitch, stepping over any padding. Bytes go out lowest first, so
    // 0xAARRGGBB is written as BB GG RR, plus AA when bytes is 4.
    for (int32_t y = 0; y < b->m_height; y++) {
        uint8_t* out = rows + int64_t(pitch) * y;
        const uint32_t* in = b->m_pixels + size_t(y) * size_t(b->m_width);
        for (int32_t x = 0; x < b->m_width; x++)
            for (int32_t k = 0; k < bytes; k++)
                *out++ = uint8_t(in[x] >> (8 * k));
    }
    return t;
}

TBitmap* CBitmap32::ToTBitmap24() const
{
    return Bitmap32_ToTBitmap(this, BITMAP_FORMAT_24, 3);
}

TBitmap* CBitmap32::ToTBitmap() const
{
    return Bitmap32_ToTBitmap(this, BITMAP_FORMAT_32, 4);
}

// Takes the bottom-left pixel's colour as the key and clears the alpha of every pixel matching it,
// wherever it lies and whatever its alpha was. The match is exact, so near shades stay.
void CBitmap32::RemoveBackground(bool smooth)
{
    if (!m_valid || !m_pixels)
        return;
    size_t n = size_t(m_width) * size_t(m_height);
    uint32_t key = m_pixels[size_t(m_height - 1) * size_t(m_width)] & 0x00FFFFFFu;
    for (size_t i = 0; i < n; i++)
        if ((m_pixels[i] & 0x00FFFFFFu) == key)
            m_pixels[i] = key;
    // Must follow the keying, which creates the transparent pixels it recolours.
    BleedColours();
    if (smooth)
        Smooth();
}

// Gives each transparent pixel the colour of its first non-transparent neighbour, tried left,
// right, above, below, while its alpha stays 0. Filtering across the edge then no longer mixes in
// the key colour.
void CBitmap32::BleedColours()
{
    if (!m_valid || !m_pixels)
        return;
    int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            uint32_t* p = &m_pixels[size_t(y) * size_t(w) + size_t(x)];
            if (*p > BITMAP_TRANSPARENT_MAX)
                continue;
            const uint32_t* around[4] = {x > 0 ? p - 1 : nullptr, x < w - 1 ? p + 1 : nullptr,
                y > 0 ? p - w : nullptr, y < h - 1 ? p + w : nullptr};
            for (const uint32_t* q : around) {
                if (q && *q > BITMAP_TRANSPARENT_MAX) {
                    *p = *q & 0x00FFFFFFu;
                    break;
                }
            }
        }
    }
}

// Softens edges by taking 0x20 off the alpha of each pixel around a transparent one, once per
// transparent neighbour. An opaque pixel with three of them goes from 0xFF to 0x9F.
void CBitmap32::Smooth()
{
    if (!m_valid || !m_pixels)
        return;
    int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            if (m_pixels[size_t(y) * size_t(w) + size_t(x)] > BITMAP_TRANSPARENT_MAX)
                continue;
            for (int32_t ny = y - 1; ny <= y + 1; ny++) {
                for (int32_t nx = x - 1; nx <= x + 1; nx++) {
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    uint32_t* q = &m_pixels[size_t(ny) * size_t(w) + size_t(nx)];
                    // The guard prevents the subtraction from wrapping below zero. Starting at
                    // 0xFF, alpha bottoms out at 0x1F after seven steps, so an opaque pixel never
                    // becomes transparent and sets off further softening in the same scan.
                    if (*q > 0x1FFFFFFFu)
                        *q -= 0x20000000u;
                }
            }
        }
    }
}

void CBitmap32::SetAlpha(uint8_t alpha)
{
    if (!m_valid || !m_pixels)
        return;
    for (size_t i = 0, n = size_t(m_width) * size_t(m_height); i < n; i++)
        m_pixels[i] = (m_pixels[i] & 0x00FFFFFFu) | uint32_t(alpha) << 24;
}

void CBitmap32::ApplyAlphaMask(const CBitmap32* mask)
{
    if (!mask || !mask->m_valid || !mask->m_pixels || !m_valid || !m_pixels)
        return;
    // Only the area both bitmaps share, from the top-left corner, is masked; pixels beyond it keep
    // their alpha.
    int32_t w = Min2(m_width, mask->m_width), h = Min2(m_height, mask->m_height);
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            uint32_t m = mask->m_pixels[size_t(y) * size_t(mask->m_width) + size_t(x)];
            // The mask's brightness counts, not its alpha: channels 255, 128 and 0 average to 127.
            uint32_t level = ((m & 0xFF) + (m >> 8 & 0xFF) + (m >> 16 & 0xFF)) / 3;
            uint32_t* p = &m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            // Alpha is only ever lowered. At level 127 an opaque pixel drops to 127, while one at
            // 64 stays.
            if ((*p >> 24) > level)
                *p = (*p & 0x00FFFFFFu) | level << 24;
        }
    }
}

// Resamples by nearest pixel, rounding source positions down, without blending. An invalid bitmap,
// an unchanged size or one that does not fit leaves the image as it was.
void CBitmap32::Resize(int32_t w, int32_t h)
{
    if (!m_valid || !m_pixels || (w == m_width && h == m_height) || !Bitmap32_SizeFits(w, h))
        return;
    uint32_t* resized = static_cast<uint32_t*>(
        MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, false));
    for (int32_t i = 0; i < h; i++) {
        size_t sy = size_t(int64_t(m_height) * i / h);
        for (int32_t j = 0; j < w; j++) {
            // Going from 4 columns to 2 picks 0 and 2; from 2 to 4 picks 0, 0, 1, 1. As j < w, the
            // result stays below m_width, and the 64-bit product cannot overflow.
            size_t sx = size_t(int64_t(m_width) * j / w);
            resized[size_t(i) * size_t(w) + size_t(j)] = m_pixels[sy * size_t(m_width) + sx];
        }
    }
    // The old pixels and dimensions are replaced only now because the loop above reads through
    // them.
    MemoryManager::Free(m_pixels);
    m_pixels = resized;
    m_width = w;
    m_height = h;
    m_byteLength = uint32_t(w) * uint32_t(h) * 4;
}

BitmapBounds CBitmap32::GetOpaqueBounds() const
{
    if (!m_valid || !m_pixels)
        return BitmapBounds{0, 0, 0, 0};
    // Starts with inverted limits that each visible pixel widens; right and bottom are inclusive.
    // A fully transparent bitmap keeps the start values, so a 10 × 10 one yields left 9, top 9,
    // right 0, bottom 0.
    BitmapBounds b{m_width - 1, m_height - 1, 0, 0};
    for (int32_t y = 0; y < m_height; y++) {
        for (int32_t x = 0; x < m_width; x++) {
            if (m_pixels[size_t(y) * size_t(m_width) + size_t(x)] <= BITMAP_TRANSPARENT_MAX)
                continue;
            if (x < b.left)
                b.left = x;
            if (x > b.right)
                b.right = x;
            if (y < b.top)
                b.top = y;
            if (y > b.bottom)
                b.bottom = y;
        }
    }
    return b;
}

// Takes the first w × h × 4 bytes of the block; false when it is shorter.
static bool Bitmap32_TakeBlock(CBitmap32* b, const uint8_t* data, int64_t length, int32_t w, int32_t h)
{
    if (!Bitmap32_SizeFits(w, h) || length < int64_t(w) * h * 4)
        return false;
    if (!Bitmap32_Allocate(b, w, h, false))
        return false;
    std::memcpy(b->m_pixels, data, b->m_byteLength);
    return true;
}

// Reads a version number and then its layout: 540 has a presence flag, size and compressed block,
// 800 has size and raw pixels without a flag. Other versions leave the bitmap empty.
void CBitmap32::LoadFromStream(CStream* stream)
{
    FreePixels();
    int32_t version = Stream_ReadInteger(stream);
    if (version == 540) {
        if (Stream_ReadInteger(stream) == 0)
            return;
        int32_t w = Stream_ReadInteger(stream);
        int32_t h = Stream_ReadInteger(stream);
        int32_t length = Stream_ReadInteger(stream);
        if (!Bitmap32_SizeFits(w, h) || length <= 0)
            return;
        CStream block{};
        if (Stream_CopyFrom(&block, stream, length, true) != length)
            return;
        block.position = 0;
        CStream inflated;
        Stream_Init(&inflated, 0);
        // The stream's position after inflating serves as the number of bytes produced, which must
        // cover the stated width and height.
        if (ZDecompressStream(&block, &inflated) == 0)
            Bitmap32_TakeBlock(this, inflated.data, inflated.position, w, h);
        Stream_Free(&inflated);
        Stream_Free(&block);
    } else if (version == 800) {
        int32_t w = Stream_ReadInteger(stream);
        int32_t h = Stream_ReadInteger(stream);
        int32_t length = Stream_ReadInteger(stream);
        // The raw pixels are read directly from the stream's memory, so the length must first be
        // checked against what remains.
        int64_t left = Stream_GetSize(stream) - Stream_GetPosition(stream);
        if (length <= 0 || length > left || Stream_GetPosition(stream) < 0)
            return;
        // The stream moves past the block only when the pixels were taken, and then by the full
        // stored length, even if that exceeds w × h × 4.
        if (Bitmap32_TakeBlock(this, Stream_GetData(stream) + Stream_GetPosition(stream), length, w, h))
            Stream_Seek(stream, length, 1);
    }
}

void CBitmap32::SaveToStream(CStream* stream) const
{
    Stream_WriteInteger(stream, 540);
    bool valid = m_valid && m_pixels;
    // The flag lets an invalid bitmap be stored: 0 ends the record, and loading it gives an empty
    // bitmap.
    Stream_WriteInteger(stream, valid ? 1 : 0);
    if (!valid)
        return;
    Stream_WriteInteger(stream, m_width);
    Stream_WriteInteger(stream, m_height);
    // The pixels go through a temporary stream because Stream_WriteCompressed takes its input as
    // one. The loader expects a length ahead of the compressed bytes, and this method relies on
    // that call to supply it.
    CStream source;
    Stream_Init(&source, m_byteLength);
    Stream_WriteBytes(&source, m_pixels, m_byteLength);
    Stream_WriteCompressed(stream, &source);
    Stream_Free(&source);
}
