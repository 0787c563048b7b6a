// Parameter tracks: channels baked from keyframes and curves into (frame, value) rows, evaluated by
// a binary search; the application of a track's parameter sub-tracks to its evaluation node; and the
// image index of sprite-frames tracks.
#include <cmath>

#include "anim/anim_curve.h"
#include "anim/sequence_track.h"
#include "core/console.h"
#include "core/memory_manager.h"

namespace {

// Appends one (frame, value) pair, growing the buffer to 1, 2, 4, 8 and so on. The count must be 0
// or more on entry: a new row carries -1 and no buffer, which would miss the growth test and write
// before the start, so PrepareChannel zeroes the count first.
void Row_Append(ParameterRow* row, float frame, float value)
{
    if (row->count == row->capacity) {
        int32_t capacity = row->capacity ? row->capacity * 2 : 1;
        row->samples = static_cast<CurveSample*>(
            MemoryManager::ReAlloc(row->samples, sizeof(CurveSample) * size_t(capacity), __FILE__, __LINE__, false));
        row->capacity = capacity;
    }
    row->samples[row->count++] = CurveSample{frame, value};
}

// One component of a packed colour for a colour track's row: 0 alpha, 1 red, 2 green, 3 blue.
float ColourRowValue(uint32_t colour, int32_t row)
{
    // Red sits in the lowest byte and alpha in the highest. For 0x80FF0000, row 0 gives 128 / 255,
    // about 0.502, and row 3 gives 1.
    static constexpr int32_t SHIFTS[4] = {24, 0, 8, 16};
    if (row < 0 || row > 3)
        return 0.0f;
    return float((colour >> SHIFTS[row]) & 0xFF) / 255.0f;
}

// Drops the fraction, so 0.5 gives 127. NaN fails both comparisons and comes out as 255.
uint32_t ColourByte(float value)
{
    // Read as unsigned, a negative component is above 255 too, so it is full intensity like one above 1.
    float scaled = std::trunc(value * 255.0f);
    return scaled >= 0.0f && scaled < 255.0f ? uint32_t(scaled) : 255u;
}

// Alpha lands last here, while the colour rows keep it at index 0.
void UnpackColour(uint32_t c, float out[4])
{
    out[0] = float(double(c & 0xFF) / 255.0);
    out[1] = float(double((c >> 8) & 0xFF) / 255.0);
    out[2] = float(double((c >> 16) & 0xFF) / 255.0);
    out[3] = float(double((c >> 24) & 0xFF) / 255.0);
}

} // namespace

// Maps curve samples onto sequence frames: with offset 20 and xScale 10, a sample at x 0.5 lands
// on frame 25.
void CAnimCurveChannel::AppendSamples(ParameterRow* row, float offset, float xScale, float yScale)
{
    UpdateSamples();
    for (int32_t i = 0; i < sampleCount; i++)
        Row_Append(row, samples[i].x * xScale + offset, samples[i].y * yScale);
}

