#pragma once
// The framework's render changes: at once, or faded over time by a
// render_fader made for each changed entity.

#include "cbase.h"
#include "framework_calls.h"

// Spawn flags of env_render beyond the stock masks (fx 1, amount 2, mode 4,
// colour 8).
enum { SF_RENDER_KILL_TARGET = 0x20, SF_RENDER_REMOVE_SELF = 0x40 };
// Gives `target` the settings of the env_render `manager`; only the first
// target fires the manager's `netname`.
void RenderFxAffect(CBaseEntity *manager, CBaseEntity *target, bool first, CBaseEntity *activator);
