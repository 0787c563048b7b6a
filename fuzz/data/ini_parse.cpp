// Fuzz target over the ini reader and writer: parses each input, looks up the keys the runtime asks
// for, serialises the result and parses that text again, which must give the same sections and keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "data/ini_file.h"

namespace {

const char* const RUNTIME_KEYS[][2] = {
    {"Linux", "DisplayName"},      {"Linux", "OrientLandscape"}, {"Linux", "OrientLandscapeFlipped"},
    {"Linux", "OrientPortrait"},   {"Linux", "OrientPortraitFlipped"}, {"Linux", "Debug"},
    {"Linux", "Trace"},            {"IO_VIRTUAL_BUTTONS", "NUM_BUTTONS"}, {"IO_VIRTUAL_BUTTONS", "TEXTURE"},
    {"IO_BUTTON_0", "KEY"},        {"IO_BUTTON_0", "BUTTON"},    {"IPAD_OPTIONS", "CLICK_ON_TAP"},
};

// The text form gives every key back as it is unless a value holds a double quote (nothing is
// escaped) or a name cut at a NUL byte ends in what the reader trims; parsed names never hold "=" or
// start with a blank, "#", ";" or "[", and section names never hold "]".
bool WritesBackExactly(const IniFile* ini)
{
    for (const IniSection* s = ini->m_sections; s; s = s->next)
        for (const IniKey* k = s->keys; k; k = k->next) {
            size_t n = std::strlen(k->name);
            if (std::strchr(k->value, '"') || (n > 0 && std::strchr(" \t\r\n#;", k->name[n - 1])))
                return false;
        }
    return true;
}

template <typename T>
std::vector<const T*> Items(const T* head)
{
    std::vector<const T*> items;
    for (; head; head = head->next)
        items.push_back(head);
    return items;
}

// Reading the written text reverses both levels of lists, so the second ini is the first reversed.
bool SameReversed(const IniFile* a, const IniFile* b)
{
    std::vector<const IniSection*> sa = Items(a->m_sections), sb = Items(b->m_sections);
    if (sa.size() != sb.size())
        return false;
    for (size_t i = 0; i < sa.size(); i++) {
        const IniSection* x = sa[i];
        const IniSection* y = sb[sb.size() - 1 - i];
        if (std::strcmp(x->name, y->name) != 0)
            return false;
        std::vector<const IniKey*> ka = Items(x->keys), kb = Items(y->keys);
        if (ka.size() != kb.size())
            return false;
        for (size_t j = 0; j < ka.size(); j++) {
            const IniKey* p = ka[j];
            const IniKey* q = kb[kb.size() - 1 - j];
            if (std::strcmp(p->name, q->name) != 0 || std::strcmp(p->value, q->value) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A block of exactly the input's size, so AddressSanitizer sees its end.
    char* text = static_cast<char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(text, data, size);
    IniFile* ini = IniFile_New();
    ini->OpenFromString(text, int64_t(size));
    std::free(text);

    volatile size_t sink = 0;
    for (const auto& key : RUNTIME_KEYS)
        if (const char* value = ini->ReadString(key[0], key[1], nullptr))
            sink = sink + std::strlen(value);

    char* written = ini->Serialise();
    IniFile* again = IniFile_New();
    again->OpenFromString(written);
    MemoryManager::Free(written);
    if (WritesBackExactly(ini) && !SameReversed(ini, again))
        std::abort();
    IniFile_Delete(again);
    IniFile_Delete(ini);
    return 0;
}
