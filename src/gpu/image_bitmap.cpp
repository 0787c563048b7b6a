// TBitmap: BMP blocks read from streams (bounds checked against the block), scan lines and assignment.
#include "gpu/image.h"

#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "data/stream.h"

namespace {

// Holds images as BMP file contents minus the two signature bytes, with pixels reached through a
// pointer into that one owned block. A block comes from a stream, which is checked, flipped to top
// row first and widened to 32 bits if it was 8-bit, or from a zeroed allocation on first scan line
// access, or from a copy of another bitmap or a loader frame. Size, format and pitch sit beside
// the block and drive row addressing, so they must change together with it. Set size and format
// before the first GetScanLine, which sizes the block from them.
enum : int32_t {
    BLOCK_OFFSET_PIXELS = 8,
    BLOCK_OFFSET_HEADER_SIZE = 12,
    BLOCK_OFFSET_WIDTH = 16,
    BLOCK_OFFSET_HEIGHT = 20,
    BLOCK_OFFSET_PLANES = 24,
    BLOCK_OFFSET_BITS = 26,
    BLOCK_OFFSET_COMPRESSION = 28,
    PALETTE_BYTES = 256 * 4,
};

// Copies through memcpy because the block is plain bytes and a field need not be aligned for its
// type. The value is taken in host byte order, which matches BMP fields on little-endian machines.
uint32_t Block_Read32(const uint8_t* block, int32_t offset)
{
    uint32_t value;
    memcpy(&value, block + offset, 4);
    return value;
}

uint16_t Block_Read16(const uint8_t* block, int32_t offset)
{
    uint16_t value;
    memcpy(&value, block + offset, 2);
    return value;
}

void Block_Write32(uint8_t* block, int32_t offset, uint32_t value) { memcpy(block + offset, &value, 4); }
void Block_Write16(uint8_t* block, int32_t offset, uint16_t value) { memcpy(block + offset, &value, 2); }

// The header of a block made in memory: 32-bit pixels right after it.
void Block_WriteHeader(uint8_t* block, int32_t width, int32_t height, int32_t bits)
{
    Block_Write32(block, BLOCK_OFFSET_PIXELS, BITMAP_HEADER_BYTES);
    Block_Write32(block, BLOCK_OFFSET_HEADER_SIZE, 40);
    Block_Write32(block, BLOCK_OFFSET_WIDTH, uint32_t(width));
    Block_Write32(block, BLOCK_OFFSET_HEIGHT, uint32_t(height));
    Block_Write16(block, BLOCK_OFFSET_PLANES, 1);
    Block_Write16(block, BLOCK_OFFSET_BITS, uint16_t(bits));
    Block_Write32(block, BLOCK_OFFSET_COMPRESSION, 0);
}

// The copy belongs to the caller, who releases it through MemoryManager::Free. It need not be
// zeroed, since all length bytes are overwritten at once.
uint8_t* Block_Copy(const uint8_t* block, int64_t length)
{
    uint8_t* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), __FILE__, __LINE__, false));
    memcpy(copy, block, size_t(length));
    return copy;
}

} // namespace

int32_t Bitmap_FormatFromBits(int32_t bits)
{
    switch (bits) {
    case 1: return BITMAP_FORMAT_1;
    case 4: return BITMAP_FORMAT_4;
    case 8: return BITMAP_FORMAT_8;
    case 15: return BITMAP_FORMAT_15;
    case 16: return BITMAP_FORMAT_16;
    case 24: return BITMAP_FORMAT_24;
    default: return BITMAP_FORMAT_32;
    }
}

// Rows here are packed: 5 pixels of 24 bits give 15 bytes, whereas ReadHeader computes 16 for the
// same row in a file. Walk rows by m_pitch, not by a fresh call to this function.
int32_t Bitmap_Pitch(int32_t format, int32_t width)
{
    switch (format) {
    case BITMAP_FORMAT_1: return width / 8;
    case BITMAP_FORMAT_4: return width / 2;
    case BITMAP_FORMAT_8: return width;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16: return 2 * width;
    case BITMAP_FORMAT_24: return 3 * width;
    default: return 4 * width;
    }
}

