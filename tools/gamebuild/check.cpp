// Checks of the manifest against itself and against the game-function list.
#include "gamebuild/check.h"

#include <cstring>
#include <map>
#include <set>
#include <sstream>

// Reads the game-function list and checks the manifest against it and against itself.
// Functions_Read turns the list's text into names whose positions are the indices Find returns, by
// a linear search that gives -1 for a name not listed. GameBuild_Check then runs the passes of a
// Checker, which look up the compiled names of the manifest's handlers, room codes and scripts and
// flag the ones they find in a shared array. The pass for unused functions reads those flags, so
// it has to follow the others. Passes append to the caller's problem list, and none stops the
// next.
int32_t GBFunctions::Find(const std::string& name) const
{
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name)
            return int32_t(i);
    return -1;
}

GBFunctions Functions_Read(const std::string& file, const std::string& text, std::vector<GBProblem>& problems)
{
    GBFunctions f;
    f.file = file;
    std::istringstream in(text);
    std::string line;
    std::map<std::string, int> seen;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.empty())
            continue;
        // Letters, digits and underscores only, so a trailing blank or carriage return is refused
        // too. A refused line adds no name but still counts in the line numbers.
        if (line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
            std::string::npos) {
            problems.push_back({file, number, "not a function name: \"" + line + "\""});
            continue;
        }
        // The map keeps the line of the first occurrence for the message; a repeat is not added,
        // so a name has one index.
        auto [at, fresh] = seen.emplace(line, number);
        if (!fresh) {
            problems.push_back({file, number, line + " is listed twice (first on line " +
                std::to_string(at->second) + ")"});
            continue;
        }
        f.names.push_back(line);
    }
    // Emptiness is tested first because back() needs at least one name. A list without
    // qsl_GlobalScript_0 raises no problem: only its position is checked.
    if (f.names.empty())
        problems.push_back({file, 0, "no game functions"});
    else if (f.names.back() != "qsl_GlobalScript_0" && f.Find("qsl_GlobalScript_0") >= 0)
        problems.push_back({file, 0, "qsl_GlobalScript_0 must be the last game function"});
    return f;
}

std::string GameBuild_HandlerName(const std::string& object, const std::string& suffix)
{
    return "qsl_Object_" + object + "_" + suffix;
}

std::string GameBuild_ScriptName(const std::string& script)
{
    return "qsl_Script_" + script;
}

