#pragma once
// The game object of every connected client: a monster that the engine moves
// from the client's commands and that thinks around every movement step.

#include "basemonster.h"
#include "util.h"

class CBasePlayerItem;

// Bits of m_afPhysicsFlags.
enum {
  PFLAG_ONTRAIN = 2,
  PFLAG_ONBARNACLE = 4,
  PFLAG_DUCKING = 8,
  PFLAG_USING = 16,
  PFLAG_OBSERVER = 32,
};

// Bits of flags the player reads.
enum { FL_DUCKING = 0x4000, FL_FROZEN = 0x1000, FL_PROXY = 0x100000, FL_WATERJUMP = 0x800 };
enum { FL_SPECTATOR = 0x4000000 };

// Buttons of a user command the player reads (the weapons read the rest).
enum {
  IN_JUMP = 2,
  IN_DUCK = 4,
  IN_FORWARD = 8,
  IN_BACK = 16,
  IN_USE = 32,
  IN_MOVELEFT = 0x200,
  IN_MOVERIGHT = 0x400,
  IN_SCORE = 0x8000,
};

// Body animation requests.
enum PLAYER_ANIM { PLAYER_IDLE, PLAYER_WALK, PLAYER_JUMP, PLAYER_SUPERJUMP, PLAYER_DIE, PLAYER_ATTACK1 };

// Falls at this speed punch the view; above the safe speed they hurt.
constexpr float PLAYER_FALL_PUNCH_THRESHOLD = 350;
constexpr float PLAYER_MAX_SAFE_FALL_SPEED = 580;

// Air a surfacing player takes in, and the first drowning blow less one.
constexpr float PLAYER_AIR_TIME = 12;
constexpr float PLAYER_FIRST_DROWN_DAMAGE = 2;

// The suit's sentences may repeat at once with this no-repeat time.
enum { SUIT_REPEAT_OK = 0 };
enum { EF_DIMLIGHT = 8 };

enum { DEAD_RESPAWNABLE = 3 };
// The observer mode a new observer starts in.
enum { OBS_ROAMING = 3 };

// Parts of the HUD a player may hide.
enum { HIDEHUD_WEAPONS = 1, HIDEHUD_FLASHLIGHT = 2, HIDEHUD_ALL = 4, HIDEHUD_HEALTH = 8 };

// m_iTrain: the speed step and whether the HUD must hear of it.
enum { TRAIN_ACTIVE = 0x80, TRAIN_NEW = 0xC0 };
enum { TRAIN_OFF, TRAIN_NEUTRAL, TRAIN_SLOW, TRAIN_MEDIUM, TRAIN_FAST, TRAIN_BACK };

enum {
  MAX_ITEMS = 5,
  CSUITPLAYLIST = 4,
  CSUITNOREPEAT = 32,
  MAX_PLAYER_ITEM_TYPES = kItemSlots,
  MAX_PLAYER_AMMO_SLOTS = 32,
  TEAM_NAME_LENGTH = 16,
};

// Damage bits shown on the HUD, and those that keep working over time.
enum { DMG_SHOWNHUD = 0x774118, DMG_TIMEBASED_MASK = static_cast<int>(0xFFFFC000) };

