// Process entry of the vantrel executable.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::fprintf(stderr,
        "vantrel: the runtime builds, but the start-up sequence is not there yet:\n"
        "  no game-data loading, window, drawing or sound can run so far.\n");
    return 1;
}
