#pragma once
// Every rule that differs between single player, deathmatch, team play and
// the busting game sits behind one object, g_pGameRules: the rest of the game
// asks it and never tests the game mode itself.

#include "cbase.h"

class CBasePlayer;
class CBasePlayerItem;
class CBasePlayerAmmo;
class CItem;

// Answers of the rules, as plain numbers.
enum {
  GR_NOTTEAMMATE = 0,
  GR_TEAMMATE = 1,
};
enum {
  GR_WEAPON_RESPAWN_YES = 1,
  GR_WEAPON_RESPAWN_NO = 2,
  GR_AMMO_RESPAWN_YES = 3,
  GR_AMMO_RESPAWN_NO = 4,
  GR_ITEM_RESPAWN_YES = 5,
  GR_ITEM_RESPAWN_NO = 6,
  GR_PLR_DROP_GUN_ALL = 7,
  GR_PLR_DROP_GUN_ACTIVE = 8,
  GR_PLR_DROP_GUN_NO = 9,
  GR_PLR_DROP_AMMO_ALL = 10,
  GR_PLR_DROP_AMMO_ACTIVE = 11,
  GR_PLR_DROP_AMMO_NO = 12,
};

// The interface; its virtual slots are part of what other libraries build on,
// so the order below is fixed.
class CGameRules {
 public:
  virtual ~CGameRules() = default;

  virtual void RefreshSkillData();
  virtual void Think() = 0;
  virtual int IsAllowedToSpawn(CBaseEntity *entity) = 0;
  virtual int FAllowFlashlight() = 0;
  virtual int FShouldSwitchWeapon(CBasePlayer *player, CBasePlayerItem *weapon) = 0;
  virtual int GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) = 0;
  virtual int IsMultiplayer() = 0;
  virtual int IsDeathmatch() = 0;
  virtual int IsTeamplay() { return 0; }
  virtual int IsCoOp() = 0;
  virtual const char *GetGameDescription();
  virtual int ClientConnected(edict_t *e, const char *name, const char *address, char reject[128]) = 0;
  virtual void InitHUD(CBasePlayer *player) = 0;
  virtual void ClientDisconnected(edict_t *e) = 0;
  virtual void UpdateGameMode(CBasePlayer *player) {}
  virtual float FlPlayerFallDamage(CBasePlayer *player) = 0;
  virtual int FPlayerCanTakeDamage(CBasePlayer *player, CBaseEntity *attacker) { return 1; }
  virtual int ShouldAutoAim(CBasePlayer *player, edict_t *target) { return 1; }
  virtual void PlayerSpawn(CBasePlayer *player) = 0;
  virtual void PlayerThink(CBasePlayer *player) = 0;
  virtual int FPlayerCanRespawn(CBasePlayer *player) = 0;
  virtual float FlPlayerSpawnTime(CBasePlayer *player) = 0;
  virtual edict_t *GetPlayerSpawnSpot(CBasePlayer *player);
  virtual int AllowAutoTargetCrosshair() { return 1; }
  virtual int ClientCommand(CBasePlayer *player, const char *command) { return 0; }
  virtual void ClientUserInfoChanged(CBasePlayer *player, char *infobuffer);
  virtual int IPointsForKill(CBasePlayer *attacker, CBasePlayer *killed) = 0;
  virtual void PlayerKilled(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) = 0;
  virtual void DeathNotice(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) = 0;
  virtual int CanHavePlayerItem(CBasePlayer *player, CBasePlayerItem *weapon);
  virtual void PlayerGotWeapon(CBasePlayer *player, CBasePlayerItem *weapon) = 0;
  virtual int WeaponShouldRespawn(CBasePlayerItem *weapon) = 0;
  virtual float FlWeaponRespawnTime(CBasePlayerItem *weapon) = 0;
  virtual float FlWeaponTryRespawn(CBasePlayerItem *weapon) = 0;
  virtual Vector VecWeaponRespawnSpot(CBasePlayerItem *weapon) = 0;
  virtual int CanHaveItem(CBasePlayer *player, CItem *item) = 0;
  virtual void PlayerGotItem(CBasePlayer *player, CItem *item) = 0;
  virtual int ItemShouldRespawn(CItem *item) = 0;
  virtual float FlItemRespawnTime(CItem *item) = 0;
  virtual Vector VecItemRespawnSpot(CItem *item) = 0;
  virtual int CanHaveAmmo(CBasePlayer *player, const char *name, int maxCarry);
  virtual void PlayerGotAmmo(CBasePlayer *player, char *name, int count) = 0;
  virtual int AmmoShouldRespawn(CBasePlayerAmmo *ammo) = 0;
  virtual float FlAmmoRespawnTime(CBasePlayerAmmo *ammo) = 0;
  virtual Vector VecAmmoRespawnSpot(CBasePlayerAmmo *ammo) = 0;
  virtual float FlHealthChargerRechargeTime() = 0;
  virtual float FlHEVChargerRechargeTime() { return 0; }
  virtual int DeadPlayerWeapons(CBasePlayer *player) = 0;
  virtual int DeadPlayerAmmo(CBasePlayer *player) = 0;
  virtual const char *GetTeamID(CBaseEntity *entity) = 0;
  virtual int PlayerRelationship(CBaseEntity *player, CBaseEntity *target) = 0;
  virtual int GetTeamIndex(const char *teamName) { return -1; }
  virtual const char *GetIndexedTeamName(int index) { return ""; }
  virtual int IsValidTeam(const char *teamName) { return 1; }
  virtual void ChangePlayerTeam(CBasePlayer *player, const char *teamName, int kill, int gib) {}
  virtual const char *SetDefaultPlayerTeam(CBasePlayer *player) { return ""; }
  virtual int PlayTextureSounds() { return 1; }
  virtual int PlayFootstepSounds(CBasePlayer *player, float volume) { return 1; }
  virtual int FAllowMonsters() = 0;
  virtual void EndMultiplayerGame() {}
  virtual int IsBustingGame() { return 0; }
};

// A new rule set chosen by the game configuration and the engine's globals.
CGameRules *InstallGameRules();

// Switches the player to the best other weapon it holds; 1 when it switched.
int HLGetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current);

extern CGameRules *g_pGameRules;

// Whether rules are installed and they are those of a multiplayer game.
inline bool IsMultiplayerGame() { return g_pGameRules && g_pGameRules->IsMultiplayer(); }
// 1 while the team-play rules are installed.
extern int g_teamplay;

// Outside team play everyone is on one side; an empty name is on none.
bool UTIL_TeamsMatch(const char *team1, const char *team2);
int UTIL_GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current);

// In the busting game the player holding the energy beam weapon takes no
// ammunition pick-ups.
int IsPlayerBusting(CBaseEntity *entity);
