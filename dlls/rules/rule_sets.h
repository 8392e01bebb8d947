#pragma once
// The four rule sets. Until each gets its own rules they answer the mode
// questions truly and everything else plainly.

#include "gamerules.h"

// The plain answers every rule set gives until it has rules of its own: the
// story game's, for a player who keeps nothing and where nothing respawns.
class CPlainRules : public CGameRules {
 public:
  void Think() override {}
  int IsAllowedToSpawn(CBaseEntity *entity) override { return 1; }
  int FShouldSwitchWeapon(CBasePlayer *player, CBasePlayerItem *weapon) override;
  int GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) override { return 0; }
  int ClientConnected(edict_t *e, const char *name, const char *address, char reject[128]) override { return 1; }
  void InitHUD(CBasePlayer *player) override {}
  void ClientDisconnected(edict_t *e) override {}
  float FlPlayerFallDamage(CBasePlayer *player) override { return 0; }
  void PlayerSpawn(CBasePlayer *player) override {}
  void PlayerThink(CBasePlayer *player) override {}
  int FPlayerCanRespawn(CBasePlayer *player) override { return 1; }
  float FlPlayerSpawnTime(CBasePlayer *player) override { return gpGlobals->time; }
  int IPointsForKill(CBasePlayer *attacker, CBasePlayer *killed) override { return 1; }
  void PlayerKilled(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) override {}
  void DeathNotice(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) override {}
  void PlayerGotWeapon(CBasePlayer *player, CBasePlayerItem *weapon) override {}
  int WeaponShouldRespawn(CBasePlayerItem *weapon) override { return GR_WEAPON_RESPAWN_NO; }
  float FlWeaponRespawnTime(CBasePlayerItem *weapon) override { return -1; }
  float FlWeaponTryRespawn(CBasePlayerItem *weapon) override { return 0; }
  Vector VecWeaponRespawnSpot(CBasePlayerItem *weapon) override;
  int CanHaveItem(CBasePlayer *player, CItem *item) override { return 1; }
  void PlayerGotItem(CBasePlayer *player, CItem *item) override {}
  int ItemShouldRespawn(CItem *item) override { return GR_ITEM_RESPAWN_NO; }
  float FlItemRespawnTime(CItem *item) override { return -1; }
  Vector VecItemRespawnSpot(CItem *item) override;
  void PlayerGotAmmo(CBasePlayer *player, char *name, int count) override {}
  int AmmoShouldRespawn(CBasePlayerAmmo *ammo) override { return GR_AMMO_RESPAWN_NO; }
  float FlAmmoRespawnTime(CBasePlayerAmmo *ammo) override { return -1; }
  Vector VecAmmoRespawnSpot(CBasePlayerAmmo *ammo) override;
  float FlHealthChargerRechargeTime() override { return 0; }
  int DeadPlayerWeapons(CBasePlayer *player) override { return GR_PLR_DROP_GUN_NO; }
  int DeadPlayerAmmo(CBasePlayer *player) override { return GR_PLR_DROP_AMMO_NO; }
  const char *GetTeamID(CBaseEntity *entity) override { return ""; }
  int PlayerRelationship(CBaseEntity *player, CBaseEntity *target) override { return GR_NOTTEAMMATE; }
};

// Single player.
class CVeltaneRules : public CPlainRules {
 public:
  CVeltaneRules();

  int FAllowFlashlight() override { return 1; }
  int IsMultiplayer() override { return 0; }
  int IsDeathmatch() override { return 0; }
  int IsCoOp() override { return 0; }
  int FAllowMonsters() override { return 1; }
};

// Deathmatch.
class CVeltaneMultiplay : public CPlainRules {
 public:
  CVeltaneMultiplay();

  int FAllowFlashlight() override;
  int IsMultiplayer() override { return 1; }
  int IsDeathmatch() override { return 1; }
  int IsCoOp() override { return gpGlobals->coop != 0; }
  int FAllowMonsters() override;
};

// Team play.
class CVeltaneTeamplay : public CVeltaneMultiplay {
 public:
  int IsTeamplay() override { return 1; }
  const char *GetGameDescription() override { return "VT Teamplay"; }
};

// The busting game.
class CMultiplayBusters : public CVeltaneMultiplay {
 public:
  int IsBustingGame() override { return 1; }
};
