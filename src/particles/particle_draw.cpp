// Particle drawing: each particle as a sprite frame, an image of the game file or a built-in shape quad,
// and the depth protocol the room drawing uses for rooms without layers.
#include <cmath>

#include "draw/sprite_draw.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "particles/particle_internal.h"
#include "particles/particle_shapes.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

// Turns the particle records of a system into draw calls without changing them.
// ParticleSystem_DrawIt chooses the direction and ParticleSystem_DrawRange walks the array,
// working out frame, angle and size and then drawing from the type's sprite, a shape image or a
// shape texture, in that order of preference. The depth functions let a caller step through the
// automatically drawn systems from the greatest depth downwards and draw those found at each stop.
constexpr float PARTICLE_PI = 3.1415927f;

static uint32_t Particle_VertexColour(uint32_t colour, float alpha)
{
    float a = alpha * 255.0f;
    // Limits are tested before the cast, since converting an out-of-range float to an integer is
    // undefined. An alpha of 0.5 gives 127, 2 gives 255, and a negative value or NaN gives 0.
    uint32_t top = a >= 255.0f ? 255u : a > 0.0f ? uint32_t(a) : 0u;
    return (colour & 0xFFFFFFu) | top << 24;
}

static void Particle_DrawShapeQuad(GLTexture* texture, float x, float y, float xs, float ys, float angle,
    uint32_t colour, float z)
{
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, 6));
    if (v == nullptr)
        return;
    // The centre drops its fraction, moving towards zero, so -2.7 becomes -2; the corner offsets
    // keep theirs.
    const float ix = std::trunc(x), iy = std::trunc(y);
    // At scale 1 the quad is 64 units wide and high, centred on the particle.
    const float left = -32.0f * xs, right = 32.0f * xs, top = -32.0f * ys, bottom = 32.0f * ys;
    // Corners left-top, right-top, right-bottom, left-bottom.
    float cx[4], cy[4];
    const float dx[4] = {left, right, right, left}, dy[4] = {top, top, bottom, bottom};
    if (std::fabs(angle) < 0.0001f) {
        for (int32_t k = 0; k < 4; k++) {
            cx[k] = ix + dx[k];
            cy[k] = iy + dy[k];
        }
    } else {
        const float radians = angle * PARTICLE_PI / 180.0f;
        const float c = std::cos(radians), n = std::sin(radians);
        for (int32_t k = 0; k < 4; k++) {
            // With y growing downwards, a positive angle turns counterclockwise: at 90 degrees the
            // offset (32, 0) becomes (0, -32), which is up.
            cx[k] = ix + dx[k] * c + dy[k] * n;
            cy[k] = iy - dx[k] * n + dy[k] * c;
        }
    }
    // Two triangles, 0-1-2 and 2-3-0, share the diagonal between the left-top and right-bottom
    // corners.
    static const int32_t corner[6] = {0, 1, 2, 2, 3, 0};
    static const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
    for (int32_t i = 0; i < 6; i++) {
        int32_t k = corner[i];
        v[i] = BatchVertex{u[k], w[k], colour, cx[k], cy[k], z};
    }
}

// The particle's sprite frame, or -1 when its sprite has no frames to draw.
static int64_t Particle_SpriteFrame(const CParticle* p, const CParticleType* t, const CSprite* sprite)
{
    int64_t n = sprite->m_frameCount;
    if (n <= 0)
        return -1;
    int64_t frame = p->startFrame;
    // Stretching spreads the frames over the whole life: age 30 of 60 with 8 frames adds 4.
    // Without it, the frame moves on by one per step of age. A lifetime below 2 counts as 1, which
    // avoids a division by zero.
    if (t->spriteAnimate)
        frame += t->spriteStretch ? int64_t(p->age) * n / (p->lifetime > 1 ? p->lifetime : 1) : p->age;
    return frame;
}

