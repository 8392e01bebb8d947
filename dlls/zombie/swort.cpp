// The sword: a swing at what lies 32 units ahead, full force after a rest and
// half for quick follow-ups outside multiplayer, with a dent a moment later
// where the last wall was struck.
#include "zombie_weapons.h"

#include "glock.h"
#include "player.h"
#include "skilldata.h"
#include "util.h"

LINK_ENTITY_TO_CLASS(weapon_swort, CSwort)

namespace swort_blade {

enum { SWORT_DRAW = 1, SWORT_HOLSTER = 2, SWORT_HIT_A = 6, SWORT_HIT_B = 8 };

const char *const kFleshSounds[] = {"weapons/swort_hitbod1.wav", "weapons/swort_hitbod2.wav",
                                    "weapons/swort_hitbod3.wav"};
const char *const kWallSounds[] = {"weapons/swort_hit1.wav", "weapons/swort_hit2.wav"};
const char *const kPrecachedSounds[] = {kWallSounds[0],  kWallSounds[1],  kFleshSounds[0],
                                        kFleshSounds[1], kFleshSounds[2], "weapons/swort_miss1.wav"};

}  // namespace swort_blade

using namespace swort_blade;

void CSwort::Spawn() {
  Precache();
  m_iId = WEAPON_SWORT;
  g_engfuncs.set_model(edict(), "models/w_swort.mdl");
  m_iClip = WEAPON_NOCLIP;
  FallInit();
}

void CSwort::Precache() {
  g_engfuncs.precache_model("models/v_swort.mdl");
  g_engfuncs.precache_model("models/w_swort.mdl");
  g_engfuncs.precache_model("models/p_swort.mdl");
  for (const char *sound : kPrecachedSounds) g_engfuncs.precache_sound(sound);
  m_usSwortEvent = g_engfuncs.precache_event(1, "events/swort.sc");
}

int CSwort::GetItemInfo(ItemInfo *info) {
  // Unlike the firearms it leaves m_iId to its spawn.
  return DescribeWeapon(info, STRING(pev->classname), nullptr, nullptr, WEAPON_SWORT);
}

int CSwort::AddToPlayer(CBasePlayer *player) {
  if (!CBasePlayerWeapon::AddToPlayer(player)) return 0;
  return SendWeaponPickup(player, m_iId);
}

int CSwort::Deploy() { return DefaultDeploy("models/v_swort.mdl", "models/p_swort.mdl", SWORT_DRAW, "swort", 0, 0); }

void CSwort::Holster(int) {
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + 0.5f;
  SendWeaponAnim(SWORT_HOLSTER, 1, 0);
}

void CSwort::PrimaryAttack() {
  if (Swing(1)) return;
  // A miss swings once more on the next frame (the weapon clock); the
  // client schedules it too but never runs it.
  SetThink(&CSwort::SwingAgain);
  SetNextThink(0.1f);
}

void CSwort::SwingAgain() { Swing(0); }

void CSwort::Smack() {
  // The stored trace may be an old one: its entity must still be the one
  // struck, never whatever took its slot since.
  if (!m_trLastHit.hit || m_hLastHit.Get() != m_trLastHit.hit) return;
  DecalGunshot(&m_trLastHit, BULLET_PLAYER_CROWBAR);
}

int CSwort::Swing(int first) {
  // The client's trace meets nothing: its swing takes the miss's timing.
  Vector source, end;
  TraceResult tr = MeleeReach(m_pPlayer, &source, &end);
  if (first) {
    const Vector zero(0, 0, 0);
    g_engfuncs.playback_event(FEV_NOTHOST, m_pPlayer->edict(), m_usSwortEvent, 0, zero, zero, 0, 0, 0, 0, 0, 0);
  }
  if (tr.fraction >= 1.0f) {
    if (first) {
      m_flNextPrimaryAttack = GetNextAttackDelay(0.5f);
      m_pPlayer->SetAnimation(PLAYER_ATTACK1);
    }
    return 0;
  }

  SendWeaponAnim(m_iSwingCount++ % 2 == 0 ? SWORT_HIT_A : SWORT_HIT_B, 1, 0);
  m_pPlayer->SetAnimation(PLAYER_ATTACK1);
#if !VT_CLIENT_WEAPONS
  // Full force after a rest (the primary timer at its floor), or always in
  // multiplayer; half for a quick follow-up.
  const bool rested = m_flNextPrimaryAttack + 1 == UTIL_WeaponTimeBase();
  float damage = gSkillData.sk_plr_swort;
  if (!rested && !WeaponsInMultiplayer()) damage *= 0.5f;
  static const MeleeSounds kSwortSounds = {kFleshSounds, kWallSounds};
  if (!CrowbarBlow(m_pPlayer, tr, source, end, damage, &m_trLastHit, kSwortSounds, &m_hLastHit)) {
    m_flNextPrimaryAttack = UTIL_WeaponTimeBase() + 0.25f;
    return 1;
  }
  SetThink(&CSwort::Smack);
  SetNextThink(0.2f);
#endif
  m_flNextPrimaryAttack = GetNextAttackDelay(0.25f);
  return 1;
}
