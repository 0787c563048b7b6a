// Buffer-backed file handles: whole-file open, in-memory reads, writes and seeks, whole-file save on close.
#include "data/load_save_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "core/text.h"
#include "data/buffer.h"
#include "os/load_save.h"

// Files are held whole in memory: each handle owns a growable buffer, whose m_position is the file
// position, and a separate length that marks the end of the content. Opening copies the stored
// bytes in, and reads, writes and seeks then touch only that copy. Nothing reaches storage until
// LoadSave_fclose writes the whole content of a writable handle and frees it, so each opened
// handle must be closed exactly once.
static LoadSaveFile* LoadSaveFile_NewHandle(const uint8_t* bytes, int64_t count)
{
    if (count < 0 || count > BUFFER_MAX_SIZE)
        return nullptr;
    // LoadSave_fclose looks at writable and path even on handles where neither was set, so this
    // memory has to start zeroed.
    auto* file = static_cast<LoadSaveFile*>(MemoryManager::Alloc(sizeof(LoadSaveFile), __FILE__, __LINE__, true));
    file->buffer = new (MemoryManager::Alloc(sizeof(Buffer_Standard), __FILE__, __LINE__, false))
        Buffer_Standard(0, BUFFER_GROW, 1);
    if (count > 0) {
        if (!file->buffer->Resize(count)) {
            // The buffer was built with placement new, so its destructor is run by hand before its
            // memory is freed.
            file->buffer->~IBuffer();
            MemoryManager::Free(file->buffer);
            MemoryManager::Free(file);
            return nullptr;
        }
        std::memcpy(file->buffer->m_data, bytes, size_t(count));
    }
    file->length = count;
    return file;
}

LoadSaveFile* LoadSaveFile_fopenBytes(const uint8_t* bytes, int64_t count, const char* name, const char* mode)
{
    // Mode letters count wherever they stand. For a file that was not found, "r" gives null, while
    // "a" goes on with an empty writable handle.
    bool hasText = std::strchr(mode, 't') != nullptr;
    bool reads = std::strchr(mode, 'r') || std::strchr(mode, 'a');
    bool writes = std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+');
    LoadSaveFile* file = nullptr;
    if (reads && bytes) {
        file = LoadSaveFile_NewHandle(bytes, count);
        // Only the position skips the UTF-8 byte order mark. The three bytes stay in the data, so
        // a seek to 0 reaches them and a save keeps them.
        if (file && hasText && count > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            file->buffer->Seek(BUFFER_SEEK_START, 3);
    }
    if (writes) {
        if (!file)
            file = LoadSaveFile_NewHandle(nullptr, 0);
        else if (std::strchr(mode, 'a'))
            file->buffer->Seek(BUFFER_SEEK_START, int32_t(file->length));
        if (file) {
            file->path = ZyStrDup(name);
            file->writable = true;
        }
    }
    if (file)
        file->text = hasText;
    return file;
}

LoadSaveFile* LoadSave_fopen(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    int64_t count = 0;
    uint8_t* bytes = nullptr;
    if (std::strchr(mode, 'r') || std::strchr(mode, 'a')) {
        // The bundle is tried first, so its file hides a save file of the same name.
        bytes = LoadSave_ReadBundleFile(name, &count);
        if (!bytes)
            bytes = LoadSave_ReadSaveFile(name, &count);
    }
    LoadSaveFile* file = LoadSaveFile_fopenBytes(bytes, count, name, mode);
    MemoryManager::Free(bytes);
    return file;
}

bool LoadSave_fclose(LoadSaveFile* file)
{
    if (!file)
        return false;
    bool saved = true;
    // A writable handle is saved even if nothing was written, so "w" followed by close stores an
    // empty file.
    if (file->writable && file->path)
        saved = LoadSave_WriteSaveFile(file->path, file->length > 0 ? file->buffer->m_data : nullptr, file->length);
    MemoryManager::Free(file->path);
    file->buffer->~IBuffer();
    MemoryManager::Free(file->buffer);
    MemoryManager::Free(file);
    // The handle is gone even when saving failed; a read-only handle answers true.
    return saved;
}

int32_t LoadSave_ftell(const LoadSaveFile* file) { return file->buffer->m_position; }

int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin)
{
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = file->buffer->m_position; break;
    case 2: base = file->length; break;
    default: return file->buffer->m_position;
    }
    // The sum is 64-bit, so it cannot overflow before the clamp. With length 10, offset -20 from
    // the end gives -10, hence 0. Positions past the end are allowed and read as end of file.
    int64_t to = base + offset;
    file->buffer->m_position = int32_t(to < 0 ? 0 : to > BUFFER_MAX_SIZE ? BUFFER_MAX_SIZE : to);
    return file->buffer->m_position;
}

