// Animation curves: sample tables, evaluation and the curve table.
#include "anim/anim_curve.h"
#include "anim/chunk_read.h"
#include "anim/sequence_properties.h"

#include <cmath>
#include <cstring>

#include "anim/anim_setup.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "format/game_reader.h"

namespace {

// Bakes the points of a curve channel into a table of samples that evaluation searches, and keeps
// the slot table of registered curves. BuildSamples picks a builder by the channel's type and the
// builders append through Samples_Append; change stamps, compared in UpdateSamples and Refresh,
// tell when a table is stale. A registered curve holds a slot in s_curves and is a collector root,
// so entering or leaving the table changes slot, count and root together. Loading registers curves
// the same way, then moves them to the slot of their entry in the data.
struct CurveTable {
    CAnimCurve** slots;
    int32_t count;
    int32_t capacity;
};
CurveTable s_curves;

// The Catmull-Rom builder's normalised points with the ends doubled; shared, grown, never shrunk.
struct CurveScratch {
    CurveSample* pairs;
    int32_t capacity;
};
CurveScratch s_scratch;

void Samples_Append(CAnimCurveChannel* c, float x, float y)
{
    if (c->sampleCount == c->sampleCapacity) {
        int32_t capacity = c->sampleCapacity ? c->sampleCapacity * 2 : 1;
        c->samples = static_cast<CurveSample*>(
            MemoryManager::ReAlloc(c->samples, sizeof(CurveSample) * size_t(capacity), __FILE__, __LINE__, false));
        c->sampleCapacity = capacity;
    }
    c->samples[c->sampleCount++] = CurveSample{x, y};
}

int32_t Iterations(const CAnimCurveChannel* c)
{
    // Limits the upper end only. Zero or less passes through, and the builders' loops then add
    // nothing but the final point.
    return c->iterations > ANIMCURVE_MAX_ITERATIONS ? ANIMCURVE_MAX_ITERATIONS : c->iterations;
}

double KnotInterval(CurveSample a, CurveSample b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float s = dx * dx + dy * dy;
    // Coincident points, such as the doubled ends, would give a zero interval that the blends
    // divide by; 0.0001 makes the interval 0.1 instead.
    if (s == 0.0f)
        s = 0.0001f;
    // The fourth root of the squared distance is the square root of the distance, the centripetal
    // spacing. Points 0.25 apart give 0.0625, then 0.25, then 0.5.
    return std::sqrt(std::sqrt(double(s)));
}

CurveSample Blend(double wa, CurveSample a, double wb, CurveSample b)
{
    return CurveSample{float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y)};
}

// Blends the four points around a segment in three rounds, down to one sample per step. Values are
// scaled by their range so that tall curves do not dominate the knot distances, and scaled back
// when stored. Fewer than two points leave the table empty, which evaluates to 0.
void BuildCatmullRom(CAnimCurveChannel* c)
{
    int32_t d = c->pointCount;
    if (d < 2) {
        g_pLogConsole->Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required");
        return;
    }
    float ymin = 3.4028235e38f, ymax = 1.1754944e-38f;
    for (int32_t k = 0; k < d; k++) {
        ymin = std::fmin(ymin, c->points[k]->value);
        ymax = std::fmax(ymax, c->points[k]->value);
    }
    // At least 1, so a flat curve does not divide by zero and small ranges keep their size. Values
    // from 2 to 10 give h = 8 and scale = 0.125, turning 10 into 1.
    float h = std::fmax(ymax - ymin, 1.0f);
    float scale = 1.0f / h;
    if (s_scratch.capacity < d + 2) {
        s_scratch.pairs = static_cast<CurveSample*>(
            MemoryManager::ReAlloc(s_scratch.pairs, sizeof(CurveSample) * size_t(d + 2), __FILE__, __LINE__, false));
        s_scratch.capacity = d + 2;
    }
    CurveSample* q = s_scratch.pairs;
    for (int32_t k = 0; k < d; k++)
        q[k + 1] = CurveSample{c->points[k]->position, (c->points[k]->value - ymin) * scale};
    // Point k sits at q[k + 1]; repeating the ends gives the first and last segments the outer
    // neighbours they read.
    q[0] = q[1];
    q[d + 1] = q[d];
    int32_t n = Iterations(c);
    for (int32_t j = 0; j + 1 < d; j++) {
        CurveSample p0 = q[j], p1 = q[j + 1], p2 = q[j + 2], p3 = q[j + 3];
        double t1 = KnotInterval(p0, p1);
        double t2 = t1 + KnotInterval(p1, p2);
        double t3 = t2 + KnotInterval(p2, p3);
        float previousX = p1.x;
        for (int32_t k = 0; k < n; k++) {
            // Runs from t1 up to but not including t2: with n = 4, at 0, 1/4, 1/2 and 3/4 of the
            // interval. The end comes from the next segment's first step or the append after the
            // loops.
            double s = k * ((t2 - t1) / n) + t1;
            CurveSample a1 = Blend((t1 - s) / t1, p0, s / t1, p1);
            CurveSample a2 = Blend((t2 - s) / (t2 - t1), p1, (s - t1) / (t2 - t1), p2);
            CurveSample a3 = Blend((t3 - s) / (t3 - t2), p2, (s - t2) / (t3 - t2), p3);
            CurveSample b1 = Blend((t2 - s) / t2, a1, s / t2, a2);
            CurveSample b2 = Blend((t3 - s) / (t3 - t1), a2, (s - t1) / (t3 - t1), a3);
            CurveSample point = Blend((t2 - s) / (t2 - t1), b1, (s - t1) / (t2 - t1), b2);
            // Keeps x between the previous sample and the segment's end, so a spline that swings
            // back in x does not break the order the binary search needs.
            float x = std::fmin(std::fmax(point.x, previousX), p2.x);
            previousX = x;
            Samples_Append(c, x, point.y * h + ymin);
        }
    }
    // The exact last point, free of rounding from the scaling. Three points at 16 iterations make
    // 2 * 16 + 1 = 33 samples.
    Samples_Append(c, c->points[d - 1]->position, c->points[d - 1]->value);
}

