// Assembling game.unx: header, options, sounds, sprites, scripts, code lists, shaders, fonts, sequences,
// objects, rooms, page items, code, strings, pages and audio, in the order the game-file loader wants.
#include "gamebuild/assemble.h"

#include <algorithm>
#include <deque>

#include "gamebuild/contact_game.h"
#include "gamedata/gamedata_audio.h"
#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_fonts.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_sequences.h"
#include "gamedata/gamedata_shaders.h"
#include "gamedata/gamedata_sprites.h"
#include "gamedata/gamedata_writer.h"

namespace {

// Builds the bytes of the game file and of the files beside it from the manifest and the finished
// art, fonts, sounds and shaders. GameBuild_Assemble and GameBuild_ContactGame each set up one
// Assembly and run its Game twice: the first pass tells where the page items land, the second
// writes those offsets into sprites and fonts. The chunk methods fill tables and give them to the
// GD_ writers. Chunks refer to each other by position, so functions.names, art.frames, the pages
// and the sounds have to be walked in the same order wherever they are used.
constexpr uint8_t VERSION = 17;           // the newer FONT form
// HighestInstanceId and Rooms both count from here and have to agree.
constexpr int32_t FIRST_INSTANCE_ID = 100001;
constexpr int32_t EVENT_TYPES = 15;       // Create (0) to Pre-Create (14)
constexpr int32_t ROOM_FLAGS = 0x20001;   // layers present, views enabled

// The inputs are held by reference, and the tables carry c_str() pointers into the manifest, the
// functions and texts, so the inputs have to stay alive and unchanged while Game runs.
struct Assembly {
    const GBManifest& m;
    const GBFunctions& functions;
    const std::vector<GBShaderSource>& shaders;
    const GBArt& art;
    const GBFonts& fonts;
    const GBSounds& sounds;
    std::deque<std::string> texts; // kept alive while the writer holds pointers to them (a deque never moves them)
    bool contact = false;          // the contact-sheet game: no objects, one room of chosen frames

    int32_t Code(const std::string& name) const { return name.empty() ? -1 : functions.Find(name); }

    // Highest room instance id: the header's last instance id is at least this, or instances made at run
    // time would take room ids.
    int32_t HighestInstanceId() const
    {
        // Starting one below the first id makes the sum the last id given: rooms with 3 and 2
        // instances end at 100000 + 5 = 100005, and no instances at all gives 100000. Absent rooms
        // are left out here as they are in Rooms.
        int32_t id = FIRST_INSTANCE_ID - 1;
        for (size_t r = 0; r < m.rooms.items.size(); r++)
            if (m.rooms.present[r])
                id += int32_t(m.rooms.items[r].instances.size());
        return id;
    }

    void Header(GDWriter& w)
    {
        const GBGame& g = m.game;
        GDHeader h;
        h.quiet = 1;
        h.version = VERSION;
        h.configName = g.config.c_str();
        h.lastInstanceId = std::max<uint32_t>(g.lastInstanceId, uint32_t(HighestInstanceId()));
        h.lastTileId = g.lastTileId;
        h.gameId = int32_t(g.gameId);
        h.gameName = g.name.c_str();
        h.majorVersion = 2;
        h.windowWidth = g.width;
        h.windowHeight = g.height;
        h.infoFlags = g.infoFlags;
        h.displayName = g.displayName.c_str();
        h.value104 = 0;
        h.value112 = ~uint64_t(0);
        h.steamAppId = g.steamId;
        h.debuggerPort = g.port;
        h.roomOrder = contact ? std::vector<int32_t>{0} : m.roomOrder;
        h.gameSpeed = g.speed;
        GD_WriteHeader(w, h);

        GDOptions o;
        o.newer = true;
        o.newerVersion = 2;
        o.flags = g.optionFlags;
        o.windowColour = g.windowColour;
        GD_WriteOptions(w, o);
    }