// The result has to equal the runtime's bit for bit, or sprites would not be found.
// Multiplications wrap modulo 2^32. A name of 10 bytes is mixed as two blocks of 4, then its last
// 2 bytes enter through case 2 and fall into case 1; an empty name gives 0.
uint32_t GameBuild_NameHash(const std::string& name)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(name.data());
    const size_t length = name.size();
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    uint32_t h = 0;
    size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; i++) {
        uint32_t k;
        // Copied, not cast, because the bytes of a name need not be aligned for a uint32_t.
        std::memcpy(&k, data + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    const uint8_t* tail = data + blocks * 4;
    uint32_t k = 0;
    switch (length & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
    }
    h ^= uint32_t(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h & 0x7FFFFFFFu;
}

namespace {

struct Checker {
    const GBManifest& m;
    const GBFunctions& functions;
    std::vector<GBProblem>& problems;
    // Runs parallel to functions.names: used[i] belongs to names[i], so both must have the same
    // length.
    std::vector<bool> used;

    void Problem(int line, const std::string& text) { problems.push_back({m.file, line, text}); }

    // Marks a game function used; false when the list lacks it.
    bool Use(const std::string& name)
    {
        int32_t at = functions.Find(name);
        if (at < 0)
            return false;
        used[size_t(at)] = true;
        return true;
    }

    void Objects()
    {
        for (size_t i = 0; i < m.objects.items.size(); i++) {
            if (!m.objects.present[i])
                continue;
            const GBObject& o = m.objects.items[i];
            for (const GBEvent& e : o.events) {
                std::string name = GameBuild_HandlerName(o.name, e.suffix);
                if (!Use(name))
                    Problem(o.line, "object " + o.name + ": event " + e.suffix + ": no game function " + name);
                // An invisible instance gets neither Draw nor Draw GUI.
                if (e.type == 8 && e.number == 64 && !o.visible)
                    Problem(o.line, "object " + o.name + ": event Draw_64 on an invisible object never runs");
            }
            // Pre-Create performs the parent's, so every object has one of its own.
            bool preCreate = false;
            // Manifest_EventOf gives type 14 to PreCreate_0 alone.
            for (const GBEvent& e : o.events)
                preCreate |= e.type == 14;
            if (!preCreate)
                Problem(o.line, "object " + o.name + ": no PreCreate_0");
            // The ancestor walks of the runtime assume no cycle.
            std::set<int32_t> seen{int32_t(i)};
            // An unresolved or absent parent is negative and ends the walk. If object 1 has parent
            // 2, 2 has 3 and 3 has 2, the walk from 1 meets 2 a second time and stops there, so an
            // object that merely leads into a cycle is reported as well.
            for (int32_t p = o.parent; p >= 0; p = m.objects.items[size_t(p)].parent)
                if (!seen.insert(p).second) {
                    Problem(o.line, "object " + o.name + ": its parents form a cycle through " +
                        m.objects.items[size_t(p)].name);
                    break;
                }
        }
    }

    void Code(int line, const std::string& what, const std::string& name)
    {
        // An empty name means the entry runs no code, which is allowed.
        if (name.empty())
            return;
        if (!Use(name))
            Problem(line, what + ": no game function " + name);
    }

    void Rooms()
    {
        for (size_t i = 0; i < m.rooms.items.size(); i++) {
            if (!m.rooms.present[i])
                continue;
            const GBRoom& r = m.rooms.items[i];
            Code(r.line, "room " + r.name + ": code", r.code);
            for (size_t k = 0; k < r.instances.size(); k++)
                Code(r.instances[k].line, "room " + r.name + ": instance " + std::to_string(k + 1) + ": code",
                    r.instances[k].code);
        }
        // Order names that match no room were reported while reading, so this speaks up only when
        // no names were given at all.
        if (m.roomOrder.empty() && m.game.order.empty())
            Problem(0, "no room order");
        std::set<int32_t> inOrder;
        for (int32_t room : m.roomOrder)
            if (!inOrder.insert(room).second)
                Problem(m.game.orderLine, "order: room " + m.rooms.items[size_t(room)].name + " given twice");
    }

    void Sequences()
    {
        for (size_t i = 0; i < m.sequences.items.size(); i++) {
            if (!m.sequences.present[i])
                continue;
            const GBSequence& s = m.sequences.items[i];
            // A moment naming no function would be dropped silently when the sequence is prepared.
            for (const GBMoment& mo : s.moments)
                Code(mo.line, "sequence " + s.name + ": moment " + std::to_string(mo.frame),
                    GameBuild_ScriptName(mo.script));
            for (const GBSequenceEvent& e : s.events)
                Code(e.line, "sequence " + s.name + ": event " + std::to_string(e.event),
                    GameBuild_ScriptName(e.script));
        }
    }

    void Assets()
    {
        // The runtime finds sprites by the hash of their name: two names of one hash find one sprite.
        std::map<uint32_t, size_t> hashes;
        for (size_t i = 0; i < m.sprites.items.size(); i++) {
            if (!m.sprites.present[i])
                continue;
            const GBSprite& s = m.sprites.items[i];
            // emplace leaves the first holder of a hash in place, so a later sprite is reported
            // against that one.
            auto [at, fresh] = hashes.emplace(GameBuild_NameHash(s.name), i);
            if (!fresh)
                Problem(s.line, "sprite " + s.name + ": its name hashes like sprite " +
                    m.sprites.items[at->second].name + "'s, so the runtime could not tell them apart");
        }
        // A group number is a position in the audio group list: with two groups, 0 and 1 pass and
        // 2 does not.
        for (size_t i = 0; i < m.sounds.items.size(); i++)
            if (m.sounds.present[i] && (m.sounds.items[i].group < 0 ||
                                           size_t(m.sounds.items[i].group) >= m.audioGroups.size()))
                Problem(m.sounds.items[i].line, "sound " + m.sounds.items[i].name + ": no audio group " +
                    std::to_string(m.sounds.items[i].group));
    }

    void Constructors()
    {
        // Compares names directly instead of calling Use; no flag is needed, since Unused passes
        // over scripts.
        for (const std::string& name : m.game.constructors) {
            bool found = false;
            for (const std::string& function : functions.names)
                found = found || function == "qsl_Script_" + name;
            if (!found)
                Problem(m.game.constructorsLine, "constructors: no script qsl_Script_" + name);
        }
    }

    void Unused()
    {
        // Scripts and initialisers are all written (SCPT, GLOB); handlers and room codes need an entry.
        for (size_t i = 0; i < functions.names.size(); i++) {
            const std::string& name = functions.names[i];
            // rfind from position 0 can match only at the start, which makes it a prefix test.
            bool needsEntry = name.rfind("qsl_Object_", 0) == 0 || name.rfind("qsl_Room", 0) == 0;
            if (needsEntry && !used[i])
                problems.push_back({"game functions", 0, name + " is used by no entry"});
        }
    }
};

} // namespace

void GameBuild_Check(const GBManifest& m, const GBFunctions& functions, std::vector<GBProblem>& problems)
{
    // Initialised in member order, with one cleared flag for each listed function.
    Checker c{m, functions, problems, std::vector<bool>(functions.names.size(), false)};
    c.Objects();
    c.Constructors();
    c.Rooms();
    c.Sequences();
    c.Assets();
    c.Unused();
}
