// Gnawfield's versions of stock creature functions: fifteen relationship
// classes (the alien slave's own 14 sees and is seen as class 7), zombie
// soldiers and guards (spawn flag 64) of class 7, soldiers that merely
// dislike players, aliens that bleed red, talkers with spawn flag 64 kept
// mute and apart, scientists who never heal, creatures that wear the map's
// model, the alien grunt's sound set and steps, the gunship's cadence and the
// biting houndeye.
#include <cstdio>

#include "agrunt.h"
#include "apache.h"
#include "headcrab.h"
#include "houndeye.h"
#include "hgrunt.h"
#include "islave.h"
#include "monsters.h"
#include "scientist.h"
#include "skilldata.h"
#include "weapons.h"

namespace {

constexpr int kKellyClass = 14;
constexpr int kZombieFlag = 64;
constexpr int kRedBloodFlag = 32;

bool Zombie(CBaseEntity *creature) { return (creature->pev->spawnflags & kZombieFlag) != 0; }

const char *const kHoundBiteSounds[] = {"houndeye/rex_bite1.wav", "houndeye/rex_bite2.wav", "houndeye/rex_bite3.wav"};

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

const char *KeptModel(CBaseEntity *creature, const char *own) {
  if (FStringNull(creature->pev->model)) creature->pev->model = MAKE_STRING(own);
  return STRING(creature->pev->model);
}

// The alien grunt's voice is the map's sound set (`message`), or the
// built-in one; it steps on its own feet.
void CAGrunt::PrecacheVoice() {
  if (HasSoundSet(pev)) {
    PrecacheSoundSet(pev, pAttackSounds, m_ownAttack);
    PrecacheSoundSet(pev, pIdleSounds, m_ownIdle);
    PrecacheSoundSet(pev, pAlertSounds, m_ownAlert);
    PrecacheSoundSet(pev, pPainSounds, m_ownPain);
    PrecacheSoundSet(pev, pDieSounds, m_ownDie);
  } else {
    PrecacheSoundList(pIdleSounds);
    PrecacheSoundList(pDieSounds);
    PrecacheSoundList(pPainSounds);
    PrecacheSoundList(pAttackSounds);
    PrecacheSoundList(pAlertSounds);
  }
}

const char *CAGrunt::PainCry() { return SoundSetEntry(pev, pPainSounds, m_ownPain, RANDOM_LONG(0, 4)); }

// The gunship fires on every second call on target; a burst broken off
// leaves the count even, so the next call on target fires.
bool CApache::GunFires(bool onTarget) {
  const int shots = m_iShots;
  if (onTarget) m_iShots = shots + 1;
  const bool fires = onTarget && shots % 2 == 0;
  if (!fires && m_iShots % 2 != 0) ++m_iShots;
  return fires;
}

const char *AGruntStep(int foot) { return kZorkSteps[2 * foot + RANDOM_LONG(0, 1)]; }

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

// The biting houndeye precaches its bites first, its attack cries, and its
// blasts only when it does not bite.
void CHoundeye::PrecacheSounds() {
  static const char *const kAttack[] = {"houndeye/he_attack1.wav", "houndeye/he_attack2.wav", "houndeye/he_attack3.wav"};
  static const char *const kBlasts[] = {"houndeye/he_blast1.wav", "houndeye/he_blast2.wav", "houndeye/he_blast3.wav"};
  PrecacheSoundList(kHoundBiteSounds);
  PrecacheSoundList(kHoundVoice);
  PrecacheSoundList(kAttack);
  if (pev->spawnflags & kHoundBiteFlag) return;
  PrecacheSoundList(kBlasts);
}

// Its warm-up bites: a player hit is thrown forward and up; it sounds hit or
// miss.
bool CHoundeye::WarmUpBites() {
  if (!(pev->spawnflags & kHoundBiteFlag)) return false;
  CBaseEntity *hurt =
      CheckTraceHullAttack(80, static_cast<int>(gSkillData.sk_houndeye_dmg_blast * 0.4f), DMG_SLASH);
  if (hurt) {
    if (hurt->pev->flags & (FL_MONSTER | FL_CLIENT)) {
      hurt->pev->punchangle.x = 8;
      hurt->pev->punchangle.y = RANDOM_LONG(-8, 8);
      hurt->pev->punchangle.z = RANDOM_LONG(-8, 8);
    }
    if (hurt->IsPlayer()) hurt->pev->velocity = hurt->pev->velocity + gpGlobals->forward * 100 + gpGlobals->up * 50;
    Vector mouth, angles;
    GetAttachment(0, mouth, angles);
    SpawnBlood(mouth, hurt->BloodColor(), 25);
  }
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, RandomSound(kHoundBiteSounds), 0.7f, ATTN_NORM, 0, 100);
  return true;
}
