// Writer of the "SHDR" chunk: shader records with their GLSL pairs, attribute names and extension block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/gamedata_writer.h"

struct GDShader {
    bool present = true;                  // false writes an entry of 0
    std::string name = "shd";
    uint32_t type = 1;                    // bits 0..30 of the type word
    std::string sources[8];               // four (vertex, fragment) pairs; empty texts write offset 0
    std::vector<std::string> attributes;
    int32_t extensionVersion = -1;        // -1: no extension block (bit 31 clear)
    std::vector<uint8_t> blob;            // referenced by the first blob pair when not empty
    uint32_t blobSize = 0;                // the size written with it (may differ from blob.size())
};

// Writes the chunk; returns the offset of each record (0 for absent entries).
std::vector<size_t> GD_WriteShaders(GDWriter& w, const std::vector<GDShader>& shaders);
