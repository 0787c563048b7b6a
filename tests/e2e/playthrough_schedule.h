// The play-through's schedule: one list of input frames, a step each, that takes a new player from
// the opening enemy through the play room's first level-up to a manual save and the menu's exit. The
// same frames drive the game in-process (through the harness) and as the real executable (written as
// its "-playback" file); the marks say at which step each checkpoint is looked at.
#pragma once
#include <cstdint>
#include <vector>

#include "support/game_harness.h"

constexpr int32_t PLAY_KEY_ENTER = 13, PLAY_KEY_UP = 38, PLAY_KEY_DOWN = 40, PLAY_KEY_D = 68, PLAY_KEY_SPACE = 32;

struct PlaySchedule {
    std::vector<GamePlaybackFrame> frames;
    size_t openingShown = 0;   // the opening room's first frames have run
    size_t openingShots = 0;   // the first manual shots are out
    size_t openingDone = 0;    // the opening enemy has had time to fall
    size_t playDone = 0;       // the play room's shooting is over
    size_t saved = 0;          // the menu's manual save was chosen
    size_t exited = 0;         // the menu's exit was chosen (the last frame)
};

// `shots` manual shots with the space bar, one every `every` steps.
inline void PlaySchedule_Shots(std::vector<GamePlaybackFrame>& frames, int shots, int every)
{
    for (int i = 0; i < shots; i++)
        GameHarness_Tap(frames, PLAY_KEY_SPACE, every - 2);
}

// The whole schedule; `brief` keeps only its start: the shots that take the opening enemy down, the
// save and the exit (the copy the checked build's executable runs, whose frames cost many times a
// release frame).
inline PlaySchedule PlaySchedule_Make(bool brief = false)
{
    PlaySchedule s;
    std::vector<GamePlaybackFrame>& f = s.frames;
    f.resize(30);
    s.openingShown = f.size();
    PlaySchedule_Shots(f, 4, 6);
    s.openingShots = f.size() + 20;
    PlaySchedule_Shots(f, brief ? 14 : 40, 6);
    f.resize(f.size() + (brief ? 60 : 120));
    s.openingDone = f.size();
    if (!brief) {
        PlaySchedule_Shots(f, 120, 4);
        f.resize(f.size() + 60);
    }
    s.playDone = f.size();
    // The menu opens at its first item; four steps up (wrapping) reach "Save Game (Manual)".
    GameHarness_Tap(f, PLAY_KEY_D, 6);
    for (int i = 0; i < 4; i++)
        GameHarness_Tap(f, PLAY_KEY_UP, 6);
    GameHarness_Tap(f, PLAY_KEY_ENTER, 6);
    s.saved = f.size() + 2;
    // Three steps down reach "Exit Game", which saves and ends the game.
    for (int i = 0; i < 3; i++)
        GameHarness_Tap(f, PLAY_KEY_DOWN, 6);
    GameHarness_Tap(f, PLAY_KEY_ENTER, 6);
    f.resize(f.size() + 4);
    s.exited = f.size();
    return s;
}