// Rebuilds row c from the keys, reusing its buffer. Without keys the row ends with count 0, which
// LookUpRow reports as no value. Keys are taken in store order, and the search in LookUpRow relies
// on ascending frames.
void CSequenceBaseTrack::PrepareChannel(int32_t c, float length)
{
    if (c < 0)
        return;
    if (c >= rowCount) {
        rows = static_cast<ParameterRow*>(
            MemoryManager::ReAlloc(rows, sizeof(ParameterRow) * size_t(c + 1), __FILE__, __LINE__, false));
        for (int32_t r = rowCount; r <= c; r++)
            rows[r] = ParameterRow{-1, 0, nullptr};
        rowCount = c + 1;
    }
    // Taken only after the reallocation, which can move the whole array.
    ParameterRow* row = &rows[c];
    row->count = 0;
    if (!keyframes)
        return;
    bool colour = type == TRACK_COLOUR;
    float end = length + 1.0f;
    float plateau = colour ? 1.0f : 0.0f; // colour plateaus end a frame earlier
    int32_t count = keyframes->count;
    for (int32_t i = 0; i < count; i++) {
        const Keyframe* k = keyframes->keyframes[i];
        const Keyframe* next = i + 1 < count ? keyframes->keyframes[i + 1] : nullptr;
        CTrackKeyBase* d = k->FindChannel(c);
        // The key lacks channel c, so its first channel stands in. A colour key packs all four
        // components into one value and can serve every row; a plain number cannot, so a real key
        // with only channel 0 adds nothing to channel 1. A curve may be borrowed in both cases.
        bool borrowed = !d;
        if (borrowed)
            d = k->FirstChannel();
        if (!d)
            continue;
        bool hasCurve = d->curveIndex != -1 || d->embeddedCurve;
        if (!hasCurve) {
            if (borrowed && !colour)
                continue;
            float value = colour ? ColourRowValue(d->colour, c) : d->value;
            Row_Append(row, k->frame, value);
            // A second row holds the value to the end of the key. A real key at frame 10 with
            // length 5 gives rows at 10 and 15, a colour key rows at 10 and 14. A stretched key
            // runs to the next key's frame instead, and the last one to length + 1.
            if (k->stretch) {
                if (!next) {
                    if (end - k->frame > 1.0f)
                        Row_Append(row, end, value);
                } else if (next->frame > k->frame + 1.0f) {
                    Row_Append(row, next->frame - plateau, value);
                }
            } else if (k->length > 1.0f) {
                Row_Append(row, k->frame + k->length - plateau, value);
            }
            continue;
        }
        // Whole frames the curve is spread over. A stretched key whose successor does not start
        // later falls back on its own length.
        float span;
        if (!k->stretch)
            span = std::trunc(k->length);
        else if (!next) {
            if (end <= 0.0f)
                continue;
            span = std::trunc(end - k->frame);
        } else {
            span = std::trunc(next->frame > k->frame ? next->frame - k->frame : k->length);
        }
        CAnimCurve* curve = d->hasEmbeddedCurve ? d->embeddedCurve : AnimCurveManager_GetCurve(d->curveIndex);
        if (!curve) {
            g_pLogConsole->Output("Could not find anim curve.\n");
            continue;
        }
        if (curve->channelCount <= 0)
            continue;
        // A curve with too few channels repeats its last one, so a single-channel curve drives all
        // four colour components.
        CAnimCurveChannel* channel = curve->channels[c < curve->channelCount ? c : curve->channelCount - 1];
        // The colour factor is about 1/255, so a curve value of 255 becomes 1, matching the range
        // of ColourRowValue.
        if (channel)
            channel->AppendSamples(row, k->frame, span, colour ? 0.003921569f : 1.0f);
    }
}

// Bakes on demand, then reads row c at frame h. A false result leaves out untouched. An empty row
// does not count as fresh, so it is baked again at each lookup.
bool CSequenceBaseTrack::LookUpRow(int32_t c, float* out, float h, float length)
{
    if (!out || c < 0)
        return false;
    bool fresh = false;
    if (c < rowCount && rows[c].count > 0) {
        if (refreshStamp >= SequenceChangeCounter) {
            fresh = true;
        } else {
            // Stamping refreshStamp limits this key comparison to once per value of
            // SequenceChangeCounter.
            bool newer = keyframes && keyframes->IsNewerThan(changeStamp);
            refreshStamp = SequenceChangeCounter;
            fresh = !newer;
        }
    }
    if (!fresh) {
        // The rows share one changeStamp, so those baked before are rebuilt together with c;
        // otherwise the stamp set below would pass their old samples as fresh. Testing r >=
        // rowCount first keeps rows[r] inside the array.
        int32_t limit = rowCount > c + 1 ? rowCount : c + 1;
        for (int32_t r = 0; r < limit; r++)
            if (r == c || r >= rowCount || rows[r].count != -1)
                PrepareChannel(r, length);
        if (keyframes && keyframes->changeStamp > changeStamp)
            changeStamp = keyframes->changeStamp;
    }
    const ParameterRow& row = rows[c];
    int32_t n = row.count;
    if (n <= 0)
        return false;
    const CurveSample* s = row.samples;
    if (h < s[0].x) {
        *out = s[0].y;
        return true;
    }
    if (h > s[n - 1].x) {
        *out = s[n - 1].y;
        return true;
    }
    // Narrows to the last sample at or before h. With samples at 0, 10 and 20 and h = 12, lo ends
    // at 1 and t below is 0.2. Where two samples share a frame the later one wins, so a key's own
    // value replaces the plateau that ends there.
    int32_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (s[mid].x > h)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    if (lo == n - 1 || interpolation == 0) {
        *out = s[lo].y;
        return true;
    }
    float d = s[lo + 1].x - s[lo].x;
    float t = d > 0.0f ? (h - s[lo].x) / d : 0.0f;
    *out = (1.0f - t) * s[lo].y + s[lo + 1].y * t;
    return true;
}

