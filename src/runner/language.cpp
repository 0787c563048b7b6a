// The language table and its "LANG" chunk reader.
#include "runner/language.h"

#include <cstring>
#include <utility>

#include "core/memory_manager.h"
#include "format/game_reader.h"

// Builds the global language table from its chunk and keeps track of which language is current. A
// load empties the old table, reads the two counts, checks them against the chunk before
// allocating, and then fills in names and texts. A failure part-way empties the table again, so
// callers find either a complete table or an empty one. The arrays belong to this code, while the
// strings in them stay in the game image.
LanguageTable g_Languages = {0, 0, nullptr, nullptr, -1};

// The chunk: an unused word, L, K, K entry-name offsets, then L records {name, region, K texts}.
static bool Language_Read(GameReader* r, int32_t languages, int32_t entries)
{
    LanguageTable& t = g_Languages;
    if (!GameReader_CountFits(r, uint32_t(entries), 12, 4))
        return false;
    // With K = 3 the records start at byte 24 and take 20 bytes each: name, region and three
    // texts.
    const int64_t first = 12 + 4 * int64_t(entries);
    const int64_t recordBytes = 8 + 4 * int64_t(entries);
    // Divided, not multiplied: L × (8 + 4K) can pass any fixed width.
    if (int64_t(languages) > (r->length - first) / recordBytes)
        return GameReader_Fault(r, r->chunk + first);
    t.entryNames = static_cast<const char**>(
        MemoryManager::Alloc(sizeof(const char*) * size_t(entries), __FILE__, __LINE__, true));
    t.languages = static_cast<LanguageRecord*>(
        MemoryManager::Alloc(sizeof(LanguageRecord) * size_t(languages), __FILE__, __LINE__, true));
    // One block holds the texts of all languages, and each record points at its own slice. With 3
    // entries, language 2 starts at index 6.
    auto* texts = static_cast<const char**>(MemoryManager::Alloc(
        sizeof(const char*) * size_t(languages) * size_t(entries), __FILE__, __LINE__, true));
    // Done before any text is read, because Language_Free finds the shared block through
    // languages[0].texts, also after a fault below.
    for (int32_t l = 0; l < languages; l++)
        t.languages[l].texts = texts + int64_t(l) * entries;
    t.languageCount = languages;
    t.entryCount = entries;
    for (int32_t k = 0; k < entries; k++)
        if (!GameReader_ChunkText(r, 12 + 4 * int64_t(k), &t.entryNames[k]))
            return false;
    for (int32_t l = 0; l < languages; l++) {
        LanguageRecord& record = t.languages[l];
        const int64_t at = first + int64_t(l) * recordBytes;
        if (!GameReader_ChunkText(r, at, &record.name) || !GameReader_ChunkText(r, at + 4, &record.region))
            return false;
        for (int32_t k = 0; k < entries; k++)
            if (!GameReader_ChunkText(r, at + 8 + 4 * int64_t(k), &record.texts[k]))
                return false;
    }
    return true;
}

bool Language_Load(GameReader* r)
{
    Language_Free();
    int32_t languages, entries;
    if (!GameReader_ChunkI32(r, 4, &languages) || !GameReader_ChunkI32(r, 8, &entries))
        return false;
    // A chunk without languages or entries is no fault: the table stays empty and current stays
    // -1.
    if (languages <= 0 || entries <= 0)
        return true;
    if (!Language_Read(r, languages, entries)) {
        Language_Free();
        return false;
    }
    g_Languages.current = 0;
    return true;
}

static bool Language_Same(const char* a, const char* b)
{
    // A null text equals nothing, not even another null, so a record without a region text is
    // never an exact match.
    return a && b && std::strcmp(a, b) == 0;
}

void Language_Select(const char* language, const char* region)
{
    const LanguageTable& t = g_Languages;
    if (!language || !region || t.languageCount <= 0)
        return;
    int32_t fallback = -1;
    for (int32_t l = 0; l < t.languageCount; l++) {
        const LanguageRecord& record = t.languages[l];
        if (!Language_Same(record.name, language))
            continue;
        if (Language_Same(record.region, region)) {
            g_Languages.current = l;
            return;
        }
        // The first record of the language is held until one without a region replaces it. With
        // en/US, en without a region and en/GB, asking for en/AU picks the second. The search
        // still goes on, since an exact match may follow.
        if (fallback < 0 || !record.region || record.region[0] == '\0')
            fallback = l;
    }
    g_Languages.current = fallback >= 0 ? fallback : 0;
}

void Language_GetCurrent(char** name, char** region)
{
    // Cleared before any check, so each early return leaves null in the places that were given.
    if (name)
        *name = nullptr;
    if (region)
        *region = nullptr;
    if (!name || !region)
        return;
    const LanguageTable& t = g_Languages;
    if (t.current < 0 || t.current >= t.languageCount)
        return;
    const LanguageRecord& record = t.languages[t.current];
    for (auto [from, to] : {std::pair{record.name, name}, std::pair{record.region, region}}) {
        // A missing name or region leaves its own place null, and the other is still copied.
        if (!from)
            continue;
        size_t length = std::strlen(from);
        *to = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(*to, from, length + 1);
    }
}

void Language_Free()
{
    LanguageTable& t = g_Languages;
    // The shared text block goes first, since the only pointer to it lies in the records freed
    // next.
    if (t.languages)
        MemoryManager::Free(t.languages[0].texts);
    MemoryManager::Free(t.languages);
    MemoryManager::Free(t.entryNames);
    t = LanguageTable{0, 0, nullptr, nullptr, -1};
}
