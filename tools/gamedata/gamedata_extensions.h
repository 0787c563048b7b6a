// Writes the "EXTN" chunk: extension packages, their files and the functions each file names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct GDWriter;

struct GDExtensionFunction {
    const char* name = nullptr;          // the name scripts call
    int32_t id = 0;
    int32_t kind = 0;
    int32_t returnKind = 2;              // 1 string, anything else real
    const char* externalName = nullptr;  // the symbol in the library
    std::vector<int32_t> argumentKinds;  // 1 string, anything else real
};

struct GDExtensionFile {
    bool present = true;                 // false writes offset 0
    const char* fileName = nullptr;
    const char* finalName = nullptr;
    const char* initName = nullptr;
    int32_t kind = 0;
    std::vector<GDExtensionFunction> functions;
};

struct GDExtensionPackage {
    bool present = true;                 // false writes offset 0
    const char* name = nullptr;
    const char* second = nullptr;
    const char* third = nullptr;
    std::vector<GDExtensionFile> files;
};

// Texts go to the string pool. Returns the file offset of the chunk's data.
size_t GD_WriteExtensions(GDWriter& w, const std::vector<GDExtensionPackage>& packages);
