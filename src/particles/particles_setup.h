// What the runner calls to register, start, step and end the particles: the builtin rows, the module's
// reset and shutdown, the shapes' images and textures, the room's start and end, and the step's passes.
#pragma once

void Particle_RegisterFunctions();
void Particle_Reset();
void Particle_Shutdown();

// Looks every shape's image up among the embedded images read so far.
void Particle_FindShapeImages();
// Forgets the old textures (freed with the GL state they belonged to) and makes the fourteen anew.
void Particle_CreateTextures();

void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();
void Effect_ClearAll();

// Applies and empties the queued depth changes (after each pass of the step).
void ParticleSystem_ApplyDepthChanges();
void ParticleSystem_UpdateAll();
