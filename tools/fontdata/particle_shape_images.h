// The alpha of the fourteen built-in particle shapes, 64 x 64 pixels each, rows from the top.
#pragma once
#include <cstdint>
#include <vector>

constexpr int PARTICLE_SHAPE_SIDE = 64;

// Shape 0..13 in the order of their script constants (pixel, disk, square, line, star, circle, ring,
// sphere, flare, spark, explosion, cloud, smoke, snow).
std::vector<uint8_t> ParticleShapeAlpha(int shape);