// Steps a cubic through each pair of neighbouring points, using the left point's outgoing and the
// right point's incoming handle. Nothing here holds x in order: handles that reach far enough make
// it run backwards, and BuildSamples then clears samplesOrdered so that evaluation takes the other
// search.
void BuildBezier(CAnimCurveChannel* c)
{
    int32_t d = c->pointCount;
    if (d < 2) {
        g_pLogConsole->Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required");
        return;
    }
    int32_t m = 2 * Iterations(c);
    for (int32_t i = 0; i + 1 < d; i++) {
        const CCurvePoint* p = c->points[i];
        const CCurvePoint* q = c->points[i + 1];
        float b0x = p->position, b0y = p->value;
        float b1x = p->position + p->outX, b1y = p->value + p->outY;
        float b2x = q->position + q->inX, b2y = q->value + q->inY;
        float b3x = q->position, b3y = q->value;
        for (int32_t j = 0; j < m; j++) {
            float t = float(j) * (1.0f / float(m));
            float u = 1.0f - t;
            float w0 = u * u * u, w1 = 3.0f * u * u * t, w2 = 3.0f * u * t * t, w3 = t * t * t;
            Samples_Append(c, w0 * b0x + w1 * b1x + w2 * b2x + w3 * b3x, w0 * b0y + w1 * b1y + w2 * b2y + w3 * b3y);
        }
    }
    Samples_Append(c, c->points[d - 1]->position, c->points[d - 1]->value);
}

// The curve leaves its slot and its root; nothing for a curve the table does not hold.
void Table_Remove(CAnimCurve* curve)
{
    // A null curve ends the loop at once; without that test it would match the first empty slot
    // and lower the count.
    for (int32_t i = 0; curve && i < s_curves.capacity; i++) {
        if (s_curves.slots[i] == curve) {
            s_curves.slots[i] = nullptr;
            s_curves.count--;
            GC_RemoveRoot(curve);
            return;
        }
    }
}

void Table_Grow(int32_t needed)
{
    while (s_curves.capacity < needed) {
        int32_t capacity = s_curves.capacity ? s_curves.capacity * 2 : 1;
        s_curves.slots = static_cast<CAnimCurve**>(
            MemoryManager::ReAlloc(s_curves.slots, sizeof(CAnimCurve*) * size_t(capacity), __FILE__, __LINE__, false));
        for (int32_t i = s_curves.capacity; i < capacity; i++)
            s_curves.slots[i] = nullptr;
        s_curves.capacity = capacity;
    }
}

int32_t Table_FreeSlot()
{
    // A full table doubles, so with 4 of 4 taken the result is slot 4. While count matches the
    // occupied slots, the loop below finds a gap.
    if (s_curves.count == s_curves.capacity)
        Table_Grow(s_curves.capacity + 1);
    for (int32_t i = 0; i < s_curves.capacity; i++)
        if (!s_curves.slots[i])
            return i;
    return -1;
}

} // namespace

CCurvePoint::CCurvePoint() : CSequenceBaseClass(SEQUENCE_KIND_CURVE_POINT)
{
    CurvePoint_InitPrototype(this);
}

