// Bundle and save-area files.
#include "platform/load_save.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/memory_manager.h"

static char s_bundlePrefix[LOADSAVE_PATH_SIZE];
static char s_savePrefix[LOADSAVE_PATH_SIZE];

static void LoadSave_Copy(char* out, size_t size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

void LoadSave_SetBundlePrefix(const char* prefix) { LoadSave_Copy(s_bundlePrefix, sizeof s_bundlePrefix, prefix); }
const char* LoadSave_GetBundlePrefix() { return s_bundlePrefix; }
void LoadSave_SetSavePrefix(const char* prefix) { LoadSave_Copy(s_savePrefix, sizeof s_savePrefix, prefix); }

void LoadSave_ResolveSavePath(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "%s%s", s_savePrefix, name ? name : "");
    size_t start = std::strlen(s_savePrefix) < size ? std::strlen(s_savePrefix) : 0;
    for (char* p = out + start; *p; p++)
        *p = *p == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

void LoadSave_ResolveBundlePath(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "%s%s", s_bundlePrefix, name ? name : "");
}

static bool LoadSave_IsFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool LoadSave_SaveFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_ResolveSavePath(path, sizeof path, name);
    return LoadSave_IsFile(path);
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_ResolveBundlePath(path, sizeof path, name);
    return LoadSave_IsFile(path);
}

uint8_t* LoadSave_ReadFile(const char* path, int64_t* size)
{
    *size = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    int64_t length = info.st_size;
    // One byte more keeps a zero-length file a real block; the image is read straight into it.
    uint8_t* data = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, false));
    int64_t done = 0;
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
    data[length] = 0;
    *size = length;
    return data;
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int64_t* size)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_ResolveSavePath(path, sizeof path, name);
    return LoadSave_ReadFile(path, size);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int64_t* size)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_ResolveBundlePath(path, sizeof path, name);
    return LoadSave_ReadFile(path, size);
}