    // Sounds in their groups: group 0 in game.unx, the others in their own files, each in sound order.
    void Sounds(GDWriter& w)
    {
        std::vector<GDSound> table(m.sounds.items.size());
        std::vector<int32_t> groupCount(m.audioGroups.size(), 0);
        for (size_t i = 0; i < table.size(); i++) {
            table[i].present = m.sounds.present[i];
            if (!table[i].present)
                continue;
            const GBSound& s = m.sounds.items[i];
            table[i].name = s.name.c_str();
            // Music is Ogg Vorbis played from memory by the stream manager; effects are WAV.
            const bool ogg = IsOgg(int32_t(i));
            texts.push_back(s.name + (ogg ? ".ogg" : ".wav"));
            table[i].fileName = texts.back().c_str();
            table[i].kind = ogg ? 102 : 0;
            table[i].group = s.group;
            // The index counts within the group: sounds in groups 0, 1, 0 get 0, 0, 1. GroupAudio
            // gives its records in the order of sounds.sounds, so that list has to hold the
            // present sounds in manifest order, one entry each, for an index to find its own
            // bytes. The group itself has to be an index into m.audioGroups.
            table[i].audioIndex = groupCount[size_t(s.group)]++;
        }
        GD_WriteSounds(w, table);
        std::vector<const char*> names;
        for (const std::string& name : m.audioGroups)
            names.push_back(name.c_str());
        GD_WriteAudioGroups(w, names);
    }

    // A sound without data counts as not Ogg and so gets the .wav name and kind 0.
    bool IsOgg(int32_t sound) const
    {
        for (const GBSoundData& s : sounds.sounds)
            if (s.sound == sound)
                return s.ogg;
        return false;
    }

    // A sound number outside the manifest is passed over; a negative one becomes a huge size_t and
    // fails the same test.
    std::vector<GDAudio> GroupAudio(int32_t group) const
    {
        std::vector<GDAudio> records;
        for (const GBSoundData& s : sounds.sounds)
            if (size_t(s.sound) < m.sounds.items.size() && m.sounds.items[size_t(s.sound)].group == group)
                records.push_back({true, s.bytes});
        return records;
    }

    // Page items: every sprite frame in the art's order, on the art pages, then every font sheet on the
    // font pages that follow them. The load turns each item's page number into the page's texture, so a
    // font's entry must be one of them for its glyphs to come from its own page.
    std::vector<GDPageItem> PageItems() const
    {
        std::vector<GDPageItem> items;
        // Nothing is trimmed or scaled: source, target and full size are the same. The values are
        // cut to 16 bits, so places and sizes have to stay within 32767.
        auto add = [&items](const GBPlace& place, size_t page) {
            GDPageItem e;
            e.sourceX = int16_t(place.x);
            e.sourceY = int16_t(place.y);
            e.sourceWidth = e.targetWidth = e.fullWidth = int16_t(place.width);
            e.sourceHeight = e.targetHeight = e.fullHeight = int16_t(place.height);
            e.page = int16_t(page);
            items.push_back(e);
        };
        for (const GBArtFrame& f : art.frames)
            add(f.place, size_t(f.place.page));
        // Font pages count from 0 among themselves and are shifted past the art's: with 3 art
        // pages, font page 1 becomes page 4. Pages writes them in this order.
        for (const GBFontSheet& sheet : fonts.sheets)
            add(sheet.place, art.pages.size() + size_t(sheet.place.page));
        return items;
    }

    void Sprites(GDWriter& w, const std::vector<size_t>& itemOffsets)
    {
        std::vector<GDSprite> table(m.sprites.items.size());
        for (size_t i = 0; i < table.size(); i++) {
            GDSprite& s = table[i];
            s.present = m.sprites.present[i];
            if (!s.present)
                continue;
            const GBSprite& src = m.sprites.items[i];
            s.name = src.name.c_str();
            s.width = src.width;
            s.height = src.height;
            // The box of the pixels with alpha above 0 over all frames, as the runtime computes it.
            s.bboxLeft = 0;
            s.bboxTop = 0;
            s.bboxRight = src.width - 1;
            s.bboxBottom = src.height - 1;
            // A sprite with no entry in art.boxes keeps the whole frame. Edges are inclusive, so a
            // width of 32 gives 0 to 31; a later entry for the same sprite replaces an earlier
            // one.
            for (const GBSpriteBox& b : art.boxes)
                if (size_t(b.sprite) == i) {
                    s.bboxLeft = b.left;
                    s.bboxTop = b.top;
                    s.bboxRight = b.right;
                    s.bboxBottom = b.bottom;
                }
            s.bboxMode = src.fullBox ? 1 : 0;
            s.collisionKind = 0;
            s.originX = src.originX;
            s.originY = src.originY;
            s.extended = true;
            s.version = 3;
            s.kind = 0;
            s.speed = src.speed;
            s.speedType = src.speedType;
            s.maskCount = 0;
            // Frames are gathered in the order of art.frames, which thus sets their order within
            // the sprite, and k is also the index of the page item, since PageItems adds the
            // frames first. On the first pass no offset is known and 0 is written, which keeps the
            // list as long as it will be on the second.
            for (size_t k = 0; k < art.frames.size(); k++)
                if (size_t(art.frames[k].sprite) == i)
                    s.frames.push_back(k < itemOffsets.size() ? uint32_t(itemOffsets[k]) : 0u);
        }
        GD_WriteSprites(w, table, true);
    }

