#pragma once
// The level's ambient sound: a sample played at its place, looping or once,
// with its pitch and volume ramps and oscillator. The framework's may play
// from another entity, on a channel of its own.
#include "cbase.h"
#include "util.h"

// The modulation record; its member order is the save format.
struct dynpitchvol_t {
  int preset;
  int pitch_run;
  int pitch_start;
  int spin_up;
  int spin_down;
  int vol_run;
  int vol_start;
  int fade_in;
  int fade_out;
  int lfo_type;
  int lfo_rate;
  int lfo_mod_pitch;
  int lfo_mod_vol;
  int cspin_up;
  int cspin_count;
  int pitch;
  int spin_up_save;
  int spin_down_save;
  int pitch_frac;
  int vol;
  int fade_in_save;
  int fade_out_save;
  int vol_frac;
  int lfo_frac;
  int lfo_mult;
};
static_assert(sizeof(dynpitchvol_t) == 25 * sizeof(int), "the record saves as 25 integers");

class CAmbientGeneric : public CBaseEntity {
 public:
  // The fields one ramp moves: its value x 256, its rates up and down, its
  // running and start values, the value itself, its ceiling and change flag.
  struct RampFields {
    int dynpitchvol_t::*frac;
    int dynpitchvol_t::*up;
    int dynpitchvol_t::*down;
    int dynpitchvol_t::*high;
    int dynpitchvol_t::*low;
    int dynpitchvol_t::*current;
    int ceiling;
    int flag;
  };

  float m_flAttenuation;
  dynpitchvol_t m_dpv;
  int m_fActive;
  int m_fLooping;
#ifdef VT_FRAMEWORK
  int m_iChannel;      // the channel it plays on from another entity (key "channel")
  EHANDLE m_pPlayFrom;  // the entity it plays from; none plays at its own origin
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }

  VT_EXPORT void RampThink();
  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
#ifdef VT_FRAMEWORK
  VT_EXPORT void StartPlayFrom();
#endif

 private:
  // What one step of a ramp did.
  enum RampStep { RAMP_STOPPED, RAMP_STEADY, RAMP_CHANGED };

  void InitModulationParms();
  void Play(float volume, float attenuation, int flags, int pitch);
  void StopSound() { Play(0, 0, SND_STOP, 0); }
  RampStep Ramp(const RampFields &r, int &value, int &flags);
  void Oscillate(int &pitch, int &vol, int &flags, bool &changed);
  void StepSpinUp();
  // What each line's sound does of its own: keys it takes (whether kvd's was
  // one), the alert for one without a sound, a start from another entity
  // (whether it starts so), the volume it takes when switched on, and its
  // sound played from another entity (whether it plays so).
  bool OwnKeyValue(KeyValueData *kvd);
  void NoSoundAlert();
  bool StartsFromOther();
  void TakeStartVolume();
  bool PlayFromOther(float volume, float attenuation, int flags, int pitch);
};
