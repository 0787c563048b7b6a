// The scripted state of the system-library test double, shared with the tests that load it.
#pragma once
#include <atomic>

struct FakeALState {
    std::atomic<int> processed;          // AL_BUFFERS_PROCESSED answers; each unqueue takes one
    std::atomic<int> sourceState;        // AL_SOURCE_STATE answers
    std::atomic<int> pendingError;       // the next alGetError answer
    std::atomic<int> failNextBufferData; // the next alBufferData leaves an error
    std::atomic<int> bufferDataCalls;
    std::atomic<int> lastBufferBytes;
    std::atomic<int> playCalls;
    std::atomic<int> unqueueCallsAtPlay; // unqueueCalls when alSourcePlay was last called
    std::atomic<int> unqueueCalls;
    std::atomic<int> nextUnqueued;
    std::atomic<int> failCaptureOpen;
    std::atomic<int> captureFrequency;
    std::atomic<int> captureFormat;
    std::atomic<int> captureSize;
    std::atomic<int> captureReady;       // ALC_CAPTURE_SAMPLES answers; 1000000 and more never drain
    std::atomic<int> capturePolls;
    std::atomic<int> capturedSamples;
    std::atomic<int> captureCloses;
    std::atomic<int> captureStarts;
};

typedef FakeALState* (*FakeALStateFunction)();
typedef void (*FakeALResetFunction)();
