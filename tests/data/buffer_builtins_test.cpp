// The buffer builtins by their registered names: creation checks and messages, reads and writes with
// their status codes, copies, digests, Base64, compression and files under a scratch HOME.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/memory_manager.h"
#include "data/buffer.h"
#include "data/buffer_find.h"
#include "data/buffer_header.h"
#include "data/buffer_region.h"
#include "data/data_setup.h"
#include "ds_builtin_call.h"
#include "gpu/buffer_gpu_builtins.h"
#include "gpu/gpu_setup.h"
#include "script/builtin_table.h"
#include "support/scratch_home.h"
#include "support/script_values.h"
#include "support/temp_dir.h"

namespace {

// The buffer family's rows as the start-up's "Buffers.." line adds them: gpu/'s surface and vertex-buffer
// rows between the two parts of the family's own.
void RegisterBufferRows()
{
    // The order is part of the contract: a row's index comes from its position, and the
    // registration test below checks the whole sequence.
    Buffer_RegisterFunctions();
    BufferGpu_RegisterFunctions();
    Buffer_RegisterCompressFunctions();
}

// The result; the caller releases it. Arguments stay the caller's.
RValue Call(const char* name, std::initializer_list<RValue> args = {})
{
    return dstest::CallIn(name, RegisterBufferRows, args);
}

double Real(const char* name, std::initializer_list<RValue> args = {})
{
    RValue result = Call(name, args);
    // Booleans are accepted beside reals because both keep their number in the same member. Any
    // other kind gives -12345, which the next line reports with the builtin's name.
    double x = RValue_Kind(&result) == VALUE_REAL || RValue_Kind(&result) == VALUE_BOOL ? result.real : -12345.0;
    EXPECT_NE(x, -12345.0) << name << " gave no number";
    RValue_Release(&result);
    return x;
}

std::string Text(const char* name, std::initializer_list<RValue> args)
{
    RValue result = Call(name, args);
    // The text is copied into a std::string before the release, after which the result's own
    // string may be gone.
    std::string text = RValue_Kind(&result) == VALUE_STRING ? V_Text(result) : "<not text>";
    RValue_Release(&result);
    return text;
}

// The message raised by the call, or "<none>".
std::string Message(const char* name, std::initializer_list<RValue> args)
{
    return Raised([&] {
        RValue result = Call(name, args);
        RValue_Release(&result);
    });
}

std::string Printed(const std::function<void()>& f)
{
    // Everything f writes to stdout is taken away from the test's output and returned, so tests
    // can compare the messages a builtin prints.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// A scratch HOME for the save area, and an empty table.
struct BufferBuiltins : testing::Test {
    TempDir dir;
    ScratchHome home;

    void SetUp() override
    {
        // The table is shared by the process. Emptying it makes ids start at 0 again, and several
        // tests below name buffers by such small numbers.
        Buffer_FreeAll();
        ASSERT_NO_FATAL_FAILURE(home.Open(dir.File("home"), "buffers"));
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        home.Close();
    }
    static std::string SavedPath(const char* name) { return SaveArea_PathOf(name); }
    double Create(int32_t size, int32_t type, int32_t alignment = 1)
    {
        // Goes through the builtin rather than straight to the table, so the argument checks and
        // their messages are part of what is tested.
        return Real("buffer_create", {V_Real(size), V_Real(type), V_Real(alignment)});
    }
    // A buffer holding the bytes, used all through.
    double Holding(const std::string& bytes, int32_t type = BUFFER_FIXED)
    {
        // The buffer is exactly as large as the bytes. Writing them one by one counts them all as
        // used and leaves the position at the end; single bytes also suit a fast buffer.
        double id = Create(int32_t(bytes.size()), type);
        for (unsigned char c : bytes)
            Real("buffer_write", {V_Real(id), V_Real(BUFFER_U8), V_Real(c)});
        return id;
    }
};

TEST_F(BufferBuiltins, CreationChecksItsArgumentsInOrder)
{
    EXPECT_EQ(Message("buffer_create", {V_Real(16), V_Real(9), V_Real(1)}),
              "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
    EXPECT_EQ(Buffer_CountLive(), 0);
    EXPECT_EQ(Message("buffer_create", {V_Real(16), V_Real(BUFFER_FIXED), V_Real(0)}),
              "buffer_create: Illegal alignment size 0");
    EXPECT_EQ(Message("buffer_create", {V_Real(16), V_Real(BUFFER_FIXED), V_Real(2048)}),
              "buffer_create: Illegal alignment size 2048");
    // Both the size and the alignment are wrong here. The message names the size, so it is checked
    // before the alignment, while the type comes before both.
    EXPECT_EQ(Message("buffer_create", {V_Real(-1), V_Real(BUFFER_FIXED), V_Real(0)}), "buffer_create: Illegal size -1");
    // Rounded up to a multiple of 1024, this size would no longer fit in 32 bits, so it has to be
    // refused before any such arithmetic.
    EXPECT_EQ(Message("buffer_create", {V_Real(2147483647), V_Real(BUFFER_FIXED), V_Real(1024)}),
              "buffer_create: Illegal size 2147483647");
    {
        // Within this scope a raised error lets the call return, which makes its result of -1
        // visible.
        CatchingScope catching;
        EXPECT_EQ(Create(16, 9), -1);
    }
    EXPECT_EQ(Create(16, BUFFER_FIXED), 0) << "the failed creations left no slot taken";

    // A grow buffer may start with no bytes at all: writing one 32-bit number brings the size and
    // the position from 0 to 4.
    double empty = Create(0, BUFFER_GROW);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(Real("buffer_write", {V_Real(empty), V_Real(BUFFER_U32), V_Real(7)}), 0);
    EXPECT_EQ(Real("buffer_get_size", {V_Real(empty)}), 4);
    EXPECT_EQ(Real("buffer_tell", {V_Real(empty)}), 4);
    EXPECT_EQ(Real("buffer_get_type", {V_Real(empty)}), BUFFER_GROW);
    // An alignment of 3 is accepted but raised to 4.
    EXPECT_EQ(Real("buffer_get_alignment", {V_Real(Create(4, BUFFER_WRAP, 3))}), 4);
}

TEST_F(BufferBuiltins, ExistenceAndDeletionNeverComplain)
{
    // The table was emptied, so the three buffers get the ids 0, 1 and 2; the text "2" further
    // down names the last of them.
    double id = Create(4, BUFFER_FIXED);
    Create(4, BUFFER_FIXED);
    Create(4, BUFFER_FIXED);
    EXPECT_EQ(Message("buffer_delete", {V_Real(12345)}), "<none>");
    EXPECT_EQ(Real("buffer_exists", {V_Real(12345)}), 0);
    EXPECT_EQ(Real("buffer_exists", {V_Real(-1)}), 0);
    RValue two = V_String("2");
    EXPECT_EQ(Real("buffer_exists", {two}), 1) << "a text id follows its number";
    EXPECT_EQ(Real("buffer_get_type", {two}), BUFFER_FIXED);
    RValue_Release(&two);
    // A value that cannot be a number is answered without raising: 0 for existence and -1 for the
    // type and the alignment.
    RValue structId = V_Kind(VALUE_OBJECT);
    EXPECT_EQ(Real("buffer_exists", {structId}), 0);
    EXPECT_EQ(Real("buffer_get_type", {structId}), -1);
    EXPECT_EQ(Real("buffer_get_alignment", {structId}), -1);
    EXPECT_EQ(Real("buffer_exists", {V_Int64(0)}), 1);

    // The count is set by hand to imitate two pending requests. It has to return to 0, or the
    // delete below would be refused as well.
    Buffer_Get(int32_t(id))->m_asyncUserCount = 2;
    EXPECT_EQ(Message("buffer_delete", {V_Real(id)}), "Cannot delete buffer, it's in use by 2 others");
    Buffer_Get(int32_t(id))->m_asyncUserCount = 0;
    Call("buffer_delete", {V_Real(id)});
    EXPECT_EQ(Real("buffer_exists", {V_Real(id)}), 0);
    // The query for existence stays quiet about a deleted id, but other builtins raise for it.
    EXPECT_EQ(Message("buffer_get_size", {V_Real(id)}), "Illegal Buffer Index 0");
}

TEST_F(BufferBuiltins, ReadsAndWritesReportTheirStatus)
{
    double fixed = Create(4, BUFFER_FIXED);
    // At position 2 of 4 only two bytes are left, so a four-byte number does not fit and the
    // status is -2. An unknown type gives -1 instead.
    Real("buffer_seek", {V_Real(fixed), V_Real(BUFFER_SEEK_START), V_Real(2)});
    EXPECT_EQ(Real("buffer_write", {V_Real(fixed), V_Real(BUFFER_U32), V_Real(1)}), -2);
    EXPECT_EQ(Real("buffer_write", {V_Real(fixed), V_Real(99), V_Real(1)}), -1);
    Real("buffer_seek", {V_Real(fixed), V_Real(BUFFER_SEEK_END), V_Real(0)});
    EXPECT_EQ(Message("buffer_read", {V_Real(fixed), V_Real(BUFFER_U8)}),
              "Attempting to read from outside the buffer, returning 0");
    {
        // The same read as above: the error is raised and, when the script carries on, the result
        // is 0.
        CatchingScope catching;
        EXPECT_EQ(Real("buffer_read", {V_Real(fixed), V_Real(BUFFER_U8)}), 0);
    }
    // Back inside the buffer, so that the unknown type is the only thing wrong with the next two
    // reads; that alone raises nothing and gives 0.
    Real("buffer_seek", {V_Real(fixed), V_Real(BUFFER_SEEK_START), V_Real(0)});
    EXPECT_EQ(Message("buffer_read", {V_Real(fixed), V_Real(99)}), "<none>");
    EXPECT_EQ(Real("buffer_read", {V_Real(fixed), V_Real(99)}), 0);

    double fast = Create(4, BUFFER_FAST);
    // A fast buffer takes single bytes only, so a 16-bit write is refused with -4, while an 8-bit
    // one works.
    EXPECT_EQ(Real("buffer_write", {V_Real(fast), V_Real(BUFFER_U16), V_Real(1)}), -4);
    EXPECT_EQ(Real("buffer_write", {V_Real(fast), V_Real(BUFFER_U8), V_Real(200)}), 0);
    Real("buffer_seek", {V_Real(fast), V_Real(BUFFER_SEEK_START), V_Real(0)});
    EXPECT_EQ(Real("buffer_read", {V_Real(fast), V_Real(BUFFER_U8)}), 200);

    double grow = Create(8, BUFFER_GROW);
    // Offsets 6 and 7 are the last two of the eight bytes, so the number just fits.
    Call("buffer_poke", {V_Real(grow), V_Real(6), V_Real(BUFFER_U16), V_Real(0x1234)});
    RValue peeked = Call("buffer_peek", {V_Real(grow), V_Real(6), V_Real(BUFFER_U16)});
    EXPECT_EQ(RValue_Kind(&peeked), VALUE_INT32);
    EXPECT_EQ(peeked.v32, 0x1234);
    // From offset 7 the number would need a ninth byte, so nothing is read. Overwriting the
    // previous result is fine because an integer holds no memory to release.
    peeked = Call("buffer_peek", {V_Real(grow), V_Real(7), V_Real(BUFFER_U16)});
    EXPECT_EQ(RValue_Kind(&peeked), VALUE_UNDEFINED);
    // At the very end a text is empty and an unknown type reads 0; one past it nothing is read.
    const struct {
        int offset;
        int type;
        int kind;
    } ends[] = {
        {8, BUFFER_STRING, VALUE_STRING}, {8, BUFFER_TEXT, VALUE_STRING}, {8, 99, VALUE_REAL},
        {9, BUFFER_STRING, VALUE_UNDEFINED}, {9, 99, VALUE_UNDEFINED},
    };
    for (const auto& end : ends) {
        peeked = Call("buffer_peek", {V_Real(grow), V_Real(end.offset), V_Real(end.type)});
        EXPECT_EQ(RValue_Kind(&peeked), end.kind) << end.offset << " type " << end.type;
        if (end.kind == VALUE_STRING) {
            EXPECT_STREQ(peeked.str->text, "");
        }
        if (end.kind == VALUE_REAL) {
            EXPECT_EQ(peeked.real, 0);
        }
        // Some of these results are strings, so each one is released before the next call
        // overwrites it.
        RValue_Release(&peeked);
    }
    // An offset from the end counts backwards: 8 - 3 gives position 5.
    EXPECT_EQ(Real("buffer_seek", {V_Real(grow), V_Real(BUFFER_SEEK_END), V_Real(3)}), 5);
    // Text has no fixed length, so its size is given as 0.
    EXPECT_EQ(Real("buffer_sizeof", {V_Real(BUFFER_STRING)}), 0);
    EXPECT_EQ(Real("buffer_sizeof", {V_Real(BUFFER_TEXT)}), 0);
    EXPECT_EQ(Real("buffer_sizeof", {V_Real(BUFFER_F64)}), 8);

    RValue address = Call("buffer_get_address", {V_Real(grow)});
    EXPECT_EQ(RValue_Kind(&address), VALUE_PTR);
    // The address is the buffer's live memory, not a copy.
    EXPECT_EQ(address.ptr, Buffer_Get(int32_t(grow))->m_data);
}

TEST_F(BufferBuiltins, ResizeRefusesSizesOutsideTheCap)
{
    double id = Create(8, BUFFER_FIXED);
    EXPECT_EQ(Message("buffer_resize", {V_Real(id), V_Real(-1)}), "buffer_resize: Illegal size -1");
    // The size fits in 32 bits but lies above the cap. Neither refused call changes the buffer, as
    // the unchanged size of 8 shows.
    EXPECT_EQ(Message("buffer_resize", {V_Real(id), V_Real(2147483000)}), "buffer_resize: Illegal size 2147483000");
    EXPECT_EQ(Real("buffer_get_size", {V_Real(id)}), 8);
    Call("buffer_resize", {V_Real(id), V_Real(3)});
    EXPECT_EQ(Real("buffer_get_size", {V_Real(id)}), 3);
}

TEST_F(BufferBuiltins, FillAndCopy)
{
    double a = Create(9, BUFFER_FIXED, 4);
    // With alignment 4 the values start at 0, 4 and 8. Each takes two bytes, low byte first, and
    // the gaps stay zero. At offset 8 only one byte is left, so that value is not written at all.
    Call("buffer_fill", {V_Real(a), V_Real(0), V_Real(BUFFER_U16), V_Real(0xABCD), V_Real(9)});
    const IBuffer* b = Buffer_Get(int32_t(a));
    EXPECT_EQ(std::vector<uint8_t>(b->m_data, b->m_data + 9),
              (std::vector<uint8_t>{0xCD, 0xAB, 0, 0, 0xCD, 0xAB, 0, 0, 0}));

    EXPECT_EQ(Message("buffer_copy", {V_Real(a), V_Real(0), V_Real(10), V_Real(a), V_Real(5)}),
              "Source and Destination buffers can't be the same");
    // The source is looked up and reported under its own message, separately from the destination
    // below.
    EXPECT_EQ(Message("buffer_copy", {V_Real(7), V_Real(0), V_Real(10), V_Real(a), V_Real(5)}),
              "Illegal Source Buffer Index 7");
    EXPECT_EQ(Message("buffer_copy", {V_Real(a), V_Real(0), V_Real(10), V_Real(-2), V_Real(5)}),
              "Illegal Destination Buffer Index -2");

    double wrap = Create(4, BUFFER_WRAP);
    // Six bytes CD AB 00 00 CD AB go in from offset 2 of 4. The first two fill offsets 2 and 3,
    // the zeros go round to 0 and 1, and the last two land on 2 and 3 again.
    Call("buffer_copy", {V_Real(a), V_Real(0), V_Real(6), V_Real(wrap), V_Real(2)});
    const IBuffer* w = Buffer_Get(int32_t(wrap));
    EXPECT_EQ(std::vector<uint8_t>(w->m_data, w->m_data + 4), (std::vector<uint8_t>{0, 0, 0xCD, 0xAB}))
        << "the copy into a wrap buffer continued at offset 0";
}

TEST_F(BufferBuiltins, DigestsAndBase64)
{
    double abc = Holding("abc");
    EXPECT_EQ(Text("buffer_md5", {V_Real(abc), V_Real(0), V_Real(-1)}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text("buffer_sha1", {V_Real(abc), V_Real(0), V_Real(-1)}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // This is the CRC without its usual final inversion: the common CRC-32 of "abc" is 891568578,
    // and 4294967295 minus that gives this number. For the same reason, no bytes at all give
    // 4294967295 rather than 0.
    EXPECT_EQ(Real("buffer_crc32", {V_Real(abc), V_Real(0), V_Real(3)}), 3403398717.0);
    EXPECT_EQ(Real("buffer_crc32", {V_Real(abc), V_Real(0), V_Real(0)}), 4294967295.0);

    double wrap = Holding("abc", BUFFER_WRAP);
    // Three bytes from offset 1 of "abc" run over the end and read "bca", so these digests are
    // those of "bca".
    EXPECT_EQ(Text("buffer_md5", {V_Real(wrap), V_Real(1), V_Real(3)}), "b64eab8ce39e013604e243089c687e4f");
    EXPECT_EQ(Text("buffer_sha1", {V_Real(wrap), V_Real(1), V_Real(3)}), "31428e09ee847e56ed6a08a07d6baff4ce56070c");
    double bca = Holding("bca");
    EXPECT_EQ(Real("buffer_crc32", {V_Real(wrap), V_Real(1), V_Real(3)}),
              Real("buffer_crc32", {V_Real(bca), V_Real(0), V_Real(3)}))
        << "the CRC goes round a wrap buffer too";

    // The explicit length keeps the bytes as given, whatever their values, and the same form is
    // needed below where zeros occur.
    double two = Holding(std::string("\x01\x02", 2));
    EXPECT_EQ(Text("buffer_base64_encode", {V_Real(two), V_Real(0), V_Real(-1)}), "AQI=");
    RValue text = V_String("AQI=");
    double decoded = Real("buffer_base64_decode", {text});
    ASSERT_GE(decoded, 0);
    const IBuffer* d = Buffer_Get(int32_t(decoded));
    EXPECT_EQ(d->m_size, 2);
    EXPECT_EQ(d->m_usedSize, 2);
    EXPECT_EQ(std::vector<uint8_t>(d->m_data, d->m_data + 2), (std::vector<uint8_t>{1, 2}));
    RValue_Release(&text);
    // A character outside the alphabet stops the decoding; the buffer still holds the whole decoded size.
    RValue broken = V_String("QUJDQUJD!UJD");
    double stopped = Real("buffer_base64_decode", {broken});
    ASSERT_GE(stopped, 0);
    const IBuffer* s = Buffer_Get(int32_t(stopped));
    EXPECT_EQ(s->m_size, 9);
    EXPECT_EQ(s->m_usedSize, 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->m_data), 9), std::string("ABCABC\0\0\0", 9));
    RValue_Release(&broken);

    int32_t live = Buffer_CountLive();
    RValue empty = V_String("");
    EXPECT_EQ(Real("buffer_base64_decode", {empty}), -1);
    EXPECT_EQ(Buffer_CountLive(), live) << "no slot taken";
    RValue_Release(&empty);

    // Digests cover the whole size, Base64 only what was written.
    double half = Create(4, BUFFER_FIXED);
    // The number 0x0201 is stored as 01 02, so two of the four bytes are used. The digest
    // therefore equals that of 01 02 00 00, while Base64 encodes just 01 02.
    Real("buffer_write", {V_Real(half), V_Real(BUFFER_U16), V_Real(0x0201)});
    double zeros = Holding(std::string("\x01\x02\0\0", 4));
    EXPECT_EQ(Text("buffer_md5", {V_Real(half), V_Real(0), V_Real(-1)}),
              Text("buffer_md5", {V_Real(zeros), V_Real(0), V_Real(-1)}));
    EXPECT_EQ(Text("buffer_base64_encode", {V_Real(half), V_Real(0), V_Real(-1)}), "AQI=");
    EXPECT_EQ(Text("buffer_base64_encode", {V_Real(zeros), V_Real(0), V_Real(-1)}), "AQIAAA==");

    // The text is the single byte FF. Decoded to offset 1, it replaces the "b", and 61 FF 63
    // encodes to "Yf9j".
    RValue at = V_String("/w==");
    Call("buffer_base64_decode_ext", {V_Real(abc), at, V_Real(1)});
    EXPECT_EQ(Text("buffer_base64_encode", {V_Real(abc), V_Real(0), V_Real(-1)}), "Yf9j");
    RValue_Release(&at);
}

TEST_F(BufferBuiltins, CompressionRoundTripsTheUsedRegion)
{
    // A pattern that repeats every seven characters packs very well, which is why the result can
    // be expected to stay under 200 bytes.
    std::string bytes;
    for (int i = 0; i < 3000; i++)
        bytes += char('a' + i % 7);
    // The buffer is larger than its contents: 3000 of 4000 bytes are used. Only those are
    // compressed, so unpacking gives a buffer of 3000.
    double source = Create(4000, BUFFER_FIXED, 8);
    Buffer_Get(int32_t(source))->WriteBytes(bytes.data(), 1, int32_t(bytes.size())); // raw bytes skip the alignment
    double packed = Real("buffer_compress", {V_Real(source), V_Real(0), V_Real(-1)});
    ASSERT_GE(packed, 0);
    const IBuffer* p = Buffer_Get(int32_t(packed));
    // The new buffer takes over the type and the alignment of the source and is rewound to its
    // start, ready for reading.
    EXPECT_EQ(p->m_type, BUFFER_FIXED);
    EXPECT_EQ(p->m_alignment, 8);
    EXPECT_EQ(p->m_position, 0);
    EXPECT_EQ(p->m_usedSize, p->m_size);
    EXPECT_LT(p->m_size, 200);
    double unpacked = Real("buffer_decompress", {V_Real(packed)});
    ASSERT_GE(unpacked, 0);
    const IBuffer* u = Buffer_Get(int32_t(unpacked));
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(u->m_data), size_t(u->m_size)) == bytes);

    double fast = Holding("zzzzzzzz", BUFFER_FAST);
    double fastPacked = Real("buffer_compress", {V_Real(fast), V_Real(0), V_Real(-1)});
    ASSERT_GE(fastPacked, 0);
    const IBuffer* f = Buffer_Get(int32_t(fastPacked));
    EXPECT_EQ(f->m_type, BUFFER_FAST);
    EXPECT_EQ(f->m_position, f->m_size) << "a fast buffer is left at its end";

    EXPECT_EQ(Real("buffer_compress", {V_Real(Create(16, BUFFER_FIXED)), V_Real(0), V_Real(-1)}), -1)
        << "nothing used";
    EXPECT_EQ(Message("buffer_compress", {V_Real(99), V_Real(0), V_Real(-1)}),
              "Error in buffer_compress(): Illegal Buffer Index");

    // Each failed attempt must also give back the slot of the buffer it would have filled, so the
    // live count is compared before and after.
    double garbage = Holding("this is no zlib stream");
    int32_t live = Buffer_CountLive();
    std::string printed = Printed([&] { EXPECT_EQ(Real("buffer_decompress", {V_Real(garbage)}), -1); });
    // Searching backwards from position 0 can only match at the start, so this checks how the line
    // begins; -3 is zlib's code for damaged data.
    EXPECT_EQ(printed.rfind("inflate failed with error:-3 ", 0), 0u) << printed;
    EXPECT_EQ(Buffer_CountLive(), live);

    // A stream cut short never ends.
    IBuffer* whole = Buffer_Get(int32_t(packed));
    // Halving the used size hides the second half of the stream without touching its bytes.
    // Inflating runs out of input before the end marker and counts as a failure, not as a short
    // result.
    whole->m_usedSize = whole->m_size / 2;
    printed = Printed([&] { EXPECT_EQ(Real("buffer_decompress", {V_Real(packed)}), -1); });
    EXPECT_EQ(printed.rfind("inflate failed with error:", 0), 0u) << printed;
}

// zlib data of count zero bytes, deflated a chunk at a time.
std::string DeflatedZeros(int64_t count)
{
    // The caller gives a count of 0 or more. The same block of 1 MiB of zeros is fed in again and
    // again, so memory stays small however large the count is.
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    std::vector<uint8_t> zeros(1 << 20, 0);
    std::string out;
    uint8_t chunk[1 << 16];
    for (int64_t left = count; left >= 0;) {
        int64_t piece = left < int64_t(zeros.size()) ? left : int64_t(zeros.size());
        left -= piece;
        z.next_in = zeros.data();
        z.avail_in = uInt(piece);
        // The piece that brings the rest to 0 closes the stream. For 5 MiB that is the fifth; for
        // a count of 0 it is an empty first piece, which is why the loop also runs at 0.
        int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            deflate(&z, flush);
            out.append(reinterpret_cast<char*>(chunk), sizeof chunk - z.avail_out);
        } while (z.avail_out == 0);
        // The loop is left here; its own condition would still hold with nothing left and would
        // feed the stream after its end.
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    return out;
}

// A small stream that inflates past the output cap fails instead of growing without end.
TEST_F(BufferBuiltins, DecompressionStopsAtItsCap)
{
    // One byte above the limit is the smallest amount that has to fail. Being all zeros, it still
    // packs into less than 1 MiB.
    std::string bomb = DeflatedZeros(BUFFER_INFLATE_LIMIT + 1);
    EXPECT_LT(bomb.size(), 1u << 20);
    IBuffer over;
    over.WriteBytes(bomb.data(), 1, int32_t(bomb.size()));
    // Starts with a value that is not 0, so the check below shows that the failure itself reset
    // the length.
    int32_t out = 7;
    std::string printed = Printed([&] { EXPECT_EQ(over.Decompress(&out), nullptr); });
    EXPECT_EQ(out, 0);
    EXPECT_EQ(printed.rfind("inflate failed with error:", 0), 0u) << printed;

    std::string fine = DeflatedZeros(5 << 20);
    IBuffer small;
    small.WriteBytes(fine.data(), 1, int32_t(fine.size()));
    // On success the caller owns the bytes and frees them through the memory manager.
    uint8_t* bytes = small.Decompress(&out);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(out, 5 << 20) << "well below the cap, any size inflates";
    MemoryManager::Free(bytes);
}

TEST_F(BufferBuiltins, SavingAndLoadingFiles)
{
    double id = Create(100, BUFFER_FIXED);
    // Writing at offset 9 extends the used region to ten bytes although the size is 100, and a
    // save covers the used region: nine zeros and the "A".
    Call("buffer_poke", {V_Real(id), V_Real(9), V_Real(BUFFER_U8), V_Real(0x41)});
    RValue name = V_String("out.bin");
    EXPECT_EQ(Real("buffer_save", {V_Real(id), name}), 0);
    EXPECT_EQ(ReadWholeFile(SavedPath("out.bin")), std::string(9, '\0') + "A");

    RValue other = V_String("ext.bin");
    // The offset -5 becomes 0 and the size -1 means everything used.
    Call("buffer_save_ext", {V_Real(id), other, V_Real(-5), V_Real(-1)});
    EXPECT_EQ(ReadWholeFile(SavedPath("ext.bin")).size(), 10u) << "the whole used region";
    // Offset 50 lies inside the buffer but beyond the ten used bytes, so it is pulled back to 9.
    Call("buffer_save_ext", {V_Real(id), other, V_Real(50), V_Real(-1)});
    EXPECT_EQ(ReadWholeFile(SavedPath("ext.bin")), "A") << "past the used region: the last used byte";

    // A name the save area refuses is a failed write.
    RValue outside = V_String("../../escape.bin");
    EXPECT_EQ(Real("buffer_save", {V_Real(id), outside}), -1);
    RValue_Release(&outside);

    std::string fifty(50, 'x');
    // The first byte differs from the rest, so the partial loads below show whether the file was
    // read from its start.
    fifty[0] = 'a';
    std::ofstream(SavedPath("fifty.bin"), std::ios::binary) << fifty;
    RValue fiftyName = V_String("fifty.bin");
    double loaded = Real("buffer_load", {fiftyName});
    ASSERT_GE(loaded, 0);
    const IBuffer* l = Buffer_Get(int32_t(loaded));
    EXPECT_EQ(l->m_size, 50);
    EXPECT_EQ(l->m_usedSize, 50);
    // A loaded buffer is rewound, so that the first read starts with the file's first byte.
    EXPECT_EQ(l->m_position, 0);
    EXPECT_EQ(l->m_type, BUFFER_GROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l->m_data), 50), fifty);

