// close_request TITLE: asks the top-level window with that title to close through the window-manager
// protocol (a WM_DELETE_WINDOW client message), as a window manager's close button does. Exits 0 when
// the message was sent, 1 when no such window appeared within a minute, 2 on bad arguments.
#include <cstdio>

#include "support/window_close.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: close_request TITLE\n");
        return 2;
    }
    if (!WindowClose_Titled(argv[1])) {
        std::fprintf(stderr, "close_request: no window titled \"%s\"\n", argv[1]);
        return 1;
    }
    return 0;
}
