// The 3-D primitive builder: lists flushed when full, keeping what strips and fans need to go on, and the
// solid shapes drawn through it with texture repeat on.
#include "gpu/primitive_builder_3d.h"

#include <cmath>
#include <cstring>

#include "core/numbers.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"

// Collects 3-D vertices in one static array and passes them on in runs, to a recorder when one is
// set and otherwise into memory from the batch. A begin sets kind, capacity and texture, the
// vertex functions all end in Primitive3D_Add, and the end passes on what is left. When the array
// is full, Primitive3D_FlushFull empties it and keeps the vertices that the next primitive shares.
// The Draw3D shapes go through the same begin, vertices and end, so they replace any list still
// being built.
static PrimitiveBuilder3D s_Builder3D = {0, 0, 0, -1, nullptr, 1, 1, nullptr, {}};

void Primitive3D_SetRecorder(GraphicsRecorder* recorder) { s_Builder3D.recorder = recorder; }

void Primitive3D_Begin(int32_t kind, int64_t texture)
{
    PrimitiveBuilder3D& b = s_Builder3D;
    b.count = 0;
    b.kind = kind >= PR_POINTLIST && kind <= PR_TRIANGLEFAN ? kind : 0;
    // 999 divides by three, so a full triangle list is cut between triangles; 1000 suits points
    // and pairs of line ends.
    b.capacity = kind == PR_TRIANGLELIST ? PRIMITIVE_3D_CAPACITY - 1 : PRIMITIVE_3D_CAPACITY;
    b.page = -1;
    b.entry = nullptr;
    // Anything that is neither a page nor a known entry draws untextured.
    TextureArg t = TextureArg_Resolve(texture);
    b.page = t.page;
    if (t.kind == TEXARG_ENTRY) {
        b.entry = reinterpret_cast<const TexturePageEntry*>(uintptr_t(texture));
        GLTexture* gl = Texture_GetGLTexture(t.page);
        // The page size turns texels into texture coordinates in Primitive3D_Add. The fallback of
        // 1 keeps that division away from zero when the page has no GL texture or no size yet.
        b.pageWidth = gl && gl->width > 0 ? float(gl->width) : 1.0f;
        b.pageHeight = gl && gl->height > 0 ? float(gl->height) : 1.0f;
    }
}

// Passes on the first count vertices and leaves the array and its count alone; the callers decide
// what stays. When Graphics_AllocVerts returns null, the run is dropped.
static void Primitive3D_HandOn(int32_t count)
{
    PrimitiveBuilder3D& b = s_Builder3D;
    if (count <= 0)
        return;
    if (b.recorder) {
        GraphicsRecorder_AddPrimitive(b.recorder, b.kind, count, b.vertices);
        return;
    }
    // The vertices are copied as raw bytes, so RecordedVertex and VERTEX_LAYOUT_3D must keep the
    // same field order and size.
    void* out = Graphics_AllocVerts(b.kind, Texture_GetGLTexture(b.page), VERTEX_LAYOUT_3D, count);
    if (out)
        std::memcpy(out, b.vertices, sizeof(RecordedVertex) * size_t(count));
}

// A full list is handed on; strips and fans keep the vertices their next primitive builds on.
static void Primitive3D_FlushFull()
{
    PrimitiveBuilder3D& b = s_Builder3D;
    const int32_t n = b.count;
    Primitive3D_HandOn(n);
    int32_t keep = 0;
    // A fan keeps its hub at index 0 and its last rim vertex. After v0 to v999, the next triangle
    // is v0, v999, v1000.
    if (b.kind == PR_TRIANGLEFAN && n >= 2) {
        b.vertices[1] = b.vertices[n - 1];
        keep = 2;
    } else if (b.kind == PR_TRIANGLESTRIP && n >= 3) {
        // At the strip capacity of 1000 two vertices stay: 998 triangles are done, so the next one
        // again has an even place and the same winding. Keeping three would draw the last triangle
        // a second time, which is the price of the odd case.
        keep = n % 2 == 1 ? 3 : 2; // an odd count keeps three, so the winding goes on unchanged
        // With n = 5 and keep = 3 the two ranges overlap, which memmove allows and memcpy does
        // not.
        std::memmove(b.vertices, b.vertices + n - keep, sizeof(RecordedVertex) * size_t(keep));
    } else if (b.kind == PR_LINESTRIP && n >= 1) {
        // The last point becomes the first of the next run, or the segment between the two runs
        // would be missing.
        b.vertices[0] = b.vertices[n - 1];
        keep = 1;
    }
    // For the list kinds keep is still 0, so they start again empty.
    b.count = keep;
}

