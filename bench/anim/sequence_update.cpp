// One SequenceManager_Update of 1,000 playing instances on a room's sequence elements, each playing a
// sequence of 8 tracks (two graphic tracks, each with real sub-tracks for position, scale and rotation
// whose keys follow a Catmull-Rom curve), heads moving every step; against a plain loop of the same
// maths: the 10 channel values of the 6 parameter tracks by binary search and interpolation over the
// same baked samples, and the element's and the 2 nodes' matrices built and multiplied.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "anim/anim_curve.h"
#include "anim/anim_setup.h"
#include "anim/sequence.h"
#include "anim/sequence_eval.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "core/memory_manager.h"
#include "os/timing.h"
#include "room/layer_manager.h"
#include "room_record/layer.h"
#include "room_record/room.h"

namespace {

// Compares a full sequence update with the bare arithmetic behind it. The World constructor builds
// a curve, a sequence and a room full of elements, runs one update so that the samples get baked,
// then copies those samples into rows. TheWorld builds it once, before the timed loop of whichever
// benchmark asks first. BM_SequenceUpdate then steps the real room, while BM_PlainCurveMaths reads
// only the copied rows and its own copy of the heads, so the two do not disturb each other.
constexpr int INSTANCE_COUNT = 1000;
constexpr float LENGTH = 60.0f;

struct Parameter {
    int32_t number;
    int32_t channels;
};
constexpr Parameter PARAMETERS[3] = {{14, 2}, {15, 2}, {8, 1}}; // position, scale, rotation

struct World {
    CRoom room;
    CSequence* sequence = nullptr;
    std::vector<CSequenceBaseTrack*> realTracks; // the 6 parameter tracks, graphic by graphic
    std::vector<std::vector<CurveSample>> rows;  // their baked samples, 10 rows
    // Head positions as they were before the first update, in instance order.
    std::vector<float> heads;