    double partial = Create(4, BUFFER_FIXED);
    // Two bytes from the start of the file go to offset 1 of the buffer, leaving offsets 0 and 3
    // at zero.
    Call("buffer_load_partial", {V_Real(partial), fiftyName, V_Real(0), V_Real(2), V_Real(1)});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(int32_t(partial))->m_data), 4),
              std::string("\0ax\0", 4));
    // A copy refused at an offset past the end still counts as a load.
    EXPECT_TRUE(Buffer_Get(int32_t(partial))->Load("fifty.bin", 0, -1, 9));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(int32_t(partial))->m_data), 4),
              std::string("\0ax\0", 4));
    double ring = Create(3, BUFFER_WRAP);
    // Byte i of the file lands at offset (2 + i) modulo 3. The "a" first goes to offset 2 and is
    // overwritten three bytes later, so only "x" remains.
    Call("buffer_load_ext", {V_Real(ring), fiftyName, V_Real(2)});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(int32_t(ring))->m_data), 3), "xxx")
        << "the file went round the wrap buffer, its last bytes staying";

    // Both numbers are kept because a failed load must neither leave a buffer behind nor enlarge
    // the table.
    int32_t tableSize = Buffer_GetTableSize();
    int32_t live = Buffer_CountLive();
    RValue missing = V_String("missing.bin");
    std::string printed = Printed([&] { EXPECT_EQ(Real("buffer_load", {missing}), -1); });
    EXPECT_EQ(printed, "ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n");
    EXPECT_EQ(Buffer_CountLive(), live);
    EXPECT_EQ(Buffer_GetTableSize(), tableSize);

    IBuffer untouched(4, BUFFER_GROW, 1);
    // Web addresses are not loaded by this call. It gives false and leaves the size and the used
    // bytes as they were.
    EXPECT_FALSE(untouched.Load("http://x", 0, -1, 0));
    EXPECT_FALSE(untouched.Load("https://x", 0, -1, 0));
    EXPECT_EQ(untouched.m_size, 4);
    EXPECT_EQ(untouched.m_usedSize, 0);
    // The builtins leave their arguments alone, so the test releases each string it made, once,
    // after its last use.
    RValue_Release(&name);
    RValue_Release(&other);
    RValue_Release(&fiftyName);
    RValue_Release(&missing);
}

} // namespace

