#pragma once
// The framework's render changes: at once, or faded over time by a
// render_fader made for each changed entity.

#include "cbase.h"
// The env_render flags and RenderFxAffect are in framework_calls.h.
#include "framework_calls.h"
