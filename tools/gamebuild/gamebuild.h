// The game-data builder's command: its stages run from the command line.
#pragma once
#include <string>
#include <vector>

// gamebuild art|fonts|sounds|assemble ... (see the usage text). Problems go to standard error, one a line;
// returns the exit status: 0 when everything was written, 1 when nothing was.
int GameBuild_Main(const std::vector<std::string>& args);
