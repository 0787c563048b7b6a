// Files of the bundle (read-only, under "assets/") and of the save area: paths, existence, whole reads,
// and directory creation.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t LOADSAVE_PATH_SIZE = 1024;

// The bundle directory prefix: "assets/" unless set (tests point it at a scratch directory); setting the
// empty text or null restores "assets/".
void LoadSave_SetBundlePrefix(const char* prefix);
const char* LoadSave_GetBundlePrefix();

// The save-area path of name in destination (size bytes): "assets/" and save-prefix names keep the
// save prefix once, other names are appended to it, lower-cased (A-Z only), with '\\' turned into '/'.
// With unrestricted paths a name is used as it is. -1, with destination empty, for a null name or a
// path that does not fit; else 0.
int LoadSave_ResolveSavePath(char* destination, int size, const char* name);
// The path of name under the bundle directory; -1 (destination empty) when it does not fit.
int LoadSave_ResolveBundlePath(char* destination, int size, const char* name);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The whole file in a new memory-manager block (not zero-filled, one NUL byte past the end), or null.
uint8_t* LoadSave_ReadSaveFile(const char* name, int64_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, int64_t* size);
// Reads a file at exactly `path` into a new memory-manager block, or null.
uint8_t* LoadSave_ReadFile(const char* path, int64_t* size);

// Creates the directory and every missing parent; one trailing separator is ignored. Edits path in
// place. True when the directory exists afterwards.
bool Directory_Create(char* path);
bool Directory_Exists(const char* path);
