// Skeleton bounds and collision: boxes from bounding-box polygons, point, segment, rectangle, ellipse,
// skeleton and sprite-mask tests, bound queries and the tests of a point against a slot's attachment.
#include "instance/skeleton_collision.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "instance/instance.h"
#include "instance/drawing_instance.h"
#include "instance/skeleton_state.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_pose.h"

namespace {

void Pose(SkeletonInstance* r, const SkeletonPoseArgs& p)
{
    // The tests below call this before they read r->bounds, so they work on the pose they were
    // given and leave the skeleton in it.
    SkeletonInstance_Update(r, nullptr, nullptr, p.frame, p.x, p.y, p.xScale, p.yScale, p.angle);
}

// Even-odd crossing test of the polygon (x, y pairs).
bool Polygon_Contains(const float* v, int32_t floats, float px, float py)
{
    bool inside = false;
    // j trails i by one vertex and starts at the last, so the closing edge is included.
    for (int32_t i = 0, j = floats - 2; i + 1 < floats; j = i, i += 2) {
        float yi = v[i + 1], yj = v[j + 1];
        // Only edges with one end above py and the other not are considered, so horizontal edges
        // never reach the division and a vertex shared by two edges is not counted twice. For the
        // square 0,0 to 10,10 and the point 5,5, the right side at x 10 toggles and the left side
        // at x 0 does not: inside.
        if ((yi < py) != (yj < py) && px < v[i] + (py - yi) / (yj - yi) * (v[j] - v[i]))
            inside = !inside;
    }
    return inside;
}

bool Segments_Cross(float ax, float ay, float bx, float by, float px, float py, float qx, float qy)
{
    // t is the position of the crossing along a to b and u along p to q, both from 0 to 1 with the
    // ends included. For 0,0 to 10,0 against 5,-5 to 5,5, d is 100 and t and u are both 0.5.
    double rx = bx - ax, ry = by - ay, sx = qx - px, sy = qy - py;
    double d = rx * sy - ry * sx;
    // Parallel segments and segments of zero length do not cross, even where they lie on one
    // another.
    if (d == 0)
        return false;
    double t = ((px - ax) * sy - (py - ay) * sx) / d;
    double u = ((px - ax) * ry - (py - ay) * rx) / d;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Tests the outline only: a segment wholly inside the polygon crosses no edge and gives false.
bool Polygon_Crossed(const float* v, int32_t floats, float x1, float y1, float x2, float y2)
{
    for (int32_t i = 0, j = floats - 2; i + 1 < floats; j = i, i += 2)
        if (Segments_Cross(v[j], v[j + 1], v[i], v[i + 1], x1, y1, x2, y2))
            return true;
    return false;
}

bool Bounds_Contains(const SkeletonBounds* b, float px, float py)
{
    // The loop condition also covers null bounds, which contain nothing.
    for (int32_t i = 0; b && i < b->count; i++)
        if (Polygon_Contains(b->polygons[i], b->polygonLengths[i], px, py))
            return true;
    return false;
}

bool Bounds_Crossed(const SkeletonBounds* b, float x1, float y1, float x2, float y2)
{
    for (int32_t i = 0; b && i < b->count; i++)
        if (Polygon_Crossed(b->polygons[i], b->polygonLengths[i], x1, y1, x2, y2))
            return true;
    return false;
}

// The edge value of p against a → b.
float Edge(const float* a, const float* b, float px, float py)
{
    // Zero on the line, with a sign that tells the side: for a at 0,0 and b at 10,0, the point 5,5
    // gives -50 and 5,-5 gives 50.
    return (b[1] - a[1]) * (px - a[0]) - (b[0] - a[0]) * (py - a[1]);
}

int32_t Trunc(double v)
{
    // Converting a value that int32_t cannot hold is undefined, so those give 0; NaN fails both
    // comparisons and gives 0 too.
    return v > -2147483648.0 && v < 2147483647.0 ? int32_t(v) : 0;
}

SkeletonPoseArgs InstancePose(const CInstance* i)
{
    return SkeletonPoseArgs{i->GetImageIndex(), i->i_x, i->i_y, i->i_imagescalex, i->i_imagescaley, i->i_imageangle};
}

} // namespace

bool SkeletonInstance_GetBoundingBox(SkeletonInstance* r, InstanceBox* box, float frame, float x, float y,
    float xScale, float yScale, float angle)
{
    // This is the count from before the update, so a skeleton whose bounds hold no box is not
    // posed at all.
    if (!r || !r->bounds || r->bounds->count == 0)
        return false;
    SkeletonInstance_Update(r, g_DrawingInstance, nullptr, frame, x, y, xScale, yScale, angle);
    // The update can run scripts, so r may come back marked released; its bounds are then not read
    // and the box keeps its old values.
    if (r->released)
        return false;
    const SkeletonBounds* b = r->bounds;
    // Adds a half and cuts toward zero: 10.6 becomes 11 and 10.4 becomes 10, but -3.7 becomes -3.
    box->left = Trunc(std::trunc(double(b->minX) + 0.5));
    box->top = Trunc(std::trunc(double(b->minY) + 0.5));
    box->right = Trunc(std::trunc(double(b->maxX) + 0.5));
    box->bottom = Trunc(std::trunc(double(b->maxY) + 0.5));
    return true;
}

bool SkeletonInstance_GetMinMax(SkeletonInstance* r, float* minX, float* minY, float* maxX, float* maxY)
{
    if (!r || !r->bounds || !r->skeleton)
        return false;
    // Takes the skeleton in its current pose, with no frame or position set here. The world
    // transform comes first because the bounds are computed from the skeleton.
    SkeletonPose_UpdateWorldTransform(r->skeleton);
    SkeletonBounds_Update(r->bounds, r->skeleton);
    // On false the four outputs are left unwritten.
    if (r->bounds->count == 0)
        return false;
    *minX = r->bounds->minX, *minY = r->bounds->minY, *maxX = r->bounds->maxX, *maxY = r->bounds->maxY;
    return true;
}

int32_t SkeletonInstance_GetBoundsCount(SkeletonInstance* r)
{
    if (!r || !r->bounds || !r->skeleton)
        return 0;
    SkeletonBounds_Update(r->bounds, r->skeleton);
    return r->bounds->count;
}

bool SkeletonInstance_GetBounds(SkeletonInstance* r, int32_t n, const char** name, int32_t* points, float* coordinates,
    int32_t capacity)
{
    // n is checked against the boxes of the last update, since the name is read from them before
    // the refresh below.
    if (n < 0 || !r || !r->bounds || !r->skeleton || n >= r->bounds->count)
        return false;
    *name = r->bounds->boxes[n]->name;  // the name of the box the last pose showed
    SkeletonPose_UpdateWorldTransform(r->skeleton);
    SkeletonBounds_Update(r->bounds, r->skeleton);
    // The refresh can leave fewer boxes than before. The call still succeeds with the name, but
    // with 0 points and the coordinates untouched.
    if (n >= r->bounds->count) {
        *points = 0;
        return true;
    }
    int32_t floats = r->bounds->polygonLengths[n];
    *points = floats / 2;
    // The capacity counts floats, not points, and the point count is not cut to it: a 4-point box
    // with capacity 6 copies 3 points and still reports 4. With null coordinates a caller can ask
    // for the size alone.
    if (coordinates)
        std::memcpy(coordinates, r->bounds->polygons[n], sizeof(float) * size_t(floats < capacity ? floats : capacity));
    return true;
}

bool SkeletonInstance_CollidePoint(SkeletonInstance* r, const SkeletonPoseArgs& pose, float px, float py)
{
    if (!r || !r->skeleton)
        return false;
    Pose(r, pose);
    return Bounds_Contains(r->bounds, px, py);
}

bool SkeletonInstance_CollideLine(SkeletonInstance* r, const SkeletonPoseArgs& pose, float x1, float y1, float x2,
    float y2)
{
    if (!r || !r->skeleton)
        return false;
    Pose(r, pose);
    return Bounds_Crossed(r->bounds, x1, y1, x2, y2);
}

bool SkeletonInstance_CollideRectangle(SkeletonInstance* r, const SkeletonPoseArgs& pose, float x1, float y1,
    float x2, float y2)
{
    if (!r || !r->skeleton)
        return false;
    Pose(r, pose);
    // The diagonal comes first, then the four sides. It finds polygons that lie inside without
    // touching a side: in the rectangle 0,0 to 10,10, a box from 4,4 to 6,6 meets only the
    // diagonal.
    const float segments[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : segments)
        if (Bounds_Crossed(r->bounds, s[0], s[1], s[2], s[3]))
            return true;
    return false;
}

bool SkeletonInstance_CollideEllipse(SkeletonInstance* r, int32_t l, int32_t t, int32_t rt, int32_t bt,
    const SkeletonPoseArgs& pose)
{
    if (!r || !r->skeleton)
        return false;
    Pose(r, pose);
    const SkeletonBounds* b = r->bounds;
    if (b->count == 0)
        return false;
    // Whole-number centre and radii, halves dropped: l 0 and rt 11 give centre 5 and radius 5.
    int32_t cx = (l + rt) / 2, cy = (t + bt) / 2, rx = (rt - l) / 2, ry = (bt - t) / 2;
    float W = b->maxX - b->minX, H = b->maxY - b->minY;
    // The skeleton's origin measured from the top left corner of its bounds; the pixel mapping
    // below works in that W by H box.
    float ox = r->skeleton->x - b->minX, oy = r->skeleton->y - b->minY;
    // Without scale or rotation the box test is a plain offset, so the per-pixel rotation and
    // division are skipped.
    bool fast = pose.xScale == 1 && pose.yScale == 1 && std::fabs(pose.angle) < 0.0001f;
    if (!fast && (pose.xScale == 0 || pose.yScale == 0))
        return false;  // a flattened skeleton covers no pixel
    double theta = double(pose.angle) * -M_PI / 180.0, s = std::sin(theta), c = std::cos(theta);
    int32_t bx = Trunc(double(pose.x) - ox - 0.5), by = Trunc(double(pose.y) - oy - 0.5);
    // Only pixels common to the bounds and the ellipse's rectangle are scanned: bounds 10 to 50
    // and ellipse 30 to 80 leave 30 to 50. Without overlap the start exceeds the end and the loop
    // does not run.
    int32_t i0 = Trunc(std::fmax(b->minX, float(l))), i1 = Trunc(std::fmin(b->maxX, float(rt)));
    int32_t j0 = Trunc(std::fmax(b->minY, float(t))), j1 = Trunc(std::fmin(b->maxY, float(bt)));
    for (int32_t i = i0; i <= i1; i++)
        for (int32_t j = j0; j <= j1; j++) {
            // A rectangle narrower or lower than 2 pixels has a zero radius: every pixel of it counts.
            double ex = rx != 0 ? double(i - cx) / rx : 0, ey = ry != 0 ? double(j - cy) / ry : 0;
            // Distance from the centre in units of the radii, rim included: with radii of 10, an
            // offset of 5,5 gives 0.5 and stays, while 8,8 gives 1.28 and is skipped.
            if (ex * ex + ey * ey > 1)
                continue;
            if (fast) {
                if (i - bx < 0 || i - bx >= W || j - by < 0 || j - by >= H)
                    continue;
            } else {
                // Takes the pixel back through the pose: relative to the position, rotated back,
                // divided by the scale, then shifted by the origin into the W by H box. The
                // division is why a zero scale returned earlier.
                double u = std::floor((s * (j - pose.y) + c * (i - pose.x)) / pose.xScale + ox);
                double w = std::floor((c * (j - pose.y) - s * (i - pose.x)) / pose.yScale + oy);
                if (u < 0 || u >= W || w < 0 || w >= H)
                    continue;
            }
            if (Bounds_Contains(b, float(i), float(j)))
                return true;
        }
    return false;
}

bool SkeletonInstance_CollideSkeleton(SkeletonInstance* r, SkeletonInstance* other, const SkeletonPoseArgs& pose,
    const SkeletonPoseArgs& otherPose)
{
    if (!r || !r->skeleton || !other || !other->skeleton)
        return false;
    Pose(r, pose);
    Pose(other, otherPose);
    const SkeletonBounds* ob = other->bounds;
    // Both skeletons are posed by now, so their polygons share the same coordinates. Each edge of
    // the other is tested against the outlines of r, so a polygon wholly inside another does not
    // count.
    for (int32_t p = 0; p < ob->count; p++) {
        const float* v = ob->polygons[p];
        int32_t n = ob->polygonLengths[p];
        // Fewer than two points make no edge.
        if (n < 4)
            continue;
        for (int32_t k = 0; k < n; k += 2) {
            // The last point joins the first: with 8 floats, k 6 leads to 0.
            int32_t next = (k + 2) % n;
            if (Bounds_Crossed(r->bounds, v[k], v[k + 1], v[next], v[next + 1]))
                return true;
        }
    }
    return false;
}

bool SkeletonInstance_CollideSprite(SkeletonInstance* r, CSprite* sprite, const InstanceBox& box, float otherFrame,
    const SkeletonPoseArgs& pose, float ox, float oy, float oxs, float oys, float oangle)
{
    if (!r || !r->skeleton)
        return false;
    Pose(r, pose);
    if (!sprite || sprite->m_frameCount <= 0 || !r->bounds)
        return false;
    if (oxs == 0 || oys == 0)
        return false;  // a flattened sprite covers no pixel
    sprite->DecodeStoredMasks();  // masks stored in the game file become byte masks once; built ones stay
    const SkeletonBounds* b = r->bounds;
    int32_t frame = 0;
    if (sprite->m_masksBuilt && sprite->m_maskCount > 0) {
        // Wraps the frame into the mask range, negatives included: with 4 masks, 5.7 becomes 1,
        // and -1.5 floors to -2 and becomes 2. An infinite frame yields NaN, which selects mask 0.
        double f = std::fmod(std::fmod(std::floor(double(otherFrame)), double(sprite->m_maskCount)) + sprite->m_maskCount,
            double(sprite->m_maskCount));
        frame = std::isfinite(f) ? int32_t(f) : 0;
    }
    // Without built masks the pointer is null and the sprite's whole width by height counts as
    // solid.
    const CSpriteMask* mask = sprite->m_masksBuilt && sprite->m_maskCount > 0 ? &sprite->m_masks[frame] : nullptr;
    int32_t i0 = Trunc(std::fmax(b->minX, float(box.left))), i1 = Trunc(std::fmin(b->maxX, float(box.right)));
    int32_t j0 = Trunc(std::fmax(b->minY, float(box.top))), j1 = Trunc(std::fmin(b->maxY, float(box.bottom)));
    double theta = double(oangle) * -0.017453292, s = std::sin(theta), c = std::cos(theta);
    for (int32_t i = i0; i <= i1; i++)
        for (int32_t j = j0; j <= j1; j++) {
            double dx = i - ox, dy = j - oy;
            // Maps the room pixel to a sprite pixel by undoing the rotation and scale around the
            // origin. Unrotated, with ox 100, scale 2 and x origin 8, pixel 110 maps to 8 + 10 / 2
            // = 13.
            int32_t u = Trunc(sprite->m_xOrigin + (c * dx + s * dy) / oxs);
            int32_t w = Trunc(sprite->m_yOrigin + (c * dy - s * dx) / oys);
            if (u < 0 || u >= sprite->m_width || w < 0 || w >= sprite->m_height)
                continue;
            if (mask) {
                // One byte per pixel, row by row. The 64-bit index cannot overflow, and a pixel
                // beyond the mask's data counts as empty.
                int64_t at = int64_t(w) * sprite->m_width + u;
                if (!mask->bytes || at >= mask->size || mask->bytes[at] == 0)
                    continue;
            }
            // The polygon test walks every edge, so it comes last, for pixels that the sprite
            // covers.
            if (Bounds_Contains(b, float(i), float(j)))
                return true;
        }
    return false;
}

bool SkeletonInstance_RegionContainsPoint(const SkeletonPose* pose, int32_t slot, float px, float py)
{
    float v[8];
    SkeletonPose_RegionWorldVertices(pose, slot, pose->slots[slot].attachment, v);
    // The point must lie strictly on the negative side of all four edges, so one on an edge is
    // outside. Writing it as a negated comparison also rejects NaN.
    for (int k = 0; k < 4; k++)
        if (!(Edge(&v[2 * k], &v[2 * ((k + 1) % 4)], px, py) < 0))
            return false;
    return true;
}

bool SkeletonInstance_MeshContainsPoint(const SkeletonPose* pose, int32_t slot, float px, float py)
{
    const SkeletonAttachment* at = pose->slots[slot].attachment;
    std::vector<float> v(static_cast<size_t>(at->worldVerticesLength));
    SkeletonPose_VertexWorldVertices(pose, slot, at, v.data());
    // Three indices per triangle, each naming a vertex of two floats: index 3 starts at v[6]. The
    // bound leaves out an incomplete last triple.
    for (int32_t t = 0; t + 2 < at->triangleCount; t += 3) {
        const float* a = &v[size_t(2 * at->triangles[t])];
        const float* b = &v[size_t(2 * at->triangles[t + 1])];
        const float* c = &v[size_t(2 * at->triangles[t + 2])];
        if (Edge(a, b, px, py) < 0 && Edge(b, c, px, py) < 0 && Edge(c, a, px, py) < 0)
            return true;
    }
    return false;
}

bool SkeletonInstance_BoxContainsPoint(const SkeletonPose* pose, int32_t slot, float px, float py)
{
    const SkeletonAttachment* at = pose->slots[slot].attachment;
    int32_t n = at->worldVerticesLength;
    // Without this an empty polygon would have no edge to fail and would contain every point.
    if (n < 4)
        return false;
    std::vector<float> v(static_cast<size_t>(n));
    SkeletonPose_VertexWorldVertices(pose, slot, at, v.data());
    // Inside is the positive side here, the reverse of the region and mesh tests, so the winding
    // of the vertices matters. Requiring the same side of every edge suits convex polygons only.
    for (int32_t k = 0; k < n; k += 2)
        if (!(Edge(&v[size_t(k)], &v[size_t((k + 2) % n)], px, py) > 0))
            return false;
    return true;
}

// ---- instance forms

bool SkeletonInstance_GetBoundingBox(CInstance* instance, InstanceBox* box, float imageIndex, float x, float y,
    float xscale, float yscale, float angle)
{
    SkeletonInstance* r = instance->GetSkeletonInstance();
    CInstance* saved = g_DrawingInstance;
    g_DrawingInstance = instance;  // update and event scripts run on the instance being boxed
    bool result = SkeletonInstance_GetBoundingBox(r, box, imageIndex, x, y, xscale, yscale, angle);
    // Put back on success and failure alike, so a caller that is itself drawing an instance finds
    // its own again.
    g_DrawingInstance = saved;
    return result;
}

bool SkeletonInstance_CollidePoint(CInstance* instance, float px, float py)
{
    return SkeletonInstance_CollidePoint(instance->GetSkeletonInstance(), InstancePose(instance), px, py);
}

bool SkeletonInstance_CollideRectangle(CInstance* instance, float x1, float y1, float x2, float y2)
{
    return SkeletonInstance_CollideRectangle(instance->GetSkeletonInstance(), InstancePose(instance), x1, y1, x2, y2);
}

bool SkeletonInstance_CollideEllipse(CInstance* instance, float x1, float y1, float x2, float y2)
{
    // The ellipse test works in whole pixels, so fractions are cut toward zero: 10.9 becomes 10
    // and -10.9 becomes -10.
    return SkeletonInstance_CollideEllipse(instance->GetSkeletonInstance(), Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2),
        InstancePose(instance));
}

bool SkeletonInstance_CollideLine(CInstance* instance, float x1, float y1, float x2, float y2)
{
    return SkeletonInstance_CollideLine(instance->GetSkeletonInstance(), InstancePose(instance), x1, y1, x2, y2);
}

bool SkeletonInstance_CollideSkeleton(CInstance* instance, CInstance* other)
{
    return SkeletonInstance_CollideSkeleton(instance->GetSkeletonInstance(), other->GetSkeletonInstance(),
        InstancePose(instance), InstancePose(other));
}

bool SkeletonInstance_CollideSprite(CInstance* instance, CInstance* other)
{
    CSprite* sprite = other->GetBoxSprite();
    // The other's stored box limits the pixels scanned and is used as it stands, so it should
    // match the position, scale and angle passed with it.
    return SkeletonInstance_CollideSprite(instance->GetSkeletonInstance(), sprite, other->i_bbox, other->GetImageIndex(),
        InstancePose(instance), other->i_x, other->i_y, other->i_imagescalex, other->i_imagescaley,
        other->i_imageangle);
}
