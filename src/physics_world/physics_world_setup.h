// What the runner calls to start and end the physics tables: the assertion hook of the "-debug" option,
// and the program-wide fixture and joint tables freed at exit.
#pragma once

// Installs the engine's hook and clears the context text.
void Physics_InitAssertHandler();
// Program exit: every definition freed. The id counter keeps counting.
void Physics_DeleteAllFixtures();
// Program exit: every record still held goes, and its joint forgets it.
void Physics_DeleteAllJointRecords();
