// Input recording and playback: the frame copy of the input state written to a file once per step,
// and read back in place of the window's input.
#pragma once
#include <cstdint>

// One recorded step: the frame copy's fields, 8 reserved bytes and the frame's window mouse position.
constexpr int32_t IO_RECORD_SIZE = 5086;

// Opens the "-record" or "-playback" file (playback wins and clears the record flag); any open file
// is closed first; a failed open leaves none.
void IO_OpenRecording();
void IO_CloseRecording();
bool IO_IsRecording();
bool IO_IsPlayback();
// The frame copy as one record into the file, flushed.
void IO_WriteFrameRecord();
// The next record into the frame copy and device 0's raw mouse position; a short record (or the
// file's end) changes nothing.
void IO_ReadFrameRecord();
// The frame state into a record of IO_RECORD_SIZE bytes, and a whole record back.
void IO_PackFrameRecord(uint8_t* record);
void IO_UnpackFrameRecord(const uint8_t* record);
