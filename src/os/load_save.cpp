// Bundle and save-area files: path resolution, existence, whole-file reads, directory creation.
#include "os/load_save.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/support.h"
#include "core/text.h"

static char s_bundlePrefix[LOADSAVE_PATH_SIZE] = "assets/";

void LoadSave_SetBundlePrefix(const char* prefix)
{
    std::snprintf(s_bundlePrefix, sizeof s_bundlePrefix, "%s", prefix && *prefix ? prefix : "assets/");
}

const char* LoadSave_GetBundlePrefix() { return s_bundlePrefix; }

// Appends text to destination at *used, lower-casing 'A'-'Z' (one decoded character at a time, written
// back as UTF-8) when asked; false when it does not fit with its terminator.
static bool LoadSave_Append(char* destination, int size, int* used, const char* text, bool lower)
{
    while (*text) {
        uint32_t c;
        const char* next = text;
        if (lower) {
            c = Utf8_Decode(&next);
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else {
            c = uint8_t(*next++);
        }
        int32_t length = lower ? Utf8_EncodedLength(c) : 1;
        if (size < 1 || length >= size - *used)
            return false;
        char* out = destination + *used;
        if (lower)
            Utf8_Encode(&out, c);
        else
            *out = char(c);
        *used += length;
        text = next;
    }
    if (size < 1)
        return false;
    destination[*used] = '\0';
    return true;
}

// Every '\\' becomes '/'; '\\' never occurs inside a multi-byte UTF-8 sequence.
static void LoadSave_Separators(char* path)
{
    for (char* p = path; *p; p++)
        if (*p == '\\')
            *p = '/';
}

// True when the '/'-separated path, taken below some directory, reaches above it through "..".
static bool LoadSave_Climbs(const char* path)
{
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

// The prefix, then the lower-cased rest, separators turned; refused (-1, destination empty) when it
// does not fit, climbs out of the prefix's directory, or is absolute with no prefix to hold it.
static int LoadSave_ResolveBelow(char* destination, int size, const char* prefix, const char* rest)
{
    int used = 0;
    if (LoadSave_Append(destination, size, &used, prefix, false) && LoadSave_Append(destination, size, &used, rest, true)) {
        LoadSave_Separators(destination);
        const char* below = destination + std::strlen(prefix);
        if (!LoadSave_Climbs(below) && !(*prefix == '\0' && *below == '/'))
            return 0;
    }
    if (size > 0)
        destination[0] = '\0';
    return -1;
}

int LoadSave_ResolveSavePath(char* destination, int size, const char* name)
{
    if (size > 0)
        destination[0] = '\0';
    if (name == nullptr)
        return -1;
    const char* prefix = GetSavePrePend();
    const char* working = GetAssetsPrefix();
    bool refused = SaveArea_Refused();
    if (std::strncmp(name, working, std::strlen(working)) == 0)
        return refused ? -1 : LoadSave_ResolveBelow(destination, size, prefix, name + std::strlen(working));
    if (*prefix && std::strncmp(name, prefix, std::strlen(prefix)) == 0)
        return LoadSave_ResolveBelow(destination, size, prefix, name + std::strlen(prefix));
    if (!SaveArea_Sandboxed() || Whitelist_Contains(g_AllowedPaths, name)) {
        int used = 0;
        if (!LoadSave_Append(destination, size, &used, name, false)) {
            if (size > 0)
                destination[0] = '\0';
            return -1;
        }
        LoadSave_Separators(destination);
        return 0;
    }
    return refused ? -1 : LoadSave_ResolveBelow(destination, size, prefix, name);
}

int LoadSave_ResolveBundlePath(char* destination, int size, const char* name)
{
    if (size > 0)
        destination[0] = '\0';
    if (name == nullptr)
        return -1;
    const char* working = GetAssetsPrefix();
    if (std::strncmp(name, working, std::strlen(working)) == 0)
        name += std::strlen(working);
    return LoadSave_ResolveBelow(destination, size, s_bundlePrefix, name);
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

bool LoadSave_SavePathExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    struct stat info;
    return LoadSave_ResolveSavePath(path, sizeof path, name) == 0 && lstat(path, &info) == 0;
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    return LoadSave_ResolveBundlePath(path, sizeof path, name) == 0 && LoadSave_IsFile(path);
}

bool LoadSave_FileExists(const char* name)
{
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

int LoadSave_OpenRegularFile(const char* path, int64_t* size)
{
    // Non-blocking, so a FIFO without a writer reaches the regular-file check instead of waiting; on a
    // regular file the flag changes nothing.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return LOADSAVE_NOT_REGULAR;
    }
    *size = info.st_size;
    return fd;
}

uint8_t* LoadSave_ReadFile(const char* path, int64_t* size)
{
    int64_t length = 0;
    int fd = LoadSave_OpenRegularFile(path, &length);
    if (fd < 0)
        return nullptr;
    // Refused before any allocation: a file this large (a sparse one costs no disk) would take the memory.
    if (length > LOADSAVE_FILE_SIZE_MAX) {
        g_pLogConsole->Output("Not read: %s holds %lld bytes, more than the %lld a file may have\n", path,
                              (long long)length, (long long)LOADSAVE_FILE_SIZE_MAX);
        close(fd);
        errno = EFBIG;
        return nullptr;
    }
    // One byte more keeps a zero-length file a real block; the image is read straight into it.
    uint8_t* data = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false));
    int64_t done = 0;
    while (done < length) {
        ssize_t n = read(fd, data + done, static_cast<size_t>(length - done));
        if (n < length - done) {
            std::fputs("read underflow detected", stdout);
            std::fflush(stdout);
        }
        if (n <= 0)
            break;
        done += n;
    }
    close(fd);
    // A file that gave fewer bytes than its size is refused: the rest of the block would be read as
    // the file's content.
    if (done != length) {
        MemoryManager::Free(data);
        return nullptr;
    }
    data[length] = 0;
    if (size)
        *size = length;
    return data;
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int64_t* size)
{
    char path[LOADSAVE_PATH_SIZE];
    if (LoadSave_ResolveSavePath(path, sizeof path, name) != 0)
        return nullptr;
    return LoadSave_ReadFile(path, size);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int64_t* size)
{
    char path[LOADSAVE_PATH_SIZE];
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
    if (length >= 2 && (path[length - 1] == '/' || path[length - 1] == '\\'))
        path[--length] = '\0';
    if (length < 3 || Directory_Exists(path))
        return true;
    char* parent = Path_GetDirectory(path, 0);
    bool ok = std::strcmp(parent, path) == 0 || *parent == '\0' || Directory_Create(parent);
    MemoryManager::Free(parent);
    return ok && (mkdir(path, 0775) == 0 || Directory_Exists(path));
}