bool LoadSave_feof(const LoadSaveFile* file) { return file->buffer->m_position >= file->length; }

bool LoadSave_feoln(const LoadSaveFile* file)
{
    // This test comes first because there is no byte to look at from the end onwards.
    if (LoadSave_feof(file))
        return true;
    uint8_t c = file->buffer->m_data[file->buffer->m_position];
    return c == '\r' || c == '\n';
}

int32_t LoadSave_fgetc(LoadSaveFile* file)
{
    IBuffer* b = file->buffer;
    if (b->m_position >= file->length) {
        if (b->m_position < BUFFER_MAX_SIZE)
            b->m_position++;
        return -1;
    }
    // Bytes come back signed: 0xE9 is -23, and 0xFF is -1 just like the end, so only LoadSave_feof
    // beforehand tells those two apart.
    return int8_t(b->m_data[b->m_position++]);
}

int32_t LoadSave_freadreal(LoadSaveFile* file, double* out)
{
    IBuffer* b = file->buffer;
    // Line breaks are skipped too, so the number may stand on a later line. The skipped blanks are
    // not in the returned count.
    while (b->m_position < file->length && std::isspace(b->m_data[b->m_position]))
        b->m_position++;
    // strtod needs a NUL; the data has none, so parse a bounded copy.
    char text[1024];
    int64_t n = file->length - b->m_position;
    // A seek past the end makes the remainder negative.
    if (n < 0)
        n = 0;
    if (n > int64_t(sizeof text) - 1)
        n = sizeof text - 1;
    if (n > 0)
        std::memcpy(text, b->m_data + b->m_position, size_t(n));
    text[n] = '\0';
    char* end = text;
    double value = std::strtod(text, &end);
    *out = end == text ? 0.0 : value;
    // For "  12.5abc" two blanks are skipped, 4 is returned and the position ends at 6. Without a
    // number, 0 is returned and the position stays behind the blanks.
    int32_t used = int32_t(end - text);
    b->m_position += used;
    return used;
}

int32_t LoadSave_fread(void* destination, int32_t elementSize, int32_t count, LoadSaveFile* file)
{
    IBuffer* b = file->buffer;
    int64_t want = int64_t{elementSize} * count;
    int64_t have = file->length - b->m_position;
    if (want <= 0 || have <= 0)
        return 0;
    // The result counts bytes, not elements, and a last element may be partial: 3 elements of 4
    // with 10 bytes left copy 10.
    int64_t n = want < have ? want : have;
    std::memcpy(destination, b->m_data + b->m_position, size_t(n));
    b->m_position += int32_t(n);
    return int32_t(n);
}

int32_t LoadSave_fwrite(const void* source, int32_t elementSize, int32_t count, LoadSaveFile* file)
{
    int64_t n = int64_t{elementSize} * count;
    if (n <= 0 || n > BUFFER_MAX_SIZE)
        return 0;
    IBuffer* b = file->buffer;
    if (b->WriteArray(BUFFER_U8, source, int32_t(n)) != BUFFER_OK)
        return 0;
    // Overwriting inside the file keeps its length: 3 bytes written at position 4 of 10 leave it
    // at 10.
    if (b->m_position > file->length)
        file->length = b->m_position;
    return int32_t(n);
}

int32_t LoadSave_fputs(LoadSaveFile* file, const char* text)
{
    if (!text || !*text)
        return 0;
    size_t length = std::strlen(text);
    size_t bare = 0;
    // Counting first gives the exact size of the copy: "a\nb\r\n" has one bare line feed, so 5
    // bytes become 6. A '\r' that ended an earlier call is not seen here.
    for (size_t i = 0; i < length; i++)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            bare++;
    if (bare == 0)
        return LoadSave_fwrite(text, 1, int32_t(length), file);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + bare, __FILE__, __LINE__, false));
    size_t o = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            copy[o++] = '\r';
        copy[o++] = text[i];
    }
    int32_t written = LoadSave_fwrite(copy, 1, int32_t(o), file);
    MemoryManager::Free(copy);
    return written;
}
