// Fuzz target over the two path resolvers and the UTF-8 primitives: random names in small and normal
// buffers must give results that end inside the buffer and never climb out of their prefix, and no
// text function may read past a terminator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/text.h"
#include "os/load_save.h"

namespace {

// True when walking the segments with a stack of the directories entered ever pops an empty stack.
bool Climbs(const char* path)
{
    std::vector<std::string> entered;
    std::string segment;
    std::string text = std::string(path) + "/";
    for (char c : text) {
        if (c != '/') {
            segment += c;
            continue;
        }
        if (segment == "..") {
            if (entered.empty())
                return true;
            entered.pop_back();
        } else if (!segment.empty() && segment != ".") {
            entered.push_back(segment);
        }
        segment.clear();
    }
    return false;
}

void CheckResolved(int result, const char* buffer, int size, const char* prefix)
{
    const void* end = std::memchr(buffer, 0, size_t(size));
    if (end == nullptr)
        std::abort(); // not terminated inside the buffer
    if (result != 0) {
        if (buffer[0] != '\0')
            std::abort();
        return;
    }
    size_t length = std::strlen(prefix);
    if (std::strncmp(buffer, prefix, length) != 0 || Climbs(buffer + length) || (length == 0 && buffer[0] == '/'))
        std::abort();
}

void Resolve(const char* name, int size)
{
    char buffer[2048];
    std::memset(buffer, 'Q', sizeof buffer);
    CheckResolved(LoadSave_ResolveSavePath(buffer, size, name), buffer, size, GetSavePrePend());
    std::memset(buffer, 'Q', sizeof buffer);
    CheckResolved(LoadSave_ResolveBundlePath(buffer, size, name), buffer, size, LoadSave_GetBundlePrefix());
}

void Texts(const char* a, const char* b)
{
    const char* p = a;
    int32_t length = Utf8_Length(a);
    for (int32_t i = 0; i < length; i++)
        Utf8_Decode(&p);
    if (*p != '\0')
        std::abort(); // the characters counted end at the terminator
    Utf8_Compare(a, b);
    Utf8_CompareNoCase(a, b);
    Utf8_CompareN(a, b, Utf8_Length(b));
    const char* found = Utf8_Find(a, b);
    if (found && (found < a || found > a + std::strlen(a)))
        std::abort();
    const char* last = Utf8_FindLastOf(a, '/', '\\');
    if (last && (last < a || last > a + std::strlen(a) || (Utf8_DecodeAt(last) != '/' && Utf8_DecodeAt(last) != '\\')))
        std::abort();
    char* ascii = Utf8_ToAscii(a);
    if (ascii && std::strlen(ascii) > size_t(length))
        std::abort();
    MemoryManager::Free(ascii);
    char encoded[5];
    char* out = encoded;
    Utf8_Encode(&out, Utf8_DecodeAt(a));
    if (out - encoded != Utf8_EncodedLength(Utf8_DecodeAt(a)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        setenv("HOME", "/nonexistent-fuzz-home", 1);
        ready = true;
    }
    if (size == 0)
        return 0;
    // The first byte picks the game name (empty: no save prefix) and where the text splits in two.
    uint8_t control = data[0];
    SaveArea_SetGameName(control & 1 ? "fuzz" : nullptr);
    SavePrePend_Set(control & 1 ? "/nonexistent-fuzz-home/.config/fuzz//" : nullptr);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t split = text.size() * (control >> 1) / 128;
    std::string a = text.substr(0, split);
    std::string b = text.substr(split);
    Resolve(text.c_str(), 2048);
    Resolve(text.c_str(), 1 + int(control % 24));
    Texts(a.c_str(), b.c_str());
    Texts(b.c_str(), a.c_str());
    return 0;
}
