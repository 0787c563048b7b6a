// Shape textures made from the built-in images, and shape images of the game file found by name.
#include "particles/particle_shapes.h"

#include "gpu/texture_page.h"
#include "particles/particles_setup.h"

// Three tables share one index, the shape number: the names, the game file's images found by those
// names, and the textures made from built-in images. Finding images and creating textures fill
// their own tables and do not depend on each other.
const char* const g_ParticleShapeNames[PARTICLE_SHAPE_COUNT] = {"pt_shape_pixel", "pt_shape_disk",
    "pt_shape_square", "pt_shape_line", "pt_shape_star", "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere",
    "pt_shape_flare", "pt_shape_spark", "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",
    "pt_shape_snow"};

EmbeddedTPE* g_ParticleShapeImages[PARTICLE_SHAPE_COUNT];
GLTexture* g_ParticleShapeTextures[PARTICLE_SHAPE_COUNT];

void Particle_FindShapeImages()
{
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; i++)
        g_ParticleShapeImages[i] = EmbeddedTPE_Find(g_ParticleShapeNames[i], true);
}

void Particle_CreateTextures()
{
    // Image numbers run one ahead of shape numbers: shape 0 takes image 1.
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; i++)
        g_ParticleShapeTextures[i] = EmbeddedImage_CreateTexture(i + 1);
}

void Particle_FreeTextures()
{
    for (GLTexture*& texture : g_ParticleShapeTextures) {
        // The slot is cleared through the reference, so the table keeps no pointer to a destroyed
        // texture.
        GLTexture_Destroy(texture);
        texture = nullptr;
    }
}
