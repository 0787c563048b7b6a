// What room/ does to a room record: clearing, freeing, copying, reading it from the game file, saving
// and restoring it, the instances leaving its lists, and its per-step layer pass.
#pragma once
#include <cstdint>

class CInstance;
class IBuffer;
class CRoom;
struct CBackground;
struct CLayer;
struct GameReader;

// Back to the defaults: instances, tiles, layers and definitions go.
void Room_Clear(CRoom* room);
// Everything the room holds goes: Clean Up on its instances (newer format), the carried persistent
// ones leaving it alive, then its definitions, lists, layers, world and the definition it replaced.
// The record itself stays, empty.
void Room_Release(CRoom* room);
// Room_Release, then the record; nothing for null.
void Room_Delete(CRoom* room);
// Fills a fresh room from its record at file offset `at`; false after the reader's report.
bool Room_LoadFromChunk(CRoom* room, GameReader* reader, int64_t at);
// Copies settings, views, layers and (when owned) definitions from the source; with createInstances
// also makes the definitions' instances (their record ids, no events) and tiles. The source's live
// instances are copied with their ids, onto no layer and into no tree.
void Room_CopyFrom(CRoom* room, CRoom* source, bool clearFirst, bool createInstances);
// room_assign: Room_CopyFrom with the definitions' tiles but no live instances, since a definition
// never plays.
void Room_CopyDefinition(CRoom* room, CRoom* source);

// The saved room state into a save buffer; a physics room raises its error first.
void Room_Serialise(CRoom* room, IBuffer* buffer);
// One saved layer record: its settings, then its background, tilemap, sprite and tile elements.
void Room_SerialiseLayer(CLayer* layer, IBuffer* buffer);
// Reads a saved room state into a room just made; false at the first short or bad value. The current
// room's instances also enter the id map and their layers. checkOnly reads the whole block as for a
// room that is not current, freeing each instance at once: the room should be a scratch one.
bool Room_Deserialise(CRoom* room, IBuffer* buffer, bool isCurrent, bool checkOnly = false);

// Takes the instance off its layer, the id map, the pending lists, the tree, its object's lists and
// its room list; does not free it (the collector does once it is no root).
void Room_DeleteInstance(CRoom* room, CInstance* instance, bool dropRoot = true);
// Room_DeleteInstance keeping the root and the object link: a persistent instance carried to the next
// room.
void Room_DetachInstance(CRoom* room, CInstance* instance);
// Removes every instance marked for destruction since the last pass.
void Room_RemoveMarkedInstances(CRoom* room);
// Clean Up (event 12) on every active persistent instance: the game is ending and nothing else will.
void Room_PerformCleanUp(CRoom* room);
// Moves instances between the two lists by their deactivated flag.
void Room_ApplyActivation(CRoom* room);
void Room_ClearActiveInstances(CRoom* room);
void Room_ClearDeactivatedInstances(CRoom* room);

// Layers move by their speeds and their backgrounds, sprites and tilemaps animate (newer format only).
void Room_UpdateLayers(CRoom* room);
// The frames an image index wraps by: 0 for no sprite; a skeleton's first animation at the sprite's speed.
int32_t Sprite_GetFrameCount(int32_t spriteIndex);
// A tilemap's animation frame one step on, wrapped by the tileset's frames per tile; unchanged when the
// tileset, its frame time, its frame count or the rate is missing or not above 0.
float Room_TilemapFrame(float frame, const CBackground* tileset, double fps);