    void Scripts(GDWriter& w)
    {
        static const std::string script = "qsl_Script_", global = "qsl_GlobalScript_";
        std::vector<GDScript> slots;
        std::vector<int32_t> globals;
        // The position in functions.names serves as the code index, the order in which WriteCode
        // lists the units. Names with neither prefix get no entry here.
        for (size_t i = 0; i < functions.names.size(); i++) {
            const std::string& name = functions.names[i];
            if (name.compare(0, script.size(), script) == 0) {
                // A constructor's script carries the top bit of its code index.
                bool constructor = false;
                for (const std::string& c : m.game.constructors)
                    constructor = constructor || name.compare(script.size(), std::string::npos, c) == 0;
                // For function 5 a plain script has 5 and a constructor 0x80000005, so an index
                // has to stay below the top bit.
                slots.push_back({true, name.c_str(), uint32_t(i) | (constructor ? 0x80000000u : 0u)});
            }
            else if (name.compare(0, global.size(), global) == 0)
                globals.push_back(int32_t(i));
        }
        GD_WriteScripts(w, slots);
        GD_WriteCodeIds(w, "GLOB", globals);
        GD_WriteCodeIds(w, "GMEN", {});
    }

    void Shaders(GDWriter& w)
    {
        std::vector<GDShader> table(m.shaders.items.size());
        for (size_t i = 0; i < table.size(); i++) {
            // The list of sources runs parallel to m.shaders.items, as Assemble_ReadShaders
            // returns it; a slot beyond its end is written as absent.
            table[i].present = m.shaders.present[i] && i < shaders.size();
            if (!table[i].present)
                continue;
            table[i].name = m.shaders.items[i].name;
            // Pair 2 is the GLSL 1.20 pair the graphics back end compiles.
            table[i].sources[2] = shaders[i].vertex;
            table[i].sources[3] = shaders[i].fragment;
            table[i].attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
        }
        GD_WriteShaders(w, table);
    }

    void Fonts(GDWriter& w, const std::vector<size_t>& itemOffsets)
    {
        std::vector<GDFont> table(m.fonts.items.size());
        // The slots start absent because the table is filled from the sheets and not from the
        // manifest: a font without a sheet stays absent.
        for (GDFont& f : table)
            f.present = false;
        for (size_t n = 0; n < fonts.sheets.size(); n++) {
            const GBFontSheet& sheet = fonts.sheets[n];
            if (size_t(sheet.font) >= table.size())
                continue;
            const GBFont& src = m.fonts.items[size_t(sheet.font)];
            GDFont& f = table[size_t(sheet.font)];
            f.present = true;
            f.name = src.name.c_str();
            f.faceName = src.face.c_str();
            f.sizeWord = GD_FontSizeWord(float(src.size));
            f.bold = src.face.find("Bold") != std::string::npos;
            f.range = 32u | (1u << 16) | (2u << 24); // first 32, charset 1, antialiased
            f.last = 126;
            // The sheet's page item follows the sprite frames' (0 until the first writing has placed it).
            const size_t item = art.frames.size() + n;
            f.sheetItem = item < itemOffsets.size() ? uint32_t(itemOffsets[item]) : 0u;
            for (const GBGlyph& g : sheet.glyphs)
                f.glyphs.push_back({g.character, g.x, g.y, g.w, g.h, g.shift, g.offset, {}});
        }
        GD_WriteFonts(w, table, true);
    }

