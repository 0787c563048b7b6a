// Drawing the soft-body particles: one textured quad of a sprite frame per selected particle, in the
// particle's own colour, or scaled, turned and in one colour for the _ext form.
#include "physics/physics_particle_draw.h"

#include <cmath>

#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "physics_world/physics_world.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

namespace {

// What every quad of one draw shares: the frame's texture, its coordinates and its corner offsets.
struct ParticleQuad {
    // Borrowed from the texture page, so it is valid only as long as the page is; nothing here
    // frees it.
    GLTexture* texture;
    // The frame's left, top, right and bottom edges as texture coordinates.
    float uL, vT, uR, vB;
    float left, top, right, bottom;  // offsets from the particle's position
};

// The sprite frame's quad before scaling; false when there is nothing to draw it with.
bool FrameQuad(int32_t spriteIndex, int32_t frame, ParticleQuad* out)
{
    CSprite* sprite = Sprite_Exists(spriteIndex) ? Sprite_Data(spriteIndex) : nullptr;
    // The frame count must be known to be above 0 before the remainder below, which would
    // otherwise divide by zero.
    if (!sprite || sprite->m_kind != SPRITE_KIND_BITMAP || sprite->m_vector || sprite->m_frameCount <= 0 ||
        !sprite->m_entries)
        return false;
    // Wraps any frame number into range. C++ keeps the sign of the left side, so with 4 frames 9
    // gives 1, while -1 gives -1 and needs the addition to become 3.
    int32_t f = frame % sprite->m_frameCount;
    if (f < 0)
        f += sprite->m_frameCount;
    const TexturePageEntry* entry = sprite->m_entries[f];
    if (!entry || !Texture_Exists(entry->texturePage))
        return false;
    const TexturePage* page = Texture_Get(entry->texturePage);
    out->texture = page->texture;
    // Pixel positions times the size of one texel. With a texelWidth of 1/256, a source at x 64
    // that is 32 wide runs from 0.25 to 0.375.
    out->uL = float(entry->sourceX) * page->texelWidth;
    out->vT = float(entry->sourceY) * page->texelHeight;
    out->uR = float(entry->sourceX + entry->sourceWidth) * page->texelWidth;
    out->vB = float(entry->sourceY + entry->sourceHeight) * page->texelHeight;
    // Subtracting the origin puts the sprite's origin on the particle. A targetX of 2 with an
    // origin of 16 gives a left edge of -14.
    out->left = float(entry->targetX - sprite->m_xOrigin);
    out->top = float(entry->targetY - sprite->m_yOrigin);
    // A target size of 0 counts as 1, so the quad never collapses to nothing.
    out->right = out->left + float(entry->targetWidth != 0 ? entry->targetWidth : 1);
    out->bottom = out->top + float(entry->targetHeight != 0 ? entry->targetHeight : 1);
    return true;
}

// Both tests must pass. A particle without flags passes any typeFlags, otherwise one shared bit is
// enough: flags 6 pass a mask of 4. Category 0 accepts all; any other is compared with the low 32
// bits of userData as a signed number, so low bits of 0xFFFFFFFF match -1.
bool Selected(const PhysicsParticle& p, uint32_t typeFlags, int32_t category)
{
    return (p.flags == 0 || (p.flags & typeFlags) != 0) &&
           (category == 0 || static_cast<int32_t>(static_cast<uint32_t>(p.userData & 0xFFFFFFFF)) == category);
}

// The draw loops run until this many quads are written and do not test the particle index, so they
// must use the same Selected test with the same arguments.
int32_t CountSelected(const PhysicsParticleSystem& system, uint32_t typeFlags, int32_t category)
{
    int32_t n = 0;
    for (int32_t i = 0; i < system.count; ++i)
        n += Selected(system.particles[i], typeFlags, category) ? 1 : 0;
    return n;
}

// Corners top-left, top-right, bottom-right, bottom-left as the two triangles TL TR BR, BR BL TL.
void WriteQuad(BatchVertex* v, const ParticleQuad& q, const float x[4], const float y[4], uint32_t colour, float z)
{
    v[0] = BatchVertex{q.uL, q.vT, colour, x[0], y[0], z};
    v[1] = BatchVertex{q.uR, q.vT, colour, x[1], y[1], z};
    v[2] = BatchVertex{q.uR, q.vB, colour, x[2], y[2], z};
    // The two triangles share this corner and the top-left one, so those vertices are copied and
    // not built again.
    v[3] = v[2];
    v[4] = BatchVertex{q.uL, q.vB, colour, x[3], y[3], z};
    v[5] = v[0];
}

}  // namespace

