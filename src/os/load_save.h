// Files of the bundle (read-only, under "assets/") and of the save area: the prefixes every file name is
// resolved against, the paths outside the save area the game may still write, paths, existence, whole
// reads, and directory creation.
#pragma once
#include <cstddef>
#include <cstdint>

// The longest game name kept for the save area's directory, in bytes.
constexpr size_t SAVE_AREA_NAME_MAX = 128;

// The runner hands down the game's name from the header (null or "" for none). It is kept as one safe
// directory name: '/', '\\' and control bytes become '_', a leading '.' becomes '_' (so never "." or
// ".."), and it is cut to SAVE_AREA_NAME_MAX bytes on a character boundary. A different name forgets
// the kept prefix, so the next use makes it again.
void SaveArea_SetGameName(const char* name);
// With the sandbox off, names outside the save area are used as they are (the game's options say so).
void SaveArea_SetSandbox(bool on);
bool SaveArea_Sandboxed();

// "$HOME/.config/<game name>//", made, created as a directory and logged on first use, then kept;
// the empty text (and nothing kept) while HOME or the game's name is missing or empty. A HOME that is
// empty or names no existing folder is refused, told once on the console: see SaveArea_Refused.
const char* GetSavePrePend();
// True while HOME is refused: no name resolves into the save area, so nothing is read from it or written.
bool SaveArea_Refused();
// Replaces the kept prefix (a copy is kept); null or "" forgets it, so the next use makes it again.
void SavePrePend_Set(const char* prefix);
// The read-only bundle beside the executable: "assets/".
const char* GetAssetsPrefix();

// The list of paths outside the save area that the game may still write: directories and single files.
struct AllowedPath {
    AllowedPath* next;
    char* path;       // own copy
    bool isDirectory;
};

// The process's list, newest entry first; it only grows.
extern AllowedPath* g_AllowedPaths;

// A directory entry accepts a path that starts with it (case-sensitive, by characters); a file entry
// one equal to it ignoring the case of single-byte letters.
bool Whitelist_Contains(const AllowedPath* list, const char* path);
// As Whitelist_Contains, over directory entries only.
bool Whitelist_ContainsDirectory(const AllowedPath* list, const char* path);
// Pushes an entry holding a copy of path onto *list; answers the previous head.
AllowedPath* Whitelist_Add(AllowedPath** list, const char* path, bool isDirectory);

constexpr size_t LOADSAVE_PATH_SIZE = 1024;
// The largest file a whole-file read takes: buffers and file positions are 32-bit.
constexpr int64_t LOADSAVE_FILE_SIZE_MAX = 2147483647;

// The bundle directory prefix: "assets/" unless set (tests point it at a scratch directory); setting the
// empty text or null restores "assets/".
void LoadSave_SetBundlePrefix(const char* prefix);
const char* LoadSave_GetBundlePrefix();

// The save-area path of name in destination (size bytes): "assets/" and save-prefix names keep the
// save prefix once, other names are appended to it, lower-cased (A-Z only), with '\\' turned into '/'.
// With unrestricted paths, or a name the allowed list accepts, a name is used as it is (separators
// turned). -1, with destination empty, for a null name, a path that does not fit, one that climbs out
// of the save area through "..", an absolute one while there is no save prefix, or any name that
// belongs in the save area while HOME is refused (SaveArea_Refused); else 0.
int LoadSave_ResolveSavePath(char* destination, int size, const char* name);
// The bundle path of name: the bundle prefix, then the name lower-cased without a leading "assets/",
// separators turned. Refused like the save path; the unrestricted flag and allowed list do not apply.
int LoadSave_ResolveBundlePath(char* destination, int size, const char* name);
bool LoadSave_SaveFileExists(const char* name);
// Anything at all (a file, a folder ...) stands at the save-area path of name.
bool LoadSave_SavePathExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The save-area file, else the bundle file, exists.
bool LoadSave_FileExists(const char* name);
// The whole file in a new memory-manager block (not zero-filled, one NUL byte past the end), or null.
// size is optional and only written on success.
uint8_t* LoadSave_ReadSaveFile(const char* name, int64_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, int64_t* size);
// Opens a regular file at exactly `path` for reading, without waiting on a FIFO that has no writer; its
// descriptor and size, LOADSAVE_NOT_REGULAR when something else is there, or -1 when nothing opens.
constexpr int LOADSAVE_NOT_REGULAR = -2;
int LoadSave_OpenRegularFile(const char* path, int64_t* size);
// Reads a regular file at exactly `path` into a new memory-manager block, or null. A read that gives
// fewer bytes than asked prints "read underflow detected"; a file that ends before its size is null.
uint8_t* LoadSave_ReadFile(const char* path, int64_t* size);
// Writes the whole file into the save area, making missing parent directories. The bytes go to a
// temporary file beside it that replaces the old one only when every write, the flush and the close
// succeeded; false otherwise, with the old file intact, no temporary file left and the cause on the
// console. A file-size limit fails the write instead of ending the process (SIGXFSZ is taken back).
bool LoadSave_WriteSaveFile(const char* name, const void* data, int64_t count);
// Test seam: the next `count` writes succeed and every later one fails as a full disk would, leaving
// the old file; a negative count (the start) never fails a write.
void LoadSave_FailWritesAfter(int32_t count);

// Removes the save-area file of name; false when it cannot be resolved or removed (missing, say).
bool LoadSave_DeleteFile(const char* name);
// Appends text to the NUL-terminated path in a buffer of size bytes, code point by code point, with
// A-Z lowered (as tolower does in the "C" locale the process keeps); a character that would not fit
// ends the text. Returns the new end, where the terminator is.
char* LoadSave_AppendLowerCase(char* path, size_t size, const char* text);

// Creates the directory and every missing parent; one trailing separator is ignored. Edits path in
// place. True when the directory exists afterwards.
bool Directory_Create(char* path);
// Cuts the path at its last '\\' (else '/') and creates that directory with its parents.
void File_CreateParentDirectory(const char* path);
bool Directory_Exists(const char* path);
// Directories are never removed on this platform.
void Directory_Destroy(const char* path);

// New memory-manager texts: the part after the last '/' or '\\' (the whole name when none); the text
// from the last '.' on ("" when none); the whole name (no drive letters here).
char* Path_GetFileName(const char* name);
char* Path_GetExtension(const char* name);
char* Path_GetDrive(const char* name);
// Nothing on this platform sets a temporary directory: null.
char* Platform_GetTempDirectory();
