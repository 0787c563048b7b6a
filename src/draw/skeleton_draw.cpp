// Skeleton drawing: each slot's attachment in draw order as triangles in the batch, with the colour word
// of draw colour, skeleton, slot and attachment colours, the slot's blend mode when enabled, the dark
// tint offered to the current shader, and clipping; the draw entry points and bound outlines.
#include "draw/skeleton_draw.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "draw/draw_shapes.h"
#include "sprite/sprite.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "gpu/camera.h"
#include "instance/instance.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_clipping.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_sprite.h"

namespace {

// While this is off, slot blend modes are ignored and skeleton draws leave the blend render states
// alone.
bool s_BlendModes = false;

// The shader last seen by a skeleton draw, its tint uniform and the values last sent to it.
struct TintCache {
    const Shader* shader;
    // −1 when the shader has no such uniform or there is no shader; nothing is sent then.
    int32_t uniform;
    float sent[4];
    // Forces the next send even if the values equal those in sent, because a newly seen shader has
    // not received them yet.
    bool pending;
};
TintCache s_Tint{nullptr, -1, {0, 0, 0, 0}, true};

// World vertices shared by every draw; grows to the next power of two, never shrinks.
float* s_World = nullptr;
// Counted in floats, not bytes.
int32_t s_WorldCapacity = 0;

// The pointer holds good only until the next request, which may free the buffer or overwrite it.
// Each caller must finish with its vertices before another slot is worked out.
float* Draw_WorldBuffer(int32_t floats)
{
    if (floats > s_WorldCapacity) {
        // Doubling from 8 makes a request for 20 floats allocate 32, so later requests up to 32
        // reuse the block.
        int32_t capacity = 8;
        while (capacity < floats)
            capacity *= 2;
        // The old block goes first, as its contents are not carried over.
        MemoryManager::Free(s_World);
        s_World = static_cast<float*>(
            MemoryManager::AllocAligned(sizeof(float) * size_t(capacity), 128, __FILE__, __LINE__, true));
        s_WorldCapacity = capacity;
    }
    return s_World;
}

// Two triangles over the four corners of a region, sharing the diagonal between corners 0 and 2.
const uint16_t REGION_INDICES[6] = {0, 1, 2, 2, 3, 0};

// A channel byte: the low 8 bits of the truncated product.
uint32_t Draw_Byte(double v)
{
    // Converting a double that does not fit the integer is undefined, so such values give 0.
    // Writing the test in negated form catches NaN too, for which both comparisons are false.
    if (!(v > -9.0e18 && v < 9.0e18))
        return 0;
    // Values wrap and are not clamped: 300.7 is cut to 300 and gives 44.
    return uint32_t(int64_t(std::trunc(v)) & 0xFF);
}

// The tint for the slot offered to the current shader, sent when it or the shader changed.
void Draw_SendTint(const SkeletonSlot& slot, bool hasDark, float cr, float cg, float cb, float alpha)
{
    if (!s_Tint.shader || s_Tint.uniform == -1)
        return;
    const float* dark = slot.dark;
    // A slot without a dark colour sends zeros for the three colours but still the draw's alpha,
    // which also overwrites the tint left by an earlier slot.
    float t[4] = {hasDark ? dark[0] * cr : 0.0f, hasDark ? dark[1] * cg : 0.0f, hasDark ? dark[2] * cb : 0.0f, alpha};
    if (!s_Tint.pending && std::memcmp(t, s_Tint.sent, sizeof t) == 0)
        return;
    Graphics_Flush();  // earlier triangles keep the tint they were drawn with
    std::memcpy(s_Tint.sent, t, sizeof t);
    Shader_SetUniformFArray(s_Tint.uniform, 4, t);
    s_Tint.pending = false;
}

// Turns indexed triangles into plain vertices for the batch, one per index. Positions and texture
// coordinates are both x, y pairs addressed by the same index.
void Draw_Emit(GLTexture* texture, const float* vertices, const float* uvs, const uint16_t* indices, int32_t count,
    uint32_t colour)
{
    const float z = Graphics_GetDepth();
    // Rounded down to whole triangles so that no triangle is split between two allocations: a
    // limit of 1000 gives chunks of 999. A limit below 3 gives 0, and the loop then does not run.
    const int32_t chunk = Graphics_GetMaxVerts() / 3 * 3;
    for (int32_t done = 0; done < count && chunk > 0;) {
        int32_t n = count - done < chunk ? count - done : chunk;
        auto* out = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, n));
        if (!out)
            return;
        for (int32_t i = done; i < done + n; i++) {
            int32_t k = indices[i];
            *out++ = BatchVertex{uvs[2 * k], uvs[2 * k + 1], colour, vertices[2 * k], vertices[2 * k + 1], z};
        }
        done += n;
    }
}

