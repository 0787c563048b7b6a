// CStream compressed blocks: zlib inflate and deflate in 16 KB chunks, allocating through the memory manager.
#include "data/stream.h"

#include <cstring>

#include <zlib.h>

#include "core/console.h"
#include "core/memory_manager.h"

// Packs and unpacks zlib data between two streams, one fixed-size chunk at a time through stack
// buffers. The inner pair of routines works on bare zlib data and reports a status; the outer pair
// adds a 32-bit length in front, so a compressed block can sit among other values in a stream.
// Both directions take input from the source's current position, so callers rewind it first when
// they want the whole of it.
constexpr int64_t STREAM_CHUNK = 16384;

static voidpf Stream_ZAlloc(voidpf, uInt items, uInt size)
{
    // The product is checked because a wrapped size would give zlib a block smaller than it asked
    // for; Z_NULL makes it report a memory error instead.
    size_t bytes;
    if (__builtin_mul_overflow(static_cast<size_t>(items), static_cast<size_t>(size), &bytes))
        return Z_NULL;
    return MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
}

static void Stream_ZFree(voidpf, voidpf block)
{
    MemoryManager::Free(block);
}

static void Stream_ZPrepare(z_stream* z)
{
    // Must run before inflateInit or deflateInit, which read these fields and allocate through the
    // hooks.
    std::memset(z, 0, sizeof(*z));
    z->zalloc = Stream_ZAlloc;
    z->zfree = Stream_ZFree;
}

// Up to one chunk of the source from its position; the position passes the bytes taken.
static int64_t Stream_TakeChunk(CStream* source, uint8_t* area)
{
    std::memset(area, 0, STREAM_CHUNK);
    return Stream_ReadBytes(source, area, STREAM_CHUNK);
}

// Returns Z_OK only once the end marker of the zlib data is reached, a zlib code for damaged data
// or lack of memory, and -1 when output passes the limit or cannot be stored. On failure the
// destination keeps what was already written.
int ZDecompressStream(CStream* source, CStream* destination)
{
    z_stream z;
    Stream_ZPrepare(&z);
    int status = inflateInit(&z);
    if (status != Z_OK)
        return status;
    uint8_t input[STREAM_CHUNK];
    uint8_t output[STREAM_CHUNK];
    int64_t produced = 0;
    for (;;) {
        int64_t taken = Stream_TakeChunk(source, input);
        if (taken == 0) {
            inflateEnd(&z);
            return Z_DATA_ERROR; // the zlib stream never ended
        }
        z.next_in = input;
        z.avail_in = static_cast<uInt>(taken);
        // A full output buffer may mean more is waiting for the same input, so inflate is called
        // again. If nothing was waiting, that call reports Z_BUF_ERROR, which here only means that
        // more input is needed.
        do {
            z.next_out = output;
            z.avail_out = STREAM_CHUNK;
            status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_NEED_DICT)
                status = Z_DATA_ERROR;
            if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                inflateEnd(&z);
                return status;
            }
            int64_t have = STREAM_CHUNK - z.avail_out;
            // The running total is tested before the chunk is written, so a small input cannot
            // expand past STREAM_INFLATE_LIMIT.
            produced += have;
            if (produced > STREAM_INFLATE_LIMIT || (have > 0 && Stream_WriteBytes(destination, output, have) != have)) {
                inflateEnd(&z);
                return -1;
            }
            // Input is taken by whole chunks, so the source's position may already lie beyond the
            // end of the zlib data.
            if (status == Z_STREAM_END) {
                inflateEnd(&z);
                return Z_OK;
            }
        } while (z.avail_out == 0 && status != Z_BUF_ERROR);
    }
}

int ZCompressStream(CStream* source, CStream* destination, int level)
{
    z_stream z;
    Stream_ZPrepare(&z);
    int status = deflateInit(&z, level);
    if (status != Z_OK)
        return status;
    uint8_t input[STREAM_CHUNK];
    uint8_t output[STREAM_CHUNK];
    int flush;
    do {
        int64_t taken = Stream_TakeChunk(source, input);
        // The chunk that exhausts the source is sent with Z_FINISH: 40000 bytes go as 16384, 16384
        // and 7232, the last one finishing. An empty source finishes on the first pass and still
        // yields a complete zlib stream.
        flush = source->position >= source->size ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = input;
        z.avail_in = static_cast<uInt>(taken);
        do {
            z.next_out = output;
            z.avail_out = STREAM_CHUNK;
            deflate(&z, flush);
            int64_t have = STREAM_CHUNK - z.avail_out;
            if (have > 0 && Stream_WriteBytes(destination, output, have) != have) {
                deflateEnd(&z);
                return -1;
            }
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return Z_OK;
}

CStream* Stream_ReadCompressed(CStream* stream)
{
    int32_t n = Stream_ReadInteger(stream);
    if (n <= 0)
        return nullptr; // an empty block holds no zlib stream
    CStream block{};
    Stream_CopyFrom(&block, stream, n, true);
    // Inflating reads from the position, so it must go back to the first copied byte.
    block.position = 0;
    g_pLogConsole->Output("ZDecompressStream %d\n", n);
    CStream* inflated = Stream_New(0);
    if (ZDecompressStream(&block, inflated) != Z_OK) {
        Stream_Delete(inflated);
        return nullptr;
    }
    g_pLogConsole->Output("Done ZDecompressStream\n");
    inflated->position = 0;
    return inflated;
}

void Stream_WriteCompressed(CStream* stream, CStream* source)
{
    int64_t saved = source->position;
    source->position = 0;
    // Compressed into a temporary stream first, because the length has to be written ahead of the
    // data.
    CStream deflated;
    Stream_Init(&deflated, 0);
    // The length prefix is a signed 32-bit integer. If compression fails or the result is larger
    // than that, nothing is written to the target stream.
    if (ZCompressStream(source, &deflated, Z_DEFAULT_COMPRESSION) == Z_OK && deflated.size <= INT32_MAX) {
        Stream_WriteInteger(stream, static_cast<int32_t>(deflated.size));
        Stream_WriteBytes(stream, deflated.data, deflated.size);
    }
    Stream_Free(&deflated);
    // The source was read from byte 0 to its end; its caller gets the old position back.
    source->position = saved;
}
