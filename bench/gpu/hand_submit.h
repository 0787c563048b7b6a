// The hand-written minimal submit that the batch benchmarks measure against: 100,000 textured 24-byte
// quads a frame in one client-side array, the default textured program's three attribute pointers and one
// glDrawArrays.
#pragma once
#include <vector>

#include <benchmark/benchmark.h>

#include "gpu/batch.h"
#include "gpu/default_shaders.h"
#include "gpu/gl_api.h"
#include "gpu/shader_manager.h"

constexpr int32_t BENCH_QUADS = 100000;

// Quad i: 2 × 2 pixels on a 320 × 240 grid, the whole texture, opaque white.
inline void Bench_Quad(BatchVertex* v, int32_t i)
{
    float x = float(i % 320), y = float((i / 320) % 240);
    v[0] = BatchVertex{0.0f, 0.0f, 0xFFFFFFFFu, x, y, 0.0f};
    v[1] = BatchVertex{1.0f, 0.0f, 0xFFFFFFFFu, x + 2.0f, y, 0.0f};
    v[2] = BatchVertex{1.0f, 1.0f, 0xFFFFFFFFu, x + 2.0f, y + 2.0f, 0.0f};
    v[3] = v[2];
    v[4] = BatchVertex{0.0f, 1.0f, 0xFFFFFFFFu, x, y + 2.0f, 0.0f};
    v[5] = v[0];
}

// Writes the quads and draws them; CPU submission only, the glFinish after each frame outside the timing.
inline void Bench_HandSubmit(benchmark::State& state)
{
    static std::vector<BatchVertex> vertices(size_t(BENCH_QUADS) * 6);
    ShaderProgram* p = ShaderManager_Get(g_DefaultShaders.textured[0]);
    if (p == nullptr) {
        state.SkipWithError("no default program");
        return;
    }
    for (auto _ : state) {
        for (int32_t i = 0; i < BENCH_QUADS; i++)
            Bench_Quad(&vertices[size_t(i) * 6], i);
        ShaderManager_UseProgram(uint32_t(p->program));
        const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
        glEnableVertexAttribArray(GLuint(p->attrPosition));
        glEnableVertexAttribArray(GLuint(p->attrColour));
        glEnableVertexAttribArray(GLuint(p->attrTexcoord));
        glVertexAttribPointer(GLuint(p->attrPosition), 3, GL_FLOAT, GL_FALSE, 24, base + 12);
        glVertexAttribPointer(GLuint(p->attrColour), 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, base + 8);
        glVertexAttribPointer(GLuint(p->attrTexcoord), 2, GL_FLOAT, GL_FALSE, 24, base);
        glDrawArrays(GL_TRIANGLES, 0, BENCH_QUADS * 6);
        glDisableVertexAttribArray(GLuint(p->attrPosition));
        glDisableVertexAttribArray(GLuint(p->attrColour));
        glDisableVertexAttribArray(GLuint(p->attrTexcoord));
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