// The texture of the page that holds the attachment's region; null when there is none.
GLTexture* Draw_PageTexture(const SkeletonAttachment* at)
{
    int32_t page = at->region && at->region->atlasPage ? at->region->atlasPage->texture : -1;
    const TexturePage* texturePage = page >= 0 ? Texture_Get(page) : nullptr;
    return texturePage ? texturePage->texture : nullptr;
}

// A temporary record with the animation (the first without a name) and skin (the default without one).
SkeletonInstance* Draw_Temporary(SkeletonSprite* sprite, const char* animation, const char* skin)
{
    // The caller owns the record and must delete it, even when it comes back without a skeleton.
    SkeletonInstance* r = SkeletonState_NewInstance(sprite);
    if (!r->skeleton)
        return r;
    // An unknown name gives a negative index and starts nothing; it does not fall back to the
    // first animation.
    int32_t a = animation ? SkeletonData_FindAnimation(r->data, animation) : (r->data->animationCount > 0 ? 0 : -1);
    if (a >= 0)
        SkeletonInstance_StartAnimation(r, a);
    SkeletonInstance_SetSkin(r, skin);
    return r;
}

float Draw_FrameAtTime(const SkeletonInstance* r, float time)
{
    const SkeletonTrackEntry* e = SkeletonAnimState_Track(r->state, 0);
    if (!e || r->currentAnimation < 0)
        return 0.0f;
    float duration = r->data->animations[r->currentAnimation].duration;
    // The length of track 0's animation in frames. With a rate of 30, an animation of 2 seconds
    // has a period of 60, and a time of 0.5 gives 0.25 × 60 = 15, rounded to the nearest frame. An
    // animation of no length gives frame 0, which avoids the division.
    double period = SkeletonInstance_RateC() * double(r->data->animations[e->animation].duration);
    return duration > 0 ? float(std::floor(double(time) / duration * period + 0.5)) : 0.0f;
}

} // namespace

void SkeletonDraw_SetBlendModes(bool on)
{
    s_BlendModes = on;
}

bool SkeletonDraw_GetBlendModes()
{
    return s_BlendModes;
}

// Premultiplied alpha changes only the source factor, and only for modes 0 and 1; modes 2 and 3
// have the same pairs in both tables. A mode outside 0 to 3 gets the straight pair of mode 0,
// whatever the premultiplied flag says.
void SkeletonDraw_GetBlendFactors(int32_t mode, bool premultiplied, uint32_t* source, uint32_t* destination)
{
    static const uint32_t STRAIGHT[4][2] = {{5, 6}, {5, 2}, {9, 6}, {2, 4}};
    static const uint32_t PREMULTIPLIED[4][2] = {{2, 6}, {2, 2}, {9, 6}, {2, 4}};
    if (mode < 0 || mode > 3) {
        *source = 5, *destination = 6;
        return;
    }
    const uint32_t* pair = premultiplied ? PREMULTIPLIED[mode] : STRAIGHT[mode];
    *source = pair[0], *destination = pair[1];
}

// Forgets the shader and the sent values, so the next skeleton draw under a shader looks the
// uniform up again and sends its tint afresh.
void SkeletonDraw_ResetTint()
{
    s_Tint = TintCache{nullptr, -1, {0, 0, 0, 0}, true};
}

