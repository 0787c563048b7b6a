// Empty particle tables around each case, a seeded generator, and the draws a birth takes, repeated in
// the order the particle code takes them.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/numbers.h"
#include "core/run_state.h"
#include "particles/particle_system.h"
#include "particles/particles_setup.h"
#include "script/runtime_error.h"

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_newFormat = GameData_NewFormat;
        GameData_NewFormat = false;
        Particle_Reset();
        Random_SetSeed(1234);
    }
    void TearDown() override
    {
        Particle_Reset();
        GameData_NewFormat = m_newFormat;
    }
    // The pick between min and max as a birth takes it.
    static float Pick(float min, float max)
    {
        if (max - min <= 0.0f)
            return min;
        return float(double(min) + double(max - min) * Random_Real(1.0));
    }
    CParticle* Particle(int32_t system, int32_t i) { return ParticleSystem_Get(system)->particles[i]; }
    bool m_newFormat = false;
};

// The log console's output of a call.
template <typename Call>
std::string LogOf(Call call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

// True when the call raised a script error; the thrown value is released.
template <typename Call>
bool RaisesError(Call call)
{
    try {
        call();
    } catch (ZyQSLException& e) {
        RValue_Release(&e.value);
        return true;
    }
    return false;
}
