#pragma once
// The four rule sets: the story game, deathmatch, and the two games built on
// deathmatch (team play and busting).

#include "gamerules.h"

struct DeathmatchLoadout;

// Single player: nothing respawns, a dead player restarts the level and keeps
// nothing, there are no teams and no scores.
class CVeltaneRules : public CGameRules {
 public:
  CVeltaneRules();

  void Think() override {}
  int IsAllowedToSpawn(CBaseEntity *entity) override { return 1; }
  int FAllowFlashlight() override { return 1; }
  int FShouldSwitchWeapon(CBasePlayer *player, CBasePlayerItem *weapon) override;
  int GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) override;
  int IsMultiplayer() override { return 0; }
  int IsDeathmatch() override { return 0; }
  int IsCoOp() override { return 0; }
  int ClientConnected(edict_t *e, const char *name, const char *address, char reject[128]) override { return 1; }
  void InitHUD(CBasePlayer *player) override {}
  void ClientDisconnected(edict_t *e) override {}
  float FlPlayerFallDamage(CBasePlayer *player) override;
  // Framework: the suit when the level or a start gave it. Stock: nothing,
  // a library may give more (ds_amd64 hands out the suit).
  void PlayerSpawn(CBasePlayer *player) override;
  void PlayerThink(CBasePlayer *player) override {}
  int FPlayerCanRespawn(CBasePlayer *player) override { return 1; }
  float FlPlayerSpawnTime(CBasePlayer *player) override { return gpGlobals->time; }
  int AllowAutoTargetCrosshair() override;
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
  int FAllowMonsters() override { return 1; }
};

// Deathmatch: frags and deaths, respawning pick-ups, frag and time limits, the
// intermission and the map cycle, and the message of the day.
class CVeltaneMultiplay : public CGameRules {
 public:
  CVeltaneMultiplay();

  void RefreshSkillData() override;
  void Think() override;
  int IsAllowedToSpawn(CBaseEntity *entity) override { return 1; }
  int FAllowFlashlight() override;
  int FShouldSwitchWeapon(CBasePlayer *player, CBasePlayerItem *weapon) override;
  int GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) override;
  int IsMultiplayer() override { return 1; }
  int IsDeathmatch() override { return 1; }
  int IsCoOp() override { return gpGlobals->coop != 0; }
  int ClientConnected(edict_t *e, const char *name, const char *address, char reject[128]) override { return 1; }
  void InitHUD(CBasePlayer *player) override;
  void ClientDisconnected(edict_t *e) override;
  void UpdateGameMode(CBasePlayer *player) override;
  float FlPlayerFallDamage(CBasePlayer *player) override;
  int FPlayerCanTakeDamage(CBasePlayer *player, CBaseEntity *attacker) override { return 1; }
  void PlayerSpawn(CBasePlayer *player) override;
  void PlayerThink(CBasePlayer *player) override;
  int FPlayerCanRespawn(CBasePlayer *player) override { return 1; }
  float FlPlayerSpawnTime(CBasePlayer *player) override { return gpGlobals->time; }
  edict_t *GetPlayerSpawnSpot(CBasePlayer *player) override;
  int AllowAutoTargetCrosshair() override;
  int ClientCommand(CBasePlayer *player, const char *command) override { return 0; }
  int IPointsForKill(CBasePlayer *attacker, CBasePlayer *killed) override { return 1; }
  void PlayerKilled(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) override;
  void DeathNotice(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) override;
  int CanHavePlayerItem(CBasePlayer *player, CBasePlayerItem *weapon) override;
  void PlayerGotWeapon(CBasePlayer *player, CBasePlayerItem *weapon) override {}
  int WeaponShouldRespawn(CBasePlayerItem *weapon) override;
  float FlWeaponRespawnTime(CBasePlayerItem *weapon) override;
  float FlWeaponTryRespawn(CBasePlayerItem *weapon) override;
  Vector VecWeaponRespawnSpot(CBasePlayerItem *weapon) override;
  int CanHaveItem(CBasePlayer *player, CItem *item) override { return 1; }
  void PlayerGotItem(CBasePlayer *player, CItem *item) override {}
  int ItemShouldRespawn(CItem *item) override;
  float FlItemRespawnTime(CItem *item) override;
  Vector VecItemRespawnSpot(CItem *item) override;
  void PlayerGotAmmo(CBasePlayer *player, char *name, int count) override {}
  int AmmoShouldRespawn(CBasePlayerAmmo *ammo) override;
  float FlAmmoRespawnTime(CBasePlayerAmmo *ammo) override;
  Vector VecAmmoRespawnSpot(CBasePlayerAmmo *ammo) override;
  float FlHealthChargerRechargeTime() override { return 60; }
  float FlHEVChargerRechargeTime() override { return 30; }
  int DeadPlayerWeapons(CBasePlayer *player) override { return GR_PLR_DROP_GUN_ACTIVE; }
  int DeadPlayerAmmo(CBasePlayer *player) override { return GR_PLR_DROP_AMMO_ACTIVE; }
  const char *GetTeamID(CBaseEntity *entity) override { return ""; }
  int PlayerRelationship(CBaseEntity *player, CBaseEntity *target) override { return GR_NOTTEAMMATE; }
  int PlayTextureSounds() override { return 0; }
  int PlayFootstepSounds(CBasePlayer *player, float volume) override;
  int FAllowMonsters() override;
  void EndMultiplayerGame() override { GoToIntermission(); }

  virtual void ChangeLevel();
  virtual void GoToIntermission();

  // Sends the message of the day named by "motdfile" to one client.
  void SendMOTDToClient(edict_t *client);

  // What was last published as "mp_fragsleft" and "mp_timeleft".
  struct PublishedLimits {
    int fragsLeft;
    int timeLeft;
  };

 protected:
  // The frag and time limits; `scores` are the totals the frag limit is
  // measured on. True when the game ended.
  bool CheckLimits(const int *scores, int count, PublishedLimits &published);
  // The intermission: its clock and the level change at its end.
  void IntermissionThink();

  float m_flIntermissionEndTime;
  int m_iEndIntermissionButtonHit;
  // The intermission asks the engine for the level change once; the next
  // map's world installs rules of its own. (A frame may run the rules' think
  // twice.)
  bool m_bLevelChangeIssued = false;
};