    void Sequences(GDWriter& w)
    {
        std::vector<GDSequence> table(m.sequences.items.size());
        for (size_t i = 0; i < table.size(); i++) {
            GDSequence& s = table[i];
            s.present = m.sequences.present[i];
            if (!s.present)
                continue;
            const GBSequence& src = m.sequences.items[i];
            s.name = src.name.c_str();
            s.loopMode = 0;
            s.playbackSpeed = 60.0f;
            s.playbackSpeedType = 0; // frames per second
            s.length = src.length;
            // Each track gets one key that lasts from t.from to t.to, so a track from 10 to 40 has
            // length 30; the sprite is the value of its only channel.
            for (const GBTrack& t : src.tracks) {
                GDSeqTrack track;
                track.typeName = "GraphicTrack";
                track.kind = 1;
                track.name = t.name.c_str();
                GDSeqKey key;
                key.frame = t.from;
                key.length = t.to - t.from;
                GDSeqChannel channel;
                channel.value = t.sprite;
                key.channels.push_back(channel);
                track.keys.push_back(key);
                s.tracks.push_back(track);
            }
            for (const GBSequenceEvent& e : src.events) {
                // The script's name is built here and has to be owned by texts, as the event takes
                // only the pointer.
                texts.push_back(GameBuild_ScriptName(e.script));
                s.functions.push_back({e.event, texts.back().c_str()});
            }
            for (const GBMoment& mo : src.moments) {
                texts.push_back(GameBuild_ScriptName(mo.script));
                GDSeqKey key;
                key.frame = float(mo.frame);
                key.length = 1.0f;
                GDSeqChannel channel;
                channel.texts = {texts.back().c_str()};
                key.channels.push_back(channel);
                s.moments.push_back(key);
            }
        }
        GD_WriteSequences(w, table);
    }

    void Objects(GDWriter& w)
    {
        std::vector<GDObject> table(m.objects.items.size());
        for (size_t i = 0; i < table.size(); i++) {
            GDObject& o = table[i];
            // In the contact game every slot is written as absent, but the table keeps its size.
            o.present = m.objects.present[i] && !contact;
            if (!o.present)
                continue;
            const GBObject& src = m.objects.items[i];
            o.name = src.name.c_str();
            o.sprite = uint32_t(src.sprite);
            o.visible = src.visible;
            o.depth = src.depth;
            o.persistent = src.persistent;
            o.parent = src.parent;
            o.mask = src.mask;
            // The outer list is indexed by event type, so e.type has to lie in 0 to 14; the inner
            // ones are sorted by number, equal numbers keeping the manifest's order.
            o.events.resize(EVENT_TYPES);
            for (const GBEvent& e : src.events)
                o.events[size_t(e.type)].push_back(
                    {e.number, uint32_t(Code(GameBuild_HandlerName(src.name, e.suffix)))});
            for (std::vector<GDObjectEvent>& list : o.events)
                std::stable_sort(list.begin(), list.end(),
                    [](const GDObjectEvent& a, const GDObjectEvent& b) { return a.number < b.number; });
        }
        GD_WriteObjects(w, table, VERSION);
    }

    // The contact-sheet game's one room: the window's size in grey, an assets layer of the chosen frames
    // standing still.
    void ContactRoom(GDWriter& w)
    {
        GDRoom r;
        r.name = "room_contact_sheet";
        r.caption = "";
        r.width = m.game.width;
        r.height = m.game.height;
        r.speed = 60;
        r.colour = CONTACT_GREY;
        r.flags = ROOM_FLAGS;
        r.views = {{1, 0, 0, uint32_t(r.width), uint32_t(r.height), 0, 0, uint32_t(r.width), uint32_t(r.height), 32,
            32, uint32_t(-1), uint32_t(-1), uint32_t(-1)}};
        GDLayer layer;
        layer.name = "Assets";
        layer.id = 1;
        layer.type = 3;
        std::vector<GDWords> records;
        // Elements whose sprite is absent or has too few frames are dropped. Record and sprite
        // name are added together, so the two lists stay parallel.
        for (const ContactElement& e : CONTACT_ELEMENTS) {
            if (size_t(e.sprite) >= m.sprites.items.size() || !m.sprites.present[size_t(e.sprite)] ||
                e.frame >= m.sprites.items[size_t(e.sprite)].frames)
                continue;
            records.push_back({0, uint32_t(e.sprite), uint32_t(e.x), uint32_t(e.y), GD_FloatWord(1), GD_FloatWord(1),
                0xFFFFFFFFu, GD_FloatWord(0), 0, GD_FloatWord(float(e.frame)), GD_FloatWord(0)});
            layer.spriteNames.push_back(m.sprites.items[size_t(e.sprite)].name.c_str());
        }
        layer.sprites = records;
        r.layers.push_back(layer);
        GD_WriteRooms(w, {r});
    }

