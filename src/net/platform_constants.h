// The platform-service constants scripts compare answers against: systems, devices, browsers, achievement
// codes, asset and data-structure kinds, on-screen keyboard settings.
#pragma once
#include <cstdint>

// Runs the platform's own hook, then defines every group in order; after the builtin constant rows.
void PlatformServices_DefineConstants();
