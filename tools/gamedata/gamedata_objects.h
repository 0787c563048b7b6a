// Writes the "OBJT" chunk: object records with their physics blocks and event lists.
#pragma once
#include <cstdint>
#include <vector>

struct GDWriter;

struct GDObjectEvent {
    int32_t number;        // sub-event
    uint32_t codeIndex;    // written at byte 32 of the action record
    bool noActions = false; // an action count of 0 and no action record
};

struct GDObject {
    bool present = true;         // false writes offset 0 (no object with that index)
    const char* name = nullptr;  // pooled through STRG; null writes offset 0
    uint32_t sprite = 0xFFFFFFFFu;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    // Physics block, written only for header versions 6 and above.
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 1;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;       // version 9 and above
    bool awake = true;           // version 9 and above
    bool kinematic = false;      // version 9 and above
    std::vector<std::pair<float, float>> vertices;
    // events[t]: the list of event type t; the number of lists is the number of types written.
    std::vector<std::vector<GDObjectEvent>> events;
};

// Writes "OBJT" for a header of the given version (the byte the header carries at offset 1).
void GD_WriteObjects(GDWriter& w, const std::vector<GDObject>& objects, uint8_t headerVersion);
