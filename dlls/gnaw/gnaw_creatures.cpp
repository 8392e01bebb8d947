// Gnawfield's small leapers on the headcrab: the crawling hand, a silent
// crab with twice the health and bite, and the chicken, a crab with a
// chicken's voice. Both leap, bite, think and die as the headcrab does.
#include "gnaw_creatures.h"

#include "monsters.h"
#include "skilldata.h"
#include "weapons.h"
#include "util.h"

// Two headcrab leapers, a gunship on the helicopter and a boss on the alien grunt are made here by
// replacing parts of their ancestors. The hand and the chicken share one spawn helper and one
// turning helper, and differ in the health, sounds and bite they supply. The gunship fills in
// model and health first and then lets the helicopter's own spawn run, while its gun keeps its
// rhythm in a shot count carried from call to call. The Dovrik does its whole spawn itself and
// sorts its animation events before any reach the plain monster.
LINK_ENTITY_TO_CLASS(brenn_hand, CBrennHand)
LINK_ENTITY_TO_CLASS(monster_gf_chicken, CBrennChicken)
LINK_ENTITY_TO_CLASS(monster_gf_boss, CBrennBoss)
LINK_ENTITY_TO_CLASS(monster_gf_cyberdovrik, CBrennCyberDovrik)

namespace {

const char *const kHandModel = "models/thehand.mdl";
const char *const kChickenModel = "models/chicken.mdl";
const char *const kHandAttack = "thehand/hnd_attack1.wav";
const char *const kHandBite = "thehand/hnd_headbite.wav";

const char *const kChickenIdle[] = {"chicken/ch_idle1.wav", "chicken/ch_idle2.wav"};
const char *const kChickenAlert[] = {"chicken/ch_alert1.wav", "chicken/ch_alert2.wav"};
const char *const kChickenPain[] = {"chicken/ch_pain1.wav", "chicken/ch_pain2.wav"};
const char *const kChickenAttack[] = {"chicken/ch_attack1.wav", "chicken/ch_attack2.wav"};
const char *const kChickenDeath[] = {"chicken/ch_die1.wav", "chicken/ch_die2.wav"};

}  // namespace

// --- what both share --------------------------------------------------------------------------

namespace {

// A crab-sized leaper of its own model and health that bleeds red.
void SpawnLeaper(CHeadCrab &crab, const char *model, float health) {
  // Precache is virtual, so this loads the hand's or the chicken's own files. It must come before
  // set_model, because the engine refuses a model that was not precached.
  crab.Precache();
  entvars_t *pev = crab.pev;
  g_engfuncs.set_model(crab.edict(), model);
  // Setting the model also sets the entity's bounds, so the crab-sized box has to be given
  // afterwards or it would be overwritten.
  UTIL_SetSize(pev, Vector(-12, -12, 0), Vector(12, 12, 24));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  crab.m_bloodColor = kHumanBlood;
  pev->effects = 0;
  pev->health = health;
  pev->view_ofs = Vector(0, 0, 20);
  pev->yaw_speed = 5;
  crab.m_flFieldOfView = 0.5f;
  crab.m_MonsterState = MS_NONE;
  // MonsterInit comes last because it starts the monster from the fields above; it takes the
  // maximum health from the health already set.
  crab.MonsterInit();
}

// Quick on the turn, slow on the move.
void LeaperYawSpeed(CHeadCrab &crab) {
  // The rate follows the current activity: 120 while turning on the spot, 30 while walking or
  // running, and 60 for anything else, such as standing or leaping.
  switch (crab.m_Activity) {
    case ACT_TURN_LEFT:
    case ACT_TURN_RIGHT:
      crab.pev->yaw_speed = 120;
      break;
    case ACT_WALK:
    case ACT_RUN:
      crab.pev->yaw_speed = 30;
      break;
    default:
      crab.pev->yaw_speed = 60;
      break;
  }
}

}  // namespace

// --- the hand ---------------------------------------------------------------------------------

void CBrennHand::Spawn() { SpawnLeaper(*this, kHandModel, gSkillData.sk_headcrab_health * 2); }
void CBrennHand::SetYawSpeed() { LeaperYawSpeed(*this); }

// The headcrab's own Precache is not called, so a new sound or model for the hand must be added
// here before it can be used in play.
void CBrennHand::Precache() {
  g_engfuncs.precache_model(kHandModel);
  g_engfuncs.precache_sound(kHandAttack);
  g_engfuncs.precache_sound(kHandBite);
}

void CBrennHand::AttackSound() { Play(CHAN_VOICE, kHandAttack); }
void CBrennHand::BiteSound() { Play(CHAN_WEAPON, kHandBite); }
float CBrennHand::GetDamageAmount() { return gSkillData.sk_headcrab_dmg_bite * 2; }

