// Format switches of the loaded game file that many subsystems read.
#pragma once

// Set by the header pass when the game file's major version is above 1.
extern bool GameData_NewFormat;