static void Primitive3D_Add(float x, float y, float z, float nx, float ny, float nz, float u, float v, bool textured,
    uint32_t colour)
{
    PrimitiveBuilder3D& b = s_Builder3D;
    if (b.kind == 0)
        return;
    // The test comes before the store, so a list of exactly the capacity goes out once, from the
    // end call. A flush here is followed by a new vertex, so kept vertices are not passed on
    // alone.
    if (b.count >= b.capacity)
        Primitive3D_FlushFull();
    // For a page entry, 0 to 1 spans the entry's rectangle in its page. With sourceX 64,
    // targetWidth 32 and a page 256 wide, u = 0.5 becomes (64 + 16) / 256 = 0.3125. Without an
    // entry, u and v are stored as given. The entry is read again for each textured vertex, so it
    // must stay in memory until the list ends.
    if (textured && b.entry) {
        TexturePageEntry e;
        std::memcpy(&e, b.entry, sizeof e);
        u = (float(e.sourceX) + float(e.targetWidth) * u) / b.pageWidth;
        v = (float(e.sourceY) + float(e.targetHeight) * v) / b.pageHeight;
    }
    b.vertices[b.count++] = RecordedVertex{x, y, z, nx, ny, nz, colour, u, v};
}

// Vertices without a colour of their own carry the draw colour with bit 0 clear; given colours set it.
static uint32_t Primitive3D_DrawColour() { return Draw_GetColour() & ~1u; }

// The flag takes the lowest bit of the colour, so a low byte of 0x40 becomes 0x41.
static uint32_t Primitive3D_GivenColour(uint32_t colour, float alpha)
{
    return Colour_WithAlpha(colour, Colour_AlphaToByte(alpha)) | 1u;
}

// The draw colour is read for each vertex, so it may change within a list. Passing false for
// textured keeps u and v at 0 instead of moving them to the entry's corner.
void Primitive3D_Vertex(float x, float y, float z)
{
    Primitive3D_Add(x, y, z, 0, 0, 0, 0, 0, false, Primitive3D_DrawColour());
}

void Primitive3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha)
{
    Primitive3D_Add(x, y, z, 0, 0, 0, 0, 0, false, Primitive3D_GivenColour(colour, alpha));
}

// Passing true lets Primitive3D_Add map u and v into the page entry, if the begin was given one.
void Primitive3D_VertexTexture(float x, float y, float z, float u, float v)
{
    Primitive3D_Add(x, y, z, 0, 0, 0, u, v, true, Primitive3D_DrawColour());
}

void Primitive3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    Primitive3D_Add(x, y, z, 0, 0, 0, u, v, true, Primitive3D_GivenColour(colour, alpha));
}

// The normal is stored as given, without being scaled to length 1.
void Primitive3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    Primitive3D_Add(x, y, z, nx, ny, nz, 0, 0, false, Primitive3D_DrawColour());
}

void Primitive3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
    float alpha)
{
    Primitive3D_Add(x, y, z, nx, ny, nz, 0, 0, false, Primitive3D_GivenColour(colour, alpha));
}

void Primitive3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Primitive3D_Add(x, y, z, nx, ny, nz, u, v, true, Primitive3D_DrawColour());
}

void Primitive3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
    uint32_t colour, float alpha)
{
    Primitive3D_Add(x, y, z, nx, ny, nz, u, v, true, Primitive3D_GivenColour(colour, alpha));
}

// Kind and texture stay set, so vertices added after this start another run of the same kind. A
// second end in a row passes on nothing, because the count is 0.
void Primitive3D_End()
{
    PrimitiveBuilder3D& b = s_Builder3D;
    if (b.kind == 0)
        return;
    Primitive3D_HandOn(b.count);
    b.count = 0;
}

// Points at the live state, so what it shows changes with later calls.
const PrimitiveBuilder3D* Primitive3D_State() { return &s_Builder3D; }

