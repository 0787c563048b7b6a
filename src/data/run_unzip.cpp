// Zip extraction with libzip: entries streamed into files below a destination that no name may leave.
#include "data/run_unzip.h"

#include <zip.h>

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "os/load_save.h"

// Walks the archive's entries in order and passes those that survive the checks on name, path
// length and declared size to Unzip_Entry, which streams them to disk. A refused or failed entry
// logs one line and the loop goes on, so the returned number counts entries in the archive, not
// files written. The archive stays open until the loop ends because entries are read through it.
static void Unzip_Failed()
{
    g_pLogConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
}

// Absolute names, '\\' separators and ".." components would place the file outside the destination.
static bool Unzip_SafeName(const char* name)
{
    if (!*name || name[0] == '/' || std::strchr(name, '\\'))
        return false;
    const char* p = name;
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t n = end ? size_t(end - p) : std::strlen(p);
        // Whole components are compared, so "a/../b" is refused while "a..b" passes.
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p += n;
        if (*p == '/')
            p++;
    }
    return true;
}

// Streams one entry into path; false on any read or write failure or a length other than declared.
static bool Unzip_Entry(zip_t* archive, zip_uint64_t index, int64_t declared, const char* path)
{
    char directory[1024];
    std::snprintf(directory, sizeof directory, "%s", path);
    // Cutting at the last slash leaves the parent: "out/a/b.txt" gives "out/a".
    if (char* slash = std::strrchr(directory, '/')) {
        *slash = '\0';
        Directory_Create(directory);
    }
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry)
        return false;
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        zip_fclose(entry);
        return false;
    }
    constexpr size_t CHUNK = 64 * 1024;
    char* chunk = static_cast<char*>(MemoryManager::Alloc(CHUNK, __FILE__, __LINE__, false));
    int64_t total = 0;
    bool ok = chunk != nullptr;
    while (ok) {
        zip_int64_t n = zip_fread(entry, chunk, CHUNK);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        total += n;
        // The running total is tested before the write, so a chunk that passes the declared length
        // never reaches the file.
        ok = total <= declared && std::fwrite(chunk, 1, size_t(n), out) == size_t(n);
    }
    MemoryManager::Free(chunk);
    // fclose stands first so that it runs even after a failure; its own result counts because
    // buffered bytes may only be written there.
    ok = std::fclose(out) == 0 && ok && total == declared;
    zip_fclose(entry);
    if (!ok)
        std::remove(path);
    return ok;
}

int32_t Run_Unzip(const char* archivePath, const char* destinationPath, int32_t capacity, int32_t size, char* names)
{
    int error = 0;
    zip_t* archive = archivePath ? zip_open(archivePath, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        g_pLogConsole->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        // Slots are filled before any check, so skipped entries have their names listed too and
        // slot i stays matched to entry i.
        if (names && i < capacity && size > 0) {
            const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_UNCHANGED);
            std::snprintf(names + i * int64_t(size), size_t(size), "%s/%s", destinationPath ? destinationPath : "",
                          name ? name : "");
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            Unzip_Failed();
            continue;
        }
        // From here size means the entry's declared length and hides the parameter that gives the
        // slot width. An unknown length counts as 0 and is passed over without a failure line.
        int64_t size = (stat.valid & ZIP_STAT_SIZE) ? int64_t(stat.size) : 0;
        if (size <= 0)
            continue;
        char path[1024];
        int n = std::snprintf(path, sizeof path, "%s/%s", destinationPath ? destinationPath : "", stat.name);
        // The tests short-circuit, so nothing is created on disk unless the name, the path and the
        // size have all passed.
        if (!Unzip_SafeName(stat.name) || n < 0 || size_t(n) >= sizeof path || size > UNZIP_ENTRY_LIMIT ||
            !Unzip_Entry(archive, zip_uint64_t(i), size, path))
            Unzip_Failed();
    }
    zip_close(archive);
    return int32_t(count > INT32_MAX ? INT32_MAX : count);
}
