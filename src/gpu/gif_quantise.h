// The NeuQuant neural-network colour quantiser (Dekker, 1994) in double precision, with three
// reserved colours: 0 black, 1 white, 2 the background taken from the first sampled pixel.
#pragma once
#include <cstdint>

constexpr int32_t GIFQ_NET_SIZE = 256;
// Frames with fewer pixels are refused by the GIF writer (they are still learnt when errors are caught).
constexpr int32_t GIFQ_MIN_PIXELS = 503;

struct GifQuantiser {
    double network[GIFQ_NET_SIZE][3]; // blue, green, red
    double frequency[GIFQ_NET_SIZE];
    double bias[GIFQ_NET_SIZE];
    int32_t colours[GIFQ_NET_SIZE][4]; // blue, green, red, neuron number; sorted by green once indexed
    int32_t greenIndex[256];
};

// Pixels are 32-bit values: red in bits 0-7, green 8-15, blue 16-23. A frame too small to give one
// sample learns nothing; the decay step is at least one sample.
void GifQuantise_Learn(GifQuantiser* q, const uint32_t* pixels, int32_t count);
// Rounds the network into colours, sorts them by green and notes where each green value starts.
void GifQuantise_BuildIndex(GifQuantiser* q);
// The position in the sorted colours of the closest colour.
int32_t GifQuantise_Lookup(const GifQuantiser* q, int32_t blue, int32_t green, int32_t red);
