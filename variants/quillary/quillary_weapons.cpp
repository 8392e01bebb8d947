// Quillary's versions of the stock weapon functions: the magazine reload of its pistol and AK47 (the rounds left in a magazine are
// thrown away with it), a pistol that fires once per press and ends a reload
// unfilled when put away, an AK47 without a launcher, its ammunition amounts,
// and a crowbar wound up while the attack is held that strikes when it is let
// go. Its hand grenade is the later one (variants/revised-weapons).
#include "arsenal.h"
#include "egon.h"
#include "glock.h"
#include "hornetgun.h"
#include "player.h"
#include "quillary_weapons.h"
#include "skilldata.h"
#include "util.h"

namespace {

constexpr int kPistolClip = 17;
constexpr int kRifleClip = 40;
constexpr float kMagazineReloadTime = 1.5f;
enum { GLOCK_RELOAD = 5, GLOCK_RELOAD_NOT_EMPTY = 6, GLOCK_HOLSTER = 8 };
enum { MP5_RELOAD = 3 };
enum { CROWBAR_RAISE = 3, CROWBAR_RAISED = 4, CROWBAR_STRIKE = 5, CROWBAR_MISS = 6 };
constexpr float kCrowbarWindUp = 0.4f;
constexpr int kHgunShowFire = 5;
const char *const kHeavyWeapons[] = {
    "item_suit",       "weapon_handgrenade", "weapon_tripmine", "weapon_357",         "ammo_357",
    "weapon_crossbow", "ammo_crossbow",      "weapon_egon",     "weapon_gauss",       "ammo_gaussclip",
    "weapon_sillyrocket", "ammo_rpgclip",    "weapon_satchel",  "weapon_snark",       "weapon_hornetgun",
};

}  // namespace

// A reload swaps the magazine: the new one is full, or holds all that is
// left; what was in the old one went with it.
void FinishWeaponReload(CBasePlayerWeapon *weapon) {
  const int type = weapon->m_iPrimaryAmmoType;
  if (type < 0 || type >= MAX_PLAYER_AMMO_SLOTS) return;
  int &reserve = weapon->m_pPlayer->m_rgAmmo[type];
  const int maxClip = weapon->iMaxClip();
  if (reserve < maxClip) {
    weapon->m_iClip = reserve;
    reserve = 0;
  } else {
    weapon->m_iClip = maxClip;
    reserve -= maxClip;
  }
}

const WeaponLoad &CGlock::Load() {
  static const WeaponLoad kLoad = {kPistolClip, 50, kPistolClip};
  return kLoad;
}

void CGlock::PrimaryAttack() {
  if (m_pPlayer->m_afButtonLast & IN_ATTACK) return;  // one shot per press
  GlockFire(0.01f, 0.2f, 1);
}

void CGlock::SecondaryAttack() {}

// Put away mid-reload, the pistol ends the reload unfilled: the magazine
// already thrown is gone and the clip keeps what it held.
void CGlock::Holster(int) {
  m_fReloading = 0;
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(GLOCK_HOLSTER, 1, 0);
}

void CGlock::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == kPistolClip) return;
  ThrowMagazine(this, kPistolMagazine);
  const int anim = m_iClip == 0 ? GLOCK_RELOAD : GLOCK_RELOAD_NOT_EMPTY;
  if (DefaultReload(kPistolClip, anim, kMagazineReloadTime, 0))
    m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}

void CMP5::SecondaryAttack() {}

void CMP5::Reload() {
  if (m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) <= 0 || m_iClip == kRifleClip) return;
  DefaultReload(kRifleClip, MP5_RELOAD, kMagazineReloadTime, 0);
  if (m_iClip != kRifleClip && m_pPlayer->AmmoInventory(m_iPrimaryAmmoType) > 0) ThrowMagazine(this, kRifleMagazine);
}

const AmmoPickup &RifleClipPickup() {
  static const AmmoPickup kClip = {"models/w_akclip.mdl", "akmm", 40, 40, 150};
  return kClip;
}

const AmmoPickup &RifleChainPickup() {
  static const AmmoPickup kChain = {"models/w_chainammo.mdl", "akmm", 200, 200, 50};
  return kChain;
}

