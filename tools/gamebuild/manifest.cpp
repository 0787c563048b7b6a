// Reading the game's manifest: lines, entries, fields and names.
#include "gamebuild/manifest.h"

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <type_traits>

// Reads the manifest's text into a GBManifest. Manifest_Split cuts the text into lines of words
// and key=value fields, and Reader hands each line to the method for its kind, which claims a
// table slot and takes its fields through a Fields object. Tables grow during reading and entries
// may name later ones, so most references are kept by name and bound to indices once all lines are
// in. Bad input does not stop the reading: it adds a problem carrying the line number, and this
// function puts file, line and text together, leaving out a line of 0.
std::string GB_ProblemText(const GBProblem& p)
{
    if (p.line <= 0)
        return p.file + ": " + p.text;
    return p.file + ":" + std::to_string(p.line) + ": " + p.text;
}

// The first word of a line is its kind, even if it holds an equals sign. "sprite 3 ship
// size=48x48" gives the kind "sprite", the words "3" and "ship", and the field size with the value
// "48x48". Lines with nothing but blanks or a comment are dropped, yet they still count in the
// numbering.
std::vector<GBLine> Manifest_Split(const std::string& text)
{
    std::vector<GBLine> lines;
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); number++) {
        // A comment starts at the first '#' wherever it stands, so no name or value can contain
        // one.
        size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.resize(hash);
        std::istringstream words(raw);
        GBLine line;
        line.number = number;
        // Looks at the first character alone; the depth of the indentation carries no meaning.
        line.indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
        std::string word;
        while (words >> word) {
            // The split is at the first '=', so a value may contain more of them. A word that
            // begins with '=' has no key and is kept as a plain word.
            size_t eq = word.find('=');
            if (line.kind.empty())
                line.kind = word;
            else if (eq != std::string::npos && eq > 0)
                line.fields.emplace_back(word.substr(0, eq), word.substr(eq + 1));
            else
                line.words.push_back(word);
        }
        if (!line.kind.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

// Reads the fields of one line, noting a problem for any value that does not parse or key not asked for.
class Fields {
public:
    Fields(const GBLine& line, const std::string& what, const std::string& file, std::vector<GBProblem>& problems)
        : m_line(line), m_what(what), m_file(file), m_problems(problems), m_used(line.fields.size(), false)
    {
    }
    // Reporting leftovers here means it happens on every way out of the method that made the
    // object. Each key a method accepts must therefore be asked for before it returns.
    ~Fields()
    {
        for (size_t i = 0; i < m_line.fields.size(); i++)
            if (!m_used[i])
                Problem("unknown field \"" + m_line.fields[i].first + "\"");
    }
    void Problem(const std::string& text) { m_problems.push_back({m_file, m_line.number, m_what + ": " + text}); }

    // Returns the first field with this key and marks only that one, so a key given twice leaves
    // its second copy to be reported by the destructor. The pointer refers into the line and is
    // valid as long as the line is.
    const std::string* Get(const char* key)
    {
        for (size_t i = 0; i < m_line.fields.size(); i++)
            if (m_line.fields[i].first == key) {
                m_used[i] = true;
                return &m_line.fields[i].second;
            }
        return nullptr;
    }
    // An absent key or a value that does not parse leaves out as it was, so the defaults of the
    // manifest's structures stay in force. Real, Flag and Text treat an absent key the same way.
    template <typename T>
    void Int(const char* key, T& out)
    {
        if (const std::string* v = Get(key)) {
            int64_t n;
            if (ParseInt(*v, n))
                out = T(n);
            else
                Problem(std::string(key) + ": not a whole number: \"" + *v + "\"");
        }
    }
    void Real(const char* key, float& out)
    {
        if (const std::string* v = Get(key)) {
            double d;
            if (ParseReal(*v, d))
                out = float(d);
            else
                Problem(std::string(key) + ": not a number: \"" + *v + "\"");
        }
    }
    void Flag(const char* key, bool& out)
    {
        if (const std::string* v = Get(key)) {
            if (*v == "0" || *v == "1")
                out = *v == "1";
            else
                Problem(std::string(key) + ": not 0 or 1: \"" + *v + "\"");
        }
    }
    void Text(const char* key, std::string& out)
    {
        if (const std::string* v = Get(key))
            out = *v;
    }
    // "AxB": two numbers (sizes, scales); "A,B" for points.
    template <typename T>
    void Pair(const char* key, char separator, T& a, T& b)
    {
        const std::string* v = Get(key);
        if (!v)
            return;
        // Splits at the first separator, so a size such as "0x10x20" is refused: its first part is
        // "0" and the rest, "10x20", is no number.
        size_t at = v->find(separator);
        double x, y;
        if (at == std::string::npos || !ParseReal(v->substr(0, at), x) || !ParseReal(v->substr(at + 1), y)) {
            Problem(std::string(key) + ": not a pair \"a" + separator + "b\": \"" + *v + "\"");
            return;
        }
        // Whole-number pairs (sizes, points) must fit their fields.
        if (std::is_integral_v<T> && !(std::fabs(x) <= 1e9 && std::fabs(y) <= 1e9)) {
            Problem(std::string(key) + ": out of range: \"" + *v + "\"");
            return;
        }
        // Both halves are assigned only after all the tests, so a bad pair changes neither.
        a = T(x);
        b = T(y);
    }

    // Base 0 lets strtoll take hexadecimal and octal as well: "0x10" is 16 and "010" is 8. The
    // range runs from the lowest signed to the highest unsigned 32-bit value, so both -1 and
    // 0xFFFFFFFF are accepted. Trailing characters fail the *end test, and empty text has to be
    // caught first because strtoll reports no error for it.
    static bool ParseInt(const std::string& text, int64_t& out)
    {
        if (text.empty())
            return false;
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(text.c_str(), &end, 0);
        if (errno || *end || v < INT32_MIN || v > int64_t(UINT32_MAX))
            return false;
        out = v;
        return true;
    }
    // The negated comparison also refuses NaN, which strtod accepts as text and which would pass a
    // plain "greater than" test. The limit of 1e30 lies below the largest float, so narrowing the
    // result to a float cannot overflow.
    static bool ParseReal(const std::string& text, double& out)
    {
        if (text.empty())
            return false;
        errno = 0;
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        if (errno || *end || !(std::fabs(v) <= 1e30))
            return false;
        out = v;
        return true;
    }

private:
    // A reference, so the line must outlive this object.
    const GBLine& m_line;
    std::string m_what, m_file;
    std::vector<GBProblem>& m_problems;
    std::vector<bool> m_used;
};

// Names given in fields, resolved once every entry is read (entries may name ones that follow).
struct NameRef {
    int line;
    std::string what, kind, name;
    // Points into a manifest table, so it may be taken only once the tables have stopped growing.
    int32_t* target;
};

// Fills the manifest in one pass over the lines and then binds names to indices. Sequences and
// rooms stay open after their own line so that the indented lines below them can add tracks,
// moments, events, instances and placed sequences.
class Reader {
public:
    Reader(GBManifest& m, std::vector<GBProblem>& problems) : m(m), problems(problems) {}

    void Read(const std::vector<GBLine>& lines)
    {
        for (const GBLine& line : lines) {
            if (line.indented)
                Nested(line);
            else
                Entry(line);
        }
        // Needs every object in its table, because a parent or a collision event may name an
        // object further down.
        ResolveEvents();
        ResolveOrder();
        // The icon is kept as a name, so it is only tested here, when sprites listed after the
        // game line are known too.
        if (!m.game.icon.empty() && m.sprites.Find(m.game.icon) < 0)
            Problem(m.game.line, "game " + m.game.name + ": icon: no sprite \"" + m.game.icon + "\"");
    }

private:
    GBManifest& m;
    std::vector<GBProblem>& problems;
    // Event suffixes wait here with their object's index until all objects are read, since
    // "Collision_" suffixes contain object names.
    std::vector<std::pair<int32_t, std::vector<std::pair<int, std::string>>>> rawEvents; // object, (line, suffix)
    // The entry indented lines belong to: 's' a sequence, 'r' a room; its index.
    char openKind = 0;
    int32_t openIndex = -1;
    bool sawGame = false, sawOrder = false, sawOptions = false;

    void Problem(int line, const std::string& text) { problems.push_back({m.file, line, text}); }

    // Claims the table place for a line of the form "kind index name". The pointer returned is
    // good only until the table grows again, so callers use it within their own method and keep
    // index for anything later. On null a problem has been recorded and index is -1.
    template <typename T>
    T* Slot(GBTable<T>& table, const GBLine& line, const char* kind, int32_t& index)
    {
        index = -1;
        if (line.words.size() < 2) {
            Problem(line.number, std::string(kind) + ": wants an index and a name");
            return nullptr;
        }
        int64_t n;
        if (!Fields::ParseInt(line.words[0], n) || n < 0 || n > 65535) {
            Problem(line.number, std::string(kind) + " " + line.words[1] + ": not an index: \"" + line.words[0] + "\"");
            return nullptr;
        }
        const std::string& name = line.words[1];
        // present tells a filled place from a gap left by resizing, so the entries need not come
        // in index order.
        if (size_t(n) < table.items.size() && table.present[size_t(n)]) {
            Problem(line.number, std::string(kind) + " " + name + ": index " + std::to_string(n) + " is already " +
                table.items[size_t(n)].name + " (line " + std::to_string(table.items[size_t(n)].line) + ")");
            return nullptr;
        }
        int32_t other = table.Find(name);
        if (other >= 0) {
            Problem(line.number, std::string(kind) + " " + name + ": name already used by index " +
                std::to_string(other) + " (line " + std::to_string(table.items[size_t(other)].line) + ")");
            return nullptr;
        }
        if (line.words.size() > 2)
            Problem(line.number, std::string(kind) + " " + name + ": unexpected \"" + line.words[2] + "\"");
        // Index 5 in an empty table makes six places, of which only the last is present; code that
        // walks a table has to skip the others.
        if (table.items.size() <= size_t(n)) {
            table.items.resize(size_t(n) + 1);
            table.present.resize(size_t(n) + 1, false);
        }
        // The place is taken before the fields are read, so an entry with a bad field still exists
        // and references to it do not raise further problems.
        table.present[size_t(n)] = true;
        T& item = table.items[size_t(n)];
        item.line = line.number;
        item.name = name;
        index = int32_t(n);
        return &item;
    }

    void Resolve(NameRef& r)
    {
        int32_t found = -1;
        if (r.kind == "sprite")
            found = m.sprites.Find(r.name);
        else if (r.kind == "object")
            found = m.objects.Find(r.name);
        else if (r.kind == "sequence")
            found = m.sequences.Find(r.name);
        // A name not found stores -1, and later code reads a negative index as no reference.
        if (found < 0)
            Problem(r.line, r.what + ": no " + r.kind + " \"" + r.name + "\"");
        *r.target = found;
    }

    void Entry(const GBLine& line)
    {
        // Closes the room or sequence that was open, so that indented lines after, say, a sprite
        // cannot attach to it. Sequence and Room set both values again once they have a slot.
        openKind = 0;
        openIndex = -1;
        const std::string& k = line.kind;
        if (k == "game")
            Game(line);
        else if (k == "order")
            Order(line);
        else if (k == "options")
            Options(line);
        else if (k == "constructors")
            Constructors(line);
        else if (k == "audiogroup")
            AudioGroup(line);
        else if (k == "sprite")
            Sprite(line);
        else if (k == "sound")
            Sound(line);
        else if (k == "font")
            Font(line);
        else if (k == "shader")
            Shader(line);
        else if (k == "object")
            Object(line);
        else if (k == "layer")
            Layer(line);
        else if (k == "sequence")
            Sequence(line);
        else if (k == "room")
            Room(line);
        else
            Problem(line.number, "unknown kind \"" + k + "\"");
    }

    void Nested(const GBLine& line)
    {
        if (openKind == 's' && openIndex >= 0) {
            GBSequence& s = m.sequences.items[size_t(openIndex)];
            std::string what = "sequence " + s.name + ": " + line.kind;
            if (line.kind == "track")
                Track(line, s, what);
            else if (line.kind == "moment" || line.kind == "event")
                Moment(line, s, what);
            else
                Problem(line.number, "sequence " + s.name + ": unknown kind \"" + line.kind + "\"");
        } else if (openKind == 'r' && openIndex >= 0) {
            GBRoom& r = m.rooms.items[size_t(openIndex)];
            if (line.kind == "instance")
                Instance(line, r);
            else if (line.kind == "sequence")
                RoomSequence(line, r);
            else
                Problem(line.number, "room " + r.name + ": unknown kind \"" + line.kind + "\"");
        } else if (openKind == 0) {
            Problem(line.number, "indented \"" + line.kind + "\" belongs to no room or sequence");
        }
        // An indented line under an entry that failed to read was reported with that entry.
    }

    void Game(const GBLine& line)
    {
        if (sawGame)
            Problem(line.number, "game: given twice");
        // A second game line is reported but still read, so its other mistakes show up in the same
        // run.
        sawGame = true;
        GBGame& g = m.game;
        g.line = line.number;
        if (line.words.size() >= 2)
            g.name = line.words[1];
        Fields f(line, "game " + g.name, m.file, problems);
        f.Text("display", g.displayName);
        f.Text("config", g.config);
        f.Int("id", g.gameId);
        f.Pair("size", 'x', g.width, g.height);
        f.Int("flags", g.infoFlags);
        f.Int("last_instance", g.lastInstanceId);
        f.Int("last_tile", g.lastTileId);
        f.Int("port", g.port);
        f.Real("speed", g.speed);
        f.Int("steam", g.steamId);
        f.Text("icon", g.icon);
    }

    void Order(const GBLine& line)
    {
        if (sawOrder)
            Problem(line.number, "order: given twice");
        sawOrder = true;
        m.game.orderLine = line.number;
        if (line.words.size() != 3) {
            Problem(line.number, "order: wants an index, a name and the room names separated by commas");
            return;
        }
        std::string list = line.words[2];
        // The loop runs while at is no greater than the length, so a trailing comma yields an
        // empty last name instead of being swallowed: "a," gives "a" and "". The other comma lists
        // in this class are split the same way.
        for (size_t at = 0; at <= list.size();) {
            size_t comma = list.find(',', at);
            if (comma == std::string::npos)
                comma = list.size();
            m.game.order.push_back(list.substr(at, comma - at));
            at = comma + 1;
        }
        // Asks for no key at all; it exists so that its destructor reports any field on the line.
        Fields f(line, "order", m.file, problems);
    }

    void Constructors(const GBLine& line)
    {
        // The line number doubles as the "already seen" mark, which works because line numbers
        // start at 1.
        if (m.game.constructorsLine)
            Problem(line.number, "constructors: given twice");
        m.game.constructorsLine = line.number;
        if (line.words.size() != 3) {
            Problem(line.number, "constructors: wants an index, a name and the script names separated by commas");
            return;
        }
        const std::string& list = line.words[2];
        for (size_t at = 0; at <= list.size();) {
            size_t comma = list.find(',', at);
            if (comma == std::string::npos)
                comma = list.size();
            m.game.constructors.push_back(list.substr(at, comma - at));
            at = comma + 1;
        }
    }

    void Options(const GBLine& line)
    {
        if (sawOptions)
            Problem(line.number, "options: given twice");
        sawOptions = true;
        Fields f(line, "options", m.file, problems);
        f.Int("flags", m.game.optionFlags);
        f.Int("colour", m.game.windowColour);
    }

    void AudioGroup(const GBLine& line)
    {
        int64_t n;
        // Groups must come in order without gaps, because their position in the vector is their
        // index. After two groups the next line has to say 2.
        if (line.words.size() != 2 || !Fields::ParseInt(line.words[0], n) || n != int64_t(m.audioGroups.size())) {
            Problem(line.number, "audiogroup: wants the next index (" + std::to_string(m.audioGroups.size()) +
                ") and a name");
            return;
        }
        for (const std::string& name : m.audioGroups)
            if (name == line.words[1])
                Problem(line.number, "audiogroup " + name + ": name already used");
        m.audioGroups.push_back(line.words[1]);
        Fields f(line, "audiogroup", m.file, problems);
    }

    void Sprite(const GBLine& line)
    {
        int32_t index;
        GBSprite* s = Slot(m.sprites, line, "sprite", index);
        if (!s)
            return;
        Fields f(line, "sprite " + s->name, m.file, problems);
        f.Pair("size", 'x', s->width, s->height);
        f.Pair("origin", ',', s->originX, s->originY);
        f.Int("frames", s->frames);
        f.Real("speed", s->speed);
        // Sets speedType to 1 for frames per step and 0 for frames per second. Without the field
        // the default stays.
        if (const std::string* per = f.Get("per")) {
            if (*per == "step")
                s->speedType = 1;
            else if (*per == "second")
                s->speedType = 0;
            else
                f.Problem("per: not \"step\" or \"second\": \"" + *per + "\"");
        }
        if (const std::string* box = f.Get("box")) {
            // "auto" needs no action, being what applies when fullBox is not set.
            if (*box == "full")
                s->fullBox = true;
            else if (*box != "auto")
                f.Problem("box: not \"auto\" or \"full\": \"" + *box + "\"");
        }
        // Checked after all fields are taken, so a size that was left out or did not parse is
        // tested at its default.
        if (s->width < 1 || s->height < 1 || s->width > 2044 || s->height > 2044)
            f.Problem("size must be 1 to 2044 pixels each way (it fits a texture page with its border)");
        if (s->frames < 1 || s->frames > 64)
            f.Problem("frames must be 1 to 64");
    }

    void Sound(const GBLine& line)
    {
        int32_t index;
        GBSound* s = Slot(m.sounds, line, "sound", index);
        if (!s)
            return;
        Fields f(line, "sound " + s->name, m.file, problems);
        f.Int("group", s->group);
        f.Real("length", s->length);
        if (!(s->length > 0 && s->length <= 600))
            f.Problem("length must be above 0 and at most 600 seconds");
    }

    void Font(const GBLine& line)
    {
        int32_t index;
        GBFont* font = Slot(m.fonts, line, "font", index);
        if (!font)
            return;
        Fields f(line, "font " + font->name, m.file, problems);
        f.Text("face", font->face);
        f.Int("size", font->size);
        f.Int("cell", font->cell);
        f.Int("line_max", font->lineMax);
        f.Text("text", font->text);
        f.Int("text_max", font->textMax);
        // Words are split at blanks, so a value cannot contain a space; the manifest writes '_'
        // instead, and a real underscore cannot be given.
        for (char& c : font->text)
            if (c == '_')
                c = ' ';
        if (font->size < 4 || font->size > 72)
            f.Problem("size must be 4 to 72 pixels");
        if (font->cell < 0 || font->lineMax < 0 || font->textMax < 0)
            f.Problem("cell, line_max and text_max must not be negative");
        // True when exactly one of the two is set: text without a text_max, or a text_max other
        // than 0 without text.
        if (font->text.empty() != (font->textMax == 0))
            f.Problem("text and text_max go together");
        if (font->face.empty())
            f.Problem("no face");
    }

    void Shader(const GBLine& line)
    {
        int32_t index;
        GBShader* s = Slot(m.shaders, line, "shader", index);
        if (!s)
            return;
        Fields f(line, "shader " + s->name, m.file, problems);
        f.Text("vertex", s->vertexFile);
        f.Text("fragment", s->fragmentFile);
        if (s->vertexFile.empty() || s->fragmentFile.empty())
            f.Problem("wants a vertex and a fragment file");
    }

    void Object(const GBLine& line)
    {
        int32_t index;
        GBObject* o = Slot(m.objects, line, "object", index);
        if (!o)
            return;
        std::string what = "object " + o->name;
        Fields f(line, what, m.file, problems);
        f.Flag("visible", o->visible);
        f.Flag("persistent", o->persistent);
        f.Int("depth", o->depth);
        // The last argument picks the member to fill: 0 for sprite, 1 for mask, 2 for parent.
        // PendingTarget must keep the same numbering.
        PendingRef(line.number, what + ": sprite", "sprite", f.Get("sprite"), 'o', index, 0);
        PendingRef(line.number, what + ": mask", "sprite", f.Get("mask"), 'o', index, 1);
        PendingRef(line.number, what + ": parent", "object", f.Get("parent"), 'o', index, 2);
        std::vector<std::pair<int, std::string>> events;
        if (const std::string* list = f.Get("events"))
            for (size_t at = 0; at <= list->size();) {
                size_t comma = list->find(',', at);
                if (comma == std::string::npos)
                    comma = list->size();
                events.emplace_back(line.number, list->substr(at, comma - at));
                at = comma + 1;
            }
        // Stored by index and not by pointer, since later object lines can move the table.
        rawEvents.emplace_back(index, std::move(events));
    }

    // References into table slots are recorded by (table, index, field) and bound after reading,
    // because the tables grow while lines are read.
    struct Pending {
        // index is the place in the table and sub the position in that entry's own list, or -1 for
        // references held by the entry itself. table is 'o' for objects, 'l' for layers, 't' for
        // tracks, 'i' for room instances and 's' for sequences placed in a room; this 's' is not
        // the 's' of openKind.
        int line;
        std::string what, kind, name;
        char table;
        int32_t index, field, sub;
    };
    std::vector<Pending> pending;
    void PendingRef(int line, const std::string& what, const char* kind, const std::string* name, char table,
        int32_t index, int32_t field, int32_t sub = -1)
    {
        // An absent field passes null and leaves the target at its default.
        if (name)
            pending.push_back({line, what, kind, *name, table, index, field, sub});
    }
    // Turns a recorded reference into an address. Call it only after all lines are read; an
    // address taken earlier could be left dangling by a resize.
    int32_t* PendingTarget(const Pending& p)
    {
        if (p.table == 'o') {
            GBObject& o = m.objects.items[size_t(p.index)];
            return p.field == 0 ? &o.sprite : p.field == 1 ? &o.mask : &o.parent;
        }
        if (p.table == 'l')
            return &m.layers.items[size_t(p.index)].sprite;
        if (p.table == 't')
            return &m.sequences.items[size_t(p.index)].tracks[size_t(p.sub)].sprite;
        if (p.table == 'i')
            return &m.rooms.items[size_t(p.index)].instances[size_t(p.sub)].object;
        // Whatever is left is taken to be 's', so a new table letter needs its own test above this
        // line.
        return &m.rooms.items[size_t(p.index)].sequences[size_t(p.sub)].sequence;
    }

    void Layer(const GBLine& line)
    {
        int32_t index;
        GBLayer* l = Slot(m.layers, line, "layer", index);
        if (!l)
            return;
        std::string what = "layer " + l->name;
        Fields f(line, what, m.file, problems);
        f.Int("depth", l->depth);
        if (const std::string* type = f.Get("type")) {
            // RoomLayer compares against these numbers: 2 for layers that hold instances and 3 for
            // those that hold sequences.
            if (*type == "background")
                l->type = 1;
            else if (*type == "instances")
                l->type = 2;
            else if (*type == "assets")
                l->type = 3;
            else
                f.Problem("type: not \"background\", \"instances\" or \"assets\": \"" + *type + "\"");
        }
        PendingRef(line.number, what + ": sprite", "sprite", f.Get("sprite"), 'l', index, 0);
        if (l->type == 1 && !f.Get("sprite"))
            f.Problem("a background layer wants a sprite");
    }

    void Sequence(const GBLine& line)
    {
        int32_t index;
        GBSequence* s = Slot(m.sequences, line, "sequence", index);
        if (!s)
            return;
        // Set only after Slot succeeded, so openIndex is a valid place whenever openKind is set.
        openKind = 's';
        openIndex = index;
        Fields f(line, "sequence " + s->name, m.file, problems);
        f.Real("length", s->length);
        if (!(s->length >= 1))
            f.Problem("length must be at least 1 frame");
    }

    void Track(const GBLine& line, GBSequence& s, const std::string& what)
    {
        GBTrack t;
        t.line = line.number;
        if (line.words.size() >= 2)
            t.name = line.words[1];
        {
            // The inner block ends this object's life early, so unknown fields are reported before
            // the check of the keys below.
            Fields f(line, what, m.file, problems);
            f.Real("from", t.from);
            f.Real("to", t.to);
            // The track is not in the list yet, so its position is the present size: the third
            // track gets 2.
            PendingRef(line.number, what + ": sprite", "sprite", f.Get("sprite"), 't', openIndex, 0,
                int32_t(s.tracks.size()));
        }
        // In a sequence of 60 frames, from 0 to 60 is accepted, while 60 to 60 is refused as
        // empty.
        if (t.from < 0 || t.to <= t.from || t.to > s.length)
            Problem(line.number, what + ": keys must lie within the sequence, from before to");
        // Added even after a problem, because the reference recorded above counts on this position
        // being filled.
        s.tracks.push_back(t);
    }

    void Moment(const GBLine& line, GBSequence& s, const std::string& what)
    {
        int64_t n;
        if (line.words.size() != 2 || !Fields::ParseInt(line.words[0], n)) {
            Problem(line.number, what + ": wants a number and a script name");
            return;
        }
        Fields f(line, what, m.file, problems);
        if (line.kind == "moment") {
            // Frames count from 0, so a length of 60 allows 0 to 59.
            if (n < 0 || n >= s.length)
                f.Problem("frame " + std::to_string(n) + " lies outside the sequence");
            s.moments.push_back({line.number, int32_t(n), line.words[1]});
        } else {
            if (n < 0 || n > 6)
                f.Problem("event number must be 0 to 6");
            // An event number can have one script in a sequence, whereas several moments may share
            // a frame.
            for (const GBSequenceEvent& e : s.events)
                if (e.event == n)
                    f.Problem("event " + std::to_string(n) + " given twice");
            s.events.push_back({line.number, int32_t(n), line.words[1]});
        }
    }

    void Room(const GBLine& line)
    {
        int32_t index;
        GBRoom* r = Slot(m.rooms, line, "room", index);
        if (!r)
            return;
        openKind = 'r';
        openIndex = index;
        std::string what = "room " + r->name;
        Fields f(line, what, m.file, problems);
        f.Pair("size", 'x', r->width, r->height);
        f.Int("speed", r->speed);
        f.Text("code", r->code);
        if (const std::string* list = f.Get("layers"))
            for (size_t at = 0; at <= list->size();) {
                size_t comma = list->find(',', at);
                if (comma == std::string::npos)
                    comma = list->size();
                std::string name = list->substr(at, comma - at);
                // Looked up at once and not deferred, so a layer's line must come before the rooms
                // that list it.
                int32_t layer = m.layers.Find(name);
                if (layer < 0)
                    f.Problem("no layer \"" + name + "\"");
                else {
                    for (int32_t other : r->layers)
                        if (other == layer)
                            f.Problem("layer \"" + name + "\" given twice");
                    // The order in the manifest is kept, and instances and sequences refer to
                    // their layer by position in this list.
                    r->layers.push_back(layer);
                }
                at = comma + 1;
            }
        // A view port outside 1..8192 raises "Invalid surface dimensions" when the screen effect sizes
        // its surfaces from it.
        if (r->width < 1 || r->width > 8192 || r->height < 1 || r->height > 8192)
            f.Problem("size must be 1 to 8192 pixels each way (view 0's port is the whole room)");
        if (r->speed < 1)
            f.Problem("speed must be at least 1");
    }

    // The index in the room's layer list of the layer named, or -1 with a problem.
    int32_t RoomLayer(const GBRoom& r, const std::string& name, Fields& f, int32_t wantType, const char* wantText)
    {
        // An unknown name gives -1, which matches nothing in r.layers since only layers that were
        // found are added there; it ends in the problem at the bottom.
        int32_t layer = m.layers.Find(name);
        for (size_t i = 0; i < r.layers.size(); i++)
            if (r.layers[i] == layer) {
                if (m.layers.items[size_t(layer)].type != wantType) {
                    f.Problem("layer \"" + name + "\" is no " + wantText + " layer");
                    return -1;
                }
                // This is the position in the room and not the table index: if the room lists
                // layers 4 and 2, layer 2 gives 1.
                return int32_t(i);
            }
        f.Problem("room has no layer \"" + name + "\"");
        return -1;
    }

    void Instance(const GBLine& line, GBRoom& r)
    {
        GBInstance inst;
        inst.line = line.number;
        // Instances are numbered from 1 in messages, as Checker::Rooms does too, so both name the
        // same one.
        std::string what = "room " + r.name + ": instance " + std::to_string(r.instances.size() + 1);
        Fields f(line, what, m.file, problems);
        if (line.words.size() != 1) {
            f.Problem("wants one object name");
            return;
        }
        f.Int("x", inst.x);
        f.Int("y", inst.y);
        f.Pair("scale", 'x', inst.xscale, inst.yscale);
        f.Text("code", inst.code);
        // The layer used when the field is absent; the room must then list an instance layer of
        // that name.
        std::string layer = "Instances";
        f.Text("layer", layer);
        inst.layer = RoomLayer(r, layer, f, 2, "instance");
        // Records the position the instance is about to take, so nothing may return between this
        // and the push_back.
        PendingRef(line.number, what, "object", &line.words[0], 'i', openIndex, 0, int32_t(r.instances.size()));
        r.instances.push_back(inst);
    }

    void RoomSequence(const GBLine& line, GBRoom& r)
    {
        GBRoomSequence s;
        s.line = line.number;
        std::string what = "room " + r.name + ": sequence " + std::to_string(r.sequences.size() + 1);
        Fields f(line, what, m.file, problems);
        if (line.words.size() != 1) {
            f.Problem("wants one sequence name");
            return;
        }
        f.Int("x", s.x);
        f.Int("y", s.y);
        // Has no default, unlike an instance's layer: without the field the empty name goes to
        // RoomLayer.
        std::string layer;
        f.Text("layer", layer);
        s.layer = RoomLayer(r, layer, f, 3, "assets");
        PendingRef(line.number, what, "sequence", &line.words[0], 's', openIndex, 0, int32_t(r.sequences.size()));
        r.sequences.push_back(s);
    }

    void ResolvePending()
    {
        // The tables no longer change here, so the addresses from PendingTarget hold while they
        // are written to.
        for (const Pending& p : pending) {
            NameRef r{p.line, p.what, p.kind, p.name, PendingTarget(p)};
            Resolve(r);
        }
    }

    void ResolveEvents()
    {
        ResolvePending();
        for (auto& [index, events] : rawEvents) {
            GBObject& o = m.objects.items[size_t(index)];
            for (auto& [line, suffix] : events) {
                GBEvent e;
                if (!Manifest_EventOf(suffix, m.objects, e)) {
                    Problem(line, "object " + o.name + ": unknown event \"" + suffix + "\"");
                    continue;
                }
                bool twice = false;
                // Compares the decoded type and number, the pair that identifies an event, and
                // keeps the first of two equal ones.
                for (const GBEvent& other : o.events)
                    twice |= other.type == e.type && other.number == e.number;
                if (twice)
                    Problem(line, "object " + o.name + ": event " + suffix + " given twice");
                else
                    o.events.push_back(e);
            }
        }
    }

    void ResolveOrder()
    {
        // Only rooms that exist enter roomOrder, so its entries can be used as indices unchecked;
        // a room named twice is left for Checker::Rooms to report.
        for (const std::string& name : m.game.order) {
            int32_t room = m.rooms.Find(name);
            if (room < 0)
                Problem(m.game.orderLine, "order: no room \"" + name + "\"");
            else
                m.roomOrder.push_back(room);
        }
    }
};

} // namespace

// Decodes a suffix into type and number: "Alarm_3" gives type 2 and number 3, and "KeyPress_13"
// gives type 9 and number 13. On false the event may be partly filled, so the caller must drop it.
bool Manifest_EventOf(const std::string& suffix, const GBTable<GBObject>& objects, GBEvent& event)
{
    event.suffix = suffix;
    static const std::string collision = "Collision_";
    // Tested before the general form because what follows is an object name, which may itself
    // contain underscores or end in digits. The number is then the index of the object collided
    // with.
    if (suffix.compare(0, collision.size(), collision) == 0) {
        int32_t target = objects.Find(suffix.substr(collision.size()));
        if (target < 0)
            return false;
        event.type = 4;
        event.number = target;
        return true;
    }
    size_t underscore = suffix.rfind('_');
    if (underscore == std::string::npos)
        return false;
    std::string base = suffix.substr(0, underscore);
    int64_t n;
    std::string digits = suffix.substr(underscore + 1);
    // Refuses signs and blanks, and four digits at most keep atoi from overflowing.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 4)
        return false;
    n = std::atoi(digits.c_str());
    // One spelling for each number: "Alarm_07" is refused, "Alarm_7" and "Alarm_0" are accepted.
    if (digits.size() > 1 && digits[0] == '0')
        return false;
    event.number = int32_t(n);
    // Whole bases are compared, so "PreCreate" cannot be taken for "Create". The limit on n is
    // part of each test: "Alarm_12" or "Step_1" falls through to the refusal at the end.
    if (base == "PreCreate" && n == 0)
        event.type = 14;
    else if (base == "Create" && n == 0)
        event.type = 0;
    else if (base == "Alarm" && n <= 11)
        event.type = 2;
    else if (base == "Step" && (n == 0 || n == 2))
        event.type = 3;
    else if (base == "KeyPress" && n <= 255)
        event.type = 9;
    else if (base == "Other" && n <= 255)
        event.type = 7;
    else if (base == "Draw" && (n == 0 || n == 64))
        event.type = 8;
    else if (base == "CleanUp" && n == 0)
        event.type = 12;
    else
        return false;
    return true;
}

// Returns a manifest even when problems were added, so the caller has to look at the list before
// building from it.
GBManifest Manifest_Read(const std::string& file, const std::string& directory, const std::string& text,
    std::vector<GBProblem>& problems)
{
    GBManifest m;
    m.file = file;
    m.directory = directory;
    Reader reader(m, problems);
    reader.Read(Manifest_Split(text));
    return m;
}