void SkeletonDraw_RegionQuad(const SkeletonPose* k, int32_t slot, uint32_t colour)
{
    const SkeletonAttachment* at = k->slots[slot].attachment;
    GLTexture* texture = at && at->kind == SKELETON_ATTACHMENT_REGION ? Draw_PageTexture(at) : nullptr;
    if (!texture)
        return;
    // Four corners of two floats each.
    float* world = Draw_WorldBuffer(8);
    SkeletonPose_RegionWorldVertices(k, slot, at, world);
    Draw_Emit(texture, world, at->uvs, REGION_INDICES, 6, colour);
}

void SkeletonDraw_Mesh(const SkeletonPose* k, int32_t slot, uint32_t colour)
{
    const SkeletonAttachment* at = k->slots[slot].attachment;
    GLTexture* texture = at && at->kind == SKELETON_ATTACHMENT_MESH && at->meshUVs ? Draw_PageTexture(at) : nullptr;
    if (!texture || at->triangleCount <= 0)
        return;
    // The mesh states its length in floats, so it is used as the buffer size without doubling.
    float* world = Draw_WorldBuffer(at->worldVerticesLength);
    SkeletonPose_VertexWorldVertices(k, slot, at, world);
    Draw_Emit(texture, world, at->meshUVs, at->triangles, at->triangleCount, colour);
}

