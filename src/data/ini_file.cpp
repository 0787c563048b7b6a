// Ini files: reading the text into sections and keys, and looking them up.
#include "data/ini_file.h"

#include <cstdlib>
#include <cstring>

#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "os/load_save.h"

// Turns ini text into linked lists of sections and keys, then answers name lookups through hash
// indexes. Open and OpenFromString empty the ini first, and Parse walks the text with m_position
// as the shared cursor that the header and key readers move on. New records go to the front of
// their list, so the last one in the text wins a lookup. Names and values are copied out, because
// Parse frees the text when it ends.
static char* Ini_CopyRange(const char* start, int64_t length)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, start, size_t(length));
    copy[length] = 0;
    return copy;
}

static bool Ini_IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

static bool Ini_IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Skips blanks and "#" or ";" comments (each to its line end); true when a line end was passed.
static bool Ini_SkipBlanksAndComments(IniFile* ini)
{
    bool crossed = false;
    const char* text = ini->m_text;
    while (ini->m_position < ini->m_length) {
        char c = text[ini->m_position];
        if (Ini_IsBlank(c)) {
            crossed = crossed || Ini_IsLineEnd(c);
            ini->m_position++;
        } else if (c == '#' || c == ';') {
            // Stops on the line end itself, so the next round counts it as crossed.
            while (ini->m_position < ini->m_length && !Ini_IsLineEnd(text[ini->m_position]))
                ini->m_position++;
        } else {
            break;
        }
    }
    return crossed;
}

// A header "[" name "]" at or after the position; null (and the position at the end) when there is no
// "[" or no "]" after it.
static IniSection* Ini_ReadSectionHeader(IniFile* ini)
{
    const char* text = ini->m_text;
    const char* open = static_cast<const char*>(
        std::memchr(text + ini->m_position, '[', size_t(ini->m_length - ini->m_position)));
    const char* end = text + ini->m_length;
    const char* close = open ? static_cast<const char*>(std::memchr(open + 1, ']', size_t(end - open - 1))) : nullptr;
    if (!close) {
        // Moving to the end also stops the loop in Parse.
        ini->m_position = ini->m_length;
        return nullptr;
    }
    IniSection* section = static_cast<IniSection*>(MemoryManager::Alloc(sizeof(IniSection), __FILE__, __LINE__, true));
    section->name = Ini_CopyRange(open + 1, close - open - 1);
    ini->m_position = close + 1 - text;
    return section;
}

static IniKey* Ini_NewKey(char* name, char* value)
{
    IniKey* key = static_cast<IniKey*>(MemoryManager::Alloc(sizeof(IniKey), __FILE__, __LINE__, true));
    key->name = name;
    key->value = value;
    return key;
}

// A key at the position, or null: at the end, at a "[" (left unread), or when the key is dropped
// because nothing follows its "=" on its line.
static IniKey* Ini_TryKey(IniFile* ini)
{
    Ini_SkipBlanksAndComments(ini);
    const char* text = ini->m_text;
    int64_t length = ini->m_length;
    if (ini->m_position >= length || text[ini->m_position] == '[')
        return nullptr;
    int64_t nameStart = ini->m_position;
    // The search is bounded by the text, not the line, so a name can span lines.
    const char* equals = static_cast<const char*>(std::memchr(text + nameStart, '=', size_t(length - nameStart)));
    if (!equals) {
        ini->m_position = length;
        return nullptr;
    }
    int64_t nameEnd = equals - text;
    // Cuts blanks and comment marks before the "=": "speed # =5" gives the name "speed".
    while (nameEnd > nameStart && (Ini_IsBlank(text[nameEnd - 1]) || text[nameEnd - 1] == '#' || text[nameEnd - 1] == ';'))
        nameEnd--;
    ini->m_position = equals - text + 1;
    // The position is already past the line end, so the next call starts on what follows. "a=" at
    // the very end of the text crosses no line end and is kept with an empty value.
    if (Ini_SkipBlanksAndComments(ini))
        return nullptr;
    int64_t p = ini->m_position;
    int64_t start = p, end = p;
    // Inside quotes "#" and ";" are plain text, and the value ends at the same quote mark, the
    // line end or the text end.
    if (p < length && (text[p] == '"' || text[p] == '\'')) {
        char quote = text[p];
        start = end = p + 1;
        while (end < length && text[end] != quote && !Ini_IsLineEnd(text[end]))
            end++;
        p = end;
        // Whatever follows the closing quote on the line is ignored: a="x;y" z gives x;y.
        if (p < length && text[p] == quote)
            while (p < length && !Ini_IsLineEnd(text[p]))
                p++;
    } else {
        while (end < length && text[end] != '#' && text[end] != ';' && !Ini_IsLineEnd(text[end]))
            end++;
        p = end;
        // For "a=5 ; hp" the scan stops at the ";" and this trims "5 " to "5".
        while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
            end--;
    }
    ini->m_position = p;
    return Ini_NewKey(Ini_CopyRange(text + nameStart, nameEnd - nameStart), Ini_CopyRange(text + start, end - start));
}

