// The miscellaneous family's builtin of this folder: extension_get_string, which reads the options ini. The
// event, alarm, game-speed and variable builtins are instance/'s.
#pragma once

struct RValue;
class CInstance;

// The options ini's value of an extension's option: "<none>" when the extension has no such option.
void F_ExtensionGetString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