// Team play: a player's team is his model; scores are kept per team.
class CVeltaneTeamplay : public CVeltaneMultiplay {
 public:
  CVeltaneTeamplay();

  int IsTeamplay() override { return 1; }
  const char *GetGameDescription() override;
  void Think() override;
  int ClientCommand(CBasePlayer *player, const char *command) override;
  void UpdateGameMode(CBasePlayer *player) override;
  void InitHUD(CBasePlayer *player) override;
  void ClientUserInfoChanged(CBasePlayer *player, char *infobuffer) override;
  const char *SetDefaultPlayerTeam(CBasePlayer *player) override;
  void ChangePlayerTeam(CBasePlayer *player, const char *teamName, int kill, int gib) override;
  void DeathNotice(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) override;
  void PlayerKilled(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) override;
  int FPlayerCanTakeDamage(CBasePlayer *player, CBaseEntity *attacker) override;
  int PlayerRelationship(CBaseEntity *player, CBaseEntity *target) override;
  int ShouldAutoAim(CBasePlayer *player, edict_t *target) override;
  int IPointsForKill(CBasePlayer *attacker, CBasePlayer *killed) override;
  const char *GetTeamID(CBaseEntity *entity) override;
  int GetTeamIndex(const char *teamName) override;
  const char *GetIndexedTeamName(int index) override;
  int IsValidTeam(const char *teamName) override;

  // The team with the fewest players; null when there is no team.
  const char *TeamWithFewestPlayers();

 private:
  void RecountTeams(bool resend);

  int m_DisableDeathMessages;
  int m_DisableDeathPenalty;
  int m_teamLimit;
  char m_szTeamList[512];
  PublishedLimits m_published;
};

// The busting game: the holder of the energy beam weapon is the only scorer
// and is worth two to whoever kills him.
class CMultiplayBusters : public CVeltaneMultiplay {
 public:
  CMultiplayBusters();

  int IsBustingGame() override { return 1; }
  void Think() override;
  int IPointsForKill(CBasePlayer *attacker, CBasePlayer *killed) override;
  int WeaponShouldRespawn(CBasePlayerItem *weapon) override;
  int CanHaveItem(CBasePlayer *player, CItem *item) override;
  int CanHavePlayerItem(CBasePlayer *player, CBasePlayerItem *weapon) override;
  void PlayerGotWeapon(CBasePlayer *player, CBasePlayerItem *weapon) override;
  void PlayerKilled(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) override;
  void DeathNotice(CBasePlayer *victim, entvars_t *killer, entvars_t *inflictor) override;
  void PlayerSpawn(CBasePlayer *player) override;
  void ClientUserInfoChanged(CBasePlayer *player, char *infobuffer) override;

  void SetPlayerModel(CBasePlayer *player, int forceBuster);

 private:
  void CheckForEgons();

  float m_flEgonCheckTime;
};

// Whether a busting player may take the entity (no weapons, no ammunition).
int BustingCanHaveItem(CBasePlayer *player, CBaseEntity *entity);

// Set from the start of the intermission until the next map's world spawns.
extern float g_flIntermissionStartTime;

// The player in a client slot, none when the slot holds no player.
CBasePlayer *PlayerInSlot(int index);
// The number of client slots that hold a player.
int CountPlayers();

// The player's name, "unconnected" when he has none.
const char *PlayerNameOrUnconnected(entvars_t *pev);
// How the log names a player: name, user id, authentication id, and his
// model in team play, else the user id again; quotes included.
void UTIL_LogIdentity(edict_t *e, char *out, size_t size);
// The player's "ScoreInfo" under `index`, to one client or (null) to all.
void SendScoreInfo(CBasePlayer *player, edict_t *to, int index);
// The player driving a vehicle, none when it runs empty.
CBasePlayer *VehicleDriver(CBaseEntity *vehicle);

// Shared by the rule sets.
// What a deathmatch player spawns with where the map gives no equipment: the
// weapons before the pistol rounds, the rounds and their carrying limit, the
// weapons after them and armour, and a buster's armour.
DeathmatchLoadout DeathmatchSpawnLoadout();
// The player's automatic weapon switch preference forbids a switch now.
bool AutoSwitchRefused(CBasePlayer *player);
// Fall damage growing with the speed beyond the safe fall speed; the fall
// speed is left reduced by the safe speed.
float FallDamageBeyondSafeSpeed(CBasePlayer *player);
