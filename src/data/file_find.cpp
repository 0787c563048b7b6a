// The file-search result list, and the glob that fills it.
#include "data/file_find.h"

#include <glob.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/memory_manager.h"
#include "core/text.h"

// Builds a list of unique file names from two glob patterns. FileFind_Glob runs the save pattern
// first and passes each match through FileFind_AddConverted to this method, so a name found in
// both places is listed once, at its save-area position. Each addition compares against the whole
// list and grows the array by one. The list owns its names until FileFind_Clear, which also resets
// next and count for reuse.
void FileFind_AddName(FileFindList* list, const char* name)
{
    if (!name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return;
    for (int32_t i = 0; i < list->count; i++)
        if (std::strcmp(list->names[i], name) == 0)
            return;
    // Held in a separate pointer so that a failed growth keeps the old array; only the new name is
    // dropped.
    auto** grown = static_cast<char**>(
        MemoryManager::ReAlloc(list->names, sizeof(char*) * size_t(list->count + 1), __FILE__, __LINE__));
    if (!grown)
        return;
    list->names = grown;
    list->names[list->count++] = ZyStrDup(name);
}

void FileFind_Clear(FileFindList* list)
{
    for (int32_t i = 0; i < list->count; i++)
        MemoryManager::Free(list->names[i]);
    MemoryManager::Free(list->names);
    *list = FileFindList{};
}

// The match's bare name through the conversion (or as it is without one) into the list.
static void FileFind_AddConverted(FileFindList* list, iconv_t convert, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (convert == iconv_t(-1)) {
        FileFind_AddName(list, name);
        return;
    }
    // Counting the terminator makes iconv convert it too, so out ends up terminated. "a.txt" has 6
    // bytes here and gets 18 for output.
    size_t inLeft = std::strlen(name) + 1;
    size_t outSize = inLeft * 3;
    char* out = static_cast<char*>(MemoryManager::Alloc(outSize, __FILE__, __LINE__, true));
    char* in = const_cast<char*>(name);
    char* o = out;
    size_t outLeft = outSize;
    // Resets the conversion state, because one descriptor serves all matches and an earlier name
    // may have failed midway.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    // A name that cannot be converted is left out of the list.
    if (iconv(convert, &in, &inLeft, &o, &outLeft) != size_t(-1))
        FileFind_AddName(list, out);
    MemoryManager::Free(out);
}

void FileFind_Glob(FileFindList* list, const char* savePattern, const char* bundlePattern)
{
    char charset[64] = "UTF-8";
    const char* lang = std::getenv("LANG");
    const char* dot = lang ? std::strchr(lang, '.') : nullptr;
    // "de_DE.ISO-8859-1" gives "ISO-8859-1".
    if (dot && dot[1])
        std::snprintf(charset, sizeof charset, "%s", dot + 1);
    iconv_t convert = iconv_open("UTF-8", charset);
    for (const char* pattern : {savePattern, bundlePattern}) {
        if (!pattern || !*pattern)
            continue;
        glob_t found{};
        if (glob(pattern, 0, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; i++)
                FileFind_AddConverted(list, convert, found.gl_pathv[i]);
        // Called after a failed glob too, which the zeroed struct makes valid.
        globfree(&found);
    }
    if (convert != iconv_t(-1))
        iconv_close(convert);
}
