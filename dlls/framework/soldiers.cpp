// The framework's own steps of the soldiers, where their shared code asks
// its line: the alien soldier's hornets on his side, the human soldier's
// empty magazine that clicks.
#include "agrunt.h"
#include "hgrunt.h"

// The hornet fights on the soldier's side, provoked when he is.
void CAGrunt::EnlistHornet(CBaseMonster *hornet) {
  hornet->m_iPlayerReact = m_iPlayerReact;
  hornet->m_iClass = m_iClass;
  if (HasMemory(MEM_PROVOKED)) hornet->Remember(MEM_PROVOKED);
}

// The sound is chosen before the shot: an empty magazine clicks.
const char *CHGrunt::FireBurst() {
  const char *sample = m_cAmmoLoaded <= 0 ? "weapons/dryfire1.wav" : BurstSound();
  Shoot();
  return sample;
}
