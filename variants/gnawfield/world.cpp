// Gnawfield's world: class 14, the alien slave's kind, has flesh of its own
// (the kelly impact sounds, and the kelly sounds of a melee blow) and falls
// apart into alien gibs.
#include "arsenal.h"
#include "basemonster.h"
#include "sentences.h"

namespace {

constexpr int kKellyClass = 14;
const char *const kKellyImpacts[] = {"kelly/bullet_kelly1.wav", "kelly/bullet_kelly2.wav"};
const char *const kKellyBlows[] = {"kelly/cbar_hitkelly1.wav", "kelly/cbar_hitkelly2.wav", "kelly/cbar_hitkelly3.wav"};

}  // namespace

const char *const *MeleeFleshSounds(CBaseEntity *hit) { return hit->Classify() == kKellyClass ? kKellyBlows : nullptr; }

const char *const *FleshImpactSounds(CBaseEntity *hit) {
  return hit && hit->Classify() == kKellyClass ? kKellyImpacts : nullptr;
}

int CBaseMonster::HasAlienGibs() {
  const int c = Classify();
  return (c >= CLASS_ALIEN_MILITARY && c <= CLASS_INSECT) || c == kKellyClass;
}
