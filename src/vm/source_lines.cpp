// Debug-line lookups, the line text of a code offset, and line tables with "#line" renumbering, cached per text.
#include "vm/source_lines.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "core/text.h"

namespace {

// Maps bytecode offsets to source lines. SourceLines_OfRecord views a debug record in place,
// VM_FindDebugEntry picks the entry for a code offset, and the character offset in that entry
// leads VM_SourceLineText to the line's text and VM_SourceLineNumber to its number. The number
// comes from a table built once per text and cached by the text's address, so a source must keep
// its address and contents while it is in use. The cache and the line buffer are shared by the
// whole process and have no locking.
struct VMLine {
    int64_t start;
    int32_t number;
    // Owned by the table, and set only for a line that carries a "#line" directive; otherwise
    // null.
    char* name;
};

struct VMLineTable {
    VMLine* lines;
    int32_t count;
};

struct VMTextKey {
    // Hashes the address, not the characters. The low 8 bits are dropped, so 0x12345678 gives
    // 0x123457, and addresses within the same 256 bytes collide and are told apart by Equals.
    static uint32_t Hash(const char* key) { return (uint32_t(reinterpret_cast<uintptr_t>(key) >> 8) + 1u) & 0x7FFFFFFFu; }
    static bool Equals(const char* a, const char* b) { return a == b; }
};
using VMLineCache = CHashMap<const char*, VMLineTable*, VMTextKey>;

VMLineCache* LineCache()
{
    // Created on first use and kept for the rest of the process, with the tables in it.
    static VMLineCache* cache;
    if (!cache) {
        void* block = MemoryManager::Alloc(sizeof(VMLineCache), __FILE__, __LINE__, true);
        cache = new (block) VMLineCache(128);
    }
    return cache;
}

char g_SourceLine[VM_SOURCE_LINE_SIZE];

// Bytes of the UTF-8 sequence that starts with c (a stray byte counts as one character).
int SequenceLength(unsigned char c)
{
    if (c < 0xC0)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return 4;
}

// The byte position of character n, never past the text's last byte.
int64_t BytePosition(const char* text, int64_t length, int64_t characters)
{
    int64_t at = 0;
    // Walks whole characters: in "aéb" (4 bytes) character 2 is byte 3, and character 9 also stops
    // at byte 3.
    for (int64_t n = 0; n < characters && at < length - 1; n++) {
        int step = SequenceLength(static_cast<unsigned char>(text[at]));
        at = at + step > length - 1 ? length - 1 : at + step;
    }
    return at;
}

void AddLine(VMLine** lines, int32_t* count, int32_t* capacity, VMLine line)
{
    // Grows to 64 and then doubles. The old lines are copied before their block is freed, so
    // pointers into the list do not survive an append.
    if (*count == *capacity) {
        int32_t grown = *capacity ? *capacity * 2 : 64;
        auto* block = static_cast<VMLine*>(MemoryManager::Alloc(sizeof(VMLine) * size_t(grown), __FILE__, __LINE__, false));
        if (*lines)
            std::memcpy(block, *lines, sizeof(VMLine) * size_t(*count));
        MemoryManager::Free(*lines);
        *lines = block;
        *capacity = grown;
    }
    (*lines)[(*count)++] = line;
}

// Line starts are character offsets, as the debug entries count them.
VMLineTable* BuildTable(const char* text)
{
    VMLine* lines = nullptr;
    int32_t count = 0, capacity = 0;
    int64_t characters = 0;
    int32_t number = 1;
    // The first line is added up front, so even an empty text has a line at offset 0.
    AddLine(&lines, &count, &capacity, VMLine{0, 1, nullptr});
    const char* p = text;
    while (*p) {
        bool newline = *p == '\n';
        int step = SequenceLength(static_cast<unsigned char>(*p));
        // Without this check a truncated sequence would carry p past the terminating zero.
        for (int k = 1; k < step; k++) {
            if (!p[k]) {
                step = k; // a sequence cut short by the end of the text
                break;
            }
        }
        p += step;
        characters++;
        if (!newline)
            continue;
        number++;
        VMLine line{characters, number, nullptr};
        // The directive is compared from the line's second character. Testing p[0] first keeps p +
        // 1 within the text.
        if (p[0] && std::strncmp(p + 1, "#line ", 6) == 0) {
            const char* nameStart = p + 7;
            const char* nameEnd = nameStart;
            while (*nameEnd && !std::isspace(static_cast<unsigned char>(*nameEnd)))
                nameEnd++;
            const char* digits = nameEnd;
            while (*digits == ' ' || *digits == '\t')
                digits++;
            if (std::isdigit(static_cast<unsigned char>(*digits))) {
                // Sets the running number too: if this line becomes 12, the next is 13. Without
                // digits the line keeps its ordinary number and gets no name.
                line.number = number = int32_t(std::strtol(digits, nullptr, 10));
                size_t length = size_t(nameEnd - nameStart);
                line.name = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
                std::memcpy(line.name, nameStart, length);
                line.name[length] = '\0';
            }
        }
        AddLine(&lines, &count, &capacity, line);
    }
    // Closing entry at the total length: "a\nb" gives starts 0, 2 and 3 with numbers 1, 2 and 2.
    AddLine(&lines, &count, &capacity, VMLine{characters, number, nullptr});
    auto* table = static_cast<VMLineTable*>(MemoryManager::Alloc(sizeof(VMLineTable), __FILE__, __LINE__, false));
    table->lines = lines;
    table->count = count;
    return table;
}

} // namespace

