// The sequence and animation-curve builtins of the resource family: read and edit sequences, tracks and
// curves, create and destroy them, and build tracks, keyframes, keyframe data, channels and points.
#pragma once

// Adds the sequence and curve rows in their registration order (only for games of the newer format).
void SequenceBuiltins_Register();
