// The file-name builtins: name, path, directory, drive and extension of a name, and a changed extension.
#include <cstring>
#include <string_view>

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "data/file_builtins.h"
#include "os/load_save.h"
#include "script/runtime_error.h"

// One past the last '/' or '\\', or 0 when there is none.
static size_t FileName_AfterSeparator(std::string_view name)
{
    // For "dir/a.txt" the separator is at 3 and the result is 4; for "a.txt" it is 0. Callers use
    // 0 to recognise a name without a directory.
    size_t at = name.find_last_of("/\\");
    return at == std::string_view::npos ? 0 : at + 1;
}

static void FileName_Set(RValue& result, std::string_view text)
{
    // The view may end in the middle of a longer text, as "dir/" does inside "dir/a.txt", so a
    // terminated copy is made for RValue_SetString.
    char* copy = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    // An empty view can have a null data pointer, as the one from F_FilenameExt does, and memcpy
    // must not be given null.
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    RValue_SetString(&result, copy);
    MemoryManager::Free(copy);
}

// The argument's text, or null for a null string value.
static const char* FileName_Arg(const RValue* args, int index)
{
    // Catches a string value without text before ZyGetString sees it, so each caller can choose
    // its answer: the path and directory builtins raise, the others treat it as "". Other kinds go
    // on to ZyGetString.
    if (RValue_Kind(&args[index]) == VALUE_STRING && (!args[index].str || !args[index].str->text))
        return nullptr;
    return ZyGetString(args, index);
}

void F_FilenameName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = FileName_Arg(args, 0);
    std::string_view text = name ? name : "";
    // "a/b.txt" gives "b.txt", and "a/" gives "" because nothing follows the separator.
    FileName_Set(result, text.substr(FileName_AfterSeparator(text)));
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = FileName_Arg(args, 0);
    std::string_view text = name ? name : "";
    // The last dot counts and stays in the result: "a.tar.gz" gives ".gz". A name without a dot
    // gives "".
    size_t dot = text.rfind('.');
    FileName_Set(result, dot == std::string_view::npos ? std::string_view() : text.substr(dot));
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = FileName_Arg(args, 0);
    RValue_SetString(&result, name ? name : "");
}

// The directory of a name without separators: its resolved path's, separator kept; "" when the file
// is nowhere.
static bool FileName_ResolvedDirectory(const char* name, char* path, size_t size)
{
    // The save area is asked first, so a file present in both places reports its save directory.
    if (LoadSave_SaveFileExists(name))
        LoadSave_ResolveSavePath(path, int(size), name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_ResolveBundlePath(path, int(size), name);
    else
        return false;
    // Cuts the resolved path in place just after its last separator: "/x/save/a.txt" becomes
    // "/x/save/".
    path[FileName_AfterSeparator(path)] = '\0';
    return true;
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = FileName_Arg(args, 0);
    if (!name) {
        RaiseError("null string passed to filename_path");
        return;
    }
    std::string_view text = name;
    size_t cut = FileName_AfterSeparator(text);
    char path[LOADSAVE_PATH_SIZE];
    // A name with its own separator is answered from the text alone; whether the file exists is
    // not checked.
    if (cut > 0) {
        FileName_Set(result, text.substr(0, cut));
        return;
    }
    if (!FileName_ResolvedDirectory(name, path, sizeof path)) {
        RValue_SetString(&result, "");
        return;
    }
    // Makes sure the directory ends in a separator. The size test keeps room for both the added
    // slash and the terminator, and a path that is too long stays as it is.
    size_t n = std::strlen(path);
    if (n == 0 || (path[n - 1] != '/' && path[n - 1] != '\\')) {
        if (n + 1 < sizeof path) {
            path[n] = '/';
            path[n + 1] = '\0';
        }
    }
    RValue_SetString(&result, path);
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = FileName_Arg(args, 0);
    if (!name) {
        RaiseError("null string passed to filename_dir");
        return;
    }
    std::string_view text = name;
    size_t cut = FileName_AfterSeparator(text);
    // Declared outside the branches because dir may point into it until FileName_Set has made its
    // copy.
    char path[LOADSAVE_PATH_SIZE];
    std::string_view dir;
    if (cut > 0) {
        // Drops the separator itself: "a/b.txt" has a cut of 2 and gives "a".
        dir = text.substr(0, cut - 1);
    } else if (FileName_ResolvedDirectory(name, path, sizeof path)) {
        dir = path;
    } else {
        RValue_SetString(&result, "");
        return;
    }
    // Removes one more separator. For a resolved directory this is the one
    // FileName_ResolvedDirectory keeps; for "a//b.txt" it turns "a/" into "a".
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
        dir.remove_suffix(1);
    FileName_Set(result, dir);
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = FileName_Arg(args, 0);
    if (!name) {
        RValue_SetString(&result, "");
        return;
    }
    const char* ext = ZyGetString(args, 1);
    std::string_view text = name;
    std::string_view extension = ext ? ext : "";
    size_t dot = text.rfind('.');
    // A dot is supplied only when neither side has one: "a" with "txt" gives "a.txt". If the name
    // has a dot, the stem ends before it and the extension is joined exactly as passed: "a.png"
    // with ".jpg" gives "a.jpg".
    bool addDot = dot == std::string_view::npos && !extension.empty() && extension[0] != '.';
    std::string_view stem = dot == std::string_view::npos ? text : text.substr(0, dot);
    // For "a" and "txt" this is 1 + 1 + 3 = 5, with one more byte allocated for the terminator.
    // The copies below must add up to the same n.
    size_t n = stem.size() + (addDot ? 1 : 0) + extension.size();
    char* joined = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    if (!stem.empty())
        std::memcpy(joined, stem.data(), stem.size());
    size_t at = stem.size();
    if (addDot)
        joined[at++] = '.';
    if (!extension.empty())
        std::memcpy(joined + at, extension.data(), extension.size());
    joined[n] = '\0';
    RValue_SetString(&result, joined);
    MemoryManager::Free(joined);
}