// Overwrites the fields without freeing them, so it suits only a new record or the end of Destroy.
void IniFile::Clear()
{
    *this = IniFile{nullptr, 0, nullptr, 0, nullptr, false, IniIndex{}};
}

IniFile* IniFile_New()
{
    IniFile* ini = static_cast<IniFile*>(MemoryManager::Alloc(sizeof(IniFile), __FILE__, __LINE__, true));
    ini->Clear();
    return ini;
}

void IniFile_Delete(IniFile* ini)
{
    if (!ini)
        return;
    ini->Destroy();
    MemoryManager::Free(ini);
}

bool IniFile::Open(const char* name, bool)
{
    // Frees the old name too, so the name passed in must not be this ini's own m_name.
    Destroy();
    m_name = ZyStrDup(name ? name : "");
    // m_name stays set when the read fails, so a later Serialise of a changed ini can still write
    // that file.
    return Parse();
}

bool IniFile::OpenFromString(const char* text, int64_t length)
{
    Destroy();
    if (!text)
        return false;
    if (length < 0)
        length = int64_t(std::strlen(text));
    m_text = Ini_CopyRange(text, length);
    m_length = length;
    return Parse();
}

bool IniFile::Parse()
{
    // Text is already there when opened from a string; otherwise the save area is tried before the
    // bundle.
    if (!m_text) {
        int64_t length = 0;
        uint8_t* bytes = LoadSave_SaveFileExists(m_name) ? LoadSave_ReadSaveFile(m_name, &length)
                                                         : LoadSave_ReadBundleFile(m_name, &length);
        if (!bytes)
            return false;
        m_text = reinterpret_cast<char*>(bytes);
        m_length = length;
    }
    m_position = 0;
    // Skips a UTF-8 byte order mark.
    if (m_length >= 3 && std::memcmp(m_text, "\xEF\xBB\xBF", 3) == 0)
        m_position = 3;
    // Without this a commented header would count: in "; [old]", the header search would find the
    // "[".
    Ini_SkipBlanksAndComments(this);
    IniSection* current = Ini_ReadSectionHeader(this);
    if (current) {
        current->next = m_sections;
        m_sections = current;
    }
    // A dropped key also gives null, so the loop goes on until the text ends or a header has no
    // "]".
    while (current && m_position < m_length) {
        if (IniKey* key = Ini_TryKey(this)) {
            key->next = current->keys;
            current->keys = key;
        } else if (m_position < m_length && m_text[m_position] == '[') {
            current = Ini_ReadSectionHeader(this);
            if (current) {
                // A repeated header makes a second section rather than merging, and lookups then
                // see only the later one.
                current->next = m_sections;
                m_sections = current;
            }
        }
    }
    MemoryManager::Free(m_text);
    m_text = nullptr;
    m_length = 0;
    m_position = 0;
    return true;
}

// Linear probing that ends only at a free slot or an equal name, so the table must never be full;
// resizing keeps it at most half used. The count is of distinct names.
template <typename Record>
static void IniIndex_Place(IniIndex* index, Record* record, bool replace)
{
    for (uint32_t at = CHashMap_StringHash(record->name) & index->mask;; at = (at + 1) & index->mask) {
        Record* there = static_cast<Record*>(index->slots[at]);
        if (!there) {
            index->slots[at] = record;
            index->count++;
            return;
        }
        if (std::strcmp(there->name, record->name) == 0) {
            if (replace)
                index->slots[at] = record;
            return;
        }
    }
}