    void Rooms(GDWriter& w)
    {
        if (contact)
            return ContactRoom(w);
        std::vector<GDRoom> table(m.rooms.items.size());
        // Both counters run on across rooms, so ids are unique in the whole game and not just in
        // one room. Instance ids follow the manifest's order: adding an instance shifts the ids of
        // those after it.
        int32_t nextId = FIRST_INSTANCE_ID, nextLayerId = 1;
        for (size_t i = 0; i < table.size(); i++) {
            GDRoom& r = table[i];
            r.present = m.rooms.present[i];
            if (!r.present)
                continue;
            const GBRoom& src = m.rooms.items[i];
            r.name = src.name.c_str();
            r.caption = "";
            r.width = src.width;
            r.height = src.height;
            r.speed = src.speed;
            r.persistent = false;
            r.colour = 0;
            r.showColour = true;
            r.code = Code(src.code);
            r.flags = ROOM_FLAGS;
            r.gravityY = 10;
            // View 0 shows the whole room in a port of its size.
            r.views = {{1, 0, 0, uint32_t(src.width), uint32_t(src.height), 0, 0, uint32_t(src.width),
                uint32_t(src.height), 32, 32, uint32_t(-1), uint32_t(-1), uint32_t(-1)}};
            // This list is indexed by the layer's position in the room, as inst.layer and s.layer
            // are, while src.layers holds indexes into m.layers.
            std::vector<GDWords> layerIds(src.layers.size());
            std::vector<std::optional<GDWords>> instances;
            for (const GBInstance& inst : src.instances) {
                GDWords record = GD_InstanceRecord(inst.x, inst.y, inst.object, nextId, Code(inst.code));
                record[5] = GD_FloatWord(inst.xscale);
                record[6] = GD_FloatWord(inst.yscale);
                instances.push_back(record);
                layerIds[size_t(inst.layer)].push_back(uint32_t(nextId));
                nextId++;
            }
            r.instances = instances;
            for (size_t k = 0; k < src.layers.size(); k++) {
                const GBLayer& l = m.layers.items[size_t(src.layers[k])];
                GDLayer layer;
                layer.name = l.name.c_str();
                layer.id = nextLayerId++;
                layer.type = l.type;
                layer.depth = l.depth;
                if (l.type == 1)
                    layer.body = {1, 0, uint32_t(l.sprite), 0, 0, 0, 0xFFFFFFFFu, GD_FloatWord(0), GD_FloatWord(1), 1};
                else if (l.type == 2) {
                    // The body is the count and then the ids: a layer with the first two instances
                    // gets 2, 100001, 100002. The ids were collected above, so instances have to
                    // be numbered before the layers are built.
                    layer.body = {uint32_t(layerIds[k].size())};
                    layer.body.insert(layer.body.end(), layerIds[k].begin(), layerIds[k].end());
                } else {
                    std::vector<GDWords> records;
                    // Any type other than 1 and 2 ends here as a layer of sequences; records and
                    // names are added in pairs.
                    for (const GBRoomSequence& s : src.sequences) {
                        if (s.layer != int32_t(k))
                            continue;
                        records.push_back({0, uint32_t(s.sequence), uint32_t(s.x), uint32_t(s.y), GD_FloatWord(1),
                            GD_FloatWord(1), 0xFFFFFFFFu, GD_FloatWord(1), 0, GD_FloatWord(0), GD_FloatWord(0)});
                        layer.sequenceNames.push_back(m.sequences.items[size_t(s.sequence)].name.c_str());
                    }
                    layer.sequences = records;
                }
                r.layers.push_back(layer);
            }
        }
        GD_WriteRooms(w, table);
    }

    void WriteCode(GDWriter& w)
    {
        std::vector<GDCode> units;
        // A unit carries only its name, the rest being value-initialised. One is written for each
        // function, in order, so that the code indexes in Scripts match a unit's position.
        for (const std::string& name : functions.names) {
            GDCode unit{};
            unit.name = name.c_str();
            units.push_back(unit);
        }
        GD_WriteCode(w, units, true);
    }

