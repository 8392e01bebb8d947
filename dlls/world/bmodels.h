#pragma once
// The rotating brush, declared here because the framework's layer gives its
// spin up and down (and its start) bodies of its own.

#include "movers.h"
#include "util.h"

enum {
  SF_BRUSH_ROTATE_INSTANT = 1,
  SF_BRUSH_ROTATE_BACKWARDS = 2,
  SF_BRUSH_ROTATE_Z_AXIS = 4,
  SF_BRUSH_ROTATE_X_AXIS = 8,
  SF_BRUSH_ACCDCC = 0x10,
  SF_BRUSH_HURT = 0x20,
  SF_BRUSH_ROTATE_NOT_SOLID = 0x40,
  SF_BRUSH_ROTATE_SMALLRADIUS = 0x80,
  SF_BRUSH_ROTATE_MEDIUMRADIUS = 0x100,
  SF_BRUSH_ROTATE_LARGERADIUS = 0x200
};

constexpr float kRotatingStartDelay = 1.5f;
constexpr float kRotatingIdleThink = 10;
constexpr float kRotatingRampStep = 0.1f;
constexpr float kStoppedPitch = 99;

class CFuncRotating : public CBaseEntity {
 public:
  float m_flFanFriction;
  float m_flAttenuation;
  float m_flVolume;
  float m_pitch;
  int m_sounds;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Blocked(CBaseEntity *other) override;

  VT_EXPORT void RotatingUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void SpinUp();
  VT_EXPORT void SpinDown();
  VT_EXPORT void Rotate();
  VT_EXPORT void HurtTouch(CBaseEntity *other);
  void RampPitchVol();
  void AtFullSpeed();
  // The phases of a spin, which the framework's brush reports as its state.
  enum SpinPhase { SPIN_OFF, SPIN_TURN_ON, SPIN_ON, SPIN_TURN_OFF };
#ifdef VT_FRAMEWORK
  // The framework's brush keeps its spin speed of its own and reports its
  // state: off, speeding up, on, slowing down (not saved: off after a load).
  float m_fCurSpeed;
  STATE m_iState;

  STATE GetState() override { return m_iState; }
  VT_EXPORT void WaitForStart();

 private:
  // The spin through the speed it keeps; a use toggles it as the type asks.
  bool TurnedBy(USE_TYPE type) { return ShouldToggle(type); }
  bool Still() const { return m_fCurSpeed == 0; }
  float SpinSpeed() const { return m_fCurSpeed; }
  void MarkSpin(SpinPhase phase) {
    static constexpr STATE kStates[] = {STATE_OFF, STATE_TURN_ON, STATE_ON, STATE_TURN_OFF};
    m_iState = kStates[phase];
  }
  void SetSpin(float speed) {
    m_fCurSpeed = speed;
    UTIL_SetAvelocity(this, pev->movedir * speed);
  }
  // It starts off, with a friction of at least 1; an axis the map gave stays
  // (answers whether one was given).
  bool ReadySpin() {
    m_iState = STATE_OFF;
    m_fCurSpeed = 0;
    if (m_flFanFriction <= 0) m_flFanFriction = 1;
    return pev->movedir != Vector(0, 0, 0);
  }
  // One nobody names starts by itself.
  void StartOnItsOwn() {
    if ((pev->spawnflags & SF_BRUSH_ROTATE_INSTANT) || FStringNull(pev->targetname))
      RunFor(static_cast<BASEPTR>(&CFuncRotating::WaitForStart), kRotatingStartDelay);
  }
  void RampTo(float fraction) {
    int pitch = static_cast<int>(30 + 70 * fraction);
    if (pitch == PITCH_NORM) pitch = PITCH_NORM - 1;
    PlayFan(m_flVolume * fraction, SND_CHANGE_VOL | SND_CHANGE_PITCH, pitch);
  }
#else
 private:
  // The spin is the brush's angular velocity; every use toggles it.
  static bool TurnedBy(USE_TYPE) { return true; }
  bool Still() const { return pev->avelocity == Vector(0, 0, 0); }
  float SpinSpeed() const { return pev->avelocity.Length(); }
  static void MarkSpin(SpinPhase) {}
  void SetSpin(float speed) { pev->avelocity = pev->movedir * speed; }
  bool ReadySpin() {
    if (m_flFanFriction == 0) m_flFanFriction = 1;
    return false;
  }
  void StartOnItsOwn() {
    if (pev->spawnflags & SF_BRUSH_ROTATE_INSTANT) RunFor(&CBaseEntity::SUB_CallUseToggle, kRotatingStartDelay);
  }
#endif

 private:
  void RunFor(BASEPTR think, float delay) {
    m_pfnThink = think;
    SetNextThink(delay);
  }
  void PlayFan(float volume, int flags, int pitch) {
    g_engfuncs.emit_sound(edict(), CHAN_STATIC, STRING(pev->noise3), volume, m_flAttenuation, flags, pitch);
  }
};
