// Value to text: the one routine every printer of values uses, and the growable texts built on it.
#pragma once
#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;

// Deeper containers print their recursion warning instead of their content.
constexpr int VALUE_TEXT_MAX_NESTING = 256;

// Raised by one while an array or a struct is being written; nested strings print in double quotes.
extern int32_t g_ValueTextNesting;

// A text buffer: cursor at the terminating NUL of the memory-manager block base of capacity bytes
// (base may start null). Appends bytes, growing the block to max(2 x capacity, used + n + 2).
void TextBuffer_Append(char** cursor, char** base, int32_t* capacity, const char* text, size_t n);
// A number's text ("NaN", a whole number without fraction, else two decimals) in text, which holds
// every double's; answers its length.
constexpr size_t VALUE_TEXT_NUMBER_SIZE = 400;
size_t ValueText_FormatNumber(char (&text)[VALUE_TEXT_NUMBER_SIZE], double x);
// Appends the value's text.
void RValue_AppendText(char** cursor, char** base, int32_t* capacity, const RValue* value);
// The value's text in a new memory-manager block of at least `capacity` bytes, which the caller frees;
// never null. capacityOut, when given, receives the block's final size.
char* RValue_ToNewText(const RValue* value, int32_t capacity = 16, int32_t* capacityOut = nullptr);

struct StringBuilder {
    char* text; // memory-manager block, null while empty
    int32_t capacity;
    int32_t length;
};

// Appends text (null appends nothing). When it does not fit with its NUL, the capacity grows to
// 3/2 of itself, or of (length + n + 1) when that is larger; a text past 2^31 - 1 bytes ends the
// process through the memory manager's out-of-memory report.
void StringBuilder_AppendText(StringBuilder* builder, const char* text);
// An undefined value raises "unable to add undefined to a string" and appends nothing.
void StringBuilder_AppendValue(StringBuilder* builder, const RValue* value);
// The text so far ("" while empty).
const char* StringBuilder_Text(const StringBuilder* builder);
void StringBuilder_Free(StringBuilder* builder);

// The "toString" of function values: "function", then a space and the name when the function has one.
void Method_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
