// The high-score table and its file "hiscore.dat".
#include "runner/high_score.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "os/load_save.h"

// Keeps a table of names and values, highest first as HighScore_Add inserts them, and stores it as
// a small binary file in the save area. Adding marks the table dirty; HighScore_Save writes only a
// dirty one, in the layout HighScore_Compose builds and HighScore_Load reads back. The table owns
// its names, and HighScore_Shutdown saves before it frees them.
static const char HIGHSCORE_FILE[] = "hiscore.dat";
static const char HIGHSCORE_MAGIC[4] = {'H', 'I', 'S', 'C'};
static const char HIGHSCORE_NOBODY[] = "<nobody>";
static constexpr uint8_t HIGHSCORE_PAD = 0xF0;

struct HighScoreTable {
    char* names[HIGHSCORE_PLACES]; // owned; null for none
    int32_t values[HIGHSCORE_PLACES];
    bool dirty;
};

static HighScoreTable s_HighScores;

void HighScore_Reset()
{
    for (int32_t i = 0; i < HIGHSCORE_PLACES; i++) {
        MemoryManager::Free(s_HighScores.names[i]);
        // Each place gets its own copy, because places are freed one by one.
        s_HighScores.names[i] = ZyStrDup(HIGHSCORE_NOBODY);
        s_HighScores.values[i] = 0;
    }
}

void HighScore_Add(const char* name, int32_t value)
{
    int32_t place = 0;
    // An equal score stays ahead of the new one: 40 added to 50, 40, 30 lands third. A score of 0
    // finds no place in a freshly reset table.
    while (place < HIGHSCORE_PLACES && s_HighScores.values[place] >= value)
        place++;
    if (place == HIGHSCORE_PLACES)
        return;
    MemoryManager::Free(s_HighScores.names[HIGHSCORE_PLACES - 1]);
    // Runs from the end so that no entry is overwritten before it has moved. Only pointers move,
    // so the slot at `place` is refilled without a free.
    for (int32_t i = HIGHSCORE_PLACES - 1; i > place; i--) {
        s_HighScores.names[i] = s_HighScores.names[i - 1];
        s_HighScores.values[i] = s_HighScores.values[i - 1];
    }
    s_HighScores.names[place] = ZyStrDup(name);
    s_HighScores.values[place] = value;
    s_HighScores.dirty = true;
}

int32_t HighScore_Value(int32_t place)
{
    return place >= 1 && place <= HIGHSCORE_PLACES ? s_HighScores.values[place - 1] : 0;
}

const char* HighScore_Name(int32_t place)
{
    return place >= 1 && place <= HIGHSCORE_PLACES ? s_HighScores.names[place - 1] : nullptr;
}

bool HighScore_IsDirty()
{
    return s_HighScores.dirty;
}

// The saved length of a name: at most HIGHSCORE_NAME_MAX bytes, never ending inside a UTF-8 character.
static uint32_t HighScore_SavedLength(const char* name)
{
    size_t length = name ? std::strlen(name) : 0;
    if (length <= HIGHSCORE_NAME_MAX)
        return uint32_t(length);
    uint32_t cut = HIGHSCORE_NAME_MAX;
    // name[cut] is the first byte left out. If it is a continuation byte (10xxxxxx), the cut would
    // split a character, so it moves back to that character's start.
    while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80)
        cut--;
    return cut;
}

static uint32_t HighScore_Padded(uint32_t length)
{
    // Rounds up to a multiple of 4: 5 becomes 8, while 0 and 8 stay.
    return (length + 3) & ~3u;
}

uint8_t* HighScore_Compose(int64_t* size)
{
    uint32_t total = 8;
    // Length word, padded name and value word, as the loop below writes them; the two must change
    // together or the buffer size is wrong.
    for (int32_t i = 0; i < HIGHSCORE_PLACES; i++)
        total += 4 + HighScore_Padded(HighScore_SavedLength(s_HighScores.names[i])) + 4;
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(total, __FILE__, __LINE__, false));
    uint8_t* at = bytes;
    auto put32 = [&at](uint32_t word) {
        std::memcpy(at, &word, 4);
        at += 4;
    };
    std::memcpy(at, HIGHSCORE_MAGIC, 4);
    at += 4;
    put32(total);
    for (int32_t i = 0; i < HIGHSCORE_PLACES; i++) {
        uint32_t length = HighScore_SavedLength(s_HighScores.names[i]);
        put32(length);
        if (length > 0)
            std::memcpy(at, s_HighScores.names[i], length);
        std::memset(at + length, HIGHSCORE_PAD, HighScore_Padded(length) - length);
        at += HighScore_Padded(length);
        put32(static_cast<uint32_t>(s_HighScores.values[i]));
    }
    *size = total;
    return bytes;
}

// Fills places from the entries while each lies whole inside the bytes; a place changes only once its
// entry was read whole.
static void HighScore_ReadEntries(const uint8_t* bytes, int64_t size)
{
    int64_t at = 8;
    for (int32_t i = 0; i < HIGHSCORE_PLACES; i++) {
        uint32_t length;
        int32_t value;
        if (size - at < 4)
            return;
        std::memcpy(&length, bytes + at, 4);
        // Checked before the length is used, which also keeps the padding sum from overflowing.
        if (length > HIGHSCORE_NAME_MAX)
            return;
        // A 5-byte name in the entry at 8 puts its value at 8 + 4 + 8 = 20 and the next entry at
        // 24.
        int64_t valueAt = at + 4 + HighScore_Padded(length);
        if (size - valueAt < 4)
            return;
        std::memcpy(&value, bytes + valueAt, 4);
        char* name = nullptr;
        // An empty name comes back as null, and both are saved with length 0.
        if (length > 0) {
            name = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
            std::memcpy(name, bytes + at + 4, length);
            name[length] = '\0';
        }
        MemoryManager::Free(s_HighScores.names[i]);
        s_HighScores.names[i] = name;
        s_HighScores.values[i] = value;
        at = valueAt + 4;
    }
}

void HighScore_Load()
{
    int64_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(HIGHSCORE_FILE, &size);
    uint32_t length = 0;
    if (bytes && size >= 8)
        std::memcpy(&length, bytes + 4, 4);
    // A file that fails these tests leaves the table as it was. The stored length may be below the
    // real size; the entries are bounded by the real one.
    if (bytes && size >= 8 && std::memcmp(bytes, HIGHSCORE_MAGIC, 4) == 0 && int64_t(length) <= size)
        HighScore_ReadEntries(bytes, size);
    MemoryManager::Free(bytes);
    s_HighScores.dirty = false;
}

bool HighScore_Save()
{
    if (!s_HighScores.dirty)
        return true;
    int64_t size = 0;
    uint8_t* bytes = HighScore_Compose(&size);
    bool written = LoadSave_WriteSaveFile(HIGHSCORE_FILE, bytes, size);
    MemoryManager::Free(bytes);
    // The table stays dirty after a failed write, so a later save tries again.
    if (!written) {
        g_pLogConsole->Output("ERROR!!! :: Failed to write file: %s\n", HIGHSCORE_FILE);
        return false;
    }
    s_HighScores.dirty = false;
    return true;
}

void HighScore_Shutdown()
{
    HighScore_Save();
    for (char*& name : s_HighScores.names) {
        MemoryManager::Free(name);
        name = nullptr;
    }
}
