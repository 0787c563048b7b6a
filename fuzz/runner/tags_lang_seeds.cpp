// Writes the seeds of the TAGS and LANG fuzzers with tools/gamedata: each seed is the chunk's body as
// the fuzzers place it again, right after the FORM header.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamedata/gamedata_languages.h"
#include "gamedata/gamedata_tags.h"
#include "gamedata/gamedata_writer.h"

// Keeps everything from offset body to the file's end, so the chunk must be the last thing written
// to the FORM. A failed write is only reported, and the remaining seeds are still attempted.
static void SaveBody(const std::string& path, std::vector<uint8_t> file, size_t body)
{
    std::vector<uint8_t> bytes(file.begin() + long(body), file.end());
    if (!GD_SaveFile(bytes, path))
        std::fprintf(stderr, "tags_lang_seeds: cannot write %s\n", path.c_str());
}

static void Tags(const std::string& path, const GDTags& tags)
{
    GDWriter w;
    GD_Begin(w);
    size_t body = GD_WriteTags(w, tags);
    SaveBody(path, GD_Finish(w), body);
}

static void Languages(const std::string& path, const GDLanguages& languages)
{
    GDWriter w;
    GD_Begin(w);
    size_t body = GD_WriteLanguages(w, languages);
    SaveBody(path, GD_Finish(w), body);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tags_lang_seeds <tags directory> <lang directory>\n");
        return 1;
    }
    std::string tags = argv[1], lang = argv[2];
    GDTags t;
    t.tags = {"red", "blue", "big"};
    // The TAGS fuzzer splits a key into a low 24-bit index and a kind in the top byte, so 255 and
    // 0xFFFFFF fill both fields. The entries also cover a null tag and "other", which the tag list
    // above lacks.
    t.entries = {{GD_TagKey(5, 0), {"red", "big"}}, {GD_TagKey(1, 3), {"blue", nullptr}}, {GD_TagKey(2, 0), {"red"}},
                 {GD_TagKey(255, 0xFFFFFF), {"other"}}};
    Tags(tags + "/sample", t);
    GDTags version = t;
    version.version = 2;
    Tags(tags + "/version2", version);
    Tags(tags + "/empty", GDTags{});

    GDLanguages l;
    l.entries = {"greeting", "farewell"};
    l.languages = {{"en", "US", {"hello", "bye"}}, {"en", "", {"hi", nullptr}}, {"fr", "", {"salut", "adieu"}}};
    Languages(lang + "/sample", l);
    // The texts go together with the entries, because each language holds one text per entry, in
    // entry order.
    GDLanguages none = l;
    none.entries.clear();
    for (GDLanguage& language : none.languages)
        language.texts.clear();
    Languages(lang + "/no_entries", none);
    // One language and one entry, with every string null, to reach the paths for absent names and
    // texts.
    GDLanguages unnamed;
    unnamed.entries = {nullptr};
    unnamed.languages = {{nullptr, nullptr, {nullptr}}};
    Languages(lang + "/unnamed", unnamed);
    return 0;
}
