// The "OBJT" chunk writer.
#include "gamedata/gamedata_objects.h"

#include "gamedata/gamedata_writer.h"

// Writes objects as an offset table followed by records made of fixed fields, a physics block for
// header versions from 6 up, and nested event lists. Objects, event types, events and actions are
// linked alike: a list reserves its slots, and a slot is patched with the current position just
// before its target is written.
static void GD_WritePhysics(GDWriter& w, const GDObject& o, uint8_t version)
{
    GD_U32(w, o.usesPhysics);
    GD_U32(w, o.sensor);
    GD_I32(w, o.shape);
    GD_F32(w, o.density);
    GD_F32(w, o.restitution);
    GD_I32(w, o.group);
    GD_F32(w, o.linearDamping);
    GD_F32(w, o.angularDamping);
    // The count stands before the version 9 fields but the vertices come after them. With 2
    // vertices, version 8 writes the count and four floats; version 9 puts three more words
    // between them.
    GD_I32(w, static_cast<int32_t>(o.vertices.size()));
    if (version >= 9) {
        GD_F32(w, o.friction);
        GD_U32(w, o.awake);
        GD_U32(w, o.kinematic);
    }
    for (auto& [x, y] : o.vertices) {
        GD_F32(w, x);
        GD_F32(w, y);
    }
}

// Type count, list offsets, then each list: its count, event record offsets, records and actions.
static void GD_WriteEventBlock(GDWriter& w, const GDObject& o)
{
    std::vector<size_t> lists = GD_BeginList(w, static_cast<uint32_t>(o.events.size()));
    for (size_t t = 0; t < o.events.size(); t++) {
        // Patched even for a type without events, whose list is then a bare count of 0, so t stays
        // the event type for the lists after it.
        GD_PatchHere(w, lists[t]);
        const std::vector<GDObjectEvent>& events = o.events[t];
        std::vector<size_t> records = GD_BeginList(w, static_cast<uint32_t>(events.size()));
        for (size_t k = 0; k < events.size(); k++) {
            GD_PatchHere(w, records[k]);
            GD_I32(w, events[k].number);
            if (events[k].noActions) {
                // The zero count ends the record, and codeIndex is not used.
                GD_U32(w, 0);
                continue;
            }
            std::vector<size_t> actions = GD_BeginList(w, 1);
            GD_PatchHere(w, actions[0]);
            // Eight zero words fill bytes 0 to 31 of the action, which puts codeIndex at byte 32.
            for (int i = 0; i < 8; i++)
                GD_U32(w, 0);
            GD_U32(w, events[k].codeIndex);
        }
    }
}

void GD_WriteObjects(GDWriter& w, const std::vector<GDObject>& objects, uint8_t headerVersion)
{
    GD_BeginChunk(w, "OBJT");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); i++) {
        const GDObject& o = objects[i];
        // The slot of an absent object remains in the table, so later objects keep their index.
        if (!o.present)
            continue;
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, o.name);
        GD_U32(w, o.sprite);
        GD_U32(w, o.visible);
        GD_U32(w, o.solid);
        GD_I32(w, o.depth);
        GD_U32(w, o.persistent);
        GD_I32(w, o.parent);
        GD_I32(w, o.mask);
        if (headerVersion >= 6)
            GD_WritePhysics(w, o, headerVersion);
        GD_WriteEventBlock(w, o);
    }
    GD_EndChunk(w);
}