namespace {

// The rows enter the function table in the family's order with their argument counts; compiled code
// names them by index.
TEST(BufferRegistration, RowsInOrderWithTheirArgumentCounts)
{
    // An empty table makes the first row added here index 0, which the comparison by index relies
    // on.
    Code_Function_Free();
    RegisterBufferRows();
    // A row inserted, dropped or moved shifts the index of all rows after it, so this list has to
    // change together with the registration.
    const std::pair<const char*, int32_t> rows[] = {
        {"buffer_create", 3}, {"buffer_delete", 1}, {"buffer_write", 3}, {"buffer_read", 2}, {"buffer_poke", 4},
        {"buffer_peek", 3}, {"buffer_seek", 3}, {"buffer_save", 2}, {"buffer_save_ext", 4}, {"buffer_load", 1},
        {"buffer_load_ext", 3}, {"buffer_load_partial", 5}, {"buffer_save_async", 4}, {"buffer_load_async", 4},
        {"buffer_async_group_begin", 1}, {"buffer_async_group_end", 0}, {"buffer_async_group_option", 2},
        {"buffer_copy", 5}, {"buffer_exists", 1}, {"buffer_get_type", 1}, {"buffer_get_alignment", 1},
        {"buffer_fill", 5}, {"buffer_get_size", 1}, {"buffer_tell", 1}, {"buffer_resize", 2}, {"buffer_md5", 3},
        {"buffer_sha1", 3}, {"buffer_crc32", 3}, {"buffer_base64_encode", 3}, {"buffer_base64_decode", 1},
        {"buffer_base64_decode_ext", 3}, {"buffer_sizeof", 1}, {"buffer_get_address", 1}, {"buffer_get_surface", 3},
        {"buffer_set_surface", 3}, {"buffer_create_from_vertex_buffer", 3}, {"buffer_create_from_vertex_buffer_ext", 5},
        {"buffer_copy_from_vertex_buffer", 5}, {"buffer_compress", 3},
        {"buffer_decompress", 1},
    };
    // Stops the test on a different count, since the loop would otherwise read rows that were
    // never added.
    ASSERT_EQ(Code_Function_Count(), int32_t(std::size(rows)));
    for (int32_t i = 0; i < int32_t(std::size(rows)); i++) {
        EXPECT_STREQ(g_BuiltinFunctions.rows[i].name, rows[i].first) << i;
        EXPECT_EQ(Code_Function_GetArgCount(i), rows[i].second) << rows[i].first;
    }
    // Leaves the table empty, so that later tests do not depend on rows added by this one.
    Code_Function_Free();
}

} // namespace

