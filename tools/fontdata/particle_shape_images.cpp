// The built-in particle shapes drawn from their descriptions: distances from the centre (32, 32) of
// each pixel's centre, and a little fixed-seed noise for the explosion and the cloud.
#include "particle_shape_images.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

double Ramp(double value, double zeroAt, double fullAt)
{
    return std::clamp((value - zeroAt) / (fullAt - zeroAt), 0.0, 1.0);
}

// Smooth noise over the angle, the same on every build.
double AngleNoise(double angle, int seed)
{
    return 0.5 * std::sin(3 * angle + seed) + 0.3 * std::sin(7 * angle + 2.0 * seed) + 0.2 * std::sin(13 * angle + 0.5 * seed);
}

double PixelNoise(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Angular distance in pixels from the nearest of `count` rays starting at `first` radians.
double RayDistance(double angle, double r, int count, double first)
{
    double period = 2 * PI / count;
    double a = std::fmod(angle - first + 8 * PI, period);
    return std::min(a, period - a) * r;
}

double ShapeAt(int shape, int x, int y)
{
    const double dx = x + 0.5 - 32, dy = y + 0.5 - 32;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double up = std::atan2(-dy, dx); // counter-clockwise from the right on a y-down screen
    switch (shape) {
    case 0: { // one pixel and a faint halo in the 5 x 5 around it
        int d = std::max(std::abs(x - 32), std::abs(y - 32));
        return d == 0 ? 255 : d == 1 ? 60 : d == 2 ? 20 : 0;
    }
    case 1: return 255 * Ramp(r, 29, 25);
    case 2: { // opaque 4..59 with one soft pixel around
        auto edge = [](int v) { return v >= 4 && v <= 59 ? 1.0 : v == 3 || v == 60 ? 0.5 : 0.0; };
        return 255 * edge(x) * edge(y);
    }
    case 3: { // bar x 8..55, y 29..34, soft ends out to 4 and 59
        if (y < 29 || y > 34)
            return 0;
        if (x >= 8 && x <= 55)
            return 255;
        return x >= 4 && x < 8 ? 255 * (x - 3) / 5.0 : x > 55 && x <= 59 ? 255 * (60 - x) / 5.0 : 0;
    }
    case 4: { // five points, one upwards
        double a = std::fmod(up - PI / 2 + 8 * PI, 2 * PI / 5);
        double toPoint = std::fabs(a - PI / 5) / (PI / 5); // 1 at a point, 0 between two
        double reach = 12 + 18 * toPoint;
        double t = r / reach;
        if (t >= 1)
            return 0;
        return (170 + 52 * std::sin(PI * t)) * (1 - std::pow(t, 4));
    }
    case 5: return 206 * Ramp(std::fabs(r - 26), 1.5, 0);
    case 6: // soft inside from radius 8, flat 24..26, sharp outside by 29
        if (r < 24)
            return 190 * Ramp(r, 8, 24);
        return r <= 26 ? 190 : 190 * Ramp(r, 29, 26);
    case 7: return 235 * Ramp(r, 31, 0);
    case 8: { // core, glow to the corners and faint rays
        if (r <= 4)
            return 255;
        double glow = 455 * std::exp(-0.142 * r) + 3;
        double ray = RayDistance(up, r, 4, 0) < 0.8 ? 25 : 0;
        return std::min(255.0, glow + ray);
    }
    case 9: { // thin rays from an opaque centre
        if (r < 2)
            return 255;
        double width = std::max(0.0, 1 - RayDistance(up, r, 8, PI / 8) / 1.2);
        return 250 * Ramp(r, 27, 2) * width;
    }
    case 10: { // cloudy blob with a ragged edge between 26 and 32
        double edge = 29 + 3 * AngleNoise(up, 3);
        double body = 185 + 10 * (PixelNoise(x, y, 10) - 0.5);
        return body * Ramp(r, edge, edge - 2);
    }
    case 11: return 92 * Ramp(r, 30, 0) * (0.6 + 0.4 * PixelNoise(x, y, 11));
    case 12: return 200 * std::pow(Ramp(r, 33, 0), 1.5);
    case 13: { // six arms to radius 27 around an opaque core of radius 13
        if (r <= 13)
            return 255;
        if (r > 27.5)
            return 0;
        return 255 * Ramp(RayDistance(up, r, 6, PI / 2), 1.8, 1.0);
    }
    default: return 0;
    }
}

} // namespace

std::vector<uint8_t> ParticleShapeAlpha(int shape)
{
    std::vector<uint8_t> alpha(PARTICLE_SHAPE_SIDE * PARTICLE_SHAPE_SIDE);
    for (int y = 0; y < PARTICLE_SHAPE_SIDE; y++)
        for (int x = 0; x < PARTICLE_SHAPE_SIDE; x++)
            alpha[size_t(y) * PARTICLE_SHAPE_SIDE + size_t(x)] = uint8_t(std::clamp(ShapeAt(shape, x, y), 0.0, 255.0));
    return alpha;
}
