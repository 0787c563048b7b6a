// The "entries" JSON text of a leaderboard download, sized to its content, and the download's event map.
#include "steam/steam_leaderboard_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/digest.h"
#include "core/memory_manager.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "steam/steam_state.h"

namespace {

// Builds text in one memory-manager block that grows as pieces are added; Leaderboard_EntriesText
// uses it to write the JSON of a download, which Leaderboard_BuildDownloadMap then puts into the
// event map. The length leaves out the terminator while the capacity includes it. There is no
// destructor, so the block outlives the struct and belongs to whoever takes the text pointer.
struct GrowingText {
    char* text = nullptr;
    size_t length = 0;
    size_t capacity = 0;

    // Makes room for more bytes plus the terminator, at least doubling the block when it must
    // grow. The opening 15 characters of the entries text take a block of 16; the next 10 need 26,
    // so the block becomes 32.
    void Reserve(size_t more)
    {
        if (length + more + 1 <= capacity)
            return;
        size_t wanted = capacity * 2 > length + more + 1 ? capacity * 2 : length + more + 1;
        text = static_cast<char*>(MemoryManager::ReAlloc(text, wanted, __FILE__, __LINE__));
        capacity = wanted;
    }
    void Append(const char* part, size_t count)
    {
        Reserve(count);
        memcpy(text + length, part, count);
        length += count;
        text[length] = '\0';
    }
    void Append(const char* part) { Append(part, strlen(part)); }
    // Tries a 64-byte stack buffer first, which holds results up to 63 characters; longer ones are
    // formatted again straight into the block.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        char small[64];
        int needed = vsnprintf(small, sizeof small, format, args);
        va_end(args);
        // A negative count is a formatting error; the text stays as it was.
        if (needed < 0)
            return;
        if (size_t(needed) < sizeof small) {
            Append(small, size_t(needed));
            return;
        }
        Reserve(size_t(needed));
        // The first vsnprintf used up the argument list, so it must be started again.
        va_start(args, format);
        vsnprintf(text + length, size_t(needed) + 1, format, args);
        va_end(args);
        length += size_t(needed);
    }
};

// Quotes and backslashes get a backslash; control bytes become \u00XX, so the text stays valid JSON.
void AppendEscaped(GrowingText& out, const char* name)
{
    // Read as unsigned, so that UTF-8 bytes from 0x80 up do not count as negative and fall into
    // the control range; they are copied unchanged.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++) {
        if (*c == '"' || *c == '\\') {
            char pair[2] = {'\\', char(*c)};
            out.Append(pair, 2);
        } else if (*c < 0x20) {
            out.Format("\\u%04x", unsigned(*c));
        } else {
            out.Append(reinterpret_cast<const char*>(c), 1);
        }
    }
}

}  // namespace

// Entries and details are paired by index. With no entries the result is still a valid object with
// an empty array. The caller frees the text with MemoryManager::Free.
char* Leaderboard_EntriesText(const LeaderboardDownloadResult* result, LeaderboardPersonaName personaName)
{
    GrowingText out;
    out.Append("{\n\"entries\": [\n");
    for (int32_t i = 0; i < result->count; i++) {
        const LeaderboardEntry_t& entry = result->entries[i];
        const LeaderboardDetails& details = result->details[i];
        const char* name = personaName ? personaName(entry.steamId) : nullptr;
        out.Append("{ \"name\":\"");
        AppendEscaped(out, name ? name : "");
        out.Format("\" , \"score\":%d , \"rank\":%d", entry.score, entry.globalRank);
        if (details.count > 0) {
            int32_t bytes = details.count * 4;
            // Base64 turns each started group of three bytes into four characters, plus a
            // terminator: 64 details are 256 bytes, so 258 / 3 * 4 + 1 = 345.
            char* data = static_cast<char*>(MemoryManager::Alloc(size_t(bytes + 2) / 3 * 4 + 1, __FILE__, __LINE__, false));
            Base64_Encode(details.values, bytes, data);
            out.Append(", \"data\":\"");
            out.Append(data);
            out.Append("\"");
            MemoryManager::Free(data);
        }
        // JSON allows no comma after the last element.
        out.Append(i + 1 < result->count ? " },\n" : " }\n");
    }
    out.Append("]}");
    return out.text;
}

static const char* Leaderboard_PersonaName(uint64_t steamId)
{
    ISteamFriends* friends = g_pSteamInterfaces ? Steam_Friends() : nullptr;
    return friends ? friends->GetFriendPersonaName(steamId) : nullptr;
}

int32_t Leaderboard_BuildDownloadMap(HTTP_REQ_CONTEXT* context, void*, int32_t* asyncLoad)
{
    const auto* result = reinterpret_cast<const LeaderboardDownloadResult*>(context->data);
    // A failed download is marked by a negative httpStatus, and its result block is not read. The
    // map has the same six keys as on success, so scripts can look them up either way.
    if (context->httpStatus < 0) {
        const DsMapEntryInit entries[] = {
            {"event_type", 0, "leaderboard_download"}, {"id", double(context->id), nullptr},
            {"status", -1, nullptr}, {"lb_name", 0, nullptr}, {"num_entries", 0, nullptr}, {"entries", 0, nullptr},
        };
        *asyncLoad = CreateDsMap(6, entries);
        return ASYNC_EVENT_STEAM;
    }
    char* text = Leaderboard_EntriesText(result, Leaderboard_PersonaName);
    const DsMapEntryInit entries[] = {
        {"event_type", 0, "leaderboard_download"}, {"id", double(context->id), nullptr},
        {"status", 0, nullptr}, {"lb_name", 0, result->name}, {"num_entries", double(result->count), nullptr},
        {"entries", 0, text},
    };
    *asyncLoad = CreateDsMap(6, entries);
    // Freed only now, because CreateDsMap reads the text through the entries array.
    MemoryManager::Free(text);
    return ASYNC_EVENT_STEAM;
}
