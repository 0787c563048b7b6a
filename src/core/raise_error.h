// Raising a runtime error from a value operation: the entry every floor calls and the thrown value.
// script/ forms the error's text and struct (naming the running event, the stack and the source line).
#pragma once

#include "core/rvalue.h"

// The thrown script value; whoever catches it releases the value.
class ZyQSLException {
public:
    RValue value;
};

// printf-style; the message is cut at 1023 characters. Throws unless error catching is on.
void RaiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// RaiseError with a finished text, taken literally.
void RaiseErrorText(const char* text);
// The script-object TypeError of the message, thrown; a runtime error of it while script objects are off.
void JSConvert_ThrowTypeError(const char* message);