TBitmap* TBitmap::Create()
{
    void* memory = MemoryManager::Alloc(sizeof(TBitmap), __FILE__, __LINE__, true);
    return new (memory) TBitmap();
}

void TBitmap::Delete(TBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    // The destructor does not release the block, so it is freed here, while the member can still
    // be read.
    MemoryManager::Free(bitmap->m_block);
    bitmap->~TBitmap();
    MemoryManager::Free(bitmap);
}

void TBitmap::UpdatePitch()
{
    m_pitch = Bitmap_Pitch(m_format, m_width);
    // The counter starts at -1, so the first change brings it to 0. Assign raises it twice, once
    // through FreeImage, so test it for being different rather than for a step of one.
    m_changes++;
}

void TBitmap::SetWidth(int32_t width)
{
    m_width = width;
    UpdatePitch();
}

void TBitmap::SetHeight(int32_t height)
{
    m_height = height;
    UpdatePitch();
}

void TBitmap::SetPixelFormat(int32_t format)
{
    m_format = format;
    UpdatePitch();
}

// Size, format and pitch survive, so a later GetScanLine builds a blank block from them.
void TBitmap::FreeImage()
{
    MemoryManager::Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockLength = 0;
    m_changes++;
}

// Reads the header of the block read from a file and checks that the rows (and an 8-bit palette) lie
// inside it; sets pixels, size, format and the file's padded row pitch.
bool TBitmap::ReadHeader(bool fromFile)
{
    if (m_block == nullptr || m_blockLength < BITMAP_HEADER_BYTES)
        return false;
    // The stored offset counts from the start of the file, signature included, while the block
    // starts after it: a stored 54 becomes 52. 64-bit arithmetic lets a stored 0 turn into -2 and
    // be refused below instead of wrapping.
    const int64_t offset = int64_t(Block_Read32(m_block, BLOCK_OFFSET_PIXELS)) - (fromFile ? 2 : 0);
    const int32_t width = int32_t(Block_Read32(m_block, BLOCK_OFFSET_WIDTH));
    const int32_t height = int32_t(Block_Read32(m_block, BLOCK_OFFSET_HEIGHT));
    const int32_t bits = Block_Read16(m_block, BLOCK_OFFSET_BITS);
    if (width <= 0 || height <= 0 || bits == 0 || int64_t(width) * height > IMAGE_DECODE_MAX_PIXELS)
        return false;
    // File rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, rounded up
    // to four 32-bit words, or 16 bytes.
    const int64_t rowBytes = fromFile ? ((int64_t(width) * bits + 31) / 32) * 4 : int64_t(width) * 4;
    // An 8-bit image needs its 1024 palette bytes between header and pixels, so its rows start at
    // 1076 or later. The conversion in LoadFromStream relies on this to look up any index from 0
    // to 255 without a check.
    const int64_t first = bits == 8 ? BITMAP_HEADER_BYTES + PALETTE_BYTES : BITMAP_HEADER_BYTES;
    // The offset is tested against the length first, so the subtraction in the last test cannot go
    // negative.
    if (offset < first || offset > m_blockLength || rowBytes * height > m_blockLength - offset)
        return false;
    m_pixels = m_block + offset;
    m_width = width;
    m_height = height;
    m_format = fromFile ? Bitmap_FormatFromBits(bits) : BITMAP_FORMAT_32;
    m_pitch = int32_t(rowBytes);
    return true;
}

