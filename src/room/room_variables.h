// The accessors of the builtin variables over the current room's views.
#pragma once

struct RValue;
class CInstance;

// Accessors of view n of the current room (outside 0..7: view 0); the view builtins call them.
bool GV_ViewVisible(CInstance* self, int n, RValue* out);
bool GV_ViewXport(CInstance* self, int n, RValue* out);
bool GV_ViewYport(CInstance* self, int n, RValue* out);
bool GV_ViewWport(CInstance* self, int n, RValue* out);
bool GV_ViewHport(CInstance* self, int n, RValue* out);
bool GV_ViewSurfaceId(CInstance* self, int n, RValue* out);
bool GV_ViewCamera(CInstance* self, int n, RValue* out);
bool SV_ViewVisible(CInstance* self, int n, const RValue* value);
bool SV_ViewXport(CInstance* self, int n, const RValue* value);
bool SV_ViewYport(CInstance* self, int n, const RValue* value);
bool SV_ViewWport(CInstance* self, int n, const RValue* value);
bool SV_ViewHport(CInstance* self, int n, const RValue* value);
bool SV_ViewSurfaceId(CInstance* self, int n, const RValue* value);
bool SV_ViewCamera(CInstance* self, int n, const RValue* value);
