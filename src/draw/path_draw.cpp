// The vertices of draw_path (CPath::BuildDrawVertices): a line strip sampled every four pixels of length.
#include <cmath>

#include "gpu/batch.h"
#include "instance/path_table.h"

namespace {

struct PathVertex {
    float x, y, z;
    uint32_t colour;
};

// The length × 0.25 to the nearest integer (halves to even), saturated; 0 for NaN.
int64_t PathDraw_Samples(float length)
{
    double n = std::nearbyint(static_cast<double>(length) * 0.25);
    if (!(n > 0))
        return 0;
    return n >= double(INT32_MAX) ? INT32_MAX : static_cast<int64_t>(n);
}

}  // namespace

void CPath::BuildDrawVertices(bool absolute, float x, float y) const
{
    PathPoint start = GetPosition(0);
    float ox = absolute ? x : x - start.x;
    float oy = absolute ? y : y - start.y;
    int64_t n = PathDraw_Samples(m_length);
    if (n == 0)
        return;
    int64_t d = m_closed ? n + 1 : n;
    float alpha = Draw_GetAlpha();
    alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    uint32_t colour = (static_cast<uint32_t>(alpha * 255.0f) << 24) | (Draw_GetColour() & 0xFFFFFFu);
    float z = Graphics_GetDepth();
    // A strip longer than one reservation goes out in pieces, each starting at the last vertex of the
    // one before, so that the line stays joined.
    int64_t limit = Graphics_GetMaxVerts();
    int64_t first = 0;
    while (first < d) {
        int64_t count = d - first < limit ? d - first : limit;
        auto* v = static_cast<PathVertex*>(Graphics_AllocVerts(PR_LINESTRIP, nullptr, VERTEX_LAYOUT_COLOUR, static_cast<int32_t>(count)));
        if (!v)
            return;
        for (int64_t i = 0; i < count; i++) {
            PathPoint p = GetPosition(static_cast<float>(static_cast<double>(first + i) / static_cast<double>(d)));
            v[i] = PathVertex{p.x + ox, p.y + oy, z, colour};
        }
        if (first + count >= d)
            break;
        first += count - 1;
    }
}