void TBitmap::LoadFromStream(CStream* stream)
{
    // Dropping the old image before any test means a refused stream cannot leave earlier pixels
    // behind.
    FreeImage();
    if (stream == nullptr || Stream_GetPosition(stream) >= Stream_GetSize(stream))
        return;
    uint8_t signature[2] = {0, 0};
    if (Stream_ReadBytes(stream, signature, 2) != 2 || signature[0] != 'B' || signature[1] != 'M')
        return;
    const int64_t length = Stream_GetSize(stream) - Stream_GetPosition(stream);
    if (length < BITMAP_HEADER_BYTES)
        return;
    m_block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), __FILE__, __LINE__, false));
    // The length kept is the count actually read, so after a short read ReadHeader checks against
    // real data and not the unfilled tail.
    m_blockLength = Stream_ReadBytes(stream, m_block, length);
    if (!ReadHeader(true)) {
        FreeImage();
        m_width = m_height = m_pitch = 0;
        return;
    }
    // The file stores the bottom row first.
    uint8_t* swap = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(m_pitch), __FILE__, __LINE__, false));
    // Rows are exchanged in pairs from the outside in: with 5 rows, 0 swaps with 4 and 1 with 3,
    // and row 2 stays put.
    for (int32_t top = 0, bottom = m_height - 1; top < bottom; top++, bottom--) {
        uint8_t* a = m_pixels + int64_t(top) * m_pitch;
        uint8_t* b = m_pixels + int64_t(bottom) * m_pitch;
        memcpy(swap, a, size_t(m_pitch));
        memcpy(a, b, size_t(m_pitch));
        memcpy(b, swap, size_t(m_pitch));
    }
    MemoryManager::Free(swap);
    if (m_format == BITMAP_FORMAT_8) {
        const int64_t converted = BITMAP_HEADER_BYTES + int64_t(m_width) * m_height * 4;
        uint8_t* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(converted), __FILE__, __LINE__, false));
        // The copied header still describes the 8-bit file, so depth and pixel offset are
        // rewritten; width and height remain valid. The new offset is relative to the block,
        // without the signature's 2 bytes.
        memcpy(block, m_block, BITMAP_HEADER_BYTES);
        Block_Write16(block, BLOCK_OFFSET_BITS, 32);
        Block_Write32(block, BLOCK_OFFSET_PIXELS, BITMAP_HEADER_BYTES);
        const uint8_t* palette = m_block + BITMAP_HEADER_BYTES;
        uint32_t* out = reinterpret_cast<uint32_t*>(block + BITMAP_HEADER_BYTES);
        for (int32_t y = 0; y < m_height; y++) {
            const uint8_t* row = m_pixels + int64_t(y) * m_pitch;
            for (int32_t x = 0; x < m_width; x++) {
                // Palette entries are stored blue, green, red, then a fourth byte that is ignored
                // in favour of full alpha: bytes 0x10, 0x20, 0x30 give 0xFF302010. Source rows
                // advance by the padded pitch, output rows by the width alone.
                const uint8_t* entry = palette + row[x] * 4;
                out[int64_t(y) * m_width + x] =
                    0xFF000000u | uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
            }
        }
        // The old block must live until here, because the palette and m_pixels both point into it.
        MemoryManager::Free(m_block);
        m_block = block;
        m_blockLength = converted;
        m_pixels = block + BITMAP_HEADER_BYTES;
        m_format = BITMAP_FORMAT_32;
        m_pitch = m_width * 4;
    }
}

// Returns the first row's address whatever row is asked for; the requested row comes back through
// line, null when out of range. If the size is refused, neither output is written, so test the
// result first.
uint8_t* TBitmap::GetScanLine(int32_t row, uint8_t** line, int32_t* pitch)
{
    if (m_block == nullptr) {
        if (m_width < 0 || m_height < 0 || m_pitch < 0 || int64_t(m_width) * m_height > IMAGE_DECODE_MAX_PIXELS)
            return nullptr;
        // A 100 × 50 bitmap of 32 bits has a pitch of 400 and gets 52 + 20000 bytes.
        m_blockLength = BITMAP_HEADER_BYTES + int64_t(m_height) * m_pitch;
        m_block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(m_blockLength), __FILE__, __LINE__, true));
        Block_Write32(m_block, BLOCK_OFFSET_PIXELS, BITMAP_HEADER_BYTES);
        m_pixels = m_block + BITMAP_HEADER_BYTES;
    }
    if (pitch != nullptr)
        *pitch = m_pitch;
    if (line != nullptr)
        *line = row >= 0 && row < m_height ? m_pixels + int64_t(m_pitch) * row : nullptr;
    return m_pixels;
}

