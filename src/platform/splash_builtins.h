// The splash rows of the interaction family: the settings they store, and the show family, which shows
// nothing on this platform.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"

// Stored by the splash setters and read by nothing here.
struct SplashSettings {
    char* caption; // own copy, null until set
    // SPLASH_INITIAL fills the fields by position, so a field added or moved here must be added or
    // moved there too.
    bool fullScreen;
    // Both are written by one F_SplashSetSize call; they start at 640 by 480.
    int32_t width, height;
    bool adapt;
    bool border;
    bool top;
    // Starts at 0; written by F_SplashSetColor and also by F_ShowText, from its third argument.
    int32_t colour;
    // The F_Show functions store the opposite of fullScreen here. The two separate setters do not
    // keep them opposite, so both can be true.
    bool main;
    // Starts at -1.0; the setter stores any number unchanged.
    double scale;
    bool cursor;
    bool interrupt;
    bool stopKey;
    bool stopMouse;
};

// One set of values shared by all these functions. Copying the struct copies the caption pointer
// too, but the text still has a single owner.
extern SplashSettings g_Splash;

// Back to the initial settings, the caption freed.
void SplashBuiltin_ResetSettings();

void F_SplashSetCaption(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetFullscreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetBorder(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetAdapt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetTop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetColor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetMain(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetCursor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetInterrupt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetStopKey(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashSetStopMouse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments: file, then a bool handed to the hook.
void F_SplashShowVideo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashShowImage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SplashShowText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments: file, full screen, then an integer handed to the hook.
void F_ShowImage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShowVideo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Arguments: file, full screen, colour, then an integer handed to the hook.
void F_ShowText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
