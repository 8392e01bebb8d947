// Gnawfield's versions of stock weapon functions: a pistol whose silencer the
// player fits and takes off in single player (always on in multiplayer), a
// crowbar that strikes harder in multiplayer and sounds like a kelly against
// class 14, a crossbow that kicks and whose zoomed multiplayer shot leaves
// its bolt in the wall, the TNT charge thrown in place of the hand grenade, a
// grenade launcher heard and seen from the server, and the gauss's overcharge
// stop that still skips the shooter's own client.
#include <initializer_list>

#include "arsenal.h"
#include "crossbow.h"
#include "gauss.h"
#include "glock.h"
#include "gnaw_weapons.h"
#include "player.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"

namespace {

enum { kSilencerRemoving = 2, kSilencerFitting = 3 };
enum { kGlockDraw = 7, kGlockHolster = 8, kGlockRemoveSilencer = 9 };
enum { kLauncherFire = 2 };

float TimeBase() { return UTIL_WeaponTimeBase(); }
float IdleLater(CBasePlayer *player) { return TimeBase() + UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15); }

}  // namespace

// --- the pistol and its silencer ------------------------------------------------------------

// Every multiplayer pistol is silenced; a map may silence one in single
// player with its body key, and a silenced one lies in the world as such.
const char *CGlock::DressForWorld() {
  if (WeaponsInMultiplayer()) pev->body = 1;
  return pev->body == 1 ? "models/w_silencer.mdl" : "models/w_9mmhandgun.mdl";
}

void CGlock::PrecacheBodies() { g_engfuncs.precache_model("models/w_silencer.mdl"); }

// Silenced: the slow accurate shot; bare: the fast wide one.
void CGlock::PrimaryAttack() {
  if (pev->body)
    GlockFire(0.01f, 0.3f, 1);
  else
    GlockFire(0.1f, 0.2f, 0);
}

void CGlock::SecondaryAttack() {
  if (WeaponsInMultiplayer()) {
    GlockFire(0.1f, 0.2f, 0);
    m_flTimeWeaponIdle = IdleLater(m_pPlayer);
    return;
  }
  if (pev->body) {
    m_iSilencerAction = kSilencerRemoving;
    m_pPlayer->m_flNextAttack = TimeBase() + 2.75f;
    SendWeaponAnim(kGlockRemoveSilencer, UseDecrement(), 0);
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = TimeBase() + 3.7f;
  } else {
    m_iSilencerAction = kSilencerFitting;
    m_pPlayer->m_flNextAttack = TimeBase() + 0.95f;
    SendWeaponAnim(kGlockHolster, UseDecrement(), 0);
    m_flNextPrimaryAttack = m_flNextSecondaryAttack = TimeBase() + 1.9f;
  }
  m_flTimeWeaponIdle = IdleLater(m_pPlayer);
}

// Putting the pistol away drops a silencer change half done.
void CGlock::Holster(int) {
  m_pPlayer->m_flNextAttack = TimeBase() + 0.5f;
  SendWeaponAnim(kGlockHolster, 1, 0);
  m_iSilencerAction = 0;
}

void CGlock::SettleBody() {
  if (!m_iSilencerAction) return;
  pev->body = m_iSilencerAction == kSilencerFitting ? 1 : 0;
  SendWeaponAnim(kGlockDraw, 1, 0);
  m_iSilencerAction = 0;
}

// --- the crowbar ------------------------------------------------------------------------------

void CCrowbar::Precache() {
  static const char *const kSounds[] = {
      "weapons/cbar_hit1.wav",     "weapons/cbar_hit2.wav",     "weapons/cbar_hitbod1.wav",
      "weapons/cbar_hitbod2.wav",  "weapons/cbar_hitbod3.wav",  "weapons/cbar_miss1.wav",
      "kelly/cbar_hitkelly1.wav",  "kelly/cbar_hitkelly2.wav",  "kelly/cbar_hitkelly3.wav"};
  for (const char *model : {"models/v_crowbar.mdl", "models/w_crowbar.mdl", "models/p_crowbar.mdl"})
    g_engfuncs.precache_model(model);
  for (const char *sound : kSounds) g_engfuncs.precache_sound(sound);
}