// Slots for twice the records, at least 16; every slot is placed again.
template <typename Record>
static void IniIndex_Resize(IniIndex* index, uint32_t records)
{
    uint32_t capacity = 16;
    // 8 records fit in 16 slots, 9 need 32.
    while (capacity < records * 2)
        capacity *= 2;
    IniIndex old = *index;
    index->slots = static_cast<void**>(MemoryManager::Alloc(capacity * sizeof(void*), __FILE__, __LINE__, true));
    index->mask = capacity - 1;
    index->count = 0;
    for (uint32_t i = 0; old.slots && i <= old.mask; i++)
        if (old.slots[i])
            IniIndex_Place(index, static_cast<Record*>(old.slots[i]), true);
    MemoryManager::Free(old.slots);
}

// The newest record of the name in a list kept newest first.
template <typename Record>
static Record* IniIndex_Find(IniIndex* index, Record* newest, const char* name)
{
    if (!index->slots) {
        uint32_t records = 0;
        // The bound keeps the doubling in IniIndex_Resize within 32 bits.
        for (Record* r = newest; r && records < UINT32_MAX / 4; r = r->next)
            records++;
        IniIndex_Resize<Record>(index, records);
        for (Record* r = newest; r; r = r->next)
            IniIndex_Place(index, r, false); // an older record of a name already placed stays hidden
    }
    for (uint32_t at = CHashMap_StringHash(name) & index->mask;; at = (at + 1) & index->mask) {
        Record* there = static_cast<Record*>(index->slots[at]);
        if (!there || std::strcmp(there->name, name) == 0)
            return there;
    }
}

template <typename Record>
void IniIndex_Add(IniIndex* index, Record* newest)
{
    if (!index->slots)
        return; // built from the list when first needed
    // With 16 slots and 8 names, a ninth gives 18 > 16 and the table grows to 32.
    if ((index->count + 1) * 2 > index->mask + 1)
        IniIndex_Resize<Record>(index, index->count + 1);
    IniIndex_Place(index, newest, true);
}
// The template body is visible only here, so the calls in ini_file_write.cpp need these
// instantiations to link.
template void IniIndex_Add<IniKey>(IniIndex*, IniKey*);
template void IniIndex_Add<IniSection>(IniIndex*, IniSection*);

// The whole table goes, since emptying one slot would break the probe runs that pass over it.
void IniIndex_Drop(IniIndex* index)
{
    MemoryManager::Free(index->slots);
    *index = IniIndex{};
}

IniSection* IniFile::FindSection(const char* section) const
{
    if (!section)
        return nullptr;
    // The first lookup builds the index, so this const method can still write to the ini.
    return IniIndex_Find(const_cast<IniIndex*>(&m_sectionIndex), m_sections, section);
}

IniKey* IniFile::FindKey(const char* section, const char* key) const
{
    IniSection* s = FindSection(section);
    if (!s || !key)
        return nullptr;
    return IniIndex_Find(&s->index, s->keys, key);
}

// The returned value still belongs to the key and is freed when that key is rewritten or deleted.
const char* IniFile::ReadString(const char* section, const char* key, const char* fallback) const
{
    IniKey* k = FindKey(section, key);
    return k ? k->value : fallback;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t fallback) const
{
    IniKey* k = FindKey(section, key);
    // The fallback is for a missing key only: "12abc" gives 12 and "abc" gives 0.
    return k ? int32_t(std::strtol(k->value, nullptr, 10)) : fallback;
}

float IniFile::ReadReal(const char* section, const char* key, float fallback) const
{
    IniKey* k = FindKey(section, key);
    // strtod takes its decimal point from the current C locale.
    return k ? float(std::strtod(k->value, nullptr)) : fallback;
}

// Does not unlink the key, so the caller must take it off its list first.
void IniKey_Free(IniKey* key)
{
    MemoryManager::Free(key->name);
    MemoryManager::Free(key->value);
    MemoryManager::Free(key);
}

void IniSection_Free(IniSection* section)
{
    while (IniKey* k = section->keys) {
        section->keys = k->next;
        IniKey_Free(k);
    }
    IniIndex_Drop(&section->index);
    MemoryManager::Free(section->name);
    MemoryManager::Free(section);
}

// Changes not yet written by Serialise are lost. The closing Clear nulls the pointers, so the ini
// can be opened again or destroyed twice.
void IniFile::Destroy()
{
    while (IniSection* s = m_sections) {
        m_sections = s->next;
        IniSection_Free(s);
    }
    IniIndex_Drop(&m_sectionIndex);
    MemoryManager::Free(m_name);
    MemoryManager::Free(m_text);
    Clear();
}
