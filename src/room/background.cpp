// The background table and its "BGND" chunk reader.
#include "room/background.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/text.h"
#include "format/game_reader.h"
#include "gpu/texture_page.h"
#include "room/room_setup.h"

// Reads the "BGND" chunk into a table of backgrounds, with copied names in a second array under
// the same index, and answers lookups by index or name. Background_Load checks the count, frees
// the old table, then follows each offset to a record that LoadFromChunk decodes. Texture-page
// items and tile tables stay pointers into the game image, which must outlive the table. Both
// arrays and the count have to change together.
static CBackground** s_backgrounds;
static char** s_backgroundNames;
static int32_t s_backgroundCount;

// Frees the background's own texture with it; entry and tileTable point into the game image and
// are left alone.
static void Background_Delete(CBackground* background)
{
    if (!background)
        return;
    if (background->textureId >= 0)
        Texture_Free(background->textureId);
    MemoryManager::Free(background);
}

intptr_t CBackground::GetTexture() const
{
    // The result is either an address or an id, -1 when there is neither; the item wins when both
    // are set.
    return entry ? reinterpret_cast<intptr_t>(entry) : textureId;
}

bool CBackground::LoadFromChunk(GameReader* r, int64_t at)
{
    // Freed before the reset below, which would lose the id.
    if (textureId >= 0)
        Texture_Free(textureId);
    *this = CBackground{0, 0, false, false, false, -1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};
    int32_t transparentWord, smoothWord, preloadWord, format;
    uint32_t item;
    if (!GameReader_I32(r, at + 4, &transparentWord) || !GameReader_I32(r, at + 8, &smoothWord)
        || !GameReader_I32(r, at + 12, &preloadWord) || !GameReader_U32(r, at + 16, &item)
        || !GameReader_I32(r, at + 20, &format))
        return false;
    transparent = transparentWord != 0;
    smooth = smoothWord != 0;
    preload = preloadWord != 0;
    if (item != 0) {
        int16_t w, h;
        // All 22 bytes of the item must lie in the file, though only the size is read here, from
        // offsets 16 and 18; this check lets the two reads go untested.
        if (!GameReader_Check(r, item, 22))
            return GameReader_Fault(r, at + 16);
        GameReader_I16(r, int64_t(item) + 16, &w);
        GameReader_I16(r, int64_t(item) + 18, &h);
        width = w;
        height = h;
        entry = r->file + item;
    }
    if (GameData_NewFormat && format >= 2) {
        int32_t f[7];
        uint64_t time;
        // Seven words at 24 to 51, four bytes not read, and the time at 56 to 63 make up the 40
        // bytes.
        if (!GameReader_Check(r, at + 24, 40))
            return GameReader_Fault(r, at + 20);
        for (int32_t i = 0; i < 7; i++)
            GameReader_I32(r, at + 24 + 4 * i, &f[i]);
        GameReader_U64(r, at + 56, &time);
        // Widened to 64 bits before multiplying: 100 tiles of 3 frames give 300 words, 1200 bytes
        // from at + 64. The sign tests catch two negative counts, whose product is positive, and
        // the size test comes first so that words * 4 cannot overflow.
        int64_t words = int64_t(f[6]) * int64_t(f[5]);
        if (f[5] < 0 || f[6] < 0 || words > r->size / 4 || !GameReader_Check(r, at + 64, words * 4))
            return GameReader_Fault(r, at + 44);
        tileWidth = f[0];
        tileHeight = f[1];
        tileBorderX = f[2];
        tileBorderY = f[3];
        tileColumns = f[4];
        framesPerTile = f[5];
        tileCount = f[6];
        frameTime = static_cast<int64_t>(time);
        tileTable = r->file + at + 64;
    }
    return true;
}

int32_t Background_Count()
{
    return s_backgroundCount;
}

bool Background_Exists(int32_t index)
{
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int32_t index)
{
    return index >= 0 && index < s_backgroundCount ? s_backgrounds[index] : nullptr;
}

const char* Background_GetName(int32_t index)
{
    return Background_Exists(index) && s_backgroundNames[index] ? s_backgroundNames[index] : "<undefined>";
}

int32_t Background_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < s_backgroundCount; i++)
        if (s_backgrounds[i] && s_backgroundNames[i] && std::strcmp(s_backgroundNames[i], name) == 0)
            return i;
    return -1;
}

// Backgrounds here come from the game data: none holds a bitmap to make a texture of, so each own texture
// goes (a bitmap-less background has texture id -1) and each entry in the game data stays as it was.
void Background_InitTextures()
{
    for (int32_t i = 0; i < s_backgroundCount; i++) {
        CBackground* background = s_backgrounds[i];
        if (!background)
            continue;
        if (background->textureId >= 0)
            Texture_Free(background->textureId);
        // Back to none, so Background_Delete does not free the same texture again.
        background->textureId = -1;
    }
}

void Background_Free()
{
    for (int32_t i = 0; i < s_backgroundCount; i++) {
        Background_Delete(s_backgrounds[i]);
        MemoryManager::Free(s_backgroundNames[i]);
    }
    MemoryManager::Free(s_backgrounds);
    MemoryManager::Free(s_backgroundNames);
    s_backgrounds = nullptr;
    s_backgroundNames = nullptr;
    s_backgroundCount = 0;
}

// Every background goes as Background_Free deletes them: ending the game with names present leaked them.
void Background_Shutdown()
{
    Background_Free();
}

bool Background_Load(GameReader* r)
{
    uint32_t count;
    // Checked before Background_Free, so a chunk with a bad count leaves the present table
    // standing.
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    Background_Free();
    if (count == 0)
        return true;
    s_backgrounds = static_cast<CBackground**>(MemoryManager::Alloc(sizeof(CBackground*) * count, __FILE__, __LINE__, true));
    s_backgroundNames = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * count, __FILE__, __LINE__, true));
    s_backgroundCount = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at;
        GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &at);
        // A zero offset is a gap: the index still counts but has a null background, which relies
        // on the arrays starting zeroed.
        if (at == 0)
            continue;
        uint32_t nameOffset;
        const char* name = nullptr;
        if (!GameReader_Check(r, at, 24))
            return GameReader_Fault(r, r->chunk + 4 + 4 * int64_t(i));
        if (!GameReader_U32(r, at, &nameOffset) || !GameReader_Text(r, nameOffset, &name))
            return false;
        auto* background = static_cast<CBackground*>(MemoryManager::Alloc(sizeof(CBackground), __FILE__, __LINE__, true));
        // Needed before LoadFromChunk, which frees any id from 0 up.
        background->textureId = -1;
        // Stored before the record is read, so Background_Free can reach it even when the read
        // fails.
        s_backgrounds[i] = background;
        s_backgroundNames[i] = name ? ZyStrDup(name) : nullptr;
        if (!background->LoadFromChunk(r, at))
            return false;
    }
    return true;
}