    void Pages(GDWriter& w)
    {
        // The PNGs are copied, so the padding below leaves the art's own pages as they were: 10
        // bytes grow to (10 + 3) & ~3 = 12, and 12 stay 12. Art pages have to come first, as
        // PageItems counts the font pages on from them.
        std::vector<GDTexture> pages;
        for (const std::vector<uint8_t>& png : art.pages)
            pages.push_back({0, 0, png});
        for (const std::vector<uint8_t>& png : fonts.pages)
            pages.push_back({0, 0, png});
        // Zeros after a PNG's end are never read: they keep the images, and the chunk after them, on words.
        for (GDTexture& page : pages)
            page.image.resize((page.image.size() + 3) & ~size_t(3), 0);
        GD_WriteTextures(w, pages, true);
    }

    // One whole file; the page items' offsets are known only once written, so the file is written twice.
    std::vector<uint8_t> Game(const std::vector<size_t>& itemOffsets, std::vector<size_t>& itemsAt)
    {
        // The writer of an earlier pass is gone by now, so its texts can go too; nothing may clear
        // them again until this pass has finished.
        texts.clear();
        GDWriter w;
        GD_Begin(w);
        Header(w);
        Sounds(w);
        Sprites(w, itemOffsets);
        Scripts(w);
        Shaders(w);
        Fonts(w, itemOffsets);
        Sequences(w);
        Objects(w);
        Rooms(w);
        // The items come after the sprites and fonts that point at them, so these offsets can
        // serve only the next pass.
        itemsAt = GD_WritePageItems(w, PageItems());
        WriteCode(w);
        GD_WriteStrings(w);
        Pages(w);
        GD_WriteAudio(w, GroupAudio(0));
        return GD_Finish(w);
    }
};

} // namespace

std::vector<GBShaderSource> Assemble_ReadShaders(const GBManifest& m, std::vector<GBProblem>& problems)
{
    std::vector<GBShaderSource> sources(m.shaders.items.size());
    for (size_t i = 0; i < sources.size(); i++) {
        if (!m.shaders.present[i])
            continue;
        const GBShader& s = m.shaders.items[i];
        // A file that cannot be read is noted and the loop goes on, so one run names every such
        // shader file; the entry stays in the list and the indexes still fit the manifest.
        for (auto [file, out] : {std::pair{&s.vertexFile, &sources[i].vertex}, {&s.fragmentFile, &sources[i].fragment}})
            if (!Stage_ReadFile(m.directory + "/" + *file, *out))
                problems.push_back({m.file, s.line, "shader " + s.name + ": no file " + *file});
    }
    return sources;
}

std::vector<GBOutputFile> GameBuild_Assemble(const GBManifest& m, const GBFunctions& functions,
    const std::vector<GBShaderSource>& shaders, const GBArt& art, const GBFonts& fonts, const GBSounds& sounds)
{
    Assembly a{m, functions, shaders, art, fonts, sounds, {}};
    std::vector<size_t> items, again;
    // The bytes of this first run are dropped and only the offsets in items are kept. The scheme
    // rests on both runs having the same layout, so no chunk may change its length with the
    // offsets it is given; the second run's own offsets, in again, are not looked at.
    a.Game({}, items);
    std::vector<GBOutputFile> files;
    files.push_back({"game.unx", a.Game(items, again)});
    // Group 0 is already inside game.unx, so the files start at audiogroup1.dat; a group with no
    // sounds still gets its file.
    for (size_t g = 1; g < m.audioGroups.size(); g++)
        files.push_back({"audiogroup" + std::to_string(g) + ".dat", GD_AudioGroupFile(a.GroupAudio(int32_t(g)))});
    // The window's icon lies in the bundle beside the game file.
    if (!art.icon.empty())
        files.push_back({"icon.png", art.icon});
    return files;
}

// Runs the same two passes with contact set and returns game.unx alone: the files of the other
// audio groups and the icon are not made here.
GBOutputFile GameBuild_ContactGame(const GBManifest& m, const GBFunctions& functions,
    const std::vector<GBShaderSource>& shaders, const GBArt& art, const GBFonts& fonts, const GBSounds& sounds)
{
    Assembly a{m, functions, shaders, art, fonts, sounds, {}, true};
    std::vector<size_t> items, again;
    a.Game({}, items);
    return {"game.unx", a.Game(items, again)};
}
