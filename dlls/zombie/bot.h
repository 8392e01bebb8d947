#pragma once
// The zombie modification's bots: players on fake clients that the server
// drives, the slots that bring them back after a map change, their settings
// (bot.cfg, the "bot" variable, client commands) and the bot camera.
#include <cstddef>

#include "cbase.h"
#include "player.h"

// Settings, one copy per server.
extern int f_botskill;      // default skill of new bots, 1 best .. 5 worst
extern int f_Observer;      // bots do not choose human players as enemies
extern int f_botdontshoot;  // bots look for no enemy at all
extern int max_bots;        // the quota: bots are added while fewer players can take damage
extern int min_bots;        // set and reported by bot.cfg only
extern float bot_check_time;

constexpr int kBotSlots = 32;
constexpr int kFakeClientFlag = 8192;  // entvars_t::flags of a fake client's player

// Buttons of a movement command.
enum BotButton { kBotAttack = 1, kBotJump = 2, kBotDuck = 4, kBotForward = 8, kBotUse = 32, kBotAttack2 = 2048 };

// Where a slot stands toward the next map.
enum class BotSlotState : int {
  kIdle,        // its bot plays (or the slot is free)
  kHeld,        // its bot is to be made again on the next map
  kRecreating,  // its bot is being made again
};

// Which way a bot climbs the ladder it is on.
enum class BotLadder : int { kOff, kUp, kDown };
// Which way a stuck bot turns while it wanders.
enum class BotWanderTurn : int { kLeft, kRight };

// A bot's slot: outlives its bot, so the bot comes back after a map change.
struct BotSlot {
  bool in_use;
  BotSlotState state;
  char skin[17];
  char name[32];
  char skill[8];
  EHANDLE player;
};
extern BotSlot bot_respawn[kBotSlots];

// Makes a bot; any argument may be null or empty (a built-in skin, its name,
// the default skill).
void BotCreate(const char *skin, const char *name, const char *skill);
// A bot's name: printable characters without blanks or double quotes, cut to
// fit `size`.
void BotCleanName(const char *name, char *out, size_t size);
// The skill a bot gets: the text's number when it is 1..5, else the default.
int BotSkillOf(const char *text);
// The skill index a table row is chosen by: the skill clamped to 1..5, less 1.
int BotSkillIndex(int skill);

// The scale of the aim error at that distance.
float BotAimErrorScale(float distance);

// One bot.cfg line as it is read: leading blanks skipped, tabs and runs of
// blanks one blank, ended by a line feed, a carriage return or both (a lone
// carriage return leaves the next line whole), at most 79 characters. `pos`
// moves past it.
constexpr size_t kBotLineLength = 79;
void BotReadLine(const char *text, size_t length, size_t *pos, char (&line)[kBotLineLength + 1]);
// A line split at single blanks into a command and up to three arguments
// (the third is the rest of the line).
struct BotWords {
  char word[4][kBotLineLength + 1];
  int count;
  // The argument, or null when the line has none there.
  const char *arg(int i) const { return i < count ? word[i] : nullptr; }
};
void BotSplitLine(const char *line, BotWords *words);

// Steps of the server frame, in the frame's order.
void BotFrameBeforeRules();   // think, camera release at game over, new map, re-creation
void BotFrameBetweenRules();  // bot.cfg lines, the "bot" variable
void BotFrameAfter();         // the poll reset, the quota, the previous frame's time
// The multiplayer level change: cameras ended, bots kicked for re-creation.
void BotLevelChange();
// Client commands of the bots ("addbot", settings, "botcam", "nobotcam").
bool BotClientCommand(edict_t *e, const char *command);
// The spawn of a player drops his bot camera.
void BotPlayerSpawned(CBasePlayer *player);
// Forgets the process's bot.cfg reading and the settings (a new server).
void BotResetForTests();

class CBotCam;

