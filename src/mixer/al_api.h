// The mixer's OpenAL-style interface: constants, handle types and the exported entry points.
#pragma once
#include <cstdint>

// Declares the OpenAL-style interface through which the program drives the mixer: scalar types,
// constants and entry points with C linkage. A caller opens a device, creates a context on it and
// makes that current; the al calls then work on the listener, sources and buffers, which are named
// by integers. Buffers receive sample data and are attached to or queued on sources, which are
// then played. Capture devices share the device handle type but have their own open, start, read
// and close calls.
typedef char ALboolean;
typedef char ALCboolean;
typedef char ALchar;
typedef char ALCchar;
typedef int ALint;
typedef int ALCint;
typedef unsigned int ALuint;
// Signed, so a negative count or size can reach the functions that take one.
typedef int ALsizei;
typedef int ALCsizei;
typedef int ALenum;
typedef int ALCenum;
typedef float ALfloat;
typedef void ALvoid;
typedef void ALCvoid;

// Declared only, so users of this header hold pointers; the class itself, with its virtual
// methods, is in mixer/device.h.
class ALCdevice_struct;
struct ALCcontext_struct;
typedef ALCdevice_struct ALCdevice;
typedef ALCcontext_struct ALCcontext;

// The fixed int type matches ALenum and ALCenum. A value has meaning only together with the
// function that takes it: 0x1005 is both AL_DIRECTION and ALC_DEVICE_SPECIFIER.
enum : int {
    AL_NONE = 0,
    AL_FALSE = 0,
    AL_TRUE = 1,
    AL_SOURCE_RELATIVE = 0x202,
    AL_CONE_INNER_ANGLE = 0x1001,
    AL_CONE_OUTER_ANGLE = 0x1002,
    AL_PITCH = 0x1003,
    AL_POSITION = 0x1004,
    AL_DIRECTION = 0x1005,
    AL_VELOCITY = 0x1006,
    AL_LOOPING = 0x1007,
    AL_BUFFER = 0x1009,
    AL_GAIN = 0x100A,
    AL_MIN_GAIN = 0x100D,
    AL_MAX_GAIN = 0x100E,
    AL_ORIENTATION = 0x100F,
    AL_SOURCE_STATE = 0x1010,
    AL_INITIAL = 0x1011,
    AL_PLAYING = 0x1012,
    AL_PAUSED = 0x1013,
    AL_STOPPED = 0x1014,
    AL_BUFFERS_QUEUED = 0x1015,
    AL_BUFFERS_PROCESSED = 0x1016,
    AL_REFERENCE_DISTANCE = 0x1020,
    AL_ROLLOFF_FACTOR = 0x1021,
    AL_CONE_OUTER_GAIN = 0x1022,
    AL_MAX_DISTANCE = 0x1023,
    AL_SEC_OFFSET = 0x1024,
    AL_SAMPLE_OFFSET = 0x1025,
    AL_BYTE_OFFSET = 0x1026,
    AL_SOURCE_TYPE = 0x1027,
    AL_UNDETERMINED = 0x1030,
    AL_FORMAT_MONO8 = 0x1100,
    AL_FORMAT_MONO16 = 0x1101,
    AL_FORMAT_STEREO8 = 0x1102,
    AL_FORMAT_STEREO16 = 0x1103,
    AL_FORMAT_MONO_FLOAT32 = 0x10010,
    AL_FORMAT_STEREO_FLOAT32 = 0x10011,
    AL_FORMAT_MONO_DOUBLE_EXT = 0x10012,
    AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013,
    AL_FREQUENCY = 0x2001,
    AL_BITS = 0x2002,
    AL_CHANNELS = 0x2003,
    AL_SIZE = 0x2004,
    // Shares zero with AL_NONE and AL_FALSE, so a plain non-zero test detects an error.
    AL_NO_ERROR = 0,
    AL_INVALID_NAME = 0xA001,
    AL_INVALID_ENUM = 0xA002,
    AL_INVALID_VALUE = 0xA003,
    AL_SOURCE_DOPPLER_FACTOR = 0xC000,
    AL_DISTANCE_MODEL = 0xD000,
    AL_INVERSE_DISTANCE = 0xD001,
    AL_INVERSE_DISTANCE_CLAMPED = 0xD002,
    AL_LINEAR_DISTANCE = 0xD003,
    AL_LINEAR_DISTANCE_CLAMPED = 0xD004,
    AL_EXPONENT_DISTANCE = 0xD005,
    AL_EXPONENT_DISTANCE_CLAMPED = 0xD006,
    // An addition to the standard OpenAL constants.
    AL_SOURCE_NO_PANNING = 0xE000,