// Header readers: a file in the save area or Base64 text starting with "BUFF" and version 1 gives its
// 20 header bytes; other magic, other versions, short data, web addresses and missing files give false.
TEST_F(BufferBuiltins, ContainerHeadersFromFilesAndBase64)
{
    // Five parts of four bytes, numbers with the low byte first: the magic, the version 1 and the
    // words 7, 8 and 9. The explicit lengths keep the zero bytes, which would otherwise end the
    // text. The "body" behind them must not matter to the reader.
    const std::string good = std::string("BUFF") + std::string("\x01\0\0\0", 4) + std::string("\x07\0\0\0", 4)
        + std::string("\x08\0\0\0", 4) + std::string("\x09\0\0\0", 4) + "body";
    std::string badMagic = good, badVersion = good;
    badMagic[0] = 'C';
    badVersion[4] = 2;
    const struct {
        const char* name;
        std::string bytes;
        bool found;
    } files[] = {
        {"good.bin", good, true},
        {"magic.bin", badMagic, false},
        {"version.bin", badVersion, false},
        {"short.bin", good.substr(0, 19), false},
    };
    for (const auto& f : files) {
        std::ofstream(SavedPath(f.name), std::ios::binary) << f.bytes;
        BufferFileHeader header{};
        EXPECT_EQ(Buffer_ReadHeader(f.name, &header), f.found) << f.name;
        if (f.found) {
            EXPECT_EQ(header.magic, BUFFER_HEADER_MAGIC);
            EXPECT_EQ(header.words[0], 7u);
            EXPECT_EQ(header.words[2], 9u);
        }
        // The same bytes as Base64 text, through the buffer's own encoder.
        double id = Holding(f.bytes);
        RValue text{};
        Buffer_Get(int32_t(id))->Base64Encode(&text, 0, -1);
        BufferFileHeader fromText{};
        EXPECT_EQ(Buffer_ReadHeaderFromBase64(text.str->text, &fromText), f.found) << f.name;
        if (f.found) {
            // The header in memory equals the first 20 bytes of the file, so the structure's
            // layout has to match the stored form without padding.
            EXPECT_EQ(std::memcmp(&fromText, good.data(), 20), 0);
        }
        RValue_Release(&text);
    }
    BufferFileHeader header{};
    // The file good.bin exists by now; the web prefix alone is enough to refuse the first two
    // names.
    for (const char* refused : {"http://good.bin", "https://good.bin", "missing.bin"})
        EXPECT_FALSE(Buffer_ReadHeader(refused, &header)) << refused;
    EXPECT_FALSE(Buffer_ReadHeaderFromBase64("", &header));
}

