// The hand grenade: the attack pulls the pin and starts the fuse, releasing
// the button throws, harder the higher the player looks; held too long, the
// grenade leaves with little fuse left.
#include "arsenal.h"
#include "library_data.h"

#include "player.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(weapon_handgrenade, CHandGrenade)

namespace {

enum {
  HANDGRENADE_IDLE = 0,
  HANDGRENADE_FIDGET = 1,
  HANDGRENADE_PINPULL = 2,
  HANDGRENADE_THROW1 = 3,
  HANDGRENADE_THROW2 = 4,
  HANDGRENADE_THROW3 = 5,
  HANDGRENADE_HOLSTER = 6,
  HANDGRENADE_DRAW = 7,
};

constexpr float kGrenadeFuse = 3;
constexpr float kGrenadeThrowSpeedPerDegree = 6.5f;
constexpr float kGrenadeMaxThrowSpeed = 1000;
constexpr float kGrenadeMediumThrowSpeed = 500;
constexpr float kGrenadePinPullTime = 0.5f;
constexpr float kGrenadeThrowRecovery = 0.5f;
constexpr float kGrenadeHolsterDelay = 0.5f;
constexpr float kGrenadeFidgetTime = 2.5f;

}  // namespace

const WeaponLoad &CHandGrenade::Load() {
  if (const WeaponLoad *own = g_LibraryData.hand_grenade_load) return *own;
  static const WeaponLoad kLoad = {WEAPON_NOCLIP, ArsenalRow(WEAPON_HANDGRENADE).max1, 5};
  return kLoad;
}

VT_REPLACEABLE const CHandGrenade::Models &CHandGrenade::Look() {
  static const Models kModels = {"models/w_grenade.mdl", "models/v_grenade.mdl", "models/p_grenade.mdl"};
  return kModels;
}

VT_REPLACEABLE CGrenade *CHandGrenade::ShootTimed(entvars_t *owner, Vector start, Vector velocity, float fuse) {
  return CGrenade::ShootTimed(owner, start, velocity, fuse);
}

void CHandGrenade::Spawn() {
  Precache();
  m_iId = WeaponId(WEAPON_HANDGRENADE);
  g_engfuncs.set_model(edict(), Look().world);
  pev->dmg = gSkillData.sk_plr_hand_grenade;
  m_iDefaultAmmo = GivenAmount(STRING(pev->classname), Load().worldAmmo);
  FallInit();
}

void CHandGrenade::Precache() {
  g_engfuncs.precache_model(Look().world);
  g_engfuncs.precache_model(Look().view);
  g_engfuncs.precache_model(Look().player);
}

int CHandGrenade::GetItemInfo(ItemInfo *info) {
  m_iId = WeaponId(WEAPON_HANDGRENADE);
  DescribeWeapon(info, STRING(pev->classname), "Hand Grenade", nullptr, WEAPON_HANDGRENADE);
  info->primaryAmmoMax = Load().maxCarry;
  return 1;
}

int CHandGrenade::Deploy() {
  m_flReleaseThrow = -1;
  return DefaultDeploy(Look().view, Look().player, HANDGRENADE_DRAW, "crowbar", 0, 0);
}

// A pulled pin is not put away.
int CHandGrenade::CanHolster() { return m_flStartThrow == 0; }

void CHandGrenade::Holster(int) {
  CBasePlayer *const player = m_pPlayer;
  player->m_flNextAttack = UTIL_WeaponTimeBase() + kGrenadeHolsterDelay;
  if (player->AmmoInventory(m_iPrimaryAmmoType) > 0) {
    SendWeaponAnim(HANDGRENADE_HOLSTER, 1, 0);
  } else {
    // The last grenade is gone: so is the weapon.
    RetireExhausted();
  }
  if (!kGrenadeHolsterKeepsThrow && m_flStartThrow) {
    m_flStartThrow = 0;
    m_flReleaseThrow = 0;
  }
  EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "common/null.wav", 1, ATTN_NORM, 0, PITCH_NORM);
}

void CHandGrenade::PrimaryAttack() {
  if (m_flStartThrow || m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0) return;
  m_flStartThrow = gpGlobals->time;
  m_flReleaseThrow = 0;
  SendWeaponAnim(HANDGRENADE_PINPULL, 1, 0);
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kGrenadePinPullTime;
}

void CHandGrenade::WeaponIdle() {
  if (m_flReleaseThrow == 0 && m_flStartThrow) m_flReleaseThrow = gpGlobals->time;
  if (m_flTimeWeaponIdle > UTIL_WeaponTimeBase()) return;

  const bool grenadesLeft = m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) > 0;
  if (m_flStartThrow) {
    Throw();
    return;
  }
  if (m_flReleaseThrow > 0) {
    // Just thrown: draw the next one, or put the weapon away for good.
    m_flStartThrow = 0;
    if (grenadesLeft) {
      SendWeaponAnim(HANDGRENADE_DRAW, 1, 0);
      m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
      m_flReleaseThrow = -1;
    } else {
      RetireWeapon();
    }
    return;
  }
  if (!grenadesLeft) return;

  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  if (r <= 0.75f) {
    SendWeaponAnim(HANDGRENADE_IDLE, 1, 0);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
  } else {
    SendWeaponAnim(HANDGRENADE_FIDGET, 1, 0);
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kGrenadeFidgetTime;
  }
}

void CHandGrenade::Throw() {
  // Looking up throws far, looking down drops the grenade at the feet.
  Vector angles = m_pPlayer->pev->v_angle + m_pPlayer->pev->punchangle;
  angles.x = angles.x < 0 ? -10 + angles.x * 80 / 90 : -10 + angles.x * 100 / 90;
  float speed = (90 - angles.x) * kGrenadeThrowSpeedPerDegree;
  if (speed > kGrenadeMaxThrowSpeed) speed = kGrenadeMaxThrowSpeed;

  UTIL_MakeVectors(angles);
  const Vector forward = gpGlobals->forward;
  const Vector start = m_pPlayer->pev->origin + m_pPlayer->pev->view_ofs + forward * 16;
  const Vector velocity = forward * speed + m_pPlayer->pev->velocity;

  // The fuse has burnt since the pin was pulled.
  float fuse = m_flStartThrow - gpGlobals->time + kGrenadeFuse;
  if (fuse < 0) fuse = 0;
  ShootTimed(m_pPlayer->pev, start, velocity, fuse);

  int anim = HANDGRENADE_THROW3;
  if (speed < kGrenadeMediumThrowSpeed)
    anim = HANDGRENADE_THROW1;
  else if (speed < kGrenadeMaxThrowSpeed)
    anim = HANDGRENADE_THROW2;
  SendWeaponAnim(anim, 1, 0);
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);

  ClearThrowTimes();
  m_flNextPrimaryAttack = GetNextAttackDelay(kGrenadeThrowRecovery);
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kGrenadeThrowRecovery;
  TakePlayerAmmo(m_pPlayer, m_iPrimaryAmmoType, 1);

  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0)
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = m_flTimeWeaponIdle = GetNextAttackDelay(kGrenadeThrowRecovery);
}

// The stock revision clears both throw times, so the next idle goes straight
// to the idle animations and an empty weapon is switched away by the firing
// loop. The later revision defines this again.
VT_REPLACEABLE void CHandGrenade::ClearThrowTimes() {
  m_flStartThrow = 0;
  m_flReleaseThrow = 0;
}
