// What the runner calls to load, register, step and end the timelines, sequences and animation curves:
// the chunk readers and the preparation of what they read, the sequence rows, the step's passes, and
// the end of a game.
#pragma once
#include <cstdint>

class CRoom;
struct GameReader;

// Reads the "ACRV" chunk: curve i lands in slot i (a curve already there moves to a free slot).
bool AnimCurve_Load(GameReader* reader);
// Each entry makes a sequence at its index (a default one for offset 0); false on a damaged chunk.
bool Sequence_Load(GameReader* reader);
// Binds event properties and moment keys to the functions the file named; always true.
bool Sequence_Prepare();
// Empties the table before a load.
void TimeLine_Init();
// Reads the "TMLN" chunk into the timeline table; false on a damaged chunk.
bool TimeLine_Load(GameReader* reader);
// Sets the event context over every moment, as the preparation of the game does; always true.
bool TimeLine_Prepare();

// Adds the sequence and curve rows in their registration order (only for games of the newer format).
void SequenceBuiltins_Register();

// Moves the heads of the room's playing sequence instances, evaluates their tracks, and at its end
// delivers the message and moment events the heads passed.
void SequenceManager_Update(CRoom* room);
// The event function of (type, sub-event) of every playing (neither paused nor finished) instance on
// the room's sequence elements; nothing for a pair without an event function.
void SequenceManager_PerformEvent(CRoom* room, int32_t type, int32_t subEvent);
void SequenceEvents_DispatchSpriteMessages();
void SequenceEvents_ResetSpriteMessages();
// For every live instance of the room made before the pass that runs a timeline with moments.
void Timeline_Step();

// The shared prototypes of the sequence family's script objects are dropped: a new game makes its own.
void SequenceManager_ResetPrototypes();
// At game end: every sequence instance, sequence and curve leaves its table.
void SequenceManager_FreeAll();
// Destroys every timeline with its moments and drops the table.
void TimeLine_Free();
