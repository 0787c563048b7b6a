// NeuQuant: the network learns a sample of the frame's pixels, then gives 256 colours and a lookup.
#include "gpu/gif_quantise.h"

#include <cfloat>

namespace {
// Reduces a frame to a palette with a small self-organising network, then answers which palette
// entry is nearest to a colour. Learning moves neurons towards sampled pixels, with a strength and
// a neighbourhood that shrink as it goes. Building the index rounds the neurons to whole colours,
// sorts them by green and records where each green value starts, which the lookup uses to search
// outwards. The calls must therefore run in that order: learn, build the index, look up.
constexpr int32_t GIFQ_CYCLES = 100;
constexpr int32_t GIFQ_SPECIALS = 3;
// The last special neuron, which takes the colour of the first sampled pixel.
constexpr int32_t GIFQ_BACKGROUND = GIFQ_SPECIALS - 1;
constexpr int32_t GIFQ_LEARNING = GIFQ_NET_SIZE - GIFQ_SPECIALS;
constexpr int32_t GIFQ_RADIUS_SHIFT = 6;
// The radius carries six fractional bits so that small decreases add up. As a plain integer, 32
// would lose 1 per step and stick at 29, where 29 / 30 is 0.
constexpr int32_t GIFQ_INITIAL_RADIUS = (GIFQ_NET_SIZE / 8) << GIFQ_RADIUS_SHIFT;
constexpr int32_t GIFQ_RADIUS_DECREASE = 30;
constexpr int32_t GIFQ_INITIAL_ALPHA = 1 << 10;
constexpr double GIFQ_BETA = 1.0 / 1024.0;
constexpr double GIFQ_BETA_GAMMA = GIFQ_BETA * 1024.0;
constexpr int32_t GIFQ_SAMPLE_FACTOR = 30;
}

// Special neuron 0 is black, 1 is white and 2 is black until the first sample replaces it. The
// others start as an even grey ramp, and all share the same frequency.
static void GifQuantise_Init(GifQuantiser* q)
{
    for (int32_t i = 0; i < GIFQ_NET_SIZE; ++i) {
        double level = i >= GIFQ_SPECIALS ? 255.0 * (i - GIFQ_SPECIALS) / GIFQ_LEARNING : 0.0;
        if (i == 1)
            level = 255.0;
        q->network[i][0] = q->network[i][1] = q->network[i][2] = level;
        q->frequency[i] = 1.0 / GIFQ_NET_SIZE;
        q->bias[i] = 0.0;
    }
}

// Exact comparison works because the special neurons hold whole numbers and are never moved by
// learning.
static int32_t GifQuantise_Special(const GifQuantiser* q, double b, double g, double r)
{
    for (int32_t i = 0; i < GIFQ_SPECIALS; ++i) {
        const double* n = q->network[i];
        if (n[0] == b && n[1] == g && n[2] == r)
            return i;
    }
    return -1;
}

static double GifQuantise_Distance(const double* n, double b, double g, double r)
{
    double d = n[0] - b, sum = d < 0 ? -d : d;
    d = n[1] - g;
    sum += d < 0 ? -d : d;
    d = n[2] - r;
    return sum + (d < 0 ? -d : d);
}

// Finds the closest neuron and the closest by biased distance, updating frequencies and biases.
static int32_t GifQuantise_Contest(GifQuantiser* q, double b, double g, double r)
{
    double best = DBL_MAX, bestBiased = DBL_MAX;
    int32_t bestPos = GIFQ_SPECIALS, bestBiasedPos = GIFQ_SPECIALS;
    for (int32_t i = GIFQ_SPECIALS; i < GIFQ_NET_SIZE; ++i) {
        double dist = GifQuantise_Distance(q->network[i], b, g, r);
        if (dist < best) {
            best = dist;
            bestPos = i;
        }
        // A neuron that seldom wins gathers bias, which makes it look closer than it is, so it
        // gets its turn and does not stay unused.
        double biased = dist - q->bias[i];
        if (biased < bestBiased) {
            bestBiased = biased;
            bestBiasedPos = i;
        }
        // Both moves are taken from the frequency the neuron had before this contest.
        const double frequency = q->frequency[i];
        q->frequency[i] -= GIFQ_BETA * frequency;
        q->bias[i] += GIFQ_BETA_GAMMA * frequency;
    }
    q->frequency[bestPos] += GIFQ_BETA;
    // The winner pays 1.0, while each contest gives a neuron its frequency as bias. At a frequency
    // of 1/256, winning once in 256 contests leaves the bias level.
    q->bias[bestPos] -= GIFQ_BETA_GAMMA;
    return bestBiasedPos;
}

