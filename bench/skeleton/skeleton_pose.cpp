// SkeletonInstance_Update with the next frame on each of 100 records of a 30-bone skeleton (rotate and
// translate timelines of 10 Bézier keys per bone, one bounding box), against a plain loop computing the
// same 100 × 30 world matrices from stored local values with cos and sin, in the same run. A second case
// poses the same skeleton with a two-bone ik, a one-bone ik and a transform constraint.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/game_file.h"
#include "os/timing.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "instance/skeleton_state.h"

namespace {

// Writes a skeleton as JSON text, reads it into data shared by a set of instances, and poses those
// instances in each timed iteration. Both library cases run through Records_Step and differ only
// in which of two static Records they step; the plain loop keeps its own flat array and calls
// nothing from the library. Both sides use the same tree, in which bone i hangs from bone (i - 1)
// / 2, so a parent comes before its children. main pairs each library case with the plain loop and
// leaves the running and the exit status to Bench_Main.
constexpr int BONE_COUNT = 30;
constexpr int RECORD_COUNT = 100;
constexpr int KEY_COUNT = 10;

// The two ik constraints bend b3 and its child b7 toward b20 and turn b5 toward b29; the transform
// constraint pulls b2 halfway to b1's world transform.
const char* const CONSTRAINTS = R"("ik": [{"name": "arm", "bones": ["b3", "b7"], "target": "b20", "softness": 2},
    {"name": "look", "bones": ["b5"], "target": "b29", "stretch": true}],
    "transform": [{"name": "copy", "bones": ["b2"], "target": "b1", "rotateMix": 0.5, "translateMix": 0.5,
    "scaleMix": 0.5, "shearMix": 0.5}], )";

std::string SkeletonText(bool constrained)
{
    std::string bones = "{\"name\": \"b0\"}", timelines;
    // Bone 7 gets parent (7 - 1) / 2 = 3 and rotation 49. The "arm" ik relies on this, since it
    // names b3 and b7 as parent and child; changing the tree means changing CONSTRAINTS too.
    for (int i = 1; i < BONE_COUNT; i++)
        bones += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string((i - 1) / 2)
                 + "\", \"x\": 4, \"y\": 1, \"rotation\": " + std::to_string(i * 7) + "}";
    for (int i = 0; i < BONE_COUNT; i++) {
        std::string rotate, translate;
        for (int k = 0; k < KEY_COUNT; k++) {
            std::string time = std::to_string(k * 0.1), sep = k ? ", " : "";
            std::string curve = ", \"curve\": [0.25, 0.1, 0.75, 0.9]";
            // The angle varies by key and by bone: key 3 of bone 5 gives (111 + 5) % 90 = 26.
            rotate += sep + "{\"time\": " + time + ", \"angle\": " + std::to_string((k * 37 + i) % 90) + curve + "}";
            translate += sep + "{\"time\": " + time + ", \"x\": " + std::to_string(k % 3) + ", \"y\": "
                         + std::to_string(k % 4) + curve + "}";
        }
        timelines += std::string(i ? ", " : "") + "\"b" + std::to_string(i) + "\": {\"rotate\": [" + rotate
                     + "], \"translate\": [" + translate + "]}";
    }
    // CONSTRAINTS ends in a comma and a space so that it can be spliced in before "slots"; without
    // constraints the empty text leaves the JSON valid.
    return "{\"bones\": [" + bones + "], " + (constrained ? CONSTRAINTS : "") + "\"slots\": [{\"name\": \"hit\", \"bone\": \"b3\", \"attachment\": \"box\"}], "
           "\"skins\": {\"default\": {\"hit\": {\"box\": {\"type\": \"boundingbox\", \"vertexCount\": 4, "
           "\"vertices\": [0, 0, 8, 0, 8, 8, 0, 8]}}}}, \"animations\": {\"move\": {\"bones\": {" + timelines + "}}}}";
}

struct Records {
    SkeletonData* data = nullptr;
    std::vector<SkeletonInstance> records;
    float frame = 0;
    explicit Records(bool constrained)
    {
        GameData_NewFormat = true;
        FrameTimer_SetFPS(&g_GameTimer, 60);
        std::string text = SkeletonText(constrained);
        char error[256];
        data = SkeletonData_Read(text.data(), int64_t(text.size()), nullptr, error);
        if (!data) {  // a bench over nothing would report a meaningless ratio
            std::fprintf(stderr, "skeleton_pose: %s\n", error);
            std::exit(1);
        }
        // Sized once, before the loop below takes any address, so the pointers given to
        // SkeletonInstance_Build are not moved by a later growth.
        records.resize(RECORD_COUNT);
        for (SkeletonInstance& r : records) {
            r = SkeletonInstance{};
            r.currentAnimation = -1;
            SkeletonInstance_Build(&r, data);
        }
    }
};

