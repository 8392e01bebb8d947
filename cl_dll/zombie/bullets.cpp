// The zombie modification's client's own steps of a bullet: it traces only
// its own player's bullets, plays their whizz past the listener and puffs
// smoke where they strike.
#include "client_hooks.h"
#include "ev_hldm.h"

bool EV_TracesBulletsOf(int index) { return EV_IsLocal(index); }

void EV_BulletFlies(int index, const float *source, const float *end) { EV_VTDM_BulletFlyBySound(index, source, end); }

void EV_BulletStrikes(pmtrace_s *trace, const float *source, const float *end) {
  EV_VTDM_SmokePuff(trace, source, end);
}
