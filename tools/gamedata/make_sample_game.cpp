// Writes the sample game file: make_sample_game <path>.
#include <cstdio>

#include "gamedata/sample_game.h"

// Saves a game built purely from default settings; exits with 2 for a wrong argument count, 1 when
// saving fails.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game file to write>\n", argv[0]);
        return 2;
    }
    if (!GD_WriteSampleGame(GDSampleGame{}, argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
