// An X server of a test's own: the pointer, the focus and the windows on it belong to that test alone
// while other tests run beside it.
#pragma once
#include <sys/types.h>

#include <string>

class PrivateXServer {
public:
    // `screen` as Xvfb takes it, "<width>x<height>x<depth>".
    explicit PrivateXServer(const char* screen = "320x240x24") : m_screen(screen) {}
    // Stops the server and gives DISPLAY back its former value.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts the server, waiting for it by what it writes rather than by the clock, and points DISPLAY
    // at it. A server that cannot start (no display free, a busy machine) gets a few more tries.
    bool Start();

private:
    bool StartOnce();

    std::string m_screen;
    pid_t m_pid = -1;
    std::string m_previous;
};
