// The timeline table: timelines by index and their names.
#pragma once
#include <cstdint>

// Appends a timeline named `name` (copied); returns its index.
int32_t TimeLine_Add(const char* name);
int32_t TimeLine_Number();
// The timeline's name, "<undefined>" for a bad index.
const char* TimeLine_Name(int32_t index);
void TimeLine_FreeAll();
