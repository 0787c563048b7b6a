// The system calls the evdev gamepad devices make, through one table so tests and benchmarks can put
// scripted devices in place of /dev/input.
#pragma once
#include <sys/types.h>

#include <cstddef>

struct GamepadSyscalls {
    int (*openFile)(const char* path, int flags);
    int (*closeFile)(int fd);
    int (*fcntlInt)(int fd, int command, int argument);
    ssize_t (*readFile)(int fd, void* buffer, size_t size);
    int (*ioctlPointer)(int fd, unsigned long request, void* argument);
    int (*accessFile)(const char* path, int mode);
};

// The table in use: the real calls unless a test put its own in place.
const GamepadSyscalls& GamepadSyscalls_Get();
// Test seam: the table the devices use from now on; null restores the real calls. The table must
// outlive its use.
void GamepadSyscalls_Set(const GamepadSyscalls* table);