class CBasePlayer : public CBaseMonster {
 public:
  EHANDLE m_hObservedTarget;
  float m_flObserverInputTime;
  int m_iObservedWeapon;
  int m_iLastObserverMode;
  int m_iRandomSeed;
  int m_iTargetVolume;
  int m_iWeaponVolume;
  int m_iExtraSoundTypes;
  int m_iWeaponFlash;
  float m_flExtraSoundEndTime;
  float m_flFlashLightTime;
  int m_iFlashBattery;
  int m_afButtonLast;
  int m_afButtonPressed;
  int m_afButtonReleased;
  float m_flFallVelocity;
  int m_rgItems[MAX_ITEMS];
  int m_fWeaponListSent;
  int m_afPhysicsFlags;
  float m_flNextSuicideTime;
  float m_flTimeStepSound;
  float m_flTimeWeaponIdle;
  float m_flSwimTime;
  float m_flDuckTime;
  float m_flWallJumpTime;
  float m_flSuitUpdate;
  int m_rgSuitPlayList[CSUITPLAYLIST];
  int m_iSuitPlayNext;
  int m_rgiSuitNoRepeat[CSUITNOREPEAT];
  float m_rgflSuitNoRepeatTime[CSUITNOREPEAT];
  int m_lastDamageAmount;
  float m_tbdPrev;
  float m_flGeigerRange;
  float m_flNextGeigerTime;
  int m_iGeigerRangeSent;
  int m_iStepSide;
  int m_idrowndmg;
  int m_idrownrestored;
  int m_bitsHUDDamage;
  int m_fInitHUD;  // saved as a boolean: 4 bytes
  int m_fGameHUDDone;
  int m_iTrain;
  int m_fCurWeaponSent;
  EHANDLE m_pTank;
  float m_flDeathTime;
  int m_fSilent;
  int m_fLongJump;  // saved as a boolean: 4 bytes
  float m_tSneaking;
  int m_iHealthSent;
  int m_iArmorSent;
  int m_iHideHUD;
  int m_iHideHUDSent;
  int m_iFOV;
  int m_iFOVSent;
  CBasePlayerItem *m_rgpPlayerItems[MAX_PLAYER_ITEM_TYPES];
  CBasePlayerItem *m_pActiveItem;
  CBasePlayerItem *m_pActiveItemSent;
  CBasePlayerItem *m_pLastItem;
  int m_rgAmmo[MAX_PLAYER_AMMO_SLOTS];
  int m_rgAmmoSent[MAX_PLAYER_AMMO_SLOTS];
  Vector m_vecAutoAimAngles;
  int m_fAutoAimOnTarget;
  int m_iDeathCount;
  float m_flDeathAnimTime;
  int m_iCrosshairSentX;
  int m_iCrosshairSentY;
  int m_iSprayFrames;
  float m_flNextSprayTime;
  char m_szTeam[TEAM_NAME_LENGTH];
  char m_szWeaponAnimSuffix[32];
  float m_flChargeStartTime;
  float m_flAmmoChargeTime;
  float m_flAmmoBurnTime;
  float m_flAftershockTime;  // when the gauss crackles after a shot; 0 = not
  int m_iStatusValues[3];
  float m_flNextStatusBarTime;
  float m_flStatusHoldTime;
  char m_szStatusText0[128];
  char m_szStatusText1[128];
  float m_flNextChatTime;
  int m_iAutoWeaponSwitch;
  Vector m_vecAliveAngles;
  edict_t *m_pentSoundRoom;
  float m_flSoundRoomType;
  float m_flSoundRoomRange;
#ifdef VT_FRAMEWORK
  float m_flNextNameDisplay;  // not before then: the name of the player under the crosshair
#endif

  static TYPEDESCRIPTION m_playerSaveData[38];

  // --- overrides, in slot order ---
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  int Classify() override;
#ifdef VT_FRAMEWORK
  // A player bleeds only where the server allows blood, if the library says so.
  int BloodColor() override;
#endif
  void StartSneaking() override { m_tSneaking = gpGlobals->time - 1; }
  void StopSneaking() override { m_tSneaking = gpGlobals->time + 30; }
  int IsSneaking() override { return m_tSneaking <= gpGlobals->time; }
  int IsAlive() override { return pev->deadflag == DEAD_NO && pev->health > 0; }
  int IsPlayer() override { return 1; }
  int IsNetClient() override { return 1; }
  const char *TeamID() override;
  Vector BodyTarget(const Vector &from) override;
  int Illumination() override;
  int ShouldFadeOnDeath() override { return 0; }
  Vector GetGunPosition() override { return pev->origin + pev->view_ofs; }

  // --- the player's own slots, after the monster's ---
  virtual void Jump();
  virtual void Duck();
  virtual void PreThink();
  virtual void PostThink();
  virtual void UpdateClientData();
  virtual void ImpulseCommands();

