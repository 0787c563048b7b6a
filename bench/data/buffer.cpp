// IBuffer typed writes and reads of u8, u32 and f64 against memcpy into and out of a pre-sized vector of
// bytes, the values converted between the script's number and the type as any typed writer and reader
// must: the cost of alignment, kind and type handling per value.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/rvalue.h"
#include "data/buffer.h"
#include "ratio_reporter.h"

namespace {

// Values per pass; one benchmark iteration handles all of them.
constexpr int VALUES = 4096;

// Any type other than u8 and u32 is taken as 8 bytes wide, so callers must pass one of the three
// types used here.
int32_t SizeOfType(int32_t type)
{
    return type == BUFFER_U8 ? 1 : type == BUFFER_U32 ? 4 : 8;
}

// The values as scripts hand them over, and their encoded bytes for the baseline.
struct Values {
    // The two vectors run in parallel: value i has its encoding at byte i * n of bytes, so for u32
    // value 3 starts at byte 12.
    std::vector<RValue> values;
    std::vector<uint8_t> bytes;
    explicit Values(int32_t type)
    {
        int32_t n = SizeOfType(type);
        for (int i = 0; i < VALUES; i++) {
            RValue v;
            // The f64 values are 0, 0.5, 1 and so on up to 2047.5. The integer ones come from a
            // 32-bit product that wraps, cut down to the type's range so that the conversions
            // below lose nothing: for u8, i = 1 gives 2654435761 % 256 = 177.
            v.real = type == BUFFER_F64 ? i * 0.5 : double((i * 2654435761u) % (type == BUFFER_U8 ? 256u : 4294967296u));
            v.flags = 0;
            v.kind = VALUE_REAL;
            values.push_back(v);
            uint8_t encoded[8];
            if (type == BUFFER_U8)
                encoded[0] = uint8_t(v.real);
            else if (type == BUFFER_U32) {
                uint32_t u = uint32_t(v.real);
                std::memcpy(encoded, &u, 4);
            } else
                std::memcpy(encoded, &v.real, 8);
            // Just the first n bytes of encoded were set, so no more than those are appended.
            bytes.insert(bytes.end(), encoded, encoded + n);
        }
    }
};

// One number as the type's bytes, the way a plain writer converts it.
inline void EncodeNumber(int32_t type, double x, uint8_t* to)
{
    // The number passes through int64_t because converting a negative or too large double straight
    // to an unsigned type is undefined. This way it wraps: 300 is stored in a u8 as 44, and -1 as
    // 255.
    if (type == BUFFER_U8) {
        *to = uint8_t(int64_t(x));
    } else if (type == BUFFER_U32) {
        uint32_t u = uint32_t(int64_t(x));
        std::memcpy(to, &u, 4);
    } else {
        std::memcpy(to, &x, 8);
    }
}

// The type's bytes as a value, the way a plain reader hands it over.
inline void DecodeNumber(int32_t type, const uint8_t* from, RValue* out)
{
    // The kind follows the range: a u8 fits an int32 value, but a u32 can reach 4294967295, which
    // needs the int64 kind. Both write the whole 64-bit payload, so no old upper bits remain.
    if (type == BUFFER_U8) {
        out->v64 = *from;
        out->kind = VALUE_INT32;
    } else if (type == BUFFER_U32) {
        uint32_t u;
        std::memcpy(&u, from, 4);
        out->v64 = u;
        out->kind = VALUE_INT64;
    } else {
        std::memcpy(&out->real, from, 8);
        out->kind = VALUE_REAL;
    }
    out->flags = 0;
}

void BM_VectorWrite(benchmark::State& state)
{
    int32_t type = int32_t(state.range(0));
    int32_t n = SizeOfType(type);
    Values source(type);
    // Sized in full up front, so the timed loop has no growth to pay for.
    std::vector<uint8_t> out(size_t(VALUES) * size_t(n));
    for (auto _ : state) {
        size_t at = 0;
        for (const RValue& v : source.values) {
            uint8_t encoded[8];
            EncodeNumber(type, v.real, encoded);
            std::memcpy(out.data() + at, encoded, size_t(n));
            at += size_t(n);
            // Hiding the offset from the compiler after each value stops it from merging the loop
            // into one bulk copy, which would no longer be a per-value baseline.
            benchmark::DoNotOptimize(at);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VectorWrite)->Arg(BUFFER_U8)->Arg(BUFFER_U32)->Arg(BUFFER_F64);

void BM_VectorRead(benchmark::State& state)
{
    int32_t type = int32_t(state.range(0));
    int32_t n = SizeOfType(type);
    Values source(type);
    for (auto _ : state) {
        size_t at = 0;
        for (int i = 0; i < VALUES; i++) {
            uint8_t encoded[8];
            std::memcpy(encoded, source.bytes.data() + at, size_t(n));
            at += size_t(n);
            benchmark::DoNotOptimize(at);
            RValue out;
            DecodeNumber(type, encoded, &out);
            // Forces the decoded value to be produced in full, though nothing uses it.
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_VectorRead)->Arg(BUFFER_U8)->Arg(BUFFER_U32)->Arg(BUFFER_F64);

void BM_BufferWrite(benchmark::State& state)
{
    int32_t type = int32_t(state.range(0));
    int32_t kind = int32_t(state.range(1));
    Values source(type);
    // The size is exactly one pass, for f64 4096 * 8 = 32768 bytes, so neither kind is sized to
    // need more room than it starts with.
    IBuffer buffer(VALUES * SizeOfType(type), kind, 1);
    for (auto _ : state) {
        // Each pass must rewind first, or the second one would carry on from the end of the first.
        buffer.Seek(BUFFER_SEEK_START, 0);
        for (const RValue& v : source.values)
            benchmark::DoNotOptimize(buffer.Write(type, &v));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BufferWrite)->ArgsProduct({{BUFFER_U8, BUFFER_U32, BUFFER_F64}, {BUFFER_GROW, BUFFER_FIXED}});

void BM_BufferRead(benchmark::State& state)
{
    int32_t type = int32_t(state.range(0));
    int32_t kind = int32_t(state.range(1));
    Values source(type);
    IBuffer buffer(VALUES * SizeOfType(type), kind, 1);
    // Filled once before timing, so the reads find a full pass of values of the same type; the
    // seek in the loop then moves back from the end.
    for (const RValue& v : source.values)
        buffer.Write(type, &v);
    for (auto _ : state) {
        buffer.Seek(BUFFER_SEEK_START, 0);
        for (int i = 0; i < VALUES; i++) {
            RValue out;
            benchmark::DoNotOptimize(buffer.Read(type, &out));
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_BufferRead)->ArgsProduct({{BUFFER_U8, BUFFER_U32, BUFFER_F64}, {BUFFER_GROW, BUFFER_FIXED}});

} // namespace

int main(int argc, char** argv)
{
    // The suffixes are the benchmark arguments in order, type and then kind. The vector has no
    // kind, so both kinds of buffer are held against the same baseline: BM_BufferWrite/5/1 and
    // BM_BufferWrite/5/0 both go with BM_VectorWrite/5.
    const RatioTarget targets[] = {
        {"BM_BufferWrite/1/1", "BM_VectorWrite/1", 2.0},  {"BM_BufferWrite/5/1", "BM_VectorWrite/5", 2.0},
        {"BM_BufferWrite/9/1", "BM_VectorWrite/9", 2.0},  {"BM_BufferWrite/1/0", "BM_VectorWrite/1", 2.0},
        {"BM_BufferWrite/5/0", "BM_VectorWrite/5", 2.0},  {"BM_BufferWrite/9/0", "BM_VectorWrite/9", 2.0},
        {"BM_BufferRead/1/1", "BM_VectorRead/1", 2.0},   {"BM_BufferRead/5/1", "BM_VectorRead/5", 2.0},
        {"BM_BufferRead/9/1", "BM_VectorRead/9", 2.0},   {"BM_BufferRead/1/0", "BM_VectorRead/1", 2.0},
        {"BM_BufferRead/5/0", "BM_VectorRead/5", 2.0},   {"BM_BufferRead/9/0", "BM_VectorRead/9", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
