// Writes seeds of the game-file target cut from the built game.unx: the game without its texture pages,
// and one small file per kind of chunk holding the header, the options, that chunk with the chunks it
// reads from, and the strings it names. Offsets in a game file are absolute, so every aligned word of a
// kept chunk that points into a kept chunk or at a string's text is moved with what it points at.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

struct Chunk {
    std::string id;
    size_t at;     // of the id
    size_t length; // of the body
};

struct Placed {
    size_t from, to; // the body in the built file
    size_t newBody;  // the body in the seed
    bool header;     // the header and the options point at strings only: their other words are numbers
};

// The most bytes of skipped chunk put before a kept chunk to leave it at its built offset.
constexpr size_t FILLER_MAX = 4096;

// The chunk kinds that go together into one seed: a reader and the chunks it reads from.
struct SeedGroup {
    const char* name;
    std::vector<std::string> ids;
    bool allStrings; // code reads strings by their number in the table, so the table stays whole
};

static const SeedGroup SEED_GROUPS[] = {
    {"real_audio", {"SOND", "AGRP", "AUDO"}, false},
    {"real_sprites", {"SPRT", "TPAG"}, false},
    {"real_fonts", {"FONT", "TPAG"}, false},
    {"real_code", {"SCPT", "GLOB", "GMEN", "CODE", "VARI", "FUNC"}, true},
};

static uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

static void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

static void AppendU32(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, v);
}

struct GameFile {
    std::vector<uint8_t> bytes;
    std::vector<Chunk> chunks;
    std::map<uint32_t, size_t> stringTexts; // text offset -> its length
};

static bool GameFile_Read(const char* path, GameFile* g)
{
    std::ifstream in(path, std::ios::binary);
    g->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g->bytes.size() < 8 || std::memcmp(g->bytes.data(), "FORM", 4) != 0)
        return false;
    for (size_t at = 8; at + 8 <= g->bytes.size();) {
        size_t length = U32At(g->bytes, at + 4);
        if (length > g->bytes.size() - at - 8)
            return false;
        g->chunks.push_back({std::string(reinterpret_cast<const char*>(g->bytes.data() + at), 4), at, length});
        if (g->chunks.back().id == "STRG") {
            size_t body = at + 8;
            uint32_t count = U32At(g->bytes, body);
            for (uint32_t i = 0; i < count && body + 8 + 4 * size_t(i) <= at + 8 + length; i++) {
                uint32_t record = U32At(g->bytes, body + 4 + 4 * size_t(i));
                if (record != 0 && size_t(record) + 4 <= g->bytes.size())
                    g->stringTexts[record + 4] = U32At(g->bytes, record);
            }
        }
        at += 8 + length;
    }
    return true;
}

static bool Kept(const std::vector<std::string>& ids, const std::string& id)
{
    for (const std::string& k : ids)
        if (k == id)
            return true;
    return false;
}

// A file of the kept chunks in their built order; with `allStrings` false a table of only the named
// strings replaces STRG.
static std::vector<uint8_t> GameFile_Cut(const GameFile& g, const std::vector<std::string>& ids, bool allStrings)
{
    std::vector<uint8_t> out(g.bytes.begin(), g.bytes.begin() + 8);
    std::vector<Placed> placed;
    for (const Chunk& c : g.chunks) {
        if (!Kept(ids, c.id) && !(allStrings && c.id == "STRG"))
            continue;
        // A chunk near its built place stays there behind a chunk the runner skips: none of its words
        // moves, so numbers that fall among its own offsets (a sprite's width) stay what they are.
        if (c.at >= out.size() + 8 && c.at - out.size() <= FILLER_MAX) {
            out.insert(out.end(), {'D', 'A', 'F', 'L'});
            AppendU32(out, uint32_t(c.at - out.size() - 4));
            out.resize(c.at);
        }
        placed.push_back({c.at + 8, c.at + 8 + c.length, out.size() + 8, c.id == "GEN8" || c.id == "OPTN"});
        out.insert(out.end(), g.bytes.begin() + long(c.at), g.bytes.begin() + long(c.at + 8 + c.length));
    }
    auto moved = [&](uint32_t v, uint32_t* to) {
        for (const Placed& p : placed)
            if (v >= p.from && v < p.to) {
                *to = uint32_t(p.newBody + (v - p.from));
                return true;
            }
        return false;
    };
    // Every aligned word that points into a kept body, or (without the whole table) at a string.
    std::map<uint32_t, uint32_t> named; // old text offset -> new, filled when the table is written
    std::vector<size_t> stringWords;
    for (const Placed& p : placed)
        for (size_t at = p.from; at + 4 <= p.to; at += 4) {
            size_t here = p.newBody + (at - p.from);
            uint32_t v = U32At(g.bytes, at), to;
            if (!allStrings && g.stringTexts.count(v)) {
                named[v] = 0;
                stringWords.push_back(here);
            } else if ((!p.header || g.stringTexts.count(v)) && moved(v, &to)) {
                PutU32(out, here, to);
            }
        }
    if (!allStrings) {
        size_t chunk = out.size();
        out.insert(out.end(), {'S', 'T', 'R', 'G', 0, 0, 0, 0});
        AppendU32(out, uint32_t(named.size()));
        size_t table = out.size();
        out.resize(out.size() + 4 * named.size());
        size_t i = 0;
        for (auto& [text, to] : named) {
            size_t length = g.stringTexts.at(text);
            PutU32(out, table + 4 * i++, uint32_t(out.size()));
            AppendU32(out, uint32_t(length));
            to = uint32_t(out.size());
            out.insert(out.end(), g.bytes.begin() + long(text), g.bytes.begin() + long(text + length + 1));
            out.resize((out.size() + 3) & ~size_t(3));
        }
        PutU32(out, chunk + 4, uint32_t(out.size() - chunk - 8));
        for (size_t at : stringWords)
            PutU32(out, at, named.at(U32At(out, at)));
    }
    PutU32(out, 4, uint32_t(out.size() - 8));
    return out;
}

static bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: game_file_real_seeds <game.unx> <directory>\n");
        return 1;
    }
    GameFile g;
    if (!GameFile_Read(argv[1], &g)) {
        std::fprintf(stderr, "game_file_real_seeds: %s is no game file\n", argv[1]);
        return 1;
    }
    std::string dir = argv[2];
    bool ok = true;
    // The whole game but its texture pages: nearly all of the file's bytes are pictures the
    // image decoders' own targets cover.
    std::vector<std::string> all;
    for (const Chunk& c : g.chunks)
        if (c.id != "TXTR")
            all.push_back(c.id);
    ok &= Save(dir + "/real_game", GameFile_Cut(g, all, true));
    std::vector<std::string> grouped = {"GEN8", "OPTN", "STRG", "TXTR"};
    for (const SeedGroup& group : SEED_GROUPS) {
        std::vector<std::string> ids = {"GEN8", "OPTN"};
        for (const std::string& id : group.ids)
            if (Kept(all, id)) {
                ids.push_back(id);
                grouped.push_back(id);
            }
        if (ids.size() > 2)
            ok &= Save(dir + "/" + group.name, GameFile_Cut(g, ids, group.allStrings));
    }
    // Every other kind alone.
    for (const Chunk& c : g.chunks)
        if (!Kept(grouped, c.id)) {
            grouped.push_back(c.id);
            std::string name = "real_" + c.id;
            ok &= Save(dir + "/" + name, GameFile_Cut(g, {"GEN8", "OPTN", c.id}, false));
        }
    if (!ok)
        std::fprintf(stderr, "game_file_real_seeds: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