// Region copies: the used region's cut without wrap; with wrap from the offset modulo the size, round
// the end as often as the count asks, count < 0 meaning the size.
TEST_F(BufferBuiltins, CopyRegionCutsOrWraps)
{
    double id = Holding("abcdef", BUFFER_WRAP);
    IBuffer* b = Buffer_Get(int32_t(id));
    const struct {
        int32_t offset, count;
        bool wrap;
        const char* bytes;
    } cases[] = {
        {1, 3, false, "bcd"},
        {-5, -1, false, "abcdef"},
        {4, 10, false, "ef"},
        {9, 1, false, "f"},
        {4, 4, true, "efab"},
        {-1, 3, true, "fab"},
        {2, -1, true, "cdefab"},
        {0, 14, true, "abcdefabcdefab"},
    };
    for (const auto& c : cases) {
        // Both outputs start with values that no case expects, so a copy that did not set them
        // would be noticed.
        uint8_t* bytes = nullptr;
        int32_t length = -1;
        ASSERT_TRUE(b->CopyRegion(&bytes, &length, c.offset, c.count, c.wrap)) << c.offset << " " << c.count;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), c.bytes)
            << c.offset << " " << c.count << " wrap " << c.wrap;
        // The copy belongs to the caller, for each call that gave true.
        MemoryManager::Free(bytes);
    }
    int32_t length = 0;
    uint8_t* bytes = nullptr;
    // Without a place for either the bytes or the length, the call gives false and there is
    // nothing to free.
    EXPECT_FALSE(b->CopyRegion(nullptr, &length, 0, 1, false));
    EXPECT_FALSE(b->CopyRegion(&bytes, nullptr, 0, 1, true));
}

TEST_F(BufferBuiltins, BuffersAreFoundByTheirBytes)
{
    double first = Create(8, BUFFER_FIXED), second = Create(8, BUFFER_GROW);
    // The search compares addresses, not contents: both buffers hold the same zeros, yet each is
    // found by its own start.
    EXPECT_EQ(Buffer_FindByData(Buffer_Get(int32_t(second))->m_data), Buffer_Get(int32_t(second)));
    EXPECT_EQ(Buffer_FindByData(Buffer_Get(int32_t(first))->m_data), Buffer_Get(int32_t(first)));
    EXPECT_EQ(Buffer_FindByData(Buffer_Get(int32_t(first))->m_data + 1), nullptr) << "only the start counts";
    EXPECT_EQ(Buffer_FindByData(nullptr), nullptr);
    // This leaves an empty slot before the second buffer, which the next search has to pass over.
    Call("buffer_delete", {V_Real(first)});
    // The address of a local variable is a valid pointer that no buffer has as its start.
    int32_t freed = 0;
    EXPECT_EQ(Buffer_FindByData(&freed), nullptr);
}