class CBot : public CBasePlayer {
 public:
  void Spawn() override;
  // A team-mate's use key reaches the bot once per press (the player's own
  // capabilities are none).
  int ObjectCaps() override { return FCAP_IMPULSE_USE; }
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int BloodColor() override { return BLOOD_COLOR_RED; }
  int IsNetClient() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  // Think and navigation.
  void BotThink();
  // This frame's mode (turning, ladder, combat, pause, following, trip mine,
  // chargers, lift, wandering): its buttons, move speed and ideal yaw, for
  // the movement command that ends the think. `moved`: the distance since
  // the last frame.
  void BotRunMode(float moved);
  void BotClimbLadder(float moved);
  void BotUseCharger();
  void BotWander(float moved);
  float BotChangeYaw(float speed);
  bool BotFollowUser();
  void BotFindItem();
  bool BotCheckWallOnLeft();
  bool BotCheckWallOnRight();
  bool BotCantMoveForward(TraceResult *tr);
  bool BotCanJumpUp();
  bool BotCanDuckUnder();
  void BotTurnAtWall(TraceResult *tr);
  void BotUnderWater();
  void BotUseLift(float moved);

  // Combat.
  CBasePlayer *BotFindEnemy();
  Vector BotBodyTarget(CBaseEntity *enemy);
  void BotShootAtEnemy();
  void BotWeaponInventory();
  bool BotFireWeapon(const Vector &target, int choice, int primaryOnly);
  bool BotShootTripmine();

  // The yaw from the origin toward a point, normalised.
  float YawToward(const Vector &point) const;
  // The movement command of this frame.
  void SendMove();

  Vector m_vecLastOrigin;
  float m_flMaxSpeed;
  float m_flNextSpeedCheck;
  float m_flMoveSpeed;
  BotLadder m_LadderDir;
  BotWanderTurn m_WanderTurn;
  float m_flPauseUntil;
  float m_flNextItemSearch;
  char m_szModelName[20];
  int m_iVoiceSet;
  int m_iSkillIndex;
  float m_flNextPainLine;
  int m_fUsingHealthCharger;
  float m_flHealthChargerStart;
  int m_fUsingSuitCharger;
  float m_flSuitChargerStart;
  int m_fUsingButton;
  float m_flButtonTime;
  int m_fLiftMoving;
  float m_flLastLadderTime;
  int m_fSawTripmine;
  int m_fShootTripmine;
  Vector m_vecTripmine;
  float m_flNextShotTime;
  float m_flGaussChargeEnd;
  int m_fWasStopped;
  float m_flNextInventory;
  int m_iSlot;
  float m_flWallIgnoreUntil;
  float m_flUserLastSeen;
  float m_flWallLeftSince;
  float m_flWallRightSince;
  // Handles: a player who leaves reads as none.
  THandle<CBasePlayer> m_pEnemy;
  THandle<CBasePlayer> m_pFollowUser;
  EHANDLE m_pPickup;
  CBasePlayerItem *m_rgpWeapons[32];
  int m_rgPrimaryAmmo[32];
  int m_rgSecondaryAmmo[32];
  int m_iButtons;  // this frame's buttons
};

// Random 1-100, from the engine.
inline int BotRandom100() { return g_engfuncs.random_long(1, 100); }

// Normalised: into -180..180 by adding or subtracting 360 once.
float BotNormalise(float angle);
// The yaw a bot turns to at a wall: the heading beside the wall (`wallYaw`
// the direction into it) farther from the reverse of `viewYaw`; `jitter1`
// and `jitter2` the random widening of each side (0 for none).
float BotWallTurnYaw(float wallYaw, float viewYaw, float jitter1, float jitter2);
// The angle difference of the item search: both brought into 0..360 and
// truncated, with no wrap-around.
int BotAngleDifference(float viewYaw, float targetYaw);
// One turn step: the new yaw from `yaw` toward `ideal` by at most `speed`,
// and the angle turned.
float BotTurnStep(float yaw, float ideal, float speed, float *turned);