Records& TheRecords(bool constrained)
{
    // Both variants are built on the first call, whichever is asked for. Records_Step makes that
    // call before its timed loop, so reading and building stay out of the measurement.
    static Records plain(false), withConstraints(true);  // live for the run
    return constrained ? withConstraints : plain;
}

void Records_Step(benchmark::State& state, bool constrained)
{
    Records& r = TheRecords(constrained);
    for (auto _ : state) {
        // The frame is kept in the Records, so it goes on counting when the library calls the
        // benchmark again with another iteration count.
        r.frame += 1;
        for (SkeletonInstance& record : r.records)
            SkeletonInstance_Update(&record, nullptr, nullptr, r.frame, 100, 200, 1, 1, 0);
        benchmark::DoNotOptimize(r.records[RECORD_COUNT - 1].skeleton);
    }
}

// The world matrix takes a local point (x, y) to (a * x + b * y + worldX, c * x + d * y + worldY).
// parent is an index within one skeleton, -1 for the root.
struct PlainBone {
    int parent;
    float x, y, rotation, scaleX, scaleY;
    float a, b, c, d, worldX, worldY;
};

void BM_PlainWorldMatrices(benchmark::State& state)
{
    std::vector<PlainBone> bones(size_t(RECORD_COUNT * BONE_COUNT));
    for (int r = 0; r < RECORD_COUNT; r++)
        for (int i = 0; i < BONE_COUNT; i++)
            bones[size_t(r * BONE_COUNT + i)] = PlainBone{i ? (i - 1) / 2 : -1, 4, 1, float(i * 7), 1, 1, 0, 0, 0, 0, 0, 0};
    float turn = 0;
    for (auto _ : state) {
        turn += 0.5f;
        for (int r = 0; r < RECORD_COUNT; r++) {
            // Bone i of record r sits at r * BONE_COUNT + i, so record 2 starts at 60 and its
            // parent indexes count from there.
            PlainBone* skeleton = &bones[size_t(r * BONE_COUNT)];
            for (int i = 0; i < BONE_COUNT; i++) {
                PlainBone& b = skeleton[i];
                float radians = (b.rotation + turn) * 0.017453292f;
                float cs = std::cos(radians), sn = std::sin(radians);
                float la = cs * b.scaleX, lb = -sn * b.scaleY, lc = sn * b.scaleX, ld = cs * b.scaleY;
                if (b.parent < 0) {
                    b.a = la, b.b = lb, b.c = lc, b.d = ld, b.worldX = b.x + 100, b.worldY = b.y + 200;
                } else {
                    const PlainBone& p = skeleton[b.parent];
                    // World is parent times local. The parent has a lower index, so its matrix
                    // already belongs to this iteration; visiting bones in another order would mix
                    // in the previous turn's values.
                    b.a = p.a * la + p.b * lc;
                    b.b = p.a * lb + p.b * ld;
                    b.c = p.c * la + p.d * lc;
                    b.d = p.c * lb + p.d * ld;
                    b.worldX = p.a * b.x + p.b * b.y + p.worldX;
                    b.worldY = p.c * b.x + p.d * b.y + p.worldY;
                }
            }
        }
        benchmark::DoNotOptimize(bones.data());
        // Makes the compiler treat the stored matrices as read, so it cannot drop the work.
        benchmark::ClobberMemory();
    }
}

} // namespace

void BM_SkeletonInstanceUpdate(benchmark::State& state)
{
    Records_Step(state, false);
}

void BM_SkeletonConstrainedUpdate(benchmark::State& state)
{
    Records_Step(state, true);
}

BENCHMARK(BM_SkeletonInstanceUpdate);
BENCHMARK(BM_SkeletonConstrainedUpdate);
BENCHMARK(BM_PlainWorldMatrices);

int main(int argc, char** argv)
{
    // The names must match the registered functions exactly. A median above 3.0 is printed as
    // missed but does not by itself change the exit status.
    const RatioTarget targets[] = {{"BM_SkeletonInstanceUpdate", "BM_PlainWorldMatrices", 3.0},
        {"BM_SkeletonConstrainedUpdate", "BM_PlainWorldMatrices", 3.0}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