CAnimCurveChannel::CAnimCurveChannel() : CSequenceBaseClass(SEQUENCE_KIND_CURVE_CHANNEL)
{
    AnimCurveChannel_InitPrototype(this);
}

CAnimCurveChannel::~CAnimCurveChannel()
{
    MemoryManager::Free(name);
    MemoryManager::Free(points);
    MemoryManager::Free(samples);
}

bool CAnimCurveChannel::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    for (int32_t i = 0; i < pointCount; i++)
        if (points[i])
            GC_QueueObject(points[i], false);
    return true;
}

void CAnimCurveChannel::BuildSamples()
{
    sampleCount = 0;
    if (type == ANIMCURVE_CATMULL_ROM) {
        BuildCatmullRom(this);
    } else if (type == ANIMCURVE_BEZIER) {
        BuildBezier(this);
    } else {
        // Straight lines need no extra samples. A type value outside the enum lands here as well.
        for (int32_t i = 0; i < pointCount; i++)
            Samples_Append(this, points[i]->position, points[i]->value);
    }
    // Raises the channel's stamp to its newest point, so the points just baked do not count as
    // changed at the next check.
    for (int32_t i = 0; i < pointCount; i++)
        if (points[i]->changeStamp > changeStamp)
            changeStamp = points[i]->changeStamp;
    // Evaluate's inline search reads two samples without checking, so fewer than two must leave
    // this false. One step backwards, or a NaN, clears it; equal x values are allowed.
    samplesOrdered = sampleCount >= 2;
    for (int32_t i = 1; i < sampleCount; i++)
        samplesOrdered &= samples[i - 1].x <= samples[i].x;
}

void CAnimCurveChannel::Refresh()
{
    for (int32_t i = 0; i < pointCount; i++) {
        if (points[i]->IsNewerThan(changeStamp)) {
            BuildSamples();
            return;
        }
    }
}

void CAnimCurveChannel::UpdateSamples()
{
    if (sampleCount == 0) {
        BuildSamples();
        return;
    }
    // The points are scanned once per value of the global change counter; while nothing moves that
    // counter, evaluations skip the scan.
    if (refreshStamp >= SequenceChangeCounter)
        return;
    refreshStamp = SequenceChangeCounter;
    for (int32_t i = 0; i < pointCount; i++) {
        if (points[i]->IsNewerThan(changeStamp)) {
            BuildSamples();
            return;
        }
    }
}

// Halves the range without relying on order. For unordered samples the answer depends on which
// ones are probed, so another way of halving would change the values curves give.
float CAnimCurveChannel::EvaluateUnordered(float position) const
{
    int32_t n = sampleCount;
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return samples[0].y;
    position = position > 1.0f ? 1.0f : position > 0.0f ? position : 0.0f; // NaN gives 0
    int32_t lo = 0, hi = n - 1, mid = hi / 2;
    // Ends with hi at most one past lo, which keeps lo + 1 inside the table. Samples at 0, 0.25,
    // 0.5, 0.75 and 1 with position 0.6 probe index 2, then 3, and settle on the pair 2 and 3.
    do {
        if (samples[mid].x > position)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    } while (mid != lo);
    return CurveSample_Between(samples[lo], samples[lo + 1], position);
}

void CAnimCurveChannel::SetPoints(CCurvePoint* const* list, int32_t count)
{
    // The old list goes first, so the caller must not pass the channel's own array.
    MemoryManager::Free(points);
    points = nullptr;
    pointCount = 0;
    if (count > 0) {
        points = static_cast<CCurvePoint**>(
            MemoryManager::Alloc(sizeof(CCurvePoint*) * size_t(count), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < count; i++) {
            points[i] = list[i];
            GC_WriteBarrier(this, list[i]);
        }
        pointCount = count;
    }
    // Forces a rebuild at the next evaluation whatever the stamps say.
    sampleCount = 0;
    Touch();
}

CAnimCurve::CAnimCurve() : CSequenceBaseClass(SEQUENCE_KIND_CURVE)
{
    AnimCurve_InitPrototype(this);
}

CAnimCurve::~CAnimCurve()
{
    MemoryManager::Free(name);
    MemoryManager::Free(channels);
}

bool CAnimCurve::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!ZyObjectBase::Mark(bitmap, bitCount))
        return false;
    for (int32_t i = 0; i < channelCount; i++)
        if (channels[i])
            GC_QueueObject(channels[i], false);
    return true;
}

