// IBuffer typed writes and reads of u8, u32 and f64 against appending the same bytes with memcpy to a
// pre-sized vector: the cost of alignment, kind and type handling per value.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/rvalue.h"
#include "data/buffer.h"
#include "ratio_reporter.h"

namespace {

// Measures the cost per value of typed buffer access. Values prepares 4,096 script values of one
// type together with their raw encoding. The baseline copies the encoded bytes one value at a
// time, while the other two benchmarks pass the same values through IBuffer::Write or read them
// back with IBuffer::Read. Each iteration starts again at the beginning, so the storage is reused.
constexpr int VALUES = 4096;

// Knows only the three types used here; anything that is neither u8 nor u32 counts as 8 bytes.
int32_t SizeOfType(int32_t type)
{
    return type == BUFFER_U8 ? 1 : type == BUFFER_U32 ? 4 : 8;
}

// The values as scripts hand them over, and their encoded bytes for the baseline.
struct Values {
    std::vector<RValue> values;
    std::vector<uint8_t> bytes;
    explicit Values(int32_t type)
    {
        int32_t n = SizeOfType(type);
        for (int i = 0; i < VALUES; i++) {
            RValue v;
            // Integer types get scattered values from a multiplication that wraps at 32 bits: for
            // u8, i = 1 gives 177 and i = 2 gives 98. All of them fit the target type and are
            // exact in a double, so the casts below lose nothing. For f64 the values go up in
            // halves, so i = 3 gives 1.5.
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
            // Only the first n bytes of encoded are set for the type, and only those are appended.
            bytes.insert(bytes.end(), encoded, encoded + n);
        }
    }
};

void BM_VectorAppend(benchmark::State& state)
{
    int32_t type = int32_t(state.range(0));
    int32_t n = SizeOfType(type);
    Values source(type);
    std::vector<uint8_t> out(size_t(VALUES) * size_t(n));
    for (auto _ : state) {
        size_t at = 0;
        for (int i = 0; i < VALUES; i++) {
            std::memcpy(out.data() + at, source.bytes.data() + size_t(i) * size_t(n), size_t(n));
            at += size_t(n);
            // Making the position visible after each value stops the compiler from merging the
            // copies into one large one, which would no longer be a cost per value.
            benchmark::DoNotOptimize(at);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VectorAppend)->Arg(BUFFER_U8)->Arg(BUFFER_U32)->Arg(BUFFER_F64);

void BM_BufferWrite(benchmark::State& state)
{
    int32_t type = int32_t(state.range(0));
    int32_t kind = int32_t(state.range(1));
    Values source(type);
    // Created with exactly the bytes that one pass writes. The seek at the top of each iteration
    // brings the position back, so later passes overwrite the same bytes.
    IBuffer buffer(VALUES * SizeOfType(type), kind, 1);
    for (auto _ : state) {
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
    // Filled once before timing, so the loop below measures reads alone.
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
    // The library builds these names from the function and its arguments: first the type, then,
    // for the buffer benchmarks, the kind. The strings therefore depend on the numeric values of
    // the BUFFER_ constants and must change with them. Both kinds of a type are set against the
    // same baseline, which takes only the type.
    const RatioTarget targets[] = {
        {"BM_BufferWrite/1/1", "BM_VectorAppend/1", 2.0},  {"BM_BufferWrite/5/1", "BM_VectorAppend/5", 2.0},
        {"BM_BufferWrite/9/1", "BM_VectorAppend/9", 2.0},  {"BM_BufferWrite/1/0", "BM_VectorAppend/1", 2.0},
        {"BM_BufferWrite/5/0", "BM_VectorAppend/5", 2.0},  {"BM_BufferWrite/9/0", "BM_VectorAppend/9", 2.0},
        {"BM_BufferRead/1/1", "BM_VectorAppend/1", 2.0},   {"BM_BufferRead/5/1", "BM_VectorAppend/5", 2.0},
        {"BM_BufferRead/9/1", "BM_VectorAppend/9", 2.0},   {"BM_BufferRead/1/0", "BM_VectorAppend/1", 2.0},
        {"BM_BufferRead/5/0", "BM_VectorAppend/5", 2.0},   {"BM_BufferRead/9/0", "BM_VectorAppend/9", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