// Moves by the fraction a of the remaining distance: 1 lands on the sample and 0 changes nothing.
static void GifQuantise_Move(double* n, double a, double b, double g, double r)
{
    n[0] -= a * (n[0] - b);
    n[1] -= a * (n[1] - g);
    n[2] -= a * (n[2] - r);
}

// Pulls the neurons on both sides of the centre, less with distance: for radius 4 the factors are
// 1, 15/16 and 12/16 of alpha. Radius must be above 0, since its square is the divisor.
static void GifQuantise_MoveNeighbours(GifQuantiser* q, double alpha, int32_t radius, int32_t centre, double b,
                                       double g, double r)
{
    // Both limits are exclusive, so the walk down stops at the first learning neuron and the
    // special ones stay fixed.
    int32_t low = centre - radius < GIFQ_SPECIALS - 1 ? GIFQ_SPECIALS - 1 : centre - radius;
    int32_t high = centre + radius > GIFQ_NET_SIZE ? GIFQ_NET_SIZE : centre + radius;
    int32_t up = centre + 1, down = centre - 1, m = 0;
    double radiusSquared = static_cast<double>(radius) * radius;
    while (up < high || down > low) {
        double a = alpha * (radiusSquared - static_cast<double>(m) * m) / radiusSquared;
        m++;
        if (up < high)
            GifQuantise_Move(q->network[up++], a, b, g, r);
        if (down > low)
            GifQuantise_Move(q->network[down--], a, b, g, r);
    }
}

// The step is a prime that does not divide the pixel count, so walking by it modulo the count
// visits every pixel before repeating one. A count of 998 is 2 × 499 and gets 491. A count
// divisible by all three is at least 119319383, and no int32_t count is also divisible by 503.
static int32_t GifQuantise_Step(int32_t count)
{
    if (count % 499 != 0)
        return 499;
    if (count % 491 != 0)
        return 491;
    if (count % 487 != 0)
        return 487;
    return 503;
}

void GifQuantise_Learn(GifQuantiser* q, const uint32_t* pixels, int32_t count)
{
    GifQuantise_Init(q);
    int32_t samples = count > 0 ? count / GIFQ_SAMPLE_FACTOR : 0;
    // A frame of fewer than 30 pixels gives no sample and keeps the starting ramp.
    if (samples <= 0)
        return;
    // Strength and radius decay about a hundred times per frame: 60000 pixels give 2000 samples
    // and a decay every 20.
    int32_t delta = samples / GIFQ_CYCLES;
    if (delta < 1)
        delta = 1; // small frames decay every sample, so learning still ends
    int32_t alphaDecrease = 30 + (GIFQ_SAMPLE_FACTOR - 1) / 3;
    int32_t alpha = GIFQ_INITIAL_ALPHA;
    int32_t biasedRadius = GIFQ_INITIAL_RADIUS;
    int32_t radius = biasedRadius >> GIFQ_RADIUS_SHIFT;
    if (radius <= 1)
        radius = 0;
    // 64 bits wide, so that position + step cannot overflow for a very large frame.
    int64_t step = GifQuantise_Step(count);
    int64_t position = 0;
    for (int32_t i = 0; i < samples;) {
        uint32_t pixel = pixels[position];
        double b = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, r = pixel & 0xFF;
        // Since the background neuron now equals this pixel, the search below finds a special
        // neuron and the first sample trains nothing.
        if (i == 0) {
            q->network[GIFQ_BACKGROUND][0] = b;
            q->network[GIFQ_BACKGROUND][1] = g;
            q->network[GIFQ_BACKGROUND][2] = r;
        }
        int32_t chosen = GifQuantise_Special(q, b, g, r);
        if (chosen < 0)
            chosen = GifQuantise_Contest(q, b, g, r);
        if (chosen >= GIFQ_SPECIALS) {
            double a = static_cast<double>(alpha) / GIFQ_INITIAL_ALPHA;
            GifQuantise_Move(q->network[chosen], a, b, g, r);
            if (radius > 0)
                GifQuantise_MoveNeighbours(q, a, radius, chosen, b, g, r);
        }
        position = (position + step) % count;
        i++;
        if (i % delta == 0) {
            // The first decay takes alpha from 1024 to 998 and the biased radius from 2048 to
            // 1980, which is a radius of 30.
            alpha -= alpha / alphaDecrease;
            biasedRadius -= biasedRadius / GIFQ_RADIUS_DECREASE;
            radius = biasedRadius >> GIFQ_RADIUS_SHIFT;
            if (radius <= 1)
                radius = 0;
        }
    }
}

