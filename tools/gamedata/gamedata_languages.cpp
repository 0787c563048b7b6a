// The "LANG" chunk writer.
#include "gamedata/gamedata_languages.h"

#include <map>
#include <string>

#include "gamedata/gamedata_writer.h"

// Lays out a table of entry names and language records whose texts are offsets, followed by the
// texts themselves. Each text slot is reserved and remembered in refs while the table is written;
// a second pass over refs then fills the slots in. A null text is passed over and its slot keeps
// the placeholder.
size_t GD_WriteLanguages(GDWriter& w, const GDLanguages& l)
{
    GD_BeginChunk(w, "LANG");
    size_t data = GD_Offset(w);
    GD_U32(w, l.unused);
    GD_I32(w, l.overrideCounts ? l.languageCount : static_cast<int32_t>(l.languages.size()));
    GD_I32(w, l.overrideCounts ? l.entryCount : static_cast<int32_t>(l.entries.size()));
    // The table first with placeholders, then each distinct text once.
    std::vector<std::pair<size_t, const char*>> refs;
    auto reserve = [&](const char* text) { refs.emplace_back(GD_ReserveU32(w), text); };
    for (const char* entry : l.entries)
        reserve(entry);
    for (const GDLanguage& language : l.languages) {
        reserve(language.name);
        reserve(language.region);
        for (const char* text : language.texts)
            reserve(text);
    }
    // Keyed by content, not by pointer: texts "Yes", "No", "Yes" fill three slots but store two
    // strings, the first and third slot sharing an offset.
    std::map<std::string, uint32_t> stored;
    for (const auto& [at, text] : refs) {
        if (!text)
            continue;
        auto found = stored.find(text);
        if (found == stored.end()) {
            // The offset is taken before GD_Text moves the writer on.
            found = stored.emplace(text, static_cast<uint32_t>(GD_Offset(w))).first;
            GD_Text(w, text);
        }
        GD_PatchU32(w, at, found->second);
    }
    GD_Align(w, 4);
    GD_EndChunk(w);
    return data;
}
