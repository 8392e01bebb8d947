// The framework's ways of the weapons that its client predicts as well: the
// server's layer and the client's build of the weapons (glint_amd64) both
// link this file, so the two play them alike.
#include "crossbow.h"
#include "egon.h"
#include "glock.h"
#include "library_data.h"
#include "player.h"
#include "profile_hooks.h"
#include "util.h"

// The framework's weapons name themselves as they are selected (Hollowmere's
// layout has no name to give).
void NameWeapon(ItemInfo *info, const WeaponRow &row) {
#ifndef VT_HOLLOWMERE
  info->pszDisplayName = row.displayName;
#endif
}

// The crossbow's own reload and draw-back sounds.
void CCrossbow::PrecacheOwnSounds() {
  g_engfuncs.precache_sound("weapons/arrow6_reload.wav");
  g_engfuncs.precache_sound("weapons/arrow6_drawback.wav");
}

// Its model has one idle and one fidget, loaded or not, and plays nothing
// with an empty clip; either way the next idle is 10 to 15 s off.
void CCrossbow::PlayIdle(float r) {
  enum { kBowIdle = 0, kBowFidget = 1 };
  if (m_iClip) SendWeaponAnim(r <= 0.75f ? kBowIdle : kBowFidget, 1, 0);
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 10, 15);
}

// The egon's flare and its start and stop sounds.
void CEgon::PrecacheOwnEffects() {
  g_engfuncs.precache_sound("buttons/button10.wav");
  g_engfuncs.precache_sound("debris/beamstart2.wav");
  g_engfuncs.precache_model("sprites/XFlare1.spr");
}

// Hollowmere puts its pistol away with the holster animation and the next
// attack half a second off, a reload under way left as it was; the zombie
// modification's is the weapon base's.
void CGlock::Holster(int skiplocal) {
  enum { kGlockHolster = 8 };
  constexpr float kGlockHolsterTime = 0.5f;
  if (!g_LibraryData.weapons.guns_holster_animated) return CBasePlayerWeapon::Holster(skiplocal);
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + kGlockHolsterTime;
  SendWeaponAnim(kGlockHolster, 1, 0);
}