void GifQuantise_BuildIndex(GifQuantiser* q)
{
    for (int32_t i = 0; i < GIFQ_NET_SIZE; ++i) {
        for (int32_t c = 0; c < 3; ++c) {
            int32_t x = static_cast<int32_t>(0.5 + q->network[i][c]);
            q->colours[i][c] = x < 0 ? 0 : (x > 255 ? 255 : x);
        }
        // Remembers the neuron's place in the network, as the sort below moves whole rows.
        q->colours[i][3] = i;
    }
    int32_t previous = 0, start = 0;
    for (int32_t i = 0; i < GIFQ_NET_SIZE; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < GIFQ_NET_SIZE; ++j) {
            if (q->colours[j][1] < q->colours[smallest][1])
                smallest = j;
        }
        int32_t green = q->colours[smallest][1];
        if (smallest != i) {
            for (int32_t c = 0; c < 4; ++c) {
                int32_t t = q->colours[i][c];
                q->colours[i][c] = q->colours[smallest][c];
                q->colours[smallest][c] = t;
            }
        }
        if (green != previous) {
            // Points at the middle of the run of entries sharing a green value; absent greens up
            // to the next run point at its start. With sorted greens 10, 10, 10, 40,
            // greenIndex[10] is (0 + 3) >> 1 = 1 and 11 to 39 hold 3.
            q->greenIndex[previous] = (start + i) >> 1;
            for (int32_t j = previous + 1; j < green; ++j)
                q->greenIndex[j] = i;
            previous = green;
            start = i;
        }
    }
    q->greenIndex[previous] = (start + GIFQ_NET_SIZE - 1) >> 1;
    // Greens above the highest one in the palette point at the last entry, so every byte value has
    // a valid start.
    for (int32_t j = previous + 1; j < 256; ++j)
        q->greenIndex[j] = GIFQ_NET_SIZE - 1;
}

static int32_t GifQuantise_Abs(int32_t x)
{
    return x < 0 ? -x : x;
}

int32_t GifQuantise_Lookup(const GifQuantiser* q, int32_t blue, int32_t green, int32_t red)
{
    // Above the largest possible distance of 3 × 255 = 765, so the first entry examined is always
    // accepted.
    int32_t bestDistance = 1000, best = 0;
    int32_t up = q->greenIndex[green & 0xFF], down = up - 1;
    while (up < GIFQ_NET_SIZE || down >= 0) {
        if (up < GIFQ_NET_SIZE) {
            const int32_t* p = q->colours[up];
            int32_t dist = p[1] - green;
            // Entries are sorted by green, so once the green difference alone reaches the best
            // distance, nothing further in this direction can be closer.
            if (dist >= bestDistance) {
                up = GIFQ_NET_SIZE;
            } else {
                dist = GifQuantise_Abs(dist) + GifQuantise_Abs(p[0] - blue);
                // Red is added only if green and blue together still beat the best; on a tie the
                // entry found first stays.
                if (dist < bestDistance) {
                    dist += GifQuantise_Abs(p[2] - red);
                    if (dist < bestDistance) {
                        bestDistance = dist;
                        best = up;
                    }
                }
                up++;
            }
        }
        if (down >= 0) {
            const int32_t* p = q->colours[down];
            int32_t dist = green - p[1];
            if (dist >= bestDistance) {
                down = -1;
            } else {
                dist = GifQuantise_Abs(dist) + GifQuantise_Abs(p[0] - blue);
                if (dist < bestDistance) {
                    dist += GifQuantise_Abs(p[2] - red);
                    if (dist < bestDistance) {
                        bestDistance = dist;
                        best = down;
                    }
                }
                down--;
            }
        }
    }
    // A position in the sorted colours, not the neuron's place in the network.
    return best;
}