int CCrowbar::Swing(int first) {
  static const int kMissAnims[] = {4, 5, 7};
  static const int kHitAnims[] = {6, 8};
  Vector source, end;
  TraceResult tr = MeleeReach(m_pPlayer, &source, &end);

  if (tr.fraction >= 1.0f) {
    if (first) {
      SendWeaponAnim(kMissAnims[m_iSwingCount++ % 3], 1, 0);
      m_flNextPrimaryAttack = TimeBase() + 0.5f;
      EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, "weapons/cbar_miss1.wav", 1, ATTN_NORM, 0,
                     94 + RANDOM_LONG(0, 15));
      m_pPlayer->SetAnimation(PLAYER_ATTACK1);
    }
    m_flTimeWeaponIdle = IdleLater(m_pPlayer);
    return 0;
  }

  SendWeaponAnim(kHitAnims[m_iSwingCount++ % 2], 1, 0);
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);
  const float factor = BrennBlowFactor(m_flNextPrimaryAttack, 1.4f, 1.0f, 0.5f);
  const bool goesOn = CrowbarBlow(m_pPlayer, tr, source, end, gSkillData.sk_plr_crowbar * factor, &m_trLastHit);
  m_flNextPrimaryAttack = TimeBase() + 0.25f;
  if (!goesOn) return 1;
  SetThink(&CCrowbar::Smack);
  pev->nextthink = gpGlobals->time + 0.2f;
  m_flTimeWeaponIdle = IdleLater(m_pPlayer);
  return 1;
}

// --- the crossbow -----------------------------------------------------------------------------

void CCrossbow::AfterBolt() { m_pPlayer->pev->punchangle.x -= 2; }

// A body takes the bolt with a thud; anything else keeps it a moment: 5 s in
// the world's walls, none at all in a door or other brush.
void CCrossbow::SniperShotLands(const TraceResult &tr, CBaseEntity *hit, bool hurt) {
  static const char *const kBodyHits[] = {"weapons/xbow_hitbod1.wav", "weapons/xbow_hitbod2.wav"};
  if (hurt) {
    EMIT_SOUND_DYN(hit->edict(), CHAN_BODY, kBodyHits[RANDOM_LONG(0, 1)], 1, ATTN_NORM, 0, PITCH_NORM);
    return;
  }
  CCrossbowBolt *bolt = CCrossbowBolt::BoltCreate();
  if (!bolt) return;
  UTIL_MakeVectors(m_pPlayer->pev->v_angle + m_pPlayer->pev->punchangle);
  const Vector forward = gpGlobals->forward;
  UTIL_SetOrigin(bolt->pev, tr.end_position - forward * 10);
  bolt->pev->angles = UTIL_VecToAngles(forward);
  bolt->pev->solid = SOLID_NOT;
  bolt->SetTouch(nullptr);
  bolt->SetThink(&CBaseEntity::SUB_Remove);
  EMIT_SOUND_DYN(bolt->edict(), CHAN_WEAPON, "weapons/xbow_hit1.wav", RANDOM_FLOAT(0.95f, 1), ATTN_NORM, 0,
                 PITCH_NORM);
  if (UTIL_PointContents(tr.end_position) != CONTENTS_WATER) UTIL_Sparks(tr.end_position);
  const bool inTheWorld = hit && FClassnameIs(hit->pev, "worldspawn");
  bolt->pev->nextthink = gpGlobals->time + (inTheWorld ? 5.0f : 0.0f);
}

// --- the TNT charge -------------------------------------------------------------------------

const CHandGrenade::Models &CHandGrenade::Look() {
  static const Models kTnt = {"models/w_tnt.mdl", "models/v_tnt.mdl", "models/p_tnt.mdl"};
  return kTnt;
}

// The stock timed grenade dressed as TNT, whose blast ignores the skill.
CGrenade *CHandGrenade::ShootTimed(entvars_t *owner, Vector start, Vector velocity, float fuse) {
  CGrenade *charge = CGrenade::ShootTimed(owner, start, velocity, fuse);
  if (!charge) return nullptr;
  g_engfuncs.set_model(charge->edict(), Look().world);
  charge->ResetSequenceInfo();
  charge->pev->dmg = 100;
  return charge;
}

// --- the grenade launcher and the gauss ------------------------------------------------------

// No event of its own: the server animates and sounds the launch.
void CMP5::PrecacheLauncher() {}

void CMP5::LauncherFired() {
  SendWeaponAnim(kLauncherFire, 1, 0);
  const char *sound = RANDOM_LONG(0, 1) ? "weapons/glauncher2.wav" : "weapons/glauncher.wav";
  EMIT_SOUND_DYN(m_pPlayer->edict(), CHAN_WEAPON, sound, 0.8f, ATTN_NORM, 0, PITCH_NORM);
  m_pPlayer->pev->punchangle.x -= 10;
}

int CGauss::SpinEventFlags(int stop) { return stop ? FEV_NOTHOST : 0; }