  // HUD updates.
  void ForceClientDllUpdate();
  void SendAmmoUpdate();
  void InitStatusBar();
  void UpdateStatusBar();

  // Impulses: the flashlight, the spray, the logo and the cheats.
  void CheatImpulseCommands(int impulse);
  // An impulse of the line's own, answered before the cheats: whether it was
  // one (the stock line has none); and a cheat impulse of its own.
  bool OwnImpulse(int impulse);
  void OwnCheatImpulse(int impulse);
  // Impulse 102's gift to a cheating player (Quillary's: its heavy weapons).
  void CheatGift();
  int FlashlightIsOn() { return (pev->effects & EF_DIMLIGHT) != 0; }
  void FlashlightTurnOn();
  void FlashlightTurnOff();
  CBaseEntity *FindEntityForward(CBaseEntity *entity);

  // Small services.
  int HasWeapons();
  int IsOnLadder() { return pev->movetype == MOVETYPE_FLY; }
  void EnableControl(int enable);
  // What a player frozen in place does beyond the freeze: the stock line's
  // keeps moving as he went, the framework's stops.
  void StopWhenFrozen();
  void SetCustomDecalFrames(int frames);
  int GetCustomDecalFrames() { return m_iSprayFrames; }
  void SetPrefsFromUserinfo(char *infobuffer);
  void SetDuckedHull();

  // Inventory.
  int AddPlayerItem(CBasePlayerItem *item) override;
  int GiveAmmo(int amount, const char *name, int max) override;
  int RemovePlayerItem(CBasePlayerItem *item, int callHolster);
  void GiveNamedItem(const char *className);
  void DropPlayerItem(const char *itemName);
  void SelectItem(const char *itemName);
  void SelectLastItem();
  void RemoveAllItems(int removeSuit);
  int HasPlayerItem(CBasePlayerItem *item);
  int HasPlayerItemFromID(int id);
  int SwitchWeapon(CBasePlayerItem *weapon);
  int GetAmmoIndex(const char *name);
#ifdef VT_FRAMEWORK
  // Takes `amount` of the named ammunition (all of it for 0 or less); answers
  // its id, -1 for an unknown name, or the amounts -1 and -3 themselves.
  int RemoveAmmo(const char *name, int amount);
  // Takes the weapons whose id bits `keep` lacks (bit 0: the suit as well)
  // and the amounts of the twelve strip ammunition types, as RemoveAmmo does.
  void RemoveItems(int keep, int bullets, int magnum, int shotgun, int crossbow, int argrenades, int rockets,
                   int uranium, int satchels, int snarks, int tripmines, int handgrenades, int hornets);
#endif
  int AmmoInventory(int index);
#ifndef VT_OLDER_BASE
  void TabulateAmmo();  // the carried counts that the client's prediction reads
#endif
  // The suit's charge in percent, unrounded.
  float ArmorPercent() const;
  // Brings the counts the client's prediction reads up to date (nothing on
  // the older base, which predicts no weapon).
  void TabulatePredictedAmmo();
  void PackDeadPlayerItems();

  // The weapon in hand, around each movement step.
  void ItemPreFrame();
  void ItemPostFrame();
  void CountDownWeaponTimers();

  // Aim.
  Vector GetAutoaimVector(float cone);
  Vector AutoaimDeflection(const Vector &source, float distance, float cone);
  void ResetAutoaim();