    World()
    {
        CLayerManager::InitPools();
        FrameTimer_SetFPS(&g_GameTimer, 60.0);
        CAnimCurve* curve = AnimCurveManager_NewCurve();
        auto* channel = new CAnimCurveChannel();
        channel->type = ANIMCURVE_CATMULL_ROM;
        channel->iterations = 16;
        CCurvePoint* points[5];
        const float values[5] = {0, 5, -3, 8, 2};
        for (int i = 0; i < 5; i++) {
            points[i] = new CCurvePoint();
            points[i]->position = float(i) / 4.0f;
            points[i]->value = values[i];
        }
        channel->SetPoints(points, 5);
        curve->SetChannels(&channel, 1);

        sequence = new CSequence();
        sequence->length = LENGTH;
        sequence->loopMode = SEQUENCE_LOOP_REPEAT;
        sequence->playbackSpeedType = 1;
        sequence->playbackSpeed = 1.0f;
        SequenceManager_AddSequence(sequence);
        for (int g = 0; g < 2; g++) {
            CSequenceBaseTrack* graphic = SequenceTrack_New(TRACK_GRAPHIC);
            SequenceTrack_AddKeyframe(graphic, 0.0f, LENGTH, -1.0f);
            for (const Parameter& p : PARAMETERS) {
                CSequenceBaseTrack* real = SequenceTrack_New(TRACK_REAL);
                real->subType = p.number;
                real->interpolation = 1;
                // One key per channel goes into the map, so a position or scale track gets
                // channels 0 and 1 and a rotation track only channel 0. All the keys point at the
                // same curve.
                ChannelMap map{};
                for (int32_t c = 0; c < p.channels; c++) {
                    auto* data = new CTrackKeyBase(TRACK_REAL);
                    data->channel = c;
                    data->value = 1.0f;
                    data->curveIndex = curve->index;
                    ChannelMap_Insert(&map, c, data);
                }
                // A single keyframe spans the whole 60 units, so a head anywhere in the sequence
                // falls inside it.
                real->keyframes->AddKeyframe(0.0f, LENGTH, false, false, &map);
                graphic->AddTrack(real);
                realTracks.push_back(real);
            }
            sequence->AddTrack(graphic);
        }
        CLayer* layer = CLayerManager::AddLayer(&room, 0, "Sequences");
        for (int i = 0; i < INSTANCE_COUNT; i++) {
            CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
            e->sequenceIndex = sequence->index;
            // Heads start spread from 0.25 to 59.25, so the instances do not all read the same
            // place in the curves.
            e->headPosition = float(i % 60) + 0.25f;
            e->speedScale = 1.0f;
            e->xscale = e->yscale = 1.0f;
            e->alpha = 1.0f;
            e->blend = 0xFFFFFF;
            // Elements stand on a grid 40 wide with 16 units between them: instance 45 is at x =
            // 80, y = 16.
            e->x = float(i % 40) * 16.0f;
            e->y = float(i / 40) * 16.0f;
            CLayerManager::AddElement(&room, layer, e, true);
            heads.push_back(e->headPosition);
        }
        SequenceManager_Update(&room); // nodes made, samples baked
        // Rows can be copied only after the update above has baked them. The order is graphic,
        // then parameter, then channel, which gives 2 + 2 + 1 = 5 rows for each graphic.
        // BM_PlainCurveMaths relies on this when it indexes with g * 5 + r; row 7, for example, is
        // the first scale channel of the second graphic.
        for (CSequenceBaseTrack* real : realTracks)
            for (int32_t c = 0; c < real->rowCount; c++)
                if (real->rows[c].count > 0)
                    rows.emplace_back(real->rows[c].samples, real->rows[c].samples + real->rows[c].count);
    }
};

World& TheWorld()
{
    static World world; // never collected: no collection runs here
    return world;
}

void BM_SequenceUpdate(benchmark::State& state)
{
    World& w = TheWorld();
    // The two snapshots enclose only the timed loop, so the blocks made while building the world
    // are not counted.
    MemoryStats before = MemoryManager::GetStats();
    for (auto _ : state)
        SequenceManager_Update(&w.room);
    MemoryStats after = MemoryManager::GetStats();
    // Live blocks and bytes stay where they were: the steady update keeps nothing it allocates.
    state.counters["blocks_grown"] = double(after.blockCount - before.blockCount);
    state.counters["bytes_grown"] = double(after.bytesInUse - before.bytesInUse);
}

// Clamps to the first and last sample, and otherwise interpolates between the two around the
// position. The early returns also guard the search: past them the position lies strictly between
// the first and last x, so upper_bound can return neither begin nor end, and both after - 1 and
// after can be read.
float Lookup(const std::vector<CurveSample>& samples, float position)
{
    if (samples.size() == 1 || position <= samples.front().x)
        return samples.front().y;
    if (position >= samples.back().x)
        return samples.back().y;
    auto after = std::upper_bound(samples.begin(), samples.end(), position,
        [](float p, const CurveSample& s) { return p < s.x; });
    return CurveSample_Between(*(after - 1), *after, position);
}

void BM_PlainCurveMaths(benchmark::State& state)
{
    World& w = TheWorld();
    // A copy, because the library may call this function several times while it settles on an
    // iteration count, and each call should start from the same heads.
    std::vector<float> heads = w.heads;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < INSTANCE_COUNT; i++) {
            float& head = heads[size_t(i)];
            // The same step for each iteration, wrapped at the sequence's length: 59.25 becomes
            // 60.25 and then 0.25. One subtraction is enough because a head is below 60 before the
            // step.
            head += 1.0f;
            if (head >= LENGTH)
                head -= LENGTH;
            Matrix world, step, product;
            Matrix_BuildTranslation(&world, float(i % 40) * 16.0f, float(i / 40) * 16.0f, 0.0f);
            for (int g = 0; g < 2; g++) {
                float v[5];
                // Fills v with position x and y, scale x and y, and rotation, in the order the
                // rows were collected.
                for (int r = 0; r < 5; r++)
                    v[r] = Lookup(w.rows[size_t(g * 5 + r)], head);
                Matrix node;
                Matrix_Identity(&node);
                TrackEvalNode::BuildMatrix(&node, v[0], v[1], v[2], v[3], v[4], 0.0f, 0.0f);
                Matrix_Multiply(&product, &node, &world);
                step = product;
                // Adding one element of each product to the sum makes the result depend on the
                // matrix work, so it cannot be optimised away.
                sum += step.m[12];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_SequenceUpdate);
BENCHMARK(BM_PlainCurveMaths);

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {{"BM_SequenceUpdate", "BM_PlainCurveMaths", 3.0}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