void Directory_Destroy(const char*) {}

// Writes all of data to fd; false on any error, a write that makes no progress included.
static bool LoadSave_WriteAll(int fd, const uint8_t* data, int64_t count)
{
    while (count > 0) {
        ssize_t n = write(fd, data, size_t(count));
        if (n <= 0)
            return false;
        data += n;
        count -= n;
    }
    return true;
}

// A new file beside path, named path + ".~" + pid + counter, created as fopen would create it (0666
// less the umask); its name in temporary. -1 when none could be made.
static int LoadSave_CreateTemporary(const char* path, char* temporary, size_t size)
{
    static unsigned counter;
    for (int attempt = 0; attempt < 64; attempt++) {
        std::snprintf(temporary, size, "%s.~%d.%u", path, int(getpid()), counter++);
        int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

static int32_t s_writesBeforeFailure = -1;

void LoadSave_FailWritesAfter(int32_t count)
{
    s_writesBeforeFailure = count;
}

// Writes the bytes to a new temporary file beside path and renames it over path; errno tells why not.
static bool LoadSave_ReplaceFile(const char* path, const void* data, int64_t count)
{
    char temporary[LOADSAVE_PATH_SIZE + 32];
    File_CreateParentDirectory(path);
    int fd = LoadSave_CreateTemporary(path, temporary, sizeof temporary);
    if (fd < 0)
        return false;
    // The old file is only ever replaced whole, by the rename, once every byte is on disk.
    bool ok = LoadSave_WriteAll(fd, static_cast<const uint8_t*>(data), count) && fsync(fd) == 0;
    int error = errno;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary, path) == 0;
    if (ok)
        return true;
    error = errno != 0 ? errno : error;
    unlink(temporary);
    errno = error;
    return false;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, int64_t count)
{
    if (s_writesBeforeFailure == 0)
        return false;
    if (s_writesBeforeFailure > 0)
        s_writesBeforeFailure--;
    char path[LOADSAVE_PATH_SIZE];
    if (LoadSave_ResolveSavePath(path, sizeof path, name) != 0 || count < 0 || (count > 0 && data == nullptr)) {
        g_pLogConsole->Output("Could not write %s: %s\n", name ? name : "(no name)",
                              SaveArea_Refused() ? "there is no save area" : "the name has no place in the save area");
        return false;
    }
    // A write past the file-size limit raises SIGXFSZ, which would end the game: the signal is held
    // back on this thread while the bytes go out, and one that came is taken back, so the write fails.
    sigset_t fileSize, previous, pendingBefore, pendingAfter;
    sigemptyset(&fileSize);
    sigaddset(&fileSize, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &fileSize, &previous);
    sigpending(&pendingBefore);
    errno = 0;
    bool ok = LoadSave_ReplaceFile(path, data, count);
    int error = errno;
    sigpending(&pendingAfter);
    if (sigismember(&pendingAfter, SIGXFSZ) && !sigismember(&pendingBefore, SIGXFSZ)) {
        const struct timespec now = {0, 0};
        sigtimedwait(&fileSize, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!ok)
        g_pLogConsole->Output("Could not write %s: %s\n", path, std::strerror(error != 0 ? error : EIO));
    return ok;
}

char* Path_GetFileName(const char* name)
{
    const char* separator = Utf8_FindLastOf(name, '/', '\\');
    return Utf8_Copy(separator ? separator + 1 : name);
}

char* Path_GetExtension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return Utf8_Copy(dot ? dot : "");
}

char* Path_GetDrive(const char* name) { return Utf8_Copy(name); }

char* Platform_GetTempDirectory() { return nullptr; }

bool LoadSave_DeleteFile(const char* name)
{
    char path[2048];
    if (LoadSave_ResolveSavePath(path, sizeof path, name) != 0)
        return false;
    return unlink(path) == 0;
}

char* LoadSave_AppendLowerCase(char* path, size_t size, const char* text)
{
    char* end = path + strlen(path);
    while (text && *text) {
        uint32_t c = Utf8_Decode(&text);
        // Only ASCII letters: tolower is undefined for code points above 255.
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (static_cast<size_t>(end - path) + static_cast<size_t>(Utf8_EncodedLength(c)) >= size)
            break;
        Utf8_Encode(&end, c);
    }
    *end = '\0';
    return end;
}

void File_CreateParentDirectory(const char* path)
{
    if (!path)
        return;
    char copy[2048];
    std::snprintf(copy, sizeof copy, "%s", path);
    char* cut = std::strrchr(copy, '\\');
    if (!cut)
        cut = std::strrchr(copy, '/');
    if (!cut)
        return;
    *cut = '\0';
    Directory_Create(copy);
}
