#pragma once
// The steps in which the zombie modification's client (glint_amd64) differs
// from the base game's (glint_ppc), each a function the shared code calls
// where the two differ. Its body beside the caller is VT_REPLACEABLE and does
// what the base game's client does there (nothing, or the neutral answer);
// the zombie client's layer (cl_dll/zombie/) defines it again. The HUD's own
// steps are members of CHud (hud.h); the values the two differ in are
// client_values.h.

#include "cl_dll.h"

struct cl_entity_s;
struct pmtrace_s;
struct ref_params_s;

// --- the view ---------------------------------------------------------------------

// Registers the client's own roll of the view with side speed (cl_rollangle,
// cl_rollspeed), at the end of the HUD's start.
void RegisterViewRoll();
// The sky pass, at the start of the normal view: the pass drawn after the
// sky's puts the view back as it was and is done (true); a frame that draws
// the sky first takes the view model out of it until then.
bool V_ViewAfterSky(ref_params_s *params, cl_entity_s *view);
// The sky pass, at the end of the normal view: a frame with the sky on is
// drawn first from the sky's camera, and once more as the view.
void V_ViewFromSky(ref_params_s *params);

// --- the bullets of the weapon events ---------------------------------------------

// Whether the client traces the bullets of the player of `index`.
bool EV_TracesBulletsOf(int index);
// A traced bullet's flight from source to end, before it strikes.
void EV_BulletFlies(int index, const float *source, const float *end);
// What a bullet's strike adds after its sound and decal.
void EV_BulletStrikes(pmtrace_s *trace, const float *source, const float *end);