void PhysicsWorld_DrawParticles(CPhysicsWorld* world, uint32_t typeFlags, int32_t category, int32_t sprite,
                                int32_t frame)
{
    const PhysicsParticleSystem& particles = world->m_particles;
    const float scale = world->m_scale;
    ParticleQuad q;
    if (!FrameQuad(sprite, frame, &q))
        return;
    int32_t remaining = CountSelected(particles, typeFlags, category);
    // Six vertices make one quad, so a limit of 1000 vertices gives 166 quads per batch.
    const int32_t perBatch = Graphics_GetMaxVerts() / 6;
    const float z = Graphics_GetDepth();
    // Kept across batches, so each batch goes on at the particle after the last one drawn.
    int32_t next = 0;
    while (remaining > 0) {
        int32_t take = remaining < perBatch ? remaining : perBatch;
        auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, q.texture, VERTEX_LAYOUT_TEXTURED,
                                                                 take * 6));
        // Batches filled before a failed allocation stay as they are; the rest is not drawn.
        if (!v)
            return;
        // Skipped particles advance next but not written, so the batch is filled completely with
        // selected ones.
        for (int32_t written = 0; written < take; ++next) {
            const PhysicsParticle& p = particles.particles[next];
            if (!Selected(p, typeFlags, category))
                continue;
            // Positions are in world units; dividing by the scale gives room pixels, the unit of
            // the quad's offsets.
            float px = p.position.x / scale, py = p.position.y / scale;
            const float x[4] = {px + q.left, px + q.right, px + q.right, px + q.left};
            const float y[4] = {py + q.top, py + q.top, py + q.bottom, py + q.bottom};
            // Channel 0 goes into the lowest byte and channel 3 into the highest, so 255, 128, 0,
            // 255 becomes 0xFF0080FF.
            uint32_t colour = uint32_t(p.colour[0]) | uint32_t(p.colour[1]) << 8 | uint32_t(p.colour[2]) << 16 |
                              uint32_t(p.colour[3]) << 24;
            WriteQuad(v + 6 * written++, q, x, y, colour, z);
        }
        remaining -= take;
    }
}

void PhysicsWorld_DrawParticlesExt(CPhysicsWorld* world, uint32_t typeFlags, int32_t category, int32_t sprite,
                                   int32_t frame, float xScale, float yScale, float angle, uint32_t colour,
                                   float alpha)
{
    const PhysicsParticleSystem& particles = world->m_particles;
    const float scale = world->m_scale;
    ParticleQuad q;
    if (!FrameQuad(sprite, frame, &q))
        return;
    int32_t selected = CountSelected(particles, typeFlags, category);
    if (selected == 0)
        return;
    float a = std::trunc(alpha * 255.0f);
    // Clamped before the cast, since converting a float outside the integer's range is undefined.
    // An alpha of 0.5 gives 127, 2.0 gives 255, and NaN fails the comparison and gives 0.
    uint32_t alphaByte = !(a > 0) ? 0u : a > 255 ? 255u : static_cast<uint32_t>(a);
    // The top byte of the given colour is dropped in favour of the alpha.
    uint32_t word = (colour & 0xFFFFFF) | alphaByte << 24;
    // Scaling works on offsets from the particle, so the sprite's origin stays in place and a
    // negative scale mirrors the quad around it.
    const float dx[4] = {q.left * xScale, q.right * xScale, q.right * xScale, q.left * xScale};
    const float dy[4] = {q.top * yScale, q.top * yScale, q.bottom * yScale, q.bottom * yScale};
    // The corners' offsets once, turned when the angle is not negligible.
    float ox[4], oy[4];
    // The angle is in radians, so the limit is about 0.06 degrees; below it the scaled offsets are
    // used unchanged.
    bool turned = !(std::fabs(angle) < 0.001f);
    float c = turned ? std::cos(angle) : 1, s = turned ? std::sin(angle) : 0;
    for (int k = 0; k < 4; ++k) {
        // A quarter turn takes the offset (10, 0) to (0, -10), which is upwards where y grows
        // downwards. Both lines read dx and dy, so the results need arrays of their own.
        ox[k] = turned ? c * dx[k] + s * dy[k] : dx[k];
        oy[k] = turned ? c * dy[k] - s * dx[k] : dy[k];
    }
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, q.texture, VERTEX_LAYOUT_TEXTURED,
                                                             selected * 6));
    if (!v)
        return;
    const float z = Graphics_GetDepth();
    // Ends at the last selected particle, so the ones after it are not visited.
    for (int32_t i = 0, written = 0; written < selected; ++i) {
        const PhysicsParticle& p = particles.particles[i];
        if (!Selected(p, typeFlags, category))
            continue;
        float px = p.position.x / scale, py = p.position.y / scale;
        const float x[4] = {px + ox[0], px + ox[1], px + ox[2], px + ox[3]};
        const float y[4] = {py + oy[0], py + oy[1], py + oy[2], py + oy[3]};
        WriteQuad(v + 6 * written++, q, x, y, word, z);
    }
}
