// Static copying and the instance test entry of object construction. The constructor call and the
// instance entry, which call a method value and walk the instances, are instance/'s.
#pragma once

struct RValue;
class CInstance;

// "@@CopyStatic@@" (script id): the script's statics copied onto self's prototype until it holds the
// static marker.
void F_JS_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@instanceof@@" (constructor, value): a bool.
void F_JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
