// The tag manager: every known tag text once, the tags of each asset, and the "TAGS" chunk reader.
#pragma once
#include <cstdint>

struct GameReader;

// A tag id is the address of the single stored copy of its text: two tags are the same exactly when
// their ids are equal.
using TagId = const char*;

struct AssetTagList {
    int32_t count;
    int32_t capacity;
    TagId* ids;
};

constexpr int32_t TAGMANAGER_JOIN_SIZE = 2048;

// The asset key of (index, kind): kind in bits 24-31, index in bits 0-23. False for an index outside
// 0 .. 0xFFFFFF or a kind outside 0 .. 255, which name no asset.
bool TagManager_AssetKey(int32_t index, int32_t kind, uint32_t* key);

// Reads the chunk into fresh maps (replacing earlier ones). Another version prints its line, leaves the
// maps empty and answers false without failing the reader; a read outside the file fails the reader.
bool TagManager_Load(GameReader* reader);

// The operations below take tag texts as an array of pointers; those that intern overwrite the array's
// first entries with the ids found (and made, with create).
int32_t TagManager_InternTags(const char** texts, int32_t count, bool create);
// New memory-manager arrays that the caller frees, or null with *resultCount 0. Kind -1: every kind.
int32_t* TagManager_GetAssetIds(const char** texts, int32_t count, int32_t kind, int32_t* resultCount);
const char** TagManager_GetAssetNames(const char** texts, int32_t count, int32_t* resultCount);
const AssetTagList* TagManager_GetAssetTags(int32_t index, int32_t kind);
bool TagManager_AssetHasTags(int32_t index, int32_t kind, const char** texts, int32_t count, bool all);
bool TagManager_AddAssetTags(int32_t index, int32_t kind, const char** texts, int32_t count);
bool TagManager_RemoveAssetTags(int32_t index, int32_t kind, const char** texts, int32_t count);
bool TagManager_ClearAssetTags(int32_t index, int32_t kind);
// Appends the ids that are not null and not in the list yet; true when one was added.
bool TagManager_AddTagIds(AssetTagList* list, const TagId* ids, int32_t count);
// The list's tag texts joined with ",", cut to TAGMANAGER_JOIN_SIZE - 1 characters.
void TagManager_JoinTags(const AssetTagList* list, char* out);
void TagManager_Dump();
// Forgets everything kept from the chunk (which points into the game image) and every tag made at run
// time; runs before the image is freed. The operations then behave as with empty maps.
void TagManager_Free();