bool CSequenceBaseTrack::EvaluateChannel(int32_t channel, float* out, float position, float length)
{
    if (type != TRACK_REAL || disabled || !keyframes || keyframes->count == 0)
        return false;
    return LookUpRow(channel, out, position, length);
}

bool CSequenceBaseTrack::EvaluateColour(uint32_t* out, float position, float length)
{
    if (type != TRACK_COLOUR || disabled || !keyframes || keyframes->count == 0 || !out)
        return false;
    float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // All four rows are needed before out is written, so on failure the default colour in ApplyRow
    // survives.
    for (int32_t r = 0; r < 4; r++)
        if (!LookUpRow(r, &v[r], position, length))
            return false;
    *out = ColourByte(v[1]) | ColourByte(v[2]) << 8 | ColourByte(v[3]) << 16 | ColourByte(v[0]) << 24;
    return true;
}

namespace {

enum RowTarget { ROW_FLOATS, ROW_COLOUR_ADD, ROW_COLOUR_MULTIPLY };

struct ParameterRowSpec {
    int32_t subType;
    bool realOnly;
    RowTarget target;
    float TrackEvalNode::*first;
    float TrackEvalNode::*second;
    uint32_t written;
    uint32_t override;
};

// Each written mask holds 1 << subType. Sub-types 8 and 19 share the rotation, and 10 and 20 the
// multiply colour, so those pairs set both bits: 1 << 8 | 1 << 19 is 0x80100.
constexpr ParameterRowSpec PARAMETER_ROW_SPECS[] = {
    {5, true, ROW_FLOATS, &TrackEvalNode::gain, nullptr, 0x20, 0},
    {6, true, ROW_FLOATS, &TrackEvalNode::pitch, nullptr, 0x40, 0},
    {7, true, ROW_FLOATS, &TrackEvalNode::falloff, nullptr, 0x80, 0},
    {8, false, ROW_FLOATS, &TrackEvalNode::rotation, nullptr, 0x80100, 0},
    {19, false, ROW_FLOATS, &TrackEvalNode::rotation, nullptr, 0x80100, 0},
    {9, false, ROW_COLOUR_ADD, nullptr, nullptr, 0x200, 0},
    {10, false, ROW_COLOUR_MULTIPLY, nullptr, nullptr, 0x100400, 0},
    {20, false, ROW_COLOUR_MULTIPLY, nullptr, nullptr, 0x100400, 0},
    {14, false, ROW_FLOATS, &TrackEvalNode::posx, &TrackEvalNode::posy, 0x4000, 0},
    {15, false, ROW_FLOATS, &TrackEvalNode::scalex, &TrackEvalNode::scaley, 0x8000, 0},
    {16, false, ROW_FLOATS, &TrackEvalNode::xorigin, &TrackEvalNode::yorigin, 0x10000, 0},
    {17, true, ROW_FLOATS, &TrackEvalNode::imageSpeed, nullptr, 0x20000, 4},
    {18, true, ROW_FLOATS, &TrackEvalNode::imageIndex, nullptr, 0x40000, 8},
    {22, false, ROW_FLOATS, &TrackEvalNode::width, nullptr, 0x400000, 0x10},
    {23, false, ROW_FLOATS, &TrackEvalNode::height, nullptr, 0x800000, 0x20},
};

const ParameterRowSpec* FindRow(int32_t subType)
{
    for (const ParameterRowSpec& row : PARAMETER_ROW_SPECS)
        if (row.subType == subType)
            return &row;
    return nullptr;
}

void ApplyRow(const ParameterRowSpec& row, CSequenceBaseTrack* e, TrackEvalNode* node, float h, float length)
{
    if (row.target == ROW_FLOATS) {
        if (e->type != TRACK_REAL)
            return; // only a real track gives numbers
        float value;
        // The two channels are independent: one without a value leaves its field as it was.
        if (e->EvaluateChannel(0, &value, h, length))
            node->*row.first = value;
        if (row.second && e->EvaluateChannel(1, &value, h, length))
            node->*row.second = value;
        return;
    }
    // This default reaches the node even when the track is no colour track or has no value.
    uint32_t packed = row.target == ROW_COLOUR_ADD ? 0u : 0xFFFFFFFFu;
    if (e->type == TRACK_COLOUR)
        e->EvaluateColour(&packed, h, length);
    UnpackColour(packed, row.target == ROW_COLOUR_ADD ? node->colourAdd : node->colourMultiply);
}

} // namespace