// --- the chicken ------------------------------------------------------------------------------

void CBrennChicken::Spawn() { SpawnLeaper(*this, kChickenModel, gSkillData.sk_headcrab_health); }
void CBrennChicken::SetYawSpeed() { LeaperYawSpeed(*this); }

void CBrennChicken::Precache() {
  // The chicken's leap and bite play the hand's two samples, so they are loaded here too; a map
  // may hold a chicken and no hand.
  g_engfuncs.precache_sound(kHandAttack);
  g_engfuncs.precache_sound(kHandBite);
  PrecacheSoundList(kChickenIdle);
  PrecacheSoundList(kChickenAlert);
  PrecacheSoundList(kChickenPain);
  PrecacheSoundList(kChickenAttack);
  PrecacheSoundList(kChickenDeath);
  g_engfuncs.precache_model(kChickenModel);
}

void CBrennChicken::DeathSound() { Play(CHAN_VOICE, RandomSound(kChickenDeath)); }
void CBrennChicken::AlertSound() { Play(CHAN_VOICE, RandomSound(kChickenAlert)); }
void CBrennChicken::IdleSound() { Play(CHAN_VOICE, RandomSound(kChickenIdle)); }
void CBrennChicken::PainSound() { Play(CHAN_VOICE, RandomSound(kChickenPain)); }

// RANDOM_LONG includes both ends, so 0 to 9 is ten values and the chicken clucks on about one leap
// in ten.
void CBrennChicken::StartAttackSound() {
  if (RANDOM_LONG(0, 9) == 0) IdleSound();
}

// About half the leaps add a cry. The leap sample goes to the weapon channel, so it does not cut
// off the cry on the voice channel.
void CBrennChicken::AttackSound() {
  if (RANDOM_LONG(0, 1) == 0) Play(CHAN_VOICE, RandomSound(kChickenAttack));
  Play(CHAN_WEAPON, kHandAttack);
}

void CBrennChicken::BiteSound() {
  if (RANDOM_LONG(0, 9) == 0) Play(CHAN_VOICE, kChickenAlert[0]);
  Play(CHAN_WEAPON, kHandBite);
}

// --- the boss gunship -------------------------------------------------------------------------

namespace {

const char *const kBossModel = "models/boss.mdl";

// The helicopter's own spawn and precache keep what the boss sets.
void BossDefaults(CBrennBoss &boss) {
  // A model given by the map is kept; the boss's own is filled in just where there is none.
  if (FStringNull(boss.pev->model)) boss.pev->model = MAKE_STRING(kBossModel);
}

}  // namespace

// Both defaults must be in place before the helicopter's spawn uses them. A health set by the map
// is kept, and zero counts as not set.
void CBrennBoss::Spawn() {
  BossDefaults(*this);
  if (pev->health == 0) pev->health = gSkillData.sk_apache_health * 2;
  CApache::Spawn();
}

// Restoring a saved game can call Precache without Spawn, so the model default is applied here as
// well. After Spawn has set it, the repeat changes nothing.
void CBrennBoss::Precache() {
  BossDefaults(*this);
  CApache::Precache();
}

// On target it fires on every other call (the count goes up by one on a
// shot and by two on the call between); off target on a count of three it
// rests its sequence.
int CBrennBoss::FireGun() {
  Vector gun;
  const Vector to = AimGun(true, &gun);
  const Vector barrel = BarrelDirection(gun);
  // Counting in unsigned keeps the increment well defined even if the count overflows.
  unsigned shots = static_cast<unsigned>(m_iShots);
  // A dot product above 0.98 means the barrel points within about 11.5 degrees of the target.
  if (DotProduct(barrel, to) > 0.98f) {
    m_iShots = static_cast<int>(shots + 1);
    if (shots % 3 == 0) {
      FireBullets(1, gun, barrel, Vector(0.0349f, 0.0349f, 0.0349f), 8192, BULLET_MONSTER_9MM, 1, 0, pev);
      EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "turret/tu_fire1.wav", 1, 0.3f, 0, PITCH_NORM);
      return 1;
    }
    // The local count moves on so that the step below adds the second one. From 0, a shot stores
    // 1; the next call stores 2 here and 3 below; the call after that finds 3 and fires again.
    ++shots;
  }
  if (shots % 3 != 0) {
    m_iShots = static_cast<int>(shots + 1);
  } else {
    pev->sequence = 0;
  }
  return 0;
}

// --- the cyber Dovrik -------------------------------------------------------------------------

int iDovrikMuzzleFlash;

