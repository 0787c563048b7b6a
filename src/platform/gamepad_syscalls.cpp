// The real system calls behind the gamepad devices.
#include "platform/gamepad_syscalls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Forwards each gamepad system call to its POSIX function through a table that can be swapped at
// run time. GamepadSyscalls_Get returns the current table by reference, so a caller that keeps the
// reference does not see a later GamepadSyscalls_Set.
static int Real_Open(const char* path, int flags) { return open(path, flags); }
static int Real_Close(int fd) { return close(fd); }
static int Real_Fcntl(int fd, int command, int argument) { return fcntl(fd, command, argument); }
static ssize_t Real_Read(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }
static int Real_Ioctl(int fd, unsigned long request, void* argument) { return ioctl(fd, request, argument); }
static int Real_Access(const char* path, int mode) { return access(path, mode); }

// The initialiser is positional, so the wrappers must follow the member order of GamepadSyscalls.
static const GamepadSyscalls REAL_SYSCALLS = {Real_Open, Real_Close, Real_Fcntl, Real_Read, Real_Ioctl, Real_Access};

static const GamepadSyscalls* s_syscalls = &REAL_SYSCALLS;

const GamepadSyscalls& GamepadSyscalls_Get() { return *s_syscalls; }

void GamepadSyscalls_Set(const GamepadSyscalls* table) { s_syscalls = table ? table : &REAL_SYSCALLS; }
