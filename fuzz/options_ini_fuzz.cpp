// Fuzz target over the options.ini reader: parses each input, looks up the keys the runtime asks for,
// and checks that every entry is a trimmed one-line key and value that the lookup finds first-wins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/ini_file.h"

namespace {

// Entries checked against the lookup, which is a linear scan per key.
constexpr int32_t FUZZ_LOOKUP_LIMIT = 64;

const char* const RUNTIME_KEYS[][2] = {
    {"Linux", "DisplayName"},      {"Linux", "OrientLandscape"}, {"Linux", "OrientLandscapeFlipped"},
    {"Linux", "OrientPortrait"},   {"Linux", "OrientPortraitFlipped"}, {"Linux", "Debug"},
    {"Linux", "Trace"},            {"IO_VIRTUAL_BUTTONS", "NUM_BUTTONS"}, {"IO_VIRTUAL_BUTTONS", "TEXTURE"},
    {"IO_BUTTON_0", "KEY"},        {"IO_BUTTON_0", "BUTTON"},    {"IPAD_OPTIONS", "CLICK_ON_TAP"},
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A field as the reader stores it: no line break, no blank at either end, no carriage return at the end.
bool IsTrimmedLine(const char* text)
{
    size_t n = std::strlen(text);
    if (std::memchr(text, '\n', n))
        return false;
    if (n == 0)
        return true;
    char last = text[n - 1];
    return !IsBlank(text[0]) && !IsBlank(last) && last != '\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A writable block of exactly the input's size, so AddressSanitizer sees its end.
    uint8_t* text = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(text, data, size);
    IniFile* ini = IniFile_Open(text, static_cast<int64_t>(size), "options.ini");
    if (!ini)
        std::abort();

    volatile size_t sink = 0;
    for (const auto& key : RUNTIME_KEYS)
        if (const char* value = IniFile_FindKey(ini, key[0], key[1]))
            sink = sink + std::strlen(value);

    // Every entry came from a line holding '=', so there are no more entries than equals signs.
    size_t equals = 0;
    for (size_t i = 0; i < size; ++i)
        equals += data[i] == '=';
    if (ini->count < 0 || ini->count > ini->capacity || static_cast<size_t>(ini->count) > equals)
        std::abort();
    // Texts holding a NUL byte are cut there, which hides their trimmed ends: checked only without one.
    bool plain = !std::memchr(data, 0, size);
    for (int32_t i = 0; i < ini->count; ++i) {
        const IniEntry& e = ini->entries[i];
        if (!e.section || !e.key || !e.value)
            std::abort();
        if (plain && (!IsTrimmedLine(e.key) || !IsTrimmedLine(e.value) || !IsTrimmedLine(e.section)
                      || std::strchr(e.key, '=') || std::strchr(e.section, ']')))
            std::abort();
        if (i < FUZZ_LOOKUP_LIMIT) {
            const char* found = IniFile_FindKey(ini, e.section, e.key);
            int32_t first = 0;
            while (std::strcmp(ini->entries[first].section, e.section) != 0 || std::strcmp(ini->entries[first].key, e.key) != 0)
                ++first;
            if (found != ini->entries[first].value)
                std::abort();
        }
    }
    IniFile_Free(ini);
    std::free(text);
    return 0;
}