// Every shape: the batch flushed around it and texture repeat on for all stages while it is built.
namespace {

struct ShapeScope {
    bool repeat;
    ShapeScope() : repeat(GPUState_GetTexRepeat())
    {
        // Vertices already in the batch must be drawn with the old repeat setting, so they go out
        // before it changes.
        Graphics_Flush();
        GPUState_SetTexRepeatAll(true);
    }
    ~ShapeScope()
    {
        // Draws the shape while repeat is still on; restoring the setting first would change how
        // its texture wraps.
        Graphics_Flush();
        GPUState_SetTexRepeatAll(repeat);
    }
};

constexpr float PI = 3.1415927f;

// Three is the fewest sides that enclose an area. At 128 steps a side strip has 2 * 129 = 258
// vertices, so no shape fills the array partway.
int32_t Primitive3D_ShapeSteps(int32_t steps) { return steps < 3 ? 3 : steps > 128 ? 128 : steps; }

float Primitive3D_ShapeAngle(int32_t i, int32_t steps) { return 2.0f * PI * float(i) / float(steps); }

void Primitive3D_ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Primitive3D_VertexNormalTexture(x, y, z, nx, ny, nz, u, v);
}

} // namespace

void Draw3D_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr, float vr)
{
    ShapeScope scope;
    Primitive3D_Begin(PR_TRIANGLELIST, texture);
    // Each face: its normal and its four corners counter-clockwise seen from outside, (0,0) (h,0) (h,v) (0,v).
    struct Face {
        float n[3];
        float c[4][3];
    };
    // The normals are constants, so they point outward when x1 < x2, y1 < y2 and z1 < z2. Corners
    // are repeated for each face because a vertex carries one normal.
    const Face faces[6] = {
        {{0, 0, -1}, {{x1, y1, z1}, {x2, y1, z1}, {x2, y2, z1}, {x1, y2, z1}}},
        {{0, 0, 1}, {{x1, y1, z2}, {x1, y2, z2}, {x2, y2, z2}, {x2, y1, z2}}},
        {{0, -1, 0}, {{x1, y1, z2}, {x2, y1, z2}, {x2, y1, z1}, {x1, y1, z1}}},
        {{0, 1, 0}, {{x2, y2, z2}, {x1, y2, z2}, {x1, y2, z1}, {x2, y2, z1}}},
        {{-1, 0, 0}, {{x1, y2, z2}, {x1, y1, z2}, {x1, y1, z1}, {x1, y2, z1}}},
        {{1, 0, 0}, {{x2, y1, z2}, {x2, y2, z2}, {x2, y2, z1}, {x2, y1, z1}}},
    };
    const float uv[4][2] = {{0, 0}, {hr, 0}, {hr, vr}, {0, vr}};
    // Splits the quad along the diagonal from corner 0 to corner 2, with both triangles turning
    // the same way.
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (const Face& f : faces)
        for (int k : corners)
            Primitive3D_ShapeVertex(f.c[k][0], f.c[k][1], f.c[k][2], f.n[0], f.n[1], f.n[2], uv[k][0], uv[k][1]);
    Primitive3D_End();
}

// The side of a cylinder (top radius factor 1) or a cone (0) and its caps.
static void Draw3D_Round(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
    float vr, bool closed, int32_t steps, bool cone)
{
    steps = Primitive3D_ShapeSteps(steps);
    // The box bounds become a centre and two radii: x1 = 10 and x2 = 30 give cx = 20 and rx = 10.
    // Unequal radii give an elliptic outline.
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    ShapeScope scope;
    Primitive3D_Begin(PR_TRIANGLESTRIP, texture);
    // The last step repeats the first position with u = hr, so the texture reaches its full repeat
    // at the seam instead of running back to 0.
    for (int32_t i = 0; i <= steps; i++) {
        const float a = Primitive3D_ShapeAngle(i, steps), c = std::cos(a), s = std::sin(a);
        const float u = hr * float(i) / float(steps);
        // For a cone the top vertex is the apex at each step, so one triangle of each pair has no
        // area and the other forms the side.
        Primitive3D_ShapeVertex(cone ? cx : cx + c * rx, cone ? cy : cy + s * ry, z2, c, s, 0, u, 0);
        Primitive3D_ShapeVertex(cx + c * rx, cy + s * ry, z1, c, s, 0, u, vr);
    }
    Primitive3D_End();
    if (!closed)
        return;
    // A cone has a cap at z1 alone, since its z2 end is a point.
    for (int end = 0; end < (cone ? 1 : 2); end++) {
        const float z = end == 0 ? z1 : z2, nz = end == 0 ? -1.0f : 1.0f;
        Primitive3D_Begin(PR_TRIANGLEFAN, texture);
        Primitive3D_ShapeVertex(cx, cy, z, 0, 0, nz, hr / 2, vr / 2);
        for (int32_t i = 0; i <= steps; i++) {
            // The z1 cap goes round backwards, which gives it the opposite winding to the z2 cap,
            // matching their opposite normals.
            const float a = Primitive3D_ShapeAngle(end == 0 ? steps - i : i, steps), c = std::cos(a), s = std::sin(a);
            // (c + 1) / 2 turns -1..1 into 0..1, laying the texture flat across the cap. Angle 0
            // gets u = hr and v = vr / 2.
            Primitive3D_ShapeVertex(cx + c * rx, cy + s * ry, z, 0, 0, nz, hr * (c + 1) / 2, vr * (s + 1) / 2);
        }
        Primitive3D_End();
    }
}

