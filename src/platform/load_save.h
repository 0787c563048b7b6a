// Files of the bundle (read-only, under "assets/") and of the save area: paths, existence, whole reads.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t LOADSAVE_PATH_SIZE = 1024;

// The bundle directory prefix, "assets/" once set; the save-area prefix ("" until the save area is known).
void LoadSave_SetBundlePrefix(const char* prefix);
const char* LoadSave_GetBundlePrefix();
void LoadSave_SetSavePrefix(const char* prefix);

// The path of `name` in the save area (lower-cased, '/' separators) or under the bundle directory.
void LoadSave_ResolveSavePath(char* out, size_t size, const char* name);
void LoadSave_ResolveBundlePath(char* out, size_t size, const char* name);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The whole file in a new memory-manager block (not zero-filled), or null.
uint8_t* LoadSave_ReadSaveFile(const char* name, int64_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, int64_t* size);
// Reads a file at exactly `path` into a new memory-manager block, or null.
uint8_t* LoadSave_ReadFile(const char* path, int64_t* size);
