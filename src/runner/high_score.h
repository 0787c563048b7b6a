// The ten-place high-score table, best first, kept in "hiscore.dat" in the save area.
#pragma once
#include <cstdint>

constexpr int32_t HIGHSCORE_PLACES = 10;
// The longest name a saved entry carries, in bytes.
constexpr uint32_t HIGHSCORE_NAME_MAX = 256;

// Every place: a copy of "<nobody>" and 0. The dirty flag stays as it was.
void HighScore_Reset();
// Enters the score below every score not less than it (a tie goes below); nothing when it beats none.
void HighScore_Add(const char* name, int32_t value);
// Places 1 to 10; others give 0 and null.
int32_t HighScore_Value(int32_t place);
// Null for a place outside the table and for a name loaded empty.
const char* HighScore_Name(int32_t place);
bool HighScore_IsDirty();

// The file's bytes in a new memory-manager block the caller frees: "HISC", the total length, then per
// place the name length n (at most the first 256 bytes, cut at a character boundary), the name, 0xF0
// up to a multiple of 4 and the value.
uint8_t* HighScore_Compose(int64_t* size);
// Reads the file when it is there, starts with the magic and its length word fits the bytes read.
// Places are filled in order while each whole entry lies inside the bytes read and its name is at most
// 256 bytes; the place where reading stopped and those after keep what they held. Clears the dirty flag.
void HighScore_Load();
// Writes the file whole when the table changed. On failure prints the line and keeps the dirty flag.
// True when nothing was left unsaved.
bool HighScore_Save();
// The shutdown step: saves a changed table, then frees the names.
void HighScore_Shutdown();
