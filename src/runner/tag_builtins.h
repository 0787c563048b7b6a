// The tag builtins: assets found by tags, and the tags of one asset read, added, removed, tested and
// cleared. An asset is a name, or an index with a kind argument after the tags.
#pragma once

#include "core/builtin_record.h"

void F_TagGetAssetIds(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TagGetAssets(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetGetTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetAddTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetRemoveTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetHasTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetHasAnyTag(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetClearTags(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
