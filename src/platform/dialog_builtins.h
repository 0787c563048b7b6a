// The dialog and show rows of the interaction family: message, question and text prompts (blocking and
// asynchronous), show_error, the show family, and the unsupported info and file-name rows.
#pragma once

#include "core/builtin_record.h"

void F_ShowMessage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowQuestion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowMessageAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowQuestionAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LoadInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetInteger(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetIntegerAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetStringAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetLoginAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// get_open_filename, get_save_filename and their _ext forms: "" (no file dialog here).
void F_GetFileName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