  // Thinking around the movement step.
  void WaterMove();
  void CheckTimeBasedDamage();
  int HasSuit() const;
  // A library may hand out a suit without the suit's functions (a plain
  // suit): in single player it takes no armour or long-jump module, the
  // chargers refuse it, and neither the geiger counter nor the voice works.
  // The stock suit is never plain.
  bool WearsPlainSuit() const;
  // Whether the suit worn serves: armour, chargers, long jump, geiger counter.
  bool SuitServes() const;
  // The suit pick-up's touch (its spawn flags): whether it was taken.
  int PutOnSuit(int spawnflags);
  // What a library changes on an entity it gives by name, before its spawn.
  void PrepareGivenItem(entvars_t *item);
  void SetSuitUpdate(const char *name, int group, int noRepeatTime);
  void CheckSuitUpdate();
  void UpdateGeigerCounter();
  void UpdatePlayerSound();
  void PlayerUse();
  // The object within `range` that he aims at and may use as `usable` caps
  // say, found before the search around him (none on the stock line), and
  // whether the search around him passes over an object of the caps.
  CBaseEntity *UseTargetAimedAt(float range, int usable);
  static bool UseSearchSkips(int caps);
  // A spectator's think, ended before the suit and the buttons: whether it
  // ended (never on the stock line).
  bool SpectatorThinkEnded();
  // The word the manned tank hears every frame while he holds its controls
  // (the framework's tanks need none), and what a press of the use key does
  // meanwhile (the framework's lets go of them).
  void KeepTankManned(CBaseEntity *tank);
  void UseWhileManning();
  static int TrainSpeed(int speed, int max);

  // Damage and death.
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void DeathSound() override;
  void AddPoints(int score, int allow_negative) override;
  void AddPointsToTeam(int score, int allow_negative) override;
  int FBecomeProne() override;
  void BarnacleVictimBitten(entvars_t *barnacle) override;
  void BarnacleVictimReleased() override;
  VT_EXPORT void PlayerDeathThink();
  // The death think's end once he is respawned: he thinks no more.
  void EndDeathThink();
  void StartDeathCam();
  // The death's red, or its lifting (where the library's data marks a death
  // so).
  void SendDeathFade(bool dying);
  // The name and health of the player under the crosshair (the stock line
  // shows none), and a new life's: shown at once.
  void ShowNameUnderCrosshair();
  void RestartNameDisplay();
  // Whether the suit's alarm sounds at his death (always on the stock line).
  bool DeathAlarmSounds();
  // The red flash of a blow that got through the armour (none on the stock
  // line).
  void FlashHurt(float damage);
  void SetAnimation(PLAYER_ANIM animation);

  // Observers.
  void StartObserver(const Vector &position, const Vector &viewAngle);
  void StopObserver();
  void Observer_SetMode(int mode);
  void Observer_FindNextPlayer(bool reverse);
  void Observer_HandleButtons();
  void Observer_CheckTarget();
  void Observer_CheckProperties();
  // Lets go of the gun he mans and of the train or vehicle he drives: he died
  // or left the game.
  void LetGoOfControls();

 private:
  int DriveTrain();
  // Gives up the controls of the train or vehicle he stands on (none: only
  // his own side).
  void LeaveTrain(CBaseEntity *train);
  void SuitWarnings(int type, float healthBefore, bool taken);
};

// The client's weapon display emptied: no weapon, no clip.
void SendNoCurrentWeapon(CBasePlayer *player);

// Whether the water the player stands in is deep enough to swim in (not to
// walk or jump). The framework's walk content is deep but walked in.
inline bool PlayerSwims(const entvars_t *pev) {
#ifdef VT_FRAMEWORK
  if (pev->watertype == CONTENTS_WALK) return false;
#endif
  return pev->waterlevel >= 2;
}

// Whether the content the player is in holds water to drown, burn or splash
// in: the framework's float, swim and walk contents do not.
inline bool PlayerContentIsWater(const entvars_t *pev) {
#ifdef VT_FRAMEWORK
  if (pev->watertype <= CONTENTS_FLOAT) return false;
#endif
  return true;
}

// Whether the player's head is under water, where a firearm only clicks: in
// the framework not in its float, swim and walk contents, however deep.
inline bool HeadUnderWater(const entvars_t *pev) { return pev->waterlevel == 3 && PlayerContentIsWater(pev); }

// The spot a player enters the level at: a spawn point, or the world when the
// level has none.
edict_t *EntSelectSpawnPoint(CBaseEntity *player);
int IsSpawnPointValid(CBaseEntity *player, CBaseEntity *spot);

extern edict_t *g_pLastSpawn;
extern int g_ulModelIndexPlayer;
// Set until the first player's HUD was initialised.
extern int gInitHUD;
// Set while the map's title is to be shown.
extern int gDisplayTitle;