VMDebugLines SourceLines_OfRecord(const uint8_t* record, int64_t available)
{
    VMDebugLines none = {nullptr, 0};
    if (!record || available < 4)
        return none;
    uint32_t words;
    std::memcpy(&words, record, 4);
    // A record is file input: its count must fit what is there, in whole entries.
    if (words % 2 != 0 || int64_t(words) > (available - 4) / 4 || words / 2 > uint32_t(INT32_MAX))
        return none;
    // Points into the record without copying, so the record must outlive the result. A count of 6
    // words needs 24 bytes after it and gives 3 entries.
    return VMDebugLines{reinterpret_cast<const VMDebugEntry*>(record + 4), int32_t(words / 2)};
}

const VMDebugEntry* VM_FindDebugEntry(const VMDebugLines* lines, int32_t codeOffset)
{
    if (!lines || !lines->entries || lines->count < 1)
        return nullptr;
    const VMDebugEntry* e = lines->entries;
    // Negative offsets are refused separately, because the cast turns them into large unsigned
    // values that would match the last entry.
    if (uint32_t(codeOffset) < e[0].codeOffset || codeOffset < 0)
        return nullptr;
    int32_t low = 0, high = lines->count - 1;
    while (low < high) {
        // Rounds up, since low = mid would never advance on two candidates otherwise. The entries
        // must ascend: with 0, 8 and 20, offset 10 ends at the entry for 8.
        int32_t mid = low + (high - low + 1) / 2;
        if (e[mid].codeOffset <= uint32_t(codeOffset))
            low = mid;
        else
            high = mid - 1;
    }
    return &e[low];
}

const char* VM_SourceLineText(const VMDebugEntry* entry, const char* source)
{
    if (!entry || !source)
        return "<unknown source line>";
    int64_t length = int64_t(std::strlen(source));
    int64_t at = length > 0 ? BytePosition(source, length, entry->characterOffset) : 0;
    int64_t start = at;
    // Looks at the byte before start, so a position on a newline belongs to the line which that
    // newline ends.
    while (start > 0 && source[start - 1] != '\n')
        start--;
    int64_t end = start;
    while (end < length && source[end] != '\n')
        end++;
    // Cut to the buffer: a long line must not run past it.
    int64_t n = end - start < VM_SOURCE_LINE_SIZE - 1 ? end - start : VM_SOURCE_LINE_SIZE - 1;
    std::memcpy(g_SourceLine, source + start, size_t(n));
    g_SourceLine[n] = '\0';
    return g_SourceLine;
}

int32_t VM_SourceLineNumber(const VMDebugEntry* entry, const char* source, char** name)
{
    if (name)
        *name = nullptr;
    if (!entry || !source)
        return -1;
    VMLineCache* cache = LineCache();
    VMLineCache::Element* e = cache->Find(source);
    VMLineTable* table = e ? e->value : nullptr;
    if (!table) {
        table = BuildTable(source);
        cache->Insert(source, table);
    }
    // Compared directly, as the table's starts also count characters and not bytes.
    int64_t offset = entry->characterOffset;
    int32_t low = 0, high = table->count - 1;
    while (low < high) {
        int32_t mid = low + (high - low + 1) / 2;
        if (table->lines[mid].start <= offset)
            low = mid;
        else
            high = mid - 1;
    }
    // The closing entry only ends the text: an offset at or past it belongs to the last line.
    if (low == table->count - 1 && low > 0)
        low--;
    // The table has at least an opening and a closing entry, so the step back above always lands
    // on a real line.
    const VMLine& line = table->lines[low];
    // Hands out a copy because the cache keeps the original. Lines after a directive follow its
    // numbering but return no name.
    if (name && line.name)
        *name = ZyStrDup(line.name);
    return line.number;
}
