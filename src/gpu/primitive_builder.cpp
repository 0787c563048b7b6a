// The 2-D primitive builder: a fixed list in the batch's own textured layout, copied in one reservation.
#include "gpu/batch.h"

#include <cstring>

#include "core/builtin_record.h"
#include "core/numbers.h"
#include "core/rvalue.h"
#include "gpu/texture_page.h"
#include "script/runtime_error.h"

// Gathers the vertices of one primitive in a single static builder and copies them to the batch in
// one go. Begin resets the count and resolves the texture, the four vertex calls all pass through
// PrimitiveBuilder_Append, and end checks that at least one whole primitive exists before
// reserving space. The script functions at the bottom only unpack their arguments and are reached
// through g_PrimitiveNatives.
static PrimitiveBuilder s_Builder = {0, 0, -1, nullptr, 1, 1, {}};

void Draw_PrimitiveBegin(int32_t kind, int64_t texture)
{
    PrimitiveBuilder& b = s_Builder;
    b.count = 0;
    b.kind = kind;
    // Cleared before the texture is resolved, so an illegal value leaves no page or entry of the
    // previous primitive behind.
    b.page = -1;
    b.entry = nullptr;
    TextureArg t = TextureArg_Resolve(texture);
    if (t.kind == TEXARG_PAGE) {
        b.page = t.page;
    } else if (t.kind == TEXARG_ENTRY) {
        // For this kind the script's value is itself the address of the entry.
        b.entry = reinterpret_cast<const TexturePageEntry*>(uintptr_t(texture));
        b.page = t.page;
        GLTexture* gl = Texture_GetGLTexture(t.page);
        // The fallback of 1 keeps the division in PrimitiveBuilder_Append from dividing by zero
        // when the page has no GL texture or one without a size.
        b.pageWidth = gl && gl->width > 0 ? float(gl->width) : 1.0f;
        b.pageHeight = gl && gl->height > 0 ? float(gl->height) : 1.0f;
    } else if (texture != -1) {
        RaiseErrorText("Illegal texture supplied.");
    }
}

static void PrimitiveBuilder_Append(float x, float y, float u, float v, uint32_t colour, bool mapped)
{
    PrimitiveBuilder& b = s_Builder;
    // Once 1001 vertices are held, further ones are dropped without an error.
    if (b.count > PRIMITIVE_BUILDER_CAPACITY - 1)
        return;
    // An entry's u and v run from 0 to 1 across its own rectangle and are mapped to the page:
    // sourceX 64, targetWidth 32 and u 0.5 on a page 256 wide give (64 + 16) / 256 = 0.3125. With
    // a plain page id they are stored as given.
    if (mapped && b.entry) {
        TexturePageEntry e;
        std::memcpy(&e, b.entry, sizeof e); // game-data entries need not be aligned
        u = (float(e.sourceX) + float(e.targetWidth) * u) / b.pageWidth;
        v = (float(e.sourceY) + float(e.targetHeight) * v) / b.pageHeight;
    }
    // The depth is read for each vertex as it is added, so a change between two calls affects only
    // the later vertices.
    b.vertices[b.count++] = BatchVertex{u, v, colour, x, y, Graphics_GetDepth()};
}

static uint32_t PrimitiveBuilder_VertexColourWord(uint32_t colour, float alpha)
{
    return Colour_WithAlpha(colour, Colour_AlphaToByte(alpha));
}

void Draw_Vertex(float x, float y) { PrimitiveBuilder_Append(x, y, 0, 0, Draw_GetColour(), false); }

void Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    PrimitiveBuilder_Append(x, y, 0, 0, PrimitiveBuilder_VertexColourWord(colour, alpha), false);
}

void Draw_VertexTexture(float x, float y, float u, float v)
{
    PrimitiveBuilder_Append(x, y, u, v, Draw_GetColour(), true);
}

void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    PrimitiveBuilder_Append(x, y, u, v, PrimitiveBuilder_VertexColourWord(colour, alpha), true);
}

void Draw_PrimitiveEnd()
{
    const PrimitiveBuilder& b = s_Builder;
    const int32_t n = b.count;
    int32_t primitives;
    // The count only decides whether anything is drawn; the copy below takes all n vertices. Two
    // vertices of a triangle strip give 0 and draw nothing, three give 1.
    switch (b.kind) {
    case PR_POINTLIST: primitives = n; break;
    case PR_LINELIST: primitives = n / 2; break;
    case PR_LINESTRIP: primitives = n - 1; break;
    case PR_TRIANGLELIST: primitives = n / 3; break;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN: primitives = n - 2; break;
    // Begin stores the kind unchecked, so an unknown one ends here.
    default: return;
    }
    if (primitives <= 0)
        return;
    // The layout's stride must equal sizeof(BatchVertex), since the vertices are copied as one
    // block.
    void* out = Graphics_AllocVerts(b.kind, Texture_GetGLTexture(b.page), VERTEX_LAYOUT_TEXTURED, n);
    if (out)
        std::memcpy(out, b.vertices, sizeof(BatchVertex) * size_t(n));
}

const PrimitiveBuilder* PrimitiveBuilder_Current() { return &s_Builder; }

namespace {

void Begin(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_PrimitiveBegin(ZyGetInt32(a, 0), -1); }
void BeginTexture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Read as a 64-bit value because the argument may be an entry's address as well as a page id.
    Draw_PrimitiveBegin(ZyGetInt32(a, 0), ZyGetPtrOrInt(a, 1));
}
void End(RValue&, CInstance*, CInstance*, int, RValue*) { Draw_PrimitiveEnd(); }
void Vertex(RValue&, CInstance*, CInstance*, int, RValue* a) { Draw_Vertex(ZyGetFloat(a, 0), ZyGetFloat(a, 1)); }
void VertexColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_VertexColour(ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetUint32(a, 2), ZyGetFloat(a, 3));
}
void VertexTexture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_VertexTexture(ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3));
}
void VertexTextureColour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Draw_VertexTextureColour(ZyGetFloat(a, 0), ZyGetFloat(a, 1), ZyGetFloat(a, 2), ZyGetFloat(a, 3),
        ZyGetUint32(a, 4), ZyGetFloat(a, 5));
}

} // namespace

// The order must follow the fields of PrimitiveNatives: they all share one function type, so a
// swapped pair would still compile.
const PrimitiveNatives g_PrimitiveNatives = {
    Begin, BeginTexture, End, Vertex, VertexColour, VertexTexture, VertexTextureColour,
};