void CAnimCurve::Free(bool keepSmallMap)
{
    // Leaves the table before the object goes, or the slot would keep a dangling pointer. PreFree
    // does the same; the later of the two finds nothing.
    Table_Remove(this);
    CSequenceBaseClass::Free(keepSmallMap);
}

void CAnimCurve::PreFree()
{
    Table_Remove(this);
    ZyObjectBase::PreFree();
}

void CAnimCurve::Refresh()
{
    // Kept from before the loop so that every channel is tested against the same stamp while
    // changeStamp climbs to the newest.
    int64_t stamp = changeStamp;
    for (int32_t i = 0; i < channelCount; i++)
        if (channels[i]->IsNewerThan(stamp) && channels[i]->changeStamp > changeStamp)
            changeStamp = channels[i]->changeStamp;
}

void CAnimCurve::SetChannels(CAnimCurveChannel* const* list, int32_t count)
{
    MemoryManager::Free(channels);
    channels = nullptr;
    channelCount = 0;
    if (count > 0) {
        channels = static_cast<CAnimCurveChannel**>(
            MemoryManager::Alloc(sizeof(CAnimCurveChannel*) * size_t(count), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < count; i++) {
            channels[i] = list[i];
            GC_WriteBarrier(this, list[i]);
        }
        channelCount = count;
    }
    IsNewerThan(changeStamp);
    Touch();
}

CAnimCurve* AnimCurveManager_NewCurve()
{
    auto* curve = new CAnimCurve();
    // The lowest free slot becomes the index, so the number of a destroyed curve can be given out
    // again.
    int32_t slot = Table_FreeSlot();
    if (slot < 0)
        return nullptr; // unreachable, the collector takes the curve
    s_curves.slots[slot] = curve;
    s_curves.count++;
    curve->index = slot;
    GC_AddRoot(curve);
    return curve;
}

bool AnimCurveManager_CurveExists(int32_t index)
{
    return AnimCurveManager_GetCurve(index) != nullptr;
}

CAnimCurve* AnimCurveManager_GetCurve(int32_t index)
{
    // Checked against capacity, not count, because removed curves leave gaps; an empty slot gives
    // null like an index out of range.
    return index >= 0 && index < s_curves.capacity ? s_curves.slots[index] : nullptr;
}

const char* AnimCurveManager_GetCurveName(int32_t index)
{
    CAnimCurve* curve = AnimCurveManager_GetCurve(index);
    return curve ? curve->name : nullptr;
}

CAnimCurve* AnimCurveManager_FindCurve(const char* name)
{
    for (int32_t i = 0; name && i < s_curves.capacity; i++) {
        CAnimCurve* curve = s_curves.slots[i];
        if (curve && curve->name && std::strcmp(curve->name, name) == 0)
            return curve;
    }
    return nullptr;
}

int32_t AnimCurveManager_FindCurveIndex(const char* name)
{
    CAnimCurve* curve = AnimCurveManager_FindCurve(name);
    return curve ? curve->index : -1;
}

bool AnimCurveManager_ContainsCurve(const CAnimCurve* curve)
{
    for (int32_t i = 0; curve && i < s_curves.capacity; i++)
        if (s_curves.slots[i] == curve)
            return true;
    return false;
}

void AnimCurveManager_DestroyCurve(CAnimCurve* curve)
{
    Table_Remove(curve);
}

int32_t AnimCurveManager_Count()
{
    return s_curves.count;
}

int32_t AnimCurveManager_Capacity()
{
    return s_curves.capacity;
}

void AnimCurveManager_FreeAll()
{
    for (int32_t i = 0; i < s_curves.capacity; i++)
        if (s_curves.slots[i])
            GC_RemoveRoot(s_curves.slots[i]);
    MemoryManager::Free(s_curves.slots);
    s_curves = CurveTable{};
    MemoryManager::Free(s_scratch.pairs);
    s_scratch = CurveScratch{};
}

// Puts the curve in the slot, moving a curve already there to the lowest free slot.
static void AnimCurveManager_Place(CAnimCurve* curve, int32_t slot)
{
    if (curve->index == slot)
        return;
    // The curve must already be in the table at its index. Its slot is emptied first, so a curve
    // it displaces has a free place to go; moves leave the count as it is.
    s_curves.slots[curve->index] = nullptr;
    Table_Grow(slot + 1);
    CAnimCurve* earlier = s_curves.slots[slot];
    s_curves.slots[slot] = curve;
    curve->index = slot;
    if (!earlier)
        return;
    for (int32_t i = 0; i < s_curves.capacity; i++) {
        if (!s_curves.slots[i]) {
            s_curves.slots[i] = earlier;
            earlier->index = i;
            return;
        }
    }
}

static char* AnimCurve_ReadName(GameReader* r, int64_t at, bool* ok)
{
    const char* text = nullptr;
    *ok = ChunkRead_Text(r, at, &text);
    return text ? ZyStrDup(text) : nullptr;
}

CAnimCurve* AnimCurve_ReadEmbedded(GameReader* r, int64_t* at, bool registered)
{
    int32_t channelCount;
    // The channel count is at +4 and the channels start at +8. A channel is 16 bytes (name, type,
    // iterations, point count) followed by 24 per point, so one with two points takes 64. *at
    // moves only when the whole curve was read.
    if (!ChunkRead_I32(r, *at + 4, &channelCount))
        return nullptr;
    // Each channel takes at least 16 bytes: a count that cannot fit is damage.
    if (channelCount < 0)
        return ChunkRead_Refuse(r, *at + 4), nullptr;
    if (!ChunkRead_Fits(r, *at + 8, int64_t(channelCount) * 16))
        return nullptr;
    CAnimCurve* curve = registered ? AnimCurveManager_NewCurve() : new CAnimCurve();
    GCLocalRoot keepCurve(&curve); // an embedded curve is held by nothing until its caller takes it
    int64_t cursor = *at + 8;
    if (channelCount > 0) {
        curve->channels = static_cast<CAnimCurveChannel**>(
            MemoryManager::Alloc(sizeof(CAnimCurveChannel*) * size_t(channelCount), __FILE__, __LINE__, true));
        curve->channelCount = channelCount;
    }
    curve->Touch();
    for (int32_t c = 0; c < channelCount; c++) {
        auto* channel = new CAnimCurveChannel();
        curve->channels[c] = channel;
        bool ok;
        channel->name = AnimCurve_ReadName(r, cursor, &ok);
        int32_t pointCount = 0;
        // The size test comes before the allocation, so a damaged point count is refused instead
        // of reserving memory for it; the 64-bit product cannot overflow.
        if (!ok || !ChunkRead_I32(r, cursor + 4, &channel->type) || !ChunkRead_I32(r, cursor + 8, &channel->iterations)
            || !ChunkRead_I32(r, cursor + 12, &pointCount)
            || (pointCount < 0 && !ChunkRead_Refuse(r, cursor + 12))
            || !ChunkRead_Fits(r, cursor + 16, int64_t(pointCount) * 24)) {
            // Registration made the curve a root, so it has to leave the table or it would stay
            // after the failure.
            if (registered)
                AnimCurveManager_DestroyCurve(curve);
            return nullptr;
        }
        cursor += 16;
        if (pointCount > 0) {
            channel->points = static_cast<CCurvePoint**>(
                MemoryManager::Alloc(sizeof(CCurvePoint*) * size_t(pointCount), __FILE__, __LINE__, true));
            channel->pointCount = pointCount;
        }
        channel->Touch();
        for (int32_t p = 0; p < pointCount; p++) {
            auto* point = new CCurvePoint();
            channel->points[p] = point;
            float* fields[6] = {&point->position, &point->value, &point->inX, &point->inY, &point->outX, &point->outY};
            for (int32_t f = 0; f < 6; f++)
                GameReader_F32(r, cursor + 4 * f, fields[f]);
            cursor += 24;
            point->Touch();
            GC_WriteBarrier(channel, point);
        }
        GC_WriteBarrier(curve, channel);
    }
    *at = cursor;
    return curve;
}

bool AnimCurve_Load(GameReader* r)
{
    int32_t count;
    // The chunk holds the count at 4 and the curves' offsets from 8. A count of zero or less loads
    // nothing and succeeds.
    if (!GameReader_ChunkI32(r, 4, &count))
        return false;
    if (count > 0 && !GameReader_CountFits(r, uint32_t(count), 8, 4))
        return false;
    for (int32_t i = 0; i < count; i++) {
        uint32_t at;
        GameReader_ChunkU32(r, 8 + 4 * int64_t(i), &at);
        bool ok;
        char* name = AnimCurve_ReadName(r, at, &ok);
        int64_t cursor = int64_t(at) + 4;
        CAnimCurve* curve = ok ? AnimCurve_ReadEmbedded(r, &cursor, true) : nullptr;
        if (!curve) {
            MemoryManager::Free(name);
            return false;
        }
        curve->name = name;
        // The index must equal the entry's position in the data. NewCurve took the lowest free
        // slot, which may differ when other curves are already registered.
        AnimCurveManager_Place(curve, i);
        curve->fromGameData = true;
    }
    return true;
}
