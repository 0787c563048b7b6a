// Generic achievement, leaderboard and cloud builtins; on this platform no service answers them.
#pragma once

// Whether an achievement service can take posts; this platform has none.
void AchievementBuiltins_Register();