// --- the crowbar, wound up and let go ------------------------------------------------------

// Held: the crowbar is raised (0.4 s), then kept up.
void CCrowbar::PrimaryAttack() {
  const float now = UTIL_WeaponTimeBase();
  if (m_iSwingState == kCrowbarAtRest) {
    SendWeaponAnim(CROWBAR_RAISE, 1, 0);
    m_iSwingState = kCrowbarWindingUp;
    m_flTimeWeaponIdle = now + kCrowbarWindUp;
  } else if (m_iSwingState == kCrowbarWindingUp && m_flTimeWeaponIdle <= now) {
    SendWeaponAnim(CROWBAR_RAISED, 1, 0);
    m_iSwingState = kCrowbarWoundUp;
  }
}

// Let go: a raised crowbar strikes once the raise is over. No idle animation.
void CCrowbar::WeaponIdle() {
  const float now = UTIL_WeaponTimeBase();
  if (m_flTimeWeaponIdle > now) return;
  if (m_iSwingState == kCrowbarAtRest) {
    m_flTimeWeaponIdle = now + 3;
    return;
  }
  Swing(1);
  m_iSwingState = kCrowbarAtRest;
  m_flTimeWeaponIdle = now + 2;
}

// The strike: full force after more than a second's rest or in multiplayer,
// half otherwise; the server shows and sounds it.
int CCrowbar::Swing(int) {
  Vector source, end;
  TraceResult tr = MeleeReach(m_pPlayer, &source, &end);
  const float now = UTIL_WeaponTimeBase();
  if (tr.fraction >= 1.0f) {
    SendWeaponAnim(CROWBAR_MISS, 1, 0);
    EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/cbar_miss1.wav", 1, ATTN_NORM, 0,
                   94 + RANDOM_LONG(0, 15));
    m_flNextPrimaryAttack = now + 0.5f;
    m_pPlayer->SetAnimation(PLAYER_ATTACK1);
    return 0;
  }
  SendWeaponAnim(CROWBAR_STRIKE, 1, 0);
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);
  const bool fullForce = now > m_flNextPrimaryAttack + 1 || WeaponsInMultiplayer();
  const float damage = fullForce ? gSkillData.sk_plr_crowbar : gSkillData.sk_plr_crowbar * 0.5f;
  if (!CrowbarBlow(m_pPlayer, tr, source, end, damage, &m_trLastHit)) {
    m_flNextPrimaryAttack = now + 0.25f;
    return 1;
  }
  SetThink(&CCrowbar::Smack);
  pev->nextthink = gpGlobals->time + 0.2f;
  m_flNextPrimaryAttack = now + 0.5f;
  return 1;
}

// An AK47 found in single player is partly spent.
int CMP5::FoundRounds() { return WeaponsInMultiplayer() ? kRifleClip : RANDOM_LONG(1, 37); }

// The magazine a reload throws away, and the grenade.
void CMP5::PrecacheClipAndGrenade() {
  g_engfuncs.precache_model("models/w_akclip.mdl");
  g_engfuncs.precache_model("models/grenade.mdl");
}

// The hornet gun shows its firing itself.
void CHgun::ShowLaunch() { SendWeaponAnim(kHgunShowFire, 1, 0); }

// The egon's start-up keeps a time of its own, saved as a time; its stop is
// sounded from the server.
void CEgon::ArmStartUp(float over) { m_shootTime = over; }
bool CEgon::StartUpOver() {
  if (m_shootTime == 0 || gpGlobals->time <= m_shootTime) return false;
  m_shootTime = 0;
  return true;
}
void CEgon::SoundStop() {
  EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_STATIC, "weapons/egon_run3.wav", 0, ATTN_NORM, SND_STOP, PITCH_NORM);
  EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/egon_off1.wav", 0.98f, ATTN_NORM, 0, PITCH_NORM);
}

// Impulse 102 gives the heavy weapons.
void CBasePlayer::CheatGift() {
  gEvilImpulse101 = 1;
  for (const char *item : kHeavyWeapons) GiveNamedItem(item);
  gEvilImpulse101 = 0;
}
