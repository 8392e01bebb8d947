#pragma once
// Doors and the lever-driven door, declared here because the framework's
// layer gives some of their steps its own bodies.

#include "movers.h"
#include "util.h"

enum {
  SF_DOOR_START_OPEN = 1,
  SF_DOOR_ROTATE_BACKWARDS = 2,
  SF_DOOR_PASSABLE = 8,
  SF_DOOR_ONEWAY = 0x10,
  SF_DOOR_NO_AUTO_RETURN = 0x20,
  SF_DOOR_USE_ONLY = 0x100,
  SF_DOOR_FORCETOUCHABLE = 0x400,  // the framework's: touchable though used only
  SF_DOOR_SILENT = static_cast<int>(0x80000000)
};

class CBaseDoor : public CBaseToggle {
 public:
  uint8_t m_bHealthValue;
  uint8_t m_bMoveSnd;
  uint8_t m_bStopSnd;
  locksounds m_lockSounds;
  uint8_t m_bLockedSound;
  uint8_t m_bLockedSentence;
  uint8_t m_bUnlockedSound;
  uint8_t m_bUnlockedSentence;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override;
  void SetToggleState(int state) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void Blocked(CBaseEntity *other) override;

  VT_EXPORT void DoorTouch(CBaseEntity *other);
  int DoorActivate();
  VT_EXPORT void DoorGoDown();
  VT_EXPORT void DoorHitTop();
  VT_EXPORT void DoorHitBottom();

  // Puts the door at one of its stops (on the framework relative to its
  // parent, carrying its children).
  void PlaceAtStop(const Vector &stop);
  // The door whose move sound stops as `linked`, a door of this one's name,
  // turns back with it when this one is blocked.
  CBaseDoor *LinkSounding(CBaseDoor *linked);
  // Whether a door that arrives at its bottom fires the name it has for the
  // arrival before its targets.
  bool NamesFirstAtBottom() const;

  // The framework's modes and placing; the stock line has none of them.
#ifdef VT_FRAMEWORK
  int m_iOnOffMode;      // on and off uses open and close it
  int m_iImmediateMode;  // fires its targets when it starts moving
  int m_iDirectUse;      // used only when aimed at

  void PostSpawn() override;
  VT_EXPORT void DoorGoUp();

 protected:
  bool OnOffMode() const { return m_iOnOffMode != 0; }
  bool ImmediateMode() const { return m_iImmediateMode != 0; }
  bool DirectUse() const { return m_iDirectUse != 0; }
  bool ForceTouchable() const { return (pev->spawnflags & SF_DOOR_FORCETOUCHABLE) != 0; }
  // The stops come at activation, once the parent is known.
  void PlaceStopsAtSpawn() {}
  // The target fired on arrival where the start-open name is not.
  string_t ArrivalName() const { return pev->message; }
  void WaitForGood() { DontThink(); }
  bool LockedFor(CBaseEntity *activator) const { return !UTIL_IsMasterTriggered(m_sMaster, activator); }
  bool TakeModeKey(KeyValueData *kvd) {
    const struct {
      const char *key;
      int *flag;
    } kFlags[] = {{"onoffmode", &m_iOnOffMode}, {"immediatemode", &m_iImmediateMode}, {"directuse", &m_iDirectUse}};
    for (const auto &field : kFlags) {
      if (FStrEq(kvd->szKeyName, field.key)) {
        *field.flag = UTIL_TextToInt(kvd->szValue) != 0;
        kvd->fHandled = 1;
        return true;
      }
    }
    return false;
  }
#else
  void DoorGoUp();

 protected:
  static bool OnOffMode() { return false; }
  static bool ImmediateMode() { return false; }
  static bool DirectUse() { return false; }
  static bool ForceTouchable() { return false; }
  void PlaceStopsAtSpawn() {
    SetLinearStops(pev, m_flLip, pev->spawnflags & SF_DOOR_START_OPEN, &m_vecPosition1, &m_vecPosition2);
  }
  static string_t ArrivalName() { return 0; }
  void WaitForGood() { pev->nextthink = -1; }
  // The stock line checks the master only when the door activates.
  static bool LockedFor(CBaseEntity *) { return false; }
  static bool TakeModeKey(KeyValueData *) { return false; }
#endif
  bool Silent() const { return (pev->spawnflags & SF_DOOR_SILENT) != 0; }
  bool Rotating() const { return FClassnameIs(pev, "func_door_rotating"); }
  bool Touchable() const { return !(pev->spawnflags & SF_DOOR_USE_ONLY) || ForceTouchable(); }
  void SetDoorTouch() {
    if (Touchable()) SetTouch(&CBaseDoor::DoorTouch);
  }
  // Back the other way: a closing door opens again, anything else closes.
  void Reverse() {
    if (m_toggle_state == TS_GOING_DOWN)
      DoorGoUp();
    else
      DoorGoDown();
  }
  void StartMoveSound() {
    if (!Silent() && m_toggle_state != TS_GOING_UP && m_toggle_state != TS_GOING_DOWN)
      PlayMoverSound(edict(), pev->noise1);
  }
  void Arrive() {
    if (Silent()) return;
    StopMoverSound(edict(), pev->noise1);
    PlayMoverSound(edict(), pev->noise2);
  }
  void FireNamed(string_t name) {
    if (!FStringNull(name)) FireTargets(STRING(name), m_hActivator, this, USE_TOGGLE, 0);
  }
  float SwingSign();
};

class CMomentaryDoor : public CBaseToggle {
 public:
  uint8_t m_bMoveSnd;
  uint8_t m_bStopSnd;  // saved on the framework only: a stock door restored stops silently

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void MomentaryMoveDone();
  VT_EXPORT void StopMoveSound();
  // Its stops (and, on the stock line, its default speed).
  void PlaceStops();
  // The stop sound's number that the key "stopsnd" gives.
  static uint8_t StopSoundFromKey(const char *text);
  // What each line's door does as it arrives (the framework's reports that
  // it no longer moves) and once its stop sound plays (the stock line's
  // clears its think time).
  void ReportArrived();
  void AfterStopSound();

#ifdef VT_FRAMEWORK
  // The framework's lever door reports whether it moves and where it was sent,
  // and keeps its stops relative to its parent.
  STATE m_iState;
  float m_fLastPos;

  float CalcRatio(CBaseEntity *locus) override { return m_fLastPos; }
  STATE GetState() override { return m_iState; }
  void PostSpawn() override;
#endif
};
