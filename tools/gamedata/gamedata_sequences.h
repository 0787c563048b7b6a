// Writes the "SEQN" chunk: sequence records with their message and moment keys, tracks (tags, owned
// curves, sub-tracks, keyframe blocks of every kind) and event-function entries.
#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/gamedata_curves.h"

struct GDWriter;

// One channel record; which fields are written depends on the kind of the keys holding it.
struct GDSeqChannel {
    int32_t channel = 0;
    int32_t value = 0;            // sprite, sequence, image, object or sound index; the bool word
    int32_t emitter = -1, playbackMode = 0; // audio
    float real = 0.0f;
    uint32_t colour = 0xFFFFFFFF;
    int32_t curveIndex = -1;      // real and colour
    bool embeddedCurve = false;
    GDCurve curve;
    std::vector<const char*> texts; // messages; a string key's value; a moment's function (first)
};

struct GDSeqKey {
    float frame = 0.0f, length = 0.0f;
    int32_t stretch = 0, disabled = 0;
    std::vector<GDSeqChannel> channels;
    bool overrideCount = false; // writes countOverride instead of the real channel count
    int32_t countOverride = 0;
};

struct GDSeqResource {
    const char* type = "QMAnimCurve"; // any other type writes the one word alone
    GDCurve curve;
};

struct GDSeqTrack {
    const char* typeName = "GroupTrack"; // written after a two-character prefix
    int32_t kind = 11;                   // decides the keyframe block and channel layout
    const char* name = nullptr;
    int32_t subType = 0, traits = 0, applyOnce = 0;
    std::vector<int32_t> tagWords;       // kind, then for a link the linked id
    int32_t tagCount = 0;
    std::vector<GDSeqResource> resources;
    std::vector<GDSeqTrack> subTracks;
    int32_t interpolation = 0;           // real and colour
    std::vector<GDSeqKey> keys;
};

struct GDSeqFunction {
    int32_t event;
    const char* name;
};

struct GDSequence {
    bool present = true; // false writes offset 0
    uint32_t misalign = 0; // bytes of padding before the record, leaving it off a multiple of 4
    const char* name = nullptr;
    int32_t loopMode = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 60.0f;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1.0f;
    std::vector<GDSeqKey> messages;
    std::vector<GDSeqTrack> tracks;
    std::vector<GDSeqFunction> functions;
    std::vector<GDSeqKey> moments;
};

// The record alone at the current offset (a sprite's sequence block uses it too).
void GD_WriteSequenceRecord(GDWriter& w, const GDSequence& sequence);
void GD_WriteSequences(GDWriter& w, const std::vector<GDSequence>& sequences);
