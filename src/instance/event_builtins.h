// Events run by hand from scripts: the parent's handler, any event of self, user events, another object's
// handler; and their direct entries.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

void F_EventInherited(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventUser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Direct entries of compiled game code: the builtins of the same names on self with other.
void F_EventInherited(CInstance* self, CInstance* other);
void F_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t number);
void F_EventUser(CInstance* self, CInstance* other, int32_t n);
void F_EventPerformObject(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number);
