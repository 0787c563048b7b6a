// Registration of the script-object runtime entries: typeof, new, delete, try and throw, literals,
// self, other, the global objects and for-in.
#pragma once

// Append the 32 entries to the builtin function table in their fixed order, each with the flag set; the
// platform-service registration runs them first in the "Ombi.." group. "$PRINT" to "@@Global@@"; then,
// after instance/'s "@@GetInstance@@", "@@GlobalScope@@" to "@@NewObject@@"; then, after instance/'s
// "@@NewQSLObject@@", "@@NewProperty@@" to "@@ForInIteratorDelete@@".
void JS_RegisterRuntimeEntries();
void JS_RegisterLiteralEntries();
void JS_RegisterPropertyEntries();