// Draws the slots in draw order and lets a clipping attachment limit the slots after it. It
// changes shared state, namely the blend states, the tint cache and the sprite's clipper, so the
// restoring and ending steps after the loop must run on every path that entered it.
void SkeletonSprite_DrawSkeleton(SkeletonSprite* sprite, const SkeletonPose* k, uint32_t colour, float alpha)
{
    if (!k)
        return;
    const SkeletonData* data = k->data;
    uint32_t saved[4] = {};
    if (s_BlendModes) {
        saved[0] = GPUState_GetRenderState(RS_SRCBLEND);
        saved[1] = GPUState_GetRenderState(RS_DESTBLEND);
        saved[2] = GPUState_GetRenderState(RS_SRCBLENDALPHA);
        saved[3] = GPUState_GetRenderState(RS_DESTBLENDALPHA);
    }
    const Shader* shader = g_ShaderSelection.current;
    // The uniform is looked up only when the shader differs from the last one seen, not for each
    // slot or draw.
    if (shader != s_Tint.shader) {
        s_Tint.shader = shader;
        s_Tint.pending = true;
        s_Tint.uniform = shader ? Shader_GetUniform(const_cast<Shader*>(shader), "qm_SpineTintBlackColour") : -1;
    }
    float cr = float(colour & 0xFF) / 255.0f, cg = float(colour >> 8 & 0xFF) / 255.0f,
          cb = float(colour >> 16 & 0xFF) / 255.0f;
    bool premultiplied = SkeletonSprite_GetPremultipliedAlpha(sprite);
    for (int32_t d = 0; d < data->slotCount; d++) {
        // The draw order holds slot indices, so the slot's pose, setup data and clipping calls all
        // use slotIndex, not the loop counter.
        int32_t slotIndex = k->drawOrder[d];
        const SkeletonSlot& slot = k->slots[slotIndex];
        const SkeletonAttachment* at = slot.attachment;
        if (!at)
            continue;
        if (s_BlendModes) {
            uint32_t source, destination;
            SkeletonDraw_GetBlendFactors(data->slots[slotIndex].blend, premultiplied, &source, &destination);
            GPUState_SetRenderState(RS_SRCBLEND, source);
            GPUState_SetRenderState(RS_SRCBLENDALPHA, source);
            GPUState_SetRenderState(RS_DESTBLEND, destination);
            GPUState_SetRenderState(RS_DESTBLENDALPHA, destination);
        }
        float tint[4];
        for (int i = 0; i < 4; i++)
            tint[i] = k->colour[i] * slot.colour[i];
        Draw_SendTint(slot, data->slots[slotIndex].hasDark, cr, cg, cb, alpha);
        // A clipping attachment draws nothing itself. It starts the clip on the sprite's clipper,
        // and later slots take the clipped path until EndSlot closes it.
        if (at->kind == SKELETON_ATTACHMENT_CLIPPING) {
            SkeletonClipper_Begin(SkeletonSprite_Clipper(sprite), k, slotIndex, at);
            continue;
        }
        // Multiplies attachment, skeleton, slot and draw colours per channel and packs red lowest
        // and alpha highest. With everything at 1 and a draw alpha of 0.5, alpha is 127.5, cut to
        // 127, and the word is 0x7FFFFFFF.
        uint32_t word = Draw_Byte(double(at->colour[0]) * tint[0] * cr * 255.0)
                        | Draw_Byte(double(at->colour[1]) * tint[1] * cg * 255.0) << 8
                        | Draw_Byte(double(at->colour[2]) * tint[2] * cb * 255.0) << 16
                        | Draw_Byte(double(at->colour[3]) * tint[3] * alpha * 255.0) << 24;
        SkeletonClipper* clipper = SkeletonSprite_ExistingClipper(sprite);
        if (!SkeletonClipper_IsClipping(clipper)) {
            if (at->kind == SKELETON_ATTACHMENT_REGION)
                SkeletonDraw_RegionQuad(k, slotIndex, word);
            else if (at->kind == SKELETON_ATTACHMENT_MESH)
                SkeletonDraw_Mesh(k, slotIndex, word);
            // Called after drawn slots on both paths, so the clipper can tell when the slot that
            // ends its clip has passed.
            SkeletonClipper_EndSlot(clipper, slotIndex);
            continue;
        }
        const float* vertices = nullptr;
        const float* uvs = nullptr;
        const uint16_t* indices = nullptr;
        int32_t count = 0;
        if (at->kind == SKELETON_ATTACHMENT_REGION) {
            float* world = Draw_WorldBuffer(8);
            SkeletonPose_RegionWorldVertices(k, slotIndex, at, world);
            vertices = world, uvs = at->uvs, indices = REGION_INDICES, count = 6;
        } else if (at->kind == SKELETON_ATTACHMENT_MESH && at->meshUVs) {
            float* world = Draw_WorldBuffer(at->worldVerticesLength);
            SkeletonPose_VertexWorldVertices(k, slotIndex, at, world);
            vertices = world, uvs = at->meshUVs, indices = at->triangles, count = at->triangleCount;
        }
        if (count > 0)
            SkeletonClipper_ClipTriangles(clipper, vertices, indices, count, uvs);
        GLTexture* texture = Draw_PageTexture(at);
        // A shape wholly outside the clip leaves no indices and is not drawn. The count is tested
        // as well, because with 0 no clipping ran for this slot and indexCount would not describe
        // it.
        if (texture && count > 0 && clipper->indexCount > 0)
            Draw_Emit(texture, clipper->vertices, clipper->uvs, clipper->indices, clipper->indexCount, word);
        SkeletonClipper_EndSlot(clipper, slotIndex);
    }
    // Ends a clip still open after the last slot, so it cannot carry over into the sprite's next
    // draw.
    SkeletonClipper_End(SkeletonSprite_ExistingClipper(sprite));
    if (s_BlendModes) {
        GPUState_SetRenderState(RS_SRCBLEND, saved[0]);
        GPUState_SetRenderState(RS_DESTBLEND, saved[1]);
        GPUState_SetRenderState(RS_SRCBLENDALPHA, saved[2]);
        GPUState_SetRenderState(RS_DESTBLENDALPHA, saved[3]);
    }
}

void SkeletonDraw_Line(float x1, float y1, float x2, float y2)
{
    // With a shader active, the line is built from textured vertices on the white texture, in the
    // same vertex layout as the skeleton's triangles. Without one, the ordinary line draw does the
    // job.
    if (!g_ShaderSelection.current) {
        Draw_Line(x1, y1, x2, y2);
        return;
    }
    if (!g_Graphics.whiteTexture)
        return;
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_LINELIST, g_Graphics.whiteTexture, VERTEX_LAYOUT_TEXTURED, 2));
    if (!v)
        return;
    // Outlines take the current draw colour, not the colour given to the skeleton draw.
    uint32_t colour = Draw_GetColour();
    float z = Graphics_GetDepth();
    v[0] = BatchVertex{0, 0, colour, x1, y1, z};
    v[1] = BatchVertex{0, 0, colour, x2, y2, z};
}

