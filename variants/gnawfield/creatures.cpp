// Gnawfield's versions of stock creature functions: fifteen relationship
// classes (the alien slave's own 14 sees and is seen as class 7), zombie
// soldiers and guards (spawn flag 64) of class 7, soldiers that merely
// dislike players, aliens that bleed red, talkers with spawn flag 64 kept
// mute and apart, and scientists who never heal.
#include <cstdio>

#include "agrunt.h"
#include "headcrab.h"
#include "hgrunt.h"
#include "islave.h"
#include "monsters.h"
#include "scientist.h"

namespace {

constexpr int kKellyClass = 14;
constexpr int kZombieFlag = 64;
constexpr int kRedBloodFlag = 32;

bool Zombie(CBaseEntity *creature) { return (creature->pev->spawnflags & kZombieFlag) != 0; }

}  // namespace

int TableClass(int classification) { return classification == kKellyClass ? CLASS_ALIEN_MONSTER : classification; }

int CISlave::Classify() { return kKellyClass; }

int SoldierClass(CBaseEntity *soldier) { return Zombie(soldier) ? CLASS_ALIEN_MONSTER : CLASS_HUMAN_MILITARY; }

int GuardClass(CBaseEntity *guard) { return Zombie(guard) ? CLASS_ALIEN_MONSTER : CLASS_PLAYER_ALLY; }

// Players are merely disliked, so a living soldier's grudge against alien
// grunts and gargantuas outranks them; a zombie soldier has none.
int CHGrunt::IRelationship(CBaseEntity *target) {
  if (target->IsPlayer()) return R_DISLIKE;
  if (!Zombie(this) &&
      (FClassnameIs(target->pev, "monster_alien_grunt") || FClassnameIs(target->pev, "monster_gargantua")))
    return R_NEMESIS;
  return CSquadMonster::IRelationship(target);
}

// The alien grunt rates soldiers by the table alone.
int CAGrunt::IRelationship(CBaseEntity *target) { return CSquadMonster::IRelationship(target); }

// A talker with spawn flag 64 never asks leave to speak and keeps to its kind.
bool TalkerApart(const CBaseEntity *talker) { return (talker->pev->spawnflags & kZombieFlag) != 0; }

int CScientist::CanHeal() { return 0; }
void CScientist::Heal() {}

int SmallAlienBlood() { return kHumanBlood; }

int LargeAlienBlood(CBaseEntity *creature) {
  return (creature->pev->spawnflags & kRedBloodFlag) ? kHumanBlood : kAlienBlood;
}

int SlaveBlood() { return DONT_BLEED; }

string_t ComposedSound(const char *folder, const char *builtin) {
  constexpr size_t kFolderWord = 6;  // "agrunt", "zombie"
  char path[256];
  const int length = std::snprintf(path, sizeof(path), "%s%s", folder, builtin + kFolderWord);
  if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
    ALERT(at_console, "Sound set \"%s\" makes too long a path; keeping %s\n", folder, builtin);
    return MAKE_STRING(builtin);
  }
  return ALLOC_STRING(path);
}