// The other's block is copied with its pixel position, format and pitch as they are, so a converted
// 8-bit image (whose offset field no longer counts the signature) is read at the right place.
void TBitmap::Assign(const TBitmap* other)
{
    FreeImage();
    m_width = other->m_width;
    m_height = other->m_height;
    if (other->m_block != nullptr) {
        m_block = Block_Copy(other->m_block, other->m_blockLength);
        m_blockLength = other->m_blockLength;
        // The pointer is rebased by its distance into the other block, so the copy never points at
        // memory the other bitmap owns.
        m_pixels = m_block + (other->m_pixels - other->m_block);
        m_format = other->m_format;
        m_pitch = other->m_pitch;
    }
    m_changes++;
}

// Refused input still yields a loader, with a frame count of 0, so GetFrame answers null for it.
// The product is taken in 64 bits, so large sizes cannot wrap past the limit.
BitmapLoader* BitmapLoader::CreateFromRGBA(const uint32_t* pixels, int32_t width, int32_t height)
{
    void* memory = MemoryManager::Alloc(sizeof(BitmapLoader), __FILE__, __LINE__, true);
    BitmapLoader* loader = new (memory) BitmapLoader();
    const int64_t count = int64_t(width) * height;
    if (pixels == nullptr || width <= 0 || height <= 0 || count > IMAGE_DECODE_MAX_PIXELS)
        return loader;
    loader->m_frameLength = BITMAP_HEADER_BYTES + count * 4;
    // Zeroed because Block_WriteHeader leaves the first 8 bytes and those from 32 to 51 untouched.
    loader->m_frame = static_cast<uint8_t*>(
        MemoryManager::Alloc(size_t(loader->m_frameLength), __FILE__, __LINE__, true));
    Block_WriteHeader(loader->m_frame, width, height, 32);
    memcpy(loader->m_frame + BITMAP_HEADER_BYTES, pixels, size_t(count) * 4);
    loader->m_frameCount = 1;
    return loader;
}

void BitmapLoader::Delete(BitmapLoader* loader)
{
    if (loader == nullptr)
        return;
    MemoryManager::Free(loader->m_frame);
    loader->~BitmapLoader();
    MemoryManager::Free(loader);
}

// Each call makes its own copy, so the bitmap may outlive the loader and be changed without
// affecting later frames.
TBitmap* BitmapLoader::GetFrame(int32_t index) const
{
    if (index < 0 || index >= m_frameCount)
        return nullptr;
    TBitmap* bitmap = TBitmap::Create();
    bitmap->m_block = Block_Copy(m_frame, m_frameLength);
    bitmap->m_blockLength = m_frameLength;
    bitmap->m_pixels = bitmap->m_block + BITMAP_HEADER_BYTES;
    bitmap->m_width = int32_t(Block_Read32(m_frame, BLOCK_OFFSET_WIDTH));
    bitmap->m_height = int32_t(Block_Read32(m_frame, BLOCK_OFFSET_HEIGHT));
    bitmap->m_format = BITMAP_FORMAT_32;
    bitmap->m_pitch = bitmap->m_width * 4;
    return bitmap;
}

// A non-zero flag gives a bitmap even when the block is absent or refused, so a non-null result
// does not prove there are pixels. The caller releases it with TBitmap::Delete; the unpacked
// stream is deleted here, as the bitmap keeps its own copy of the bytes.
TBitmap* Stream_ReadBitmap(CStream* stream)
{
    if (Stream_ReadInteger(stream) == 0)
        return nullptr;
    TBitmap* bitmap = TBitmap::Create();
    CStream* block = Stream_ReadCompressed(stream);
    if (block != nullptr) {
        bitmap->LoadFromStream(block);
        Stream_Delete(block);
    }
    return bitmap;
}
