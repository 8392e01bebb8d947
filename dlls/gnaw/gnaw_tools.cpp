// Gnawfield's shovel and spanner: melee tools that swing as the crowbar does,
// with their own animations, recovery and damage.
#include "gnaw_weapons.h"

#include "gamerules.h"
#include "player.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"

namespace {

// Turns one attack into a traced blow that lands at once or on a single late retry. PrimaryAttack
// calls Swing(1) and, on a miss, schedules SwingAgain, which calls Swing(0); a hit can schedule
// Smack for the dent. Both use the entity's one think slot, so the later replaces the earlier.
// Think times follow gpGlobals->time, the other timers ToolNow.
constexpr float kToolRetryDelay = 0.1f;
constexpr float kToolSmackDelay = 0.2f;
constexpr float kToolRestedAfter = 1;  // a blow this long past the recovery is fresh

const BrennToolSwing kShovelSwing = {2, {4, 5}, {3, 6, 8}, false, 0.5f, 0.25f, 1.6f, 1.2f, 0.6f};
// Hits go by parity here, so the third hit animation is never reached.
const BrennToolSwing kSpannerSwing = {5, {1, 2}, {1, 2, 2}, true, 0.4f, 0.2f, 1.2f, 0.8f, 0.4f};

float ToolNow() { return UTIL_WeaponTimeBase(); }
float ToolIdle(CBasePlayer *player) { return UTIL_SharedRandomFloat(player->m_iRandomSeed, 10, 15); }

}  // namespace

// Their sounds are the crowbar's, which the weapon precache always registers.
void CBrennTool::Precache() {
  const BrennWeaponRow &row = Row();
  g_engfuncs.precache_model(row.viewModel);
  g_engfuncs.precache_model(row.worldModel);
  g_engfuncs.precache_model(row.playerModel);
}

void CBrennTool::Holster(int) {
  m_pPlayer->m_flNextAttack = ToolNow() + 0.5f;
  SendWeaponAnim(Tuning().holsterAnim, 1, 0);
}

void CBrennTool::PrimaryAttack() {
  if (Swing(1)) return;
  SetThink(SwingAgainHandler());
  pev->nextthink = gpGlobals->time + kToolRetryDelay;
}

void CBrennTool::DentWall() { DecalGunshot(&m_trHit, BULLET_PLAYER_CROWBAR); }

void CWeaponBrennShovel::SwingAgain() { Swing(0); }
void CWeaponBrennShovel::Smack() { DentWall(); }
void CWeaponBrennSpanner::SwingAgain() { Swing(0); }
void CWeaponBrennSpanner::Smack() { DentWall(); }

int CBrennTool::Swing(int first) {
  CBasePlayer *player = m_pPlayer;
  const BrennToolSwing &swing = Tuning();
  Vector source, end;
  TraceResult tr = MeleeReach(player, &source, &end);

  if (tr.fraction >= 1.0f) {
    // A retry that misses too does nothing: the first pass already played the miss and set the
    // recovery.
    if (!first) return 0;
    // The extra count repeats an animation: after a miss that played entry 1 and left 4, it makes
    // 5, which picks entry 1 again.
    if (RANDOM_FLOAT(0, 1) <= 0.25f) ++m_iSwing;
    SendWeaponAnim(swing.missAnims[m_iSwing % 2], 1, 0);
    ++m_iSwing;
    m_flNextPrimaryAttack = ToolNow() + swing.missRecovery;
    player->SetAnimation(PLAYER_ATTACK1);
    m_flTimeWeaponIdle = ToolNow() + ToolIdle(player);
    EMIT_SOUND_DYN(player->edict(), CHAN_WEAPON, "weapons/cbar_miss1.wav", 1, ATTN_NORM, 0, 94 + RANDOM_LONG(0, 15));
    return 0;
  }

  if (swing.hitByCounter) {
    SendWeaponAnim(swing.hitAnims[m_iSwing % 2], 1, 0);
    ++m_iSwing;
  } else {
    SendWeaponAnim(swing.hitAnims[RANDOM_LONG(0, 2)], 1, 0);
  }
  player->SetAnimation(PLAYER_ATTACK1);

  // Must come before the recovery is renewed below. A late retry follows a miss that just pushed
  // that time ahead, so outside multiplayer it gets the repeated factor.
  const float factor =
      BrennBlowFactor(m_flNextPrimaryAttack, swing.multiplayerFactor, swing.freshFactor, swing.repeatedFactor);
  // Zero still reports a hit, so PrimaryAttack sets no retry, but recovery, dent and idle time are
  // left alone.
  if (!CrowbarBlow(player, tr, source, end, gSkillData.sk_plr_crowbar * factor, &m_trHit)) return 1;

  m_flNextPrimaryAttack = ToolNow() + swing.hitRecovery;
  SetThink(SmackHandler());
  pev->nextthink = gpGlobals->time + kToolSmackDelay;
  m_flTimeWeaponIdle = ToolNow() + ToolIdle(player);
  return 1;
}

float BrennBlowFactor(float nextAttack, float multiplayer, float fresh, float repeated) {
  if (g_pGameRules && g_pGameRules->IsMultiplayer()) return multiplayer;
  // With recovery ending at 10.0, a blow at 10.8 is repeated and one at 11.2 is fresh.
  return ToolNow() > nextAttack + kToolRestedAfter ? fresh : repeated;
}

const BrennToolSwing &CWeaponBrennShovel::Tuning() const { return kShovelSwing; }
const BrennToolSwing &CWeaponBrennSpanner::Tuning() const { return kSpannerSwing; }

void CWeaponBrennShovel::WeaponIdle() {
  if (m_flTimeWeaponIdle > ToolNow()) return;
  const float r = UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 0, 1);
  int anim;
  if (r > 0.9f) {
    anim = 9;
    m_flTimeWeaponIdle = ToolNow() + 5.3333335f;
  } else if (r > 0.5f) {
    anim = 0;
    m_flTimeWeaponIdle = ToolNow() + 2.3333333f;
  } else {
    anim = 10;
    m_flTimeWeaponIdle = ToolNow() + 5.3333335f;
  }
  SendWeaponAnim(anim, 1, 0);
}

void CWeaponBrennSpanner::WeaponIdle() {
  if (m_flTimeWeaponIdle > ToolNow()) return;
  // Sends no animation; it only puts the next check 5 to 10 s ahead.
  m_flTimeWeaponIdle = ToolNow() + UTIL_SharedRandomFloat(m_pPlayer->m_iRandomSeed, 5, 10);
}
