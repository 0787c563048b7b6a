// Process entry of the vantrel executable.
#include "runner/process_entry.h"

int main(int argc, char** argv)
{
    return Process_Main(argc, argv);
}
