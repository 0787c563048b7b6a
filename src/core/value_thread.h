// The main-thread rule for string and array reference counts, checked in the checked build.
#pragma once

// Counts change only on the main thread: a count race with the collector thread would free a live record.
void ValueThread_AssertMain();

inline void ValueThread_CheckCountChange()
{
#ifdef VANTREL_CHECKED
    ValueThread_AssertMain();
#endif
}
