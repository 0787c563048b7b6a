// The "SEQN" chunk writer.
#include "gamedata/gamedata_sequences.h"

#include "gamedata/gamedata_writer.h"

namespace {

// Writes sequence records in one forward pass: fixed fields, message keys, tracks, functions, then
// moment keys. Messages and moments share WriteKeys with the tracks, these two constants taking
// the place of a track kind, so WriteChannel picks its layout from the kind alone. Tracks recurse
// into their sub-tracks. The chunk's table holds offsets to whole sequences, while the keys and
// tracks inside a record follow one another without offsets.
constexpr int32_t MESSAGE_KIND = 15, MOMENT_KIND = 16;

// The channel number comes first in every layout and the kind decides the rest; fields that the
// kind does not use are ignored.
void WriteChannel(GDWriter& w, int32_t kind, const GDSeqChannel& c)
{
    GD_I32(w, c.channel);
    // Null when there are no texts, so string kinds write a null reference instead of reading past
    // an empty list.
    const char* first = c.texts.empty() ? nullptr : c.texts[0];
    switch (kind) {
    case MESSAGE_KIND:
        GD_I32(w, static_cast<int32_t>(c.texts.size()));
        for (const char* text : c.texts)
            GD_StringRef(w, text);
        break;
    case MOMENT_KIND:
        GD_I32(w, 0);
        GD_StringRef(w, first);
        break;
    case 2:
        GD_I32(w, c.value);
        GD_I32(w, c.emitter);
        GD_I32(w, c.playbackMode);
        break;
    case 3:
    case 4:
        if (kind == 3)
            GD_F32(w, c.real);
        else
            GD_U32(w, c.colour);
        // The flag and index are written in both cases; curve data follows only when the flag is
        // 1.
        GD_I32(w, c.embeddedCurve ? 1 : 0);
        GD_I32(w, c.curveIndex);
        if (c.embeddedCurve)
            GD_WriteEmbeddedCurve(w, c.curve);
        break;
    case 6: GD_StringRef(w, first); break;
    default: GD_I32(w, c.value); break;
    }
}

void WriteKeys(GDWriter& w, int32_t kind, const std::vector<GDSeqKey>& keys)
{
    GD_I32(w, static_cast<int32_t>(keys.size()));
    for (const GDSeqKey& k : keys) {
        GD_F32(w, k.frame);
        GD_F32(w, k.length);
        GD_I32(w, k.stretch);
        GD_I32(w, k.disabled);
        // An override changes the stated count alone; the real channels still follow.
        GD_I32(w, k.overrideCount ? k.countOverride : static_cast<int32_t>(k.channels.size()));
        for (const GDSeqChannel& c : k.channels)
            WriteChannel(w, kind, c);
    }
}

void WriteTrack(GDWriter& w, const GDSeqTrack& t)
{
    // "GroupTrack" is stored as "GMGroupTrack". A null type name stays a null reference and does
    // not become the bare prefix.
    std::string prefixed = std::string("GM") + (t.typeName ? t.typeName : "");
    GD_StringRef(w, t.typeName ? prefixed.c_str() : nullptr);
    GD_StringRef(w, t.name);
    GD_I32(w, t.subType);
    GD_I32(w, t.traits);
    GD_I32(w, t.applyOnce);
    // Written as given and not taken from tagWords.size(), because a link tag takes two words. The
    // caller keeps the two in step.
    GD_I32(w, t.tagCount);
    GD_I32(w, static_cast<int32_t>(t.resources.size()));
    GD_I32(w, static_cast<int32_t>(t.subTracks.size()));
    for (int32_t word : t.tagWords)
        GD_I32(w, word);
    for (const GDSeqResource& r : t.resources) {
        GD_StringRef(w, r.type);
        // The null test must come first, since a std::string cannot be built from null.
        if (r.type && std::string(r.type) == "QMAnimCurve")
            GD_WriteEmbeddedCurve(w, r.curve);
    }
    // Sub-tracks come before this track's own keys, so the keys of a parent follow its whole
    // subtree.
    for (const GDSeqTrack& sub : t.subTracks)
        WriteTrack(w, sub);
    // Kinds 8 to 11 end here, with no padding and no key count.
    if (t.kind >= 8 && t.kind <= 11)
        return;
    // Brings the key block back to a multiple of 4 when misalign has shifted the record.
    GD_Align(w, 4);
    if (t.kind == 3 || t.kind == 4)
        GD_I32(w, t.interpolation);
    WriteKeys(w, t.kind, t.keys);
}

} // namespace

void GD_WriteSequenceRecord(GDWriter& w, const GDSequence& s)
{
    GD_StringRef(w, s.name);
    GD_I32(w, s.loopMode);
    GD_F32(w, s.playbackSpeed);
    GD_I32(w, s.playbackSpeedType);
    GD_F32(w, s.length);
    GD_I32(w, s.xorigin);
    GD_I32(w, s.yorigin);
    GD_F32(w, s.volume);
    WriteKeys(w, MESSAGE_KIND, s.messages);
    GD_I32(w, static_cast<int32_t>(s.tracks.size()));
    for (const GDSeqTrack& t : s.tracks)
        WriteTrack(w, t);
    GD_I32(w, static_cast<int32_t>(s.functions.size()));
    for (const GDSeqFunction& f : s.functions) {
        GD_I32(w, f.event);
        GD_StringRef(w, f.name);
    }
    WriteKeys(w, MOMENT_KIND, s.moments);
}

void GD_WriteSequences(GDWriter& w, const std::vector<GDSequence>& sequences)
{
    GD_BeginChunk(w, "SEQN");
    GD_I32(w, 1);
    std::vector<size_t> slots = GD_BeginList(w, static_cast<uint32_t>(sequences.size()));
    for (size_t i = 0; i < sequences.size(); i++) {
        if (!sequences[i].present)
            continue;
        // The padding goes in before the slot is patched, so the offset points at the record and
        // not at the zero bytes.
        for (uint32_t pad = 0; pad < sequences[i].misalign; pad++)
            GD_U8(w, 0);
        GD_PatchHere(w, slots[i]);
        GD_WriteSequenceRecord(w, sequences[i]);
    }
    GD_Align(w, 4);
    GD_EndChunk(w);
}