void Draw3D_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
    float vr, bool closed, int32_t steps)
{
    Draw3D_Round(x1, y1, z1, x2, y2, z2, texture, hr, vr, closed, steps, false);
}

void Draw3D_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr, float vr,
    bool closed, int32_t steps)
{
    Draw3D_Round(x1, y1, z1, x2, y2, z2, texture, hr, vr, closed, steps, true);
}

void Draw3D_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
    float vr, int32_t steps)
{
    steps = Primitive3D_ShapeSteps(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    // Half as many rings as steps, rounded up: 24 steps give 12 rings, 3 give 2.
    const int32_t rings = (steps + 1) / 2;
    ShapeScope scope;
    for (int32_t j = 0; j < rings; j++) {
        Primitive3D_Begin(PR_TRIANGLESTRIP, texture);
        for (int32_t i = 0; i <= steps; i++) {
            const float a = Primitive3D_ShapeAngle(i, steps), ca = std::cos(a), sa = std::sin(a);
            // Each strip joins latitude j to j + 1. Neighbouring strips compute their shared edge
            // from the same k, so their vertices agree and leave no gap.
            for (int32_t k = j; k <= j + 1; k++) {
                const float lat = PI * float(k) / float(rings), cl = std::cos(lat), sl = std::sin(lat);
                // The direction on a unit sphere is the normal and, scaled by the radii, the
                // position. Latitude 0 lies at z2 and the last one at z1.
                const float nx = ca * sl, ny = sa * sl, nz = cl;
                Primitive3D_ShapeVertex(cx + rx * nx, cy + ry * ny, cz + rz * nz, nx, ny, nz,
                    hr * float(i) / float(steps), vr * float(k) / float(rings));
            }
        }
        Primitive3D_End();
    }
}

void Draw3D_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr, float vr)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A wall without horizontal length has no direction to derive a normal from. Returning here
    // also comes before ShapeScope, so the batch is not flushed.
    if (length == 0.0f)
        return;
    // The xy direction turned by a quarter: a wall from (0, 0) to (10, 0) gets the normal (0, -1).
    const float nx = (y2 - y1) / length, ny = -(x2 - x1) / length;
    ShapeScope scope;
    Primitive3D_Begin(PR_TRIANGLEFAN, texture);
    Primitive3D_ShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
    Primitive3D_ShapeVertex(x2, y2, z1, nx, ny, 0, hr, 0);
    Primitive3D_ShapeVertex(x2, y2, z2, nx, ny, 0, hr, vr);
    Primitive3D_ShapeVertex(x1, y1, z2, nx, ny, 0, 0, vr);
    Primitive3D_End();
}

void Draw3D_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr, float vr)
{
    // The floor may slope along x, from z1 at x1 to z2 at x2, and is level along y, so its length
    // is measured in x and z.
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (length == 0.0f)
        return;
    // Perpendicular to the slope: a run of 3 in x with a rise of 4 in z gives (-0.8, 0, 0.6), and
    // a level floor with x2 > x1 gives (0, 0, 1).
    const float nx = -(z2 - z1) / length, nz = (x2 - x1) / length;
    ShapeScope scope;
    Primitive3D_Begin(PR_TRIANGLEFAN, texture);
    Primitive3D_ShapeVertex(x1, y1, z1, nx, 0, nz, 0, 0);
    Primitive3D_ShapeVertex(x2, y1, z2, nx, 0, nz, hr, 0);
    Primitive3D_ShapeVertex(x2, y2, z2, nx, 0, nz, hr, vr);
    Primitive3D_ShapeVertex(x1, y2, z1, nx, 0, nz, 0, vr);
    Primitive3D_End();
}
