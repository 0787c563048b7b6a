// Shape images of the game file, found by name among the embedded texture-page entries.
#include "particles/particle_shapes.h"

#include "gpu/texture_group.h"

const char* const g_ParticleShapeNames[PARTICLE_SHAPE_COUNT] = {"pt_shape_pixel", "pt_shape_disk",
    "pt_shape_square", "pt_shape_line", "pt_shape_star", "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere",
    "pt_shape_flare", "pt_shape_spark", "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",
    "pt_shape_snow"};

EmbeddedTPE* g_ParticleShapeImages[PARTICLE_SHAPE_COUNT];

// least real: the particle module keeps what it finds; its systems will draw a shape with its image when it
// has one and with the built-in texture otherwise.
void Particle_FindShapeImages()
{
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; i++)
        g_ParticleShapeImages[i] = EmbeddedTPE_Find(g_ParticleShapeNames[i], true);
}
