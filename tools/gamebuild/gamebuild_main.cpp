// gamebuild: builds the game's data from game/data/game.manifest.
#include "gamebuild/gamebuild.h"

int main(int argc, char** argv)
{
    return GameBuild_Main(std::vector<std::string>(argv + 1, argv + argc));
}
