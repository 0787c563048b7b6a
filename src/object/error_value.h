// The error struct that a runtime error throws: class "ZyQSLException" and its members.
#pragma once
#include <cstdint>

struct RValue;
class tagIConsole;

struct ErrorDetails {
    const char* message;
    const char* longMessage;
    const char* script;
    int32_t line;
    char** stackTexts; // innermost first
    int32_t stackCount;
};

// value (holding nothing) becomes the error struct.
void ErrorValue_MakeExceptionValue(RValue* value, const ErrorDetails* details);
// True for a struct whose class name is "ZyQSLException".
bool ErrorValue_IsExceptionStruct(const RValue* value);
// For the error struct: a ruler, its long message, the ruler again and each stack text on a line.
// False, writing nothing, for any other value.
bool ErrorValue_WriteReport(tagIConsole* console, const RValue* value);
