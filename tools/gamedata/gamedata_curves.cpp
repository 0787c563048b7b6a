// The "ACRV" chunk writer.
#include "gamedata/gamedata_curves.h"

#include "gamedata/gamedata_writer.h"

// Writes animation curves as channels with their points nested inside, straight into the writer's
// buffer. GD_WriteAnimCurves adds the chunk, the offset list and each curve's name around this
// embedded form. A count override changes just the stored number, while all the channels and
// points given are still written.
void GD_WriteEmbeddedCurve(GDWriter& w, const GDCurve& curve)
{
    GD_I32(w, 0);
    GD_I32(w, curve.overrideCount ? curve.countOverride : static_cast<int32_t>(curve.channels.size()));
    for (const GDCurveChannel& c : curve.channels) {
        GD_StringRef(w, c.name);
        GD_I32(w, c.type);
        GD_I32(w, c.iterations);
        GD_I32(w, c.overrideCount ? c.countOverride : static_cast<int32_t>(c.points.size()));
        for (const GDCurvePoint& p : c.points) {
            GD_F32(w, p.position);
            GD_F32(w, p.value);
            GD_F32(w, p.inX);
            GD_F32(w, p.inY);
            GD_F32(w, p.outX);
            GD_F32(w, p.outY);
        }
    }
}

void GD_WriteAnimCurves(GDWriter& w, const std::vector<GDCurve>& curves)
{
    GD_BeginChunk(w, "ACRV");
    GD_I32(w, 1);
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(curves.size()));
    for (size_t i = 0; i < curves.size(); i++) {
        // The slot has to be patched before the name, as the entry starts there.
        GD_PatchHere(w, slots[i]);
        GD_StringRef(w, curves[i].name);
        GD_WriteEmbeddedCurve(w, curves[i]);
    }
    GD_EndChunk(w);
}
