// What the two pop-up lists share: one manager instance keeps a ds_list of light `Popup` structs,
// made by its constructor with `new`, and its Draw renders each through the one static `Render`.
// The damage and experience lists differ only in the numbers of a PopupListKind.
#pragma once
#include "game/game_targets.h"

struct PopupListKind {
    CompiledFunction constructor;
    CompiledFunction render;
    const char* renderName; // the render's name in stack traces
    double spread;          // Offset_h is drawn from -spread to spread
    double rise;            // pixels per rising render
    double fade;            // alpha per fading render
    const char* prefix;     // the text is prefix + string(Value) + suffix
    const char* suffix;
    bool resetFont;         // the Draw ends with the default font (else it leaves font 5)
    GameValueTexts* texts;  // the numbers' texts, by value
};

// Create: the anchor at the first instance of `anchorObject` + (dx, dy), a new list, the constructor.
void PopupList_Create(CInstance* self, CInstance* other, const PopupListKind& kind, int32_t anchorObject, double dx,
                      double dy);
// User event 0: new Popup(popupList, value).
void PopupList_Add(CInstance* self, CInstance* other, const RValue* value);
// The constructor's body, with the new struct as self.
void PopupList_Construct(CInstance* self, CInstance* other, const PopupListKind& kind, int argc, RValue** args);
// Render(x, y), with one struct as self.
void PopupList_Render(CInstance* self, CInstance* other, const PopupListKind& kind, int argc, RValue** args);
// Draw: every struct in the list when the pass begins is rendered once, oldest first.
void PopupList_Draw(CInstance* self, CInstance* other, const PopupListKind& kind);
// Clean Up: the list goes with its manager; the structs go with the collector.
void PopupList_CleanUp(CInstance* self, CInstance* other);