void SkeletonSprite_DrawCollision(SkeletonSprite*, const SkeletonBounds* b)
{
    if (!b)
        return;
    // The four sides of the box around all the bounds come first, then each polygon.
    SkeletonDraw_Line(b->minX, b->minY, b->minX, b->maxY);
    SkeletonDraw_Line(b->minX, b->maxY, b->maxX, b->maxY);
    SkeletonDraw_Line(b->maxX, b->maxY, b->maxX, b->minY);
    SkeletonDraw_Line(b->maxX, b->minY, b->minX, b->minY);
    for (int32_t i = 0; i < b->count; i++) {
        const float* p = b->polygons[i];
        int32_t n = b->polygonLengths[i];
        // The length counts floats, so fewer than 4 means there are not two points to join.
        if (n < 4)
            continue;
        for (int32_t k = 0; k < n; k += 2) {
            // Wraps to the first point to close the outline: with three points n is 6, and the
            // edge from k = 4 goes back to 0.
            int32_t next = (k + 2) % n;
            SkeletonDraw_Line(p[k], p[k + 1], p[next], p[next + 1]);
        }
    }
}

// Uses the record of the instance being drawn. Without one, it falls back to a temporary record
// with the first animation and the default skin.
void SkeletonSprite_Draw(SkeletonSprite* sprite, uint32_t colour, float frame, float x, float y, float xScale,
    float yScale, float angle, float alpha)
{
    CInstance* instance = g_DrawingInstance;
    SkeletonInstance* r = instance ? instance->GetSkeletonInstance() : nullptr;
    if (!r) {
        SkeletonSprite_DrawAnimation(sprite, nullptr, nullptr, colour, nullptr, frame, x, y, xScale, yScale, angle, alpha);
        return;
    }
    SkeletonPose_SetYDown(true);
    if (!r->skeleton)
        return;
    r->updating++;  // the update event may replace the record; it stays until this draw ends
    SkeletonInstance_Update(r, instance, nullptr, frame, x, y, xScale, yScale, angle);
    // The update may have released the record, and its pose must not be drawn then.
    if (!r->released) {
        SkeletonSprite_DrawSkeleton(sprite, r->skeleton, colour, alpha);
        if (r->drawCollision)
            SkeletonSprite_DrawCollision(sprite, r->bounds);
    }
    // Only the outermost user deletes. If an event draws the same record again, the count goes
    // from 1 to 2 and back to 1, so the inner draw leaves a released record for the outer one to
    // delete.
    if (--r->updating == 0 && r->released)
        SkeletonInstance_Delete(r);
}

void SkeletonSprite_DrawAnimation(SkeletonSprite* sprite, const char* animation, const char* skin, uint32_t colour,
    CInstance* instance, float frame, float x, float y, float xScale, float yScale, float angle, float alpha)
{
    SkeletonPose_SetYDown(true);
    SkeletonInstance* own = instance ? instance->GetSkeletonInstance() : nullptr;
    // A borrowed record keeps the animation and skin set below after the draw ends; a new one
    // lasts only for this call.
    SkeletonInstance* r = own ? own : SkeletonState_NewInstance(sprite);
    if (r->skeleton) {
        if (animation) {
            int32_t a = SkeletonData_FindAnimation(r->data, animation);
            // A named animation is started only if track 0 does not already show it, so drawing
            // every frame with the same name does not restart it.
            if (a >= 0 && std::strcmp(animation, SkeletonInstance_GetAnimationName(r, 0)) != 0)
                SkeletonInstance_StartAnimation(r, a);
        } else if (r->data->animationCount > 0) {
            SkeletonInstance_StartAnimation(r, 0);
        }
        // A null skin goes straight to SetSkin, both to select the default and to keep null out of
        // strcmp.
        if (!skin || std::strcmp(skin, SkeletonInstance_GetSkinName(r)) != 0)
            SkeletonInstance_SetSkin(r, skin);
        SkeletonInstance_Update(r, nullptr, nullptr, frame, x, y, xScale, yScale, angle);
        SkeletonSprite_DrawSkeleton(sprite, r->skeleton, colour, alpha);
    }
    // Only the temporary record is deleted; the instance still owns its own.
    if (!own)
        SkeletonInstance_Delete(r);
}