// A particle of a sprite without frames, or of a shape outside the table, is skipped; the others draw.
static void ParticleSystem_DrawRange(const CParticleSystem* s, int32_t first, int32_t end, int32_t step)
{
    // Mirrors the blend mode so that it is switched only when it changes; this relies on normal
    // blending being active on entry.
    bool additive = false;
    const float z = Graphics_GetDepth();
    // Consecutive particles mostly share a type: its record and sprite are looked up once per run.
    int32_t lastType = -1;
    const CParticleType* t = nullptr;
    CSprite* sprite = nullptr;
    // The test is for inequality so that one loop serves both directions. An empty system gives 0
    // to 0 or -1 to -1, and neither runs.
    for (int32_t i = first; i != end; i += step) {
        const CParticle* p = s->particles[i];
        if (p->type != lastType || t == nullptr) {
            lastType = p->type;
            t = ParticleType_Get(p->type);
            sprite = t && Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
        }
        if (t == nullptr)
            continue;
        int64_t frame = 0;
        if (sprite != nullptr) {
            frame = Particle_SpriteFrame(p, t, sprite);
            if (frame < 0)
                continue;
        } else if (t->shape < 0 || t->shape >= PARTICLE_SHAPE_COUNT) {
            continue;
        }
        // The wave repeats every 16 steps. The seed counts twice here but once for the size, so
        // the two wiggles differ in phase: age 5 and seed 3 give 11 for the angle and 8 for the
        // size.
        float angle = p->angle + (t->orientationRelative ? p->direction : 0.0f)
            + Particle_Wave(float((p->age + 2 * p->seed) % 16), 4.0f) * t->orientationWiggle;
        float size = p->size + Particle_Wave(float((p->age + p->seed) % 16), 4.0f) * t->sizeWiggle;
        if (t->additive != additive) {
            additive = t->additive;
            GPUState_SetBlendMode(additive ? 1 : 0);
        }
        float x = p->x + s->x, y = p->y + s->y;
        float xs = t->scaleX * size, ys = t->scaleY * size;
        if (sprite != nullptr) {
            SpriteDraw_Draw(sprite, p->colour, float(frame), x, y, xs, ys, angle, p->alpha);
        } else if (const EmbeddedTPE* image = g_ParticleShapeImages[t->shape]; image && image->entry) {
            // This call gets the angle in radians, while the sprite and quad calls get degrees.
            TPE_DrawExt(image->entry, p->colour, 32.0f, 32.0f, x, y, xs, ys, angle * PARTICLE_PI / 180.0f,
                p->alpha);
        } else if (GLTexture* texture = g_ParticleShapeTextures[t->shape]) {
            Particle_DrawShapeQuad(texture, x, y, xs, ys, angle, Particle_VertexColour(p->colour, p->alpha), z);
        }
    }
    // Without this reset, a last additive particle would leave its blend mode on for whatever is
    // drawn next.
    GPUState_SetBlendMode(0);
}

void ParticleSystem_DrawIt(int32_t index)
{
    const CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr)
        return;
    // New particles are appended at the end, so counting up draws the oldest first and leaves the
    // newest on top.
    if (s->drawOldToNew)
        ParticleSystem_DrawRange(s, 0, s->particleCount, 1);
    else
        ParticleSystem_DrawRange(s, s->particleCount - 1, -1, -1);
}

void ParticleSystem_Draw(int32_t index)
{
    const CParticleSystem* s = ParticleSystem_Get(index);
    if (s != nullptr && s->automaticDraw)
        ParticleSystem_DrawIt(index);
}

float ParticleSystem_GetMaxDepth()
{
    // Any finite depth lies below infinity, so the first answer is the greatest one.
    return ParticleSystem_GetNextDepth(INFINITY);
}

float ParticleSystem_GetNextDepth(float depth)
{
    float best = PARTICLE_NO_DEPTH;
    for (int32_t i = 0; i < ParticleSystem_SlotCount(); i++) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        // The strict comparison with the previous depth makes a repeated call advance: with
        // systems at 100 and 50, the answers are 100, 50 and then PARTICLE_NO_DEPTH, which ends
        // the walk.
        if (s && s->automaticDraw && s->depth < depth && s->depth > best)
            best = s->depth;
    }
    return best;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int32_t i = 0; i < ParticleSystem_SlotCount(); i++) {
        const CParticleSystem* s = ParticleSystem_Get(i);
        // Systems that match the same depth are drawn in index order.
        if (s && s->automaticDraw && std::fabs(s->depth - depth) < 0.01f)
            ParticleSystem_DrawIt(i);
    }
}
