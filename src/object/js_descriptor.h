// Property descriptors: descriptor cells from descriptor objects and back.
#pragma once

struct RValue;

// 0 with the descriptor cell in out; 1 for a non-object, a getter or setter that is not a function
// or undefined, or a descriptor mixing "value" or "writable" with "get" or "set".
int JS_ToPropertyDescriptor(RValue* out, const RValue* value);
// out becomes undefined for an unset or undefined cell, else a new plain object describing it.
void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor);