void SkeletonSprite_DrawAtTime(SkeletonSprite* sprite, const char* animation, const char* skin, uint32_t colour,
    float time, float x, float y, float xScale, float yScale, float angle, float alpha)
{
    SkeletonPose_SetYDown(true);
    SkeletonInstance* r = Draw_Temporary(sprite, animation, skin);
    if (r->skeleton) {
        // The time can be converted only now, because the conversion reads the animation that
        // Draw_Temporary started.
        SkeletonInstance_Update(r, nullptr, nullptr, Draw_FrameAtTime(r, time), x, y, xScale, yScale, angle);
        SkeletonSprite_DrawSkeleton(sprite, r->skeleton, colour, alpha);
    }
    SkeletonInstance_Delete(r);
}

void SkeletonSprite_DrawInstance(SkeletonSprite* sprite, const SkeletonInstance* source, const char* animation,
    const char* skin, uint32_t colour, float frame, float x, float y, float xScale, float yScale, float angle,
    float alpha)
{
    SkeletonPose_SetYDown(true);
    if (!source || !source->skeleton)
        return;
    // Raw memory that CopyFrom fills. Working on a copy lets the animation, skin and pose change
    // without touching the source instance.
    auto* r = static_cast<SkeletonInstance*>(MemoryManager::Alloc(sizeof(SkeletonInstance), __FILE__, __LINE__, true));
    SkeletonInstance_CopyFrom(r, source);
    if (r->skeleton) {
        int32_t a = animation ? SkeletonData_FindAnimation(r->data, animation) : (r->data->animationCount > 0 ? 0 : -1);
        if (a >= 0)
            SkeletonInstance_StartAnimation(r, a);
        SkeletonInstance_SetSkin(r, skin);
        SkeletonInstance_Update(r, nullptr, nullptr, frame, x, y, xScale, yScale, angle);
        // Makes the copy show the attachments the source shows at this moment. It has to follow
        // the skin change and the update, which could otherwise replace them. Slots are matched by
        // name, and an empty slot in the source is emptied in the copy too.
        for (int32_t i = 0; i < source->data->slotCount; i++) {
            const char* name = source->data->slots[i].name;
            int32_t slot = SkeletonData_FindSlot(r->data, name);
            if (slot < 0)
                continue;
            const SkeletonAttachment* shown = source->skeleton->slots[i].attachment;
            if (!shown)
                SkeletonPose_SetAttachment(r->skeleton, slot, nullptr);
            else
                SkeletonInstance_SetAttachment(r, name, shown->name, true);
        }
        SkeletonSprite_DrawSkeleton(sprite, r->skeleton, colour, alpha);
    }
    SkeletonInstance_Delete(r);
}

// Poses a temporary record only to work out its bounds, then draws the outlines without the
// skeleton. The extra sprite goes to the update, where the other draws here pass null.
void SkeletonSprite_DrawCollisionAt(SkeletonSprite* sprite, const char* animation, CSprite* rateSprite, float frame,
    float x, float y, float xScale, float yScale, float angle)
{
    SkeletonPose_SetYDown(true);
    SkeletonInstance* r = SkeletonState_NewInstance(sprite);
    if (r->skeleton) {
        int32_t a = animation ? SkeletonData_FindAnimation(r->data, animation) : (r->data->animationCount > 0 ? 0 : -1);
        if (a >= 0)
            SkeletonInstance_StartAnimation(r, a);
        SkeletonInstance_Update(r, nullptr, rateSprite, frame, x, y, xScale, yScale, angle);
        SkeletonSprite_DrawCollision(sprite, r->bounds);
    }
    SkeletonInstance_Delete(r);
}