    ALC_NO_ERROR = 0,
    ALC_FALSE = 0,
    ALC_TRUE = 1,
    ALC_CAPTURE_DEVICE_SPECIFIER = 0x310,
    ALC_CAPTURE_SAMPLES = 0x312,
    ALC_DEVICE_SPECIFIER = 0x1005,
};

// Exports the unmangled name even when the build hides symbols by default. The definitions do not
// repeat the macro, so their source files must include this header first, or they would get C++
// linkage.
#define MIXER_API extern "C" __attribute__((visibility("default")))

// Context and errors.
MIXER_API ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes);
MIXER_API ALCboolean alcMakeContextCurrent(ALCcontext* context);
MIXER_API ALCcontext* alcGetCurrentContext(void);
MIXER_API ALCdevice* alcGetContextsDevice(ALCcontext* context);
MIXER_API void alcDestroyContext(ALCcontext* context);
MIXER_API void alcSuspendContext(ALCcontext* context);
MIXER_API void alcProcessContext(ALCcontext* context);
// alcOpenDevice polls this after its opening steps and falls back to silent output on any non-zero
// code.
MIXER_API ALenum alGetError(void);
// Listener masks are an addition to standard OpenAL; a new device starts with mask 1.
MIXER_API void alSetListenerMask(ALuint mask);

// Listener.
MIXER_API void alListenerf(ALenum param, ALfloat value);
MIXER_API void alListener3f(ALenum param, ALfloat x, ALfloat y, ALfloat z);
MIXER_API void alListenerfv(ALenum param, const ALfloat* values);

// Sources.
MIXER_API void alGenSources(ALsizei n, ALuint* names);
MIXER_API void alDeleteSources(ALsizei n, const ALuint* names);
MIXER_API void alSourcePlay(ALuint name);
MIXER_API void alSourcePlayv(ALsizei n, const ALuint* names);
MIXER_API void alSourcePause(ALuint name);
MIXER_API void alSourceStop(ALuint name);
MIXER_API void alSourceSetListenerMask(ALuint name, ALuint mask);
MIXER_API void alSourcef(ALuint name, ALenum param, ALfloat value);
MIXER_API void alSourcei(ALuint name, ALenum param, ALint value);
MIXER_API void alSource3f(ALuint name, ALenum param, ALfloat x, ALfloat y, ALfloat z);
MIXER_API void alGetSourcef(ALuint name, ALenum param, ALfloat* value);
MIXER_API void alGetSourcei(ALuint name, ALenum param, ALint* value);
MIXER_API void alSourceQueueBuffers(ALuint name, ALsizei n, const ALuint* buffers);
MIXER_API void alSourceUnqueueBuffers(ALuint name, ALsizei n, ALuint* buffers);
MIXER_API void alDistanceModel(ALenum model);

// Buffers.
MIXER_API void alGenBuffers(ALsizei n, ALuint* names);
MIXER_API void alDeleteBuffers(ALsizei n, const ALuint* names);
// As in OpenAL, size counts bytes and frequency is in sample frames per second: 4800 bytes of
// AL_FORMAT_STEREO16 at 48000 are 1200 frames, or 25 ms.
MIXER_API void alBufferData(ALuint name, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency);
MIXER_API void alGetBufferi(ALuint name, ALenum param, ALint* value);
MIXER_API ALboolean alIsBuffer(ALuint name);
MIXER_API void alBufferSetName(ALuint name, const char* text);
MIXER_API void alBufferOwnsData(ALuint name);

// Devices.
MIXER_API ALCdevice* alcOpenDevice(const ALCchar* name);
// Deletes the device, so the handle must not be used afterwards.
MIXER_API ALCboolean alcCloseDevice(ALCdevice* device);
// Frequency, format and size are ignored: recording is 16 kHz, 16-bit mono.
MIXER_API ALCdevice* alcCaptureOpenDevice(const ALCchar* name, ALuint frequency, ALCenum format, ALCsizei size);
MIXER_API ALCboolean alcCaptureCloseDevice(ALCdevice* device);
MIXER_API void alcCaptureStart(ALCdevice* device);
MIXER_API void alcCaptureStop(ALCdevice* device);
// The count is in samples, not bytes, and the amount delivered is not reported; query
// ALC_CAPTURE_SAMPLES beforehand.
MIXER_API void alcCaptureSamples(ALCdevice* device, ALCvoid* buffer, ALCsizei samples);
MIXER_API void alcGetIntegerv(ALCdevice* device, ALCenum param, ALCsizei size, ALCint* values);
// A returned capture list stays valid only until a later capture-list query replaces it.
MIXER_API const ALCchar* alcGetString(ALCdevice* device, ALCenum param);
MIXER_API ALCenum alcGetError(ALCdevice* device);
