// Closing a program's window from outside, as a window manager does.
#pragma once
#include <string>
#include <vector>

struct _XDisplay;

// Finds the top-level window with that title and sends it the delete-window message. False when no
// such window appears within a minute. Windows of other processes may vanish meanwhile: their errors
// are ignored.
bool WindowClose_Titled(const std::string& title);
// Sends the delete-window message to one window, found by other means. False without a display.
bool WindowClose_Send(unsigned long window);
// The top-level windows with that title on an open display, in stacking order.
std::vector<unsigned long> WindowClose_FindTitled(_XDisplay* display, const std::string& title);
// The last shown top-level window with that title that is not among `known` (windows found before a
// program started), or 0.
unsigned long WindowClose_FindNewTitled(_XDisplay* display, const std::string& title,
                                        const std::vector<unsigned long>& known);
