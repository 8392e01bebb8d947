// The framework's own steps of the soldiers, where their shared code asks
// its line: the alien soldier's hornets on his side and the gun he may drop,
// the human soldier's empty magazine that clicks.
#include "agrunt.h"
#include "hgrunt.h"
#include "library_data.h"
#include "profile_hooks.h"
#include "profile_values.h"

namespace {
constexpr int kAGruntDropsGun = 1024;  // spawn flag: a hornet gun falls when he dies
}  // namespace

// The hornet fights on the soldier's side, provoked when he is.
void CAGrunt::EnlistHornet(CBaseMonster *hornet) {
  hornet->m_iPlayerReact = m_iPlayerReact;
  hornet->m_iClass = m_iClass;
  if (HasMemory(MEM_PROVOKED)) hornet->Remember(MEM_PROVOKED);
}

// A library whose grunt sounds its hornets precaches those sounds.
bool AGruntPrecachesHornetSounds() { return g_LibraryData.agrunt_sounds_hornets; }

// A soldier the map arms drops a hornet gun where his arm was.
void CAGrunt::Killed(entvars_t *attacker, int gib) {
  if (pev->spawnflags & kAGruntDropsGun) {
    pev->body = 1;
    Vector origin, angles;
    GetAttachment(0, origin, angles);
    DropItem("weapon_hornetgun", origin, angles);
  }
  CSquadMonster::Killed(attacker, gib);
}

// An empty magazine fires nothing; the aim still shows.
bool CHGrunt::EmptyMagazine() {
  if (m_cAmmoLoaded > 0) return false;
  SetBlending(0, UTIL_VecToAngles(ShootAtEnemy(GetGunPosition())).x);
  return true;
}

// The sound is chosen before the shot: an empty magazine clicks.
const char *CHGrunt::FireBurst() {
  const char *sample = m_cAmmoLoaded <= 0 ? kSoldierEmptyClick : BurstSound();
  Shoot();
  return sample;
}
