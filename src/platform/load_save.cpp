// Bundle and save-area files: path resolution, existence, whole-file reads, directory creation.
#include "platform/load_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "core/support.h"
#include "platform/save_prefix.h"

// Turns a game's file names into paths, then tests or reads what lies there. A name goes through
// the save or the bundle resolver, which fills the caller's buffer and returns 0, or returns -1
// with the buffer emptied; the existence tests and readers stop on -1 before touching the disk.
// Directory_Exists and Directory_Create take finished paths and bypass the resolvers.
static char s_bundlePrefix[LOADSAVE_PATH_SIZE] = "assets/";

// The prefix is joined to names with nothing between, so it has to end in '/'.
void LoadSave_SetBundlePrefix(const char* prefix)
{
    std::snprintf(s_bundlePrefix, sizeof s_bundlePrefix, "%s", prefix && *prefix ? prefix : "assets/");
}

const char* LoadSave_GetBundlePrefix() { return s_bundlePrefix; }

// Appends text to destination at *used, lower-casing A-Z when asked; false when it does not fit.
static bool LoadSave_Append(char* destination, int size, int* used, const char* text, bool lower)
{
    size_t n = std::strlen(text);
    // The bound leaves room for the terminator: with size 10 and 7 used, a text of 2 fits and one
    // of 3 is refused before anything is written.
    if (size < 1 || n >= size_t(size - *used))
        return false;
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        destination[*used + int(i)] = lower && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    *used += int(n);
    destination[*used] = '\0';
    return true;
}

// True when the '/'-separated path, taken below some directory, reaches above it through "..".
static bool LoadSave_Climbs(const char* path)
{
    // Empty and "." parts leave the depth alone. "a/../b" runs 1, 0, 1 and stays inside;
    // "a/../../b" runs 1, 0, -1 and climbs.
    int depth = 0;
    const char* p = path;
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            if (--depth < 0)
                return true;
        } else if (n > 0 && !(n == 1 && p[0] == '.')) {
            depth++;
        }
        p += n;
        if (*p == '/')
            p++;
    }
    return false;
}

int LoadSave_ResolveSavePath(char* destination, int size, const char* name)
{
    if (size > 0)
        destination[0] = '\0';
    if (name == nullptr)
        return -1;
    const char* prefix = GetSavePrePend();
    const char* working = GetAssetsPrefix();
    const char* rest = name;
    bool asIs = false;
    // A name already carrying the assets or save prefix loses it here, so a resolved path is not
    // prefixed twice. One with neither is kept as it stands when there is no sandbox.
    if (std::strncmp(name, working, std::strlen(working)) == 0)
        rest = name + std::strlen(working);
    else if (*prefix && std::strncmp(name, prefix, std::strlen(prefix)) == 0)
        rest = name + std::strlen(prefix);
    else if (!SaveArea_Sandboxed())
        asIs = true;
    int used = 0;
    bool fits = asIs ? LoadSave_Append(destination, size, &used, name, false)
                     : LoadSave_Append(destination, size, &used, prefix, false)
                           && LoadSave_Append(destination, size, &used, rest, true);
    if (!fits) {
        if (size > 0)
            destination[0] = '\0';
        return -1;
    }
    // '\\' never occurs inside a multi-byte UTF-8 sequence.
    for (char* p = destination; *p; p++)
        if (*p == '\\')
            *p = '/';
    // Must follow the backslash change, so that "..\" parts count too; the count starts past the
    // prefix.
    if (!asIs && LoadSave_Climbs(destination + std::strlen(prefix))) {
        destination[0] = '\0';
        return -1;
    }
    return 0;
}

int LoadSave_ResolveBundlePath(char* destination, int size, const char* name)
{
    if (size > 0)
        destination[0] = '\0';
    int used = 0;
    if (!name || !LoadSave_Append(destination, size, &used, s_bundlePrefix, false)
        || !LoadSave_Append(destination, size, &used, name, false)) {
        if (size > 0)
            destination[0] = '\0';
        return -1;
    }
    return 0;
}

static bool LoadSave_IsFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool LoadSave_SaveFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    return LoadSave_ResolveSavePath(path, sizeof path, name) == 0 && LoadSave_IsFile(path);
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    return LoadSave_ResolveBundlePath(path, sizeof path, name) == 0 && LoadSave_IsFile(path);
}

uint8_t* LoadSave_ReadFile(const char* path, int64_t* size)
{
    *size = 0;
    // Non-blocking, so a FIFO without a writer reaches the regular-file check instead of waiting.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Type and length come from the open descriptor, so they describe the file being read even if
    // the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    int64_t length = info.st_size;
    // One byte more keeps a zero-length file a real block; the image is read straight into it.
    uint8_t* data = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false));
    int64_t done = 0;
    // read may deliver less than asked, so it repeats; an early end or an error leaves done short,
    // and the block is freed below.
    while (done < length) {
        ssize_t n = read(fd, data + done, static_cast<size_t>(length - done));
        if (n <= 0)
            break;
        done += n;
    }
    close(fd);
    if (done != length) {
        MemoryManager::Free(data);
        return nullptr;
    }
    // Terminates the block for use as text; the reported size leaves this byte out.
    data[length] = 0;
    *size = length;
    return data;
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int64_t* size)
{
    char path[LOADSAVE_PATH_SIZE];
    *size = 0;
    if (LoadSave_ResolveSavePath(path, sizeof path, name) != 0)
        return nullptr;
    return LoadSave_ReadFile(path, size);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int64_t* size)
{
    char path[LOADSAVE_PATH_SIZE];
    *size = 0;
    if (LoadSave_ResolveBundlePath(path, sizeof path, name) != 0)
        return nullptr;
    return LoadSave_ReadFile(path, size);
}

bool Directory_Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool Directory_Create(char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    size_t length = std::strlen(path);
    // Cuts one trailing separator in the caller's own buffer, which stays shortened.
    if (length >= 2 && (path[length - 1] == '/' || path[length - 1] == '\\'))
        path[--length] = '\0';
    if (length < 3 || Directory_Exists(path))
        return true;
    char* parent = Path_GetDirectory(path, 0);
    // Parents come first, since mkdir makes a single level. The recursion ends at an existing
    // directory, a path under three characters, or a parent that is empty or equal to the path.
    bool ok = std::strcmp(parent, path) == 0 || *parent == '\0' || Directory_Create(parent);
    MemoryManager::Free(parent);
    // A directory that appeared between the test and mkdir still counts as success.
    return ok && (mkdir(path, 0775) == 0 || Directory_Exists(path));
}
