#pragma once
// The buttons, the momentary rotating button and the spark, declared here
// because a library or the framework gives some of their functions versions
// of their own.
#include "cbase.h"
#include "movers.h"
#include "util.h"

// Spawn flags of the buttons and of the rotating buttons.
enum {
  SF_BUTTON_DONTMOVE = 1,
  SF_ROTBUTTON_NOTSOLID = 1,
  SF_ROTBUTTON_BACKWARDS = 2,
  SF_BUTTON_ONLYDIRECT = 0x10,  // the framework's: used only when aimed at
  SF_BUTTON_TOGGLE = 0x20,
  SF_BUTTON_SPARK_IF_OFF = 0x40,
  SF_BUTTON_NOTSOLID = 0x80,  // the framework's
  SF_BUTTON_TOUCH_ONLY = 0x100,
  SF_BUTTON_USEKEY = 0x200  // the framework's: switches whether the player's use key counts
};

// How long a button that sparks while off waits after its press.
inline constexpr float kSparkRestart = 0.5f;

enum BUTTON_CODE { BUTTON_NOTHING, BUTTON_ACTIVATE, BUTTON_RETURN };

// A button pressed by use, touch or a shot.
class CBaseButton : public CBaseToggle {
 public:
  int m_fStayPushed;
  int m_fRotating;
  string_t m_strChangeTarget;
  locksounds m_lockSounds;
  uint8_t m_bLockedSound;
  uint8_t m_bLockedSentence;
  uint8_t m_bUnlockedSound;
  uint8_t m_bUnlockedSentence;
  int m_sounds;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  int IsAllowedToSpeak() override { return 1; }

  VT_EXPORT void ButtonTouch(CBaseEntity *other);
  VT_EXPORT void ButtonUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void ButtonSpark();
  VT_EXPORT void ButtonReturn();
  VT_EXPORT void TriggerAndWait();
  VT_EXPORT void ButtonBackHome();
  void ButtonActivate();
  BUTTON_CODE ButtonResponseToTouch();

 protected:
  void PrecachePressSound() {
    pev->noise = MAKE_STRING(ButtonSound(m_sounds));
    g_engfuncs.precache_sound(STRING(pev->noise));
  }
  void PlayPressSound() {
    g_engfuncs.emit_sound(edict(), CHAN_VOICE, STRING(pev->noise), 1, kMoverAttenuation, 0, PITCH_NORM);
  }
#ifdef VT_FRAMEWORK
 public:
  VT_EXPORT void ButtonUse_IgnorePlayer(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  void PostSpawn() override;

 protected:
  // Pressed by touch with flag 256; the use handler by flags 256 and 512:
  // a player's use key counts when both or neither are set.
  void SetPressHandlers() {
    RestoreTouch();
    const bool touchOnly = (pev->spawnflags & SF_BUTTON_TOUCH_ONLY) != 0;
    const bool switched = (pev->spawnflags & SF_BUTTON_USEKEY) != 0;
    if (touchOnly == switched)
      SetUse(&CBaseButton::ButtonUse);
    else
      SetUse(&CBaseButton::ButtonUse_IgnorePlayer);
  }
  // A light style switched with the button: 32 and up dark while pressed,
  // -32 and down the other way round.
  void SwitchStyle(bool pressed) { SwitchTextureStyle(m_iStyle, !pressed); }
  // Flag 1 on a sliding button: pressing and returning take no movement.
  bool MovesNot() const { return (pev->spawnflags & SF_BUTTON_DONTMOVE) && !m_fRotating; }
  void StopThinking() { DontThink(); }
  void SparkLater() { SetNextThink(kSparkRestart); }
  // A button flagged so is used only when aimed at.
  int DirectUseCaps() const { return (pev->spawnflags & SF_BUTTON_ONLYDIRECT) ? FCAP_ONLYDIRECT_USE : 0; }
  // A button flagged not solid is of empty contents.
  void SetSolid() {
    pev->solid = SOLID_BSP;
    if (pev->spawnflags & SF_BUTTON_NOTSOLID) {
      pev->solid = SOLID_NOT;
      pev->skin = -1;
    }
  }
#else
  // Pressed by touch, or else by use.
  void SetPressHandlers() {
    if (pev->spawnflags & SF_BUTTON_TOUCH_ONLY) {
      SetTouch(&CBaseButton::ButtonTouch);
    } else {
      SetTouch(nullptr);
      SetUse(&CBaseButton::ButtonUse);
    }
  }
  void SwitchStyle(bool) {}
  static bool MovesNot() { return false; }
  void StopThinking() {}
  void SparkLater() { pev->nextthink = gpGlobals->time + kSparkRestart; }
  static int DirectUseCaps() { return 0; }
  void SetSolid() { pev->solid = SOLID_BSP; }
#endif
  // Its far stop, from where it rests (relative to a parent on the framework).
  void SetStops(const Vector &rest) {
    m_vecPosition1 = rest;
    m_vecPosition2 = rest + (LinearMoverStop(pev, m_flLip) - pev->origin);
    if ((m_vecPosition2 - m_vecPosition1).Length() < 1 || (pev->spawnflags & SF_BUTTON_DONTMOVE))
      m_vecPosition2 = m_vecPosition1;
  }
  void ShowPressed() {
    pev->frame = 1;
    SwitchStyle(true);
    SUB_UseTargets(m_hActivator, USE_TOGGLE, 0);
  }
  void RestoreTouch() {
    if (pev->spawnflags & SF_BUTTON_TOUCH_ONLY)
      SetTouch(&CBaseButton::ButtonTouch);
    else
      SetTouch(nullptr);
  }
};

// A wheel or lever that turns while a player holds the use key on it; its
// position from 0 (start) to 1 (end) drives its targets.
class CMomentaryRotButton : public CBaseToggle {
 public:
  int m_lastUsed;
  int m_direction;
  float m_returnSpeed;
  Vector m_start;
  Vector m_end;
  int m_sounds;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void Off();
  VT_EXPORT void Return();

  void UpdateAllButtons(float value, int start);
  void UpdateSelf(float value);
  void UpdateSelfReturn(float value);
  void UpdateTarget(float value);
  void PlaySound();
  // The return speed that the key "returnspeed" gives.
  float ReturnSpeedFromKey(float given);

 private:
  // Where `angles` lie between the start (0) and the end (1).
  float Position(const Vector &angles) const;
};

// A spark at its place: at random pauses, toggled by uses, or (on the
// framework) one per use.
class CEnvSpark : public CBaseEntity {
 public:
  enum { SF_SPARK_CYCLIC = 0x10, SF_SPARK_TOGGLE = 0x20, SF_SPARK_START_ON = 0x40 };

  float m_flDelay;
#ifdef VT_FRAMEWORK
  STATE m_iState;  // on while a toggled spark runs

  STATE GetState() override { return m_iState; }
  VT_EXPORT void SparkCyclic(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void SparkWait();
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override { PrecacheSparkSounds(); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  VT_EXPORT void SparkThink();
  VT_EXPORT void SparkStart(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void SparkStop(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

 private:
  void NextSpark();
  void SparkToggled(bool on);
  // Its think and use by its flags; none for a spark that only waits.
  void ChooseHandlers();
  // What each line's spark does of its own: whether it makes one spark per
  // use (it takes that use handler), and its first think and default pause.
  bool UsedCyclically();
  void StartSparking();
};
