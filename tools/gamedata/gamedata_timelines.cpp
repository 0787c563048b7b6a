// The "TMLN" chunk writer.
#include "gamedata/gamedata_timelines.h"

#include "gamedata/gamedata_writer.h"

void GD_WriteTimelines(GDWriter& w, const std::vector<GDTimeline>& timelines)
{
    GD_BeginChunk(w, "TMLN");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(timelines.size()));
    for (size_t i = 0; i < timelines.size(); i++) {
        const GDTimeline& t = timelines[i];
        // The slot keeps its zero placeholder, and later timelines keep their index.
        if (!t.present)
            continue;
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, t.name);
        // The override changes just the stored count; the real moments are still written after it.
        GD_I32(w, t.overrideCount ? t.countOverride : static_cast<int32_t>(t.moments.size()));
        // The step and offset pairs must form one unbroken table, so the event records follow in a
        // second pass that patches these placeholders.
        std::vector<size_t> events;
        for (const GDMoment& m : t.moments) {
            GD_I32(w, m.step);
            events.push_back(GD_ReserveU32(w));
        }
        for (size_t k = 0; k < t.moments.size(); k++) {
            GD_PatchHere(w, events[k]);
            std::vector<size_t> actions = GD_BeginList(w, 1);
            GD_PatchHere(w, actions[0]);
            // Eight zero words take 32 bytes, which puts the code index at byte 32 of the action.
            for (int word = 0; word < 8; word++)
                GD_U32(w, 0);
            GD_U32(w, t.moments[k].codeIndex);
        }
    }
    GD_EndChunk(w);
}