void CSequenceBaseTrack::ApplyParameterTracks(TrackEvalNode* node, uint32_t inherited, float position, float length)
{
    if (!node)
        return;
    CSequenceBaseTrack* track = this;
    node->xorigin = node->yorigin = 0.0f;
    node->writtenBits = 0;
    node->overrideBits = 0;
    // Bit 16 belongs to the origin, which was zeroed above, so a claim on it must not carry over
    // from an earlier call.
    uint32_t mask = inherited & ~(1u << 16);
    uint32_t claims = node->fillBits & mask;
    for (CSequenceBaseTrack* p = track->tracks; p; p = p->nextTrack) {
        if (!Track_IsParameter(p->type) || !p->IsEnabled())
            continue;
        // Every sub-type claims its bit modulo 32; only those of the row table write a parameter.
        uint32_t bit = 1u << (uint32_t(p->subType) & 31u);
        // An applyOnce track writes only while its bit is unclaimed, then claims it, so the next
        // call skips it if inherited keeps that bit. A track without the flag writes each time and
        // releases the claim.
        bool once = p->applyOnce;
        if (once) {
            if (claims & bit)
                continue;
            if (!(node->writtenBits & bit))
                claims |= bit;
        } else {
            claims &= ~bit;
        }
        const ParameterRowSpec* row = FindRow(p->subType);
        if (!row || (row->realOnly && p->type != TRACK_REAL))
            continue;
        // Catches a parameter written through its paired sub-type: after 8 has set the rotation,
        // an applyOnce 19 passes the claim test on its own bit but is stopped here by 0x80100.
        if (once && (node->writtenBits & row->written))
            continue;
        CSequenceBaseTrack* e = p;
        // The end of the link chain supplies the keys, while the sub-type and flags stay those of
        // p. The chain must end.
        for (CSequenceBaseTrack* next = e->GetLinkedTrack(); next; next = next->GetLinkedTrack())
            e = next;
        ApplyRow(*row, e, node, position, length);
        node->writtenBits |= row->written;
        node->overrideBits |= row->override;
    }
    node->fillBits = claims & mask;
}

// Returns -1 when no key covers h or there is no image data to read.
float CSequenceBaseTrack::GetImageIndex(float h)
{
    CKeyFrameStore* store = keyframes;
    int32_t count = store ? store->count : 0;
    if (count == 0)
        return -1.0f;
    Keyframe* const* keys = store->keyframes;
    auto contains = [keys, count](int32_t i, float at) {
        const Keyframe* k = keys[i];
        float end = k->frame + k->length;
        // The range is half-open. A stretched key lasts until the next one starts, and the last
        // one practically without end.
        if (k->stretch)
            end = i + 1 < count ? keys[i + 1]->frame : k->frame + 2147483648.0f;
        return k->frame <= at && at < end;
    };
    int32_t found = -1;
    int32_t lo = 0, hi = count, mid = count / 2;
    while (mid != lo) {
        if (contains(mid, h)) {
            found = mid;
            break;
        }
        if (keys[mid]->frame > h)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    // The loop stops once mid equals lo without testing that key, so it is tested here; with a
    // single key this is the only test.
    if (found < 0 && contains(lo, h))
        found = lo;
    const Keyframe* k = found >= 0 ? keys[found] : nullptr;
    const Keyframe* k2 = found >= 0 && found + 1 < count ? keys[found + 1] : nullptr;
    const CTrackKeyBase* dataA = k ? k->FirstChannel() : nullptr;
    const CTrackKeyBase* dataB = k2 ? k2->FirstChannel() : nullptr;
    if (!dataA && !dataB)
        return -1.0f;
    // Blends over the distance between the two starts, whatever the key's length: image 3 at frame
    // 0 and image 4 at frame 10 give 3.5 at frame 5.
    if (dataA && dataB) {
        float a = float(dataA->imageIndex), b = float(dataB->imageIndex);
        return a + (b - a) * ((h - k->frame) / (k2->frame - k->frame));
    }
    // With no next image to aim for, the index climbs by one over the key's own length: image 4
    // with length 10 gives 4.5 after 5 frames. A zero length counts as one frame, which avoids
    // dividing by zero.
    if (dataA) {
        float a = float(dataA->imageIndex);
        float end = k->frame + k->length;
        if (end == k->frame)
            end += 1.0f;
        return a + ((a + 1.0f) - a) * ((h - k->frame) / (end - k->frame));
    }
    return float(dataB->imageIndex);
}
