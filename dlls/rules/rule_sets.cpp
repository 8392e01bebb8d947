// The single-player rules, and what the other rule sets share with them.
#include "rule_sets.h"

#include "items.h"
#include "player.h"
#include "skilldata.h"
#include "util.h"
#include "weapons.h"

namespace {
Vector OriginOf(CBaseEntity *entity) { return entity ? entity->pev->origin : Vector(0, 0, 0); }
}  // namespace

bool AutoSwitchRefused(CBasePlayer *player) {
  constexpr int kAttackButtons = IN_ATTACK | IN_ATTACK2;
  if (player->m_iAutoWeaponSwitch == 0) return true;
  return player->m_iAutoWeaponSwitch == 2 && (player->m_afButtonLast & kAttackButtons);
}

float FallDamageBeyondSafeSpeed(CBasePlayer *player) {
  constexpr float kDamagePerSpeed = 100.0f / (1024.0f - PLAYER_MAX_SAFE_FALL_SPEED);
  player->m_flFallVelocity -= PLAYER_MAX_SAFE_FALL_SPEED;
  return player->m_flFallVelocity * kDamagePerSpeed;
}

CVeltaneRules::CVeltaneRules() {
  g_engfuncs.server_command("exec spserver.cfg\n");
  RefreshSkillData();
}

// The stock single player spawns with what the level gives him.
VT_REPLACEABLE void CVeltaneRules::PlayerSpawn(CBasePlayer *) {}

// The new weapon itself is not compared in the story game.
int CVeltaneRules::FShouldSwitchWeapon(CBasePlayer *player, CBasePlayerItem *weapon) {
  if (!player->m_pActiveItem) return 1;
  if (AutoSwitchRefused(player)) return 0;
  return player->m_pActiveItem->CanHolster();
}

// Only a weapon that is used up gives way to the next best one.
int CVeltaneRules::GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) {
  if (!current || !(current->iFlags() & ITEMFLAG_USED_UP)) return 0;
  return HLGetNextBestWeapon(player, current);
}

float CVeltaneRules::FlPlayerFallDamage(CBasePlayer *player) { return FallDamageBeyondSafeSpeed(player); }

int CVeltaneRules::AllowAutoTargetCrosshair() { return g_iSkillLevel == 1; }

Vector CVeltaneRules::VecWeaponRespawnSpot(CBasePlayerItem *weapon) { return OriginOf(weapon); }
Vector CVeltaneRules::VecItemRespawnSpot(CItem *item) { return OriginOf(item); }
Vector CVeltaneRules::VecAmmoRespawnSpot(CBasePlayerAmmo *ammo) { return OriginOf(ammo); }
