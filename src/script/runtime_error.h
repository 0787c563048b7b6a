// Runtime errors: RaiseError and the exception ZyQSLException that carries the thrown value.
#pragma once

#include "core/rvalue.h"

// The thrown script value; whoever catches it releases the value.
class ZyQSLException {
public:
    RValue value;
};

// printf-style; the message is cut at 1023 characters.
void RaiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));
