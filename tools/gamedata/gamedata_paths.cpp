// The "PATH" chunk writer.
#include "gamedata/gamedata_paths.h"

#include "gamedata/gamedata_writer.h"

// Writes paths as an offset table followed by records of fixed fields and points, three floats to
// a point. A present path patches its slot as its record begins; an absent one keeps its slot
// unpatched, so later indices hold.
void GD_WritePaths(GDWriter& w, const std::vector<GDPath>& paths)
{
    GD_BeginChunk(w, "PATH");
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(paths.size()));
    for (size_t i = 0; i < paths.size(); i++) {
        const GDPath& p = paths[i];
        if (!p.present)
            continue;
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, p.name);
        GD_I32(w, p.kind);
        GD_I32(w, p.closed);
        GD_I32(w, p.precision);
        // Only the stated count changes: 3 points with an override of 5 still write 3 points.
        GD_I32(w, p.overrideCount ? p.countOverride : static_cast<int32_t>(p.points.size()));
        for (const GDPathPoint& point : p.points) {
            GD_F32(w, point.x);
            GD_F32(w, point.y);
            GD_F32(w, point.speed);
        }
    }
    GD_EndChunk(w);
}