namespace {

const char *const kDovrikModel = "models/dovrik2.mdl";
const char *const kDovrikAttack[] = {"dovrik/attack1.wav"};
const char *const kDovrikDeath[] = {"dovrik/death1.wav", "dovrik/death2.wav", "dovrik/death3.wav"};
const char *const kDovrikPain[] = {"dovrik/pain1.wav", "dovrik/pain2.wav"};
const char *const kDovrikAlert[] = {"dovrik/alert1.wav"};

enum { DOVRIK_AE_PUNCH = 3, DOVRIK_AE_HORNET_FIRST = 4, DOVRIK_AE_HORNET_LAST = 6, DOVRIK_AE_NOTHING = 11 };
constexpr float kDovrikPainPause = 2;
constexpr float kDovrikHealthFactor = 6;
constexpr float kDovrikForwardPush = 100;
constexpr int kDovrikSidePush = 50;
constexpr int kDovrikPunchYaw = 5;

// Pain, alert, attack and death cries share the voice channel, so a new one cuts off the one
// before.
void DovrikVoice(CBaseEntity &dovrik, const char *sample) {
  EMIT_SOUND_DYN(dovrik.edict(), CHAN_VOICE, sample, 1, ATTN_NORM, 0, PITCH_NORM);
}

}  // namespace

void CBrennCyberDovrik::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), kDovrikModel);
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = kHumanBlood;
  pev->effects = 0;
  pev->health = gSkillData.sk_agrunt_health * kDovrikHealthFactor;
  m_flFieldOfView = -1.0f;  // sees all around
  m_MonsterState = MS_NONE;
  m_afCapability = CAP_SQUAD | CAP_TURN_HEAD;
  m_HackedGunPos = Vector(24, 64, 48);
  MonsterInit();
}

// The grunt's Precache is not called, so its hit and miss lists are loaded here by hand, and the
// hornet must be loaded before one is fired.
void CBrennCyberDovrik::Precache() {
  g_engfuncs.precache_model(kDovrikModel);
  PrecacheSoundList(pAttackHitSounds);
  PrecacheSoundList(pAttackMissSounds);
  PrecacheSoundList(kDovrikDeath);
  PrecacheSoundList(kDovrikPain);
  PrecacheSoundList(kDovrikAttack);
  PrecacheSoundList(kDovrikAlert);
  g_engfuncs.precache_sound("player/pl_tile1.wav");
  g_engfuncs.precache_sound("dovrik/dovrik_step.wav");
  g_engfuncs.precache_sound("hassault/hw_shoot1.wav");
  iDovrikMuzzleFlash = g_engfuncs.precache_model("sprites/muz4.spr");
  UTIL_PrecacheOther("hornet");
}

void CBrennCyberDovrik::DeathSound() { DovrikVoice(*this, RandomSound(kDovrikDeath)); }
void CBrennCyberDovrik::AlertSound() { DovrikVoice(*this, RandomSound(kDovrikAlert)); }
void CBrennCyberDovrik::AttackSound() { DovrikVoice(*this, RandomSound(kDovrikAttack)); }

// A cry at time 10 silences the hits that follow until 12; a hit at exactly 12 is heard again.
void CBrennCyberDovrik::PainSound() {
  if (gpGlobals->time < m_flNextPainTime) return;
  m_flNextPainTime = gpGlobals->time + kDovrikPainPause;
  DovrikVoice(*this, RandomSound(kDovrikPain));
}

// Its own punch and hornet events; the alien grunt's events are not its own,
// so everything else goes to the plain monster.
void CBrennCyberDovrik::HandleAnimEvent(MonsterEvent_t *event) {
  // Events 4, 5 and 6 each fire one hornet, so the range is tested before the switch.
  if (event->event >= DOVRIK_AE_HORNET_FIRST && event->event <= DOVRIK_AE_HORNET_LAST) {
    FireHornet(iDovrikMuzzleFlash);
    return;
  }
  switch (event->event) {
    case DOVRIK_AE_PUNCH: {
      // Both ends are included: the view is turned by -5 to 5 and the sideways push is -50 to 50,
      // while the forward push stays at 100.
      const int yaw = RANDOM_LONG(-kDovrikPunchYaw, kDovrikPunchYaw);
      const int side = RANDOM_LONG(-kDovrikSidePush, kDovrikSidePush);
      Punch(static_cast<float>(yaw), kDovrikForwardPush, static_cast<float>(side));
      break;
    }
    // Caught here so that it does not fall through to the plain monster's handler.
    case DOVRIK_AE_NOTHING:
      break;
    default:
      CBaseMonster::HandleAnimEvent(event);
      break;
  }
}
