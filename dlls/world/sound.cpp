// The level's own sounds: ambient sounds with their pitch and volume ramps
// and oscillator, the rooms that set a player's sound type, and speakers
// that make announcements from sentence groups.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "library_data.h"
#ifdef VT_FRAMEWORK
#include "framework_calls.h"
#endif
#include "player.h"
#include "sentences.h"
#include "talkmonster.h"
#include "util.h"

namespace {

// Spawn tests the radius bits in this order and the first one set wins, so 2 with 8 gives the
// small radius; none set gives the medium one. ToggleUse also sets the start-silent bit at run
// time.
enum {
  AMBIENT_SOUND_EVERYWHERE = 1,
  AMBIENT_SOUND_SMALLRADIUS = 2,
  AMBIENT_SOUND_MEDIUMRADIUS = 4,
  AMBIENT_SOUND_LARGERADIUS = 8,
  AMBIENT_SOUND_START_SILENT = 16,
  AMBIENT_SOUND_NOT_LOOPING = 32,
};

enum { SPEAKER_START_SILENT = 1 };

// Type 0 means no oscillator. Oscillate runs any other value without a case of its own as a
// triangle.
enum { LFO_SQUARE = 1, LFO_TRIANGLE = 2, LFO_RANDOM = 3 };

// What one step of a ramp did.
enum RampStep { RAMP_STOPPED, RAMP_STEADY, RAMP_CHANGED };

// The larger the attenuation, the faster the sound fades with distance; 0 is heard at the same
// level everywhere.
constexpr float kAttenuationNone = 0;
constexpr float kAttenuationSmall = 2;
constexpr float kAttenuationMedium = 1.25f;
constexpr float kAttenuationLarge = 0.8f;
// Ramp and oscillator rates are amounts per think, so a change here alters the length of every
// spin, fade and sweep.
constexpr float kRampInterval = 0.2f;
constexpr int kMaxPitch = 255;
constexpr int kMaxVolume = 100;
constexpr int kRoomTypeMessage = 37;

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// A ramp key of 1..100 becomes a step per think in 1/256 units: the larger
// the key, the slower the ramp.
int RampRate(int key) { return key > 0 ? (101 - key) * 64 : 0; }

}  // namespace

// --- ambient_generic ---------------------------------------------------------------

// The modulation record; its member order is the save format.
struct dynpitchvol_t {
  int preset;
  // InitModulationParms copies a preset into 13 consecutive integers starting here, so the members
  // from here to cspin_up must stay in the order of the preset table's columns.
  int pitch_run;
  int pitch_start;
  // The four rates are live state: a rate drops to 0 when its ramp ends or the other direction
  // takes over. The _save copies keep the map's value for the next start.
  int spin_up;
  int spin_down;
  int vol_run;
  int vol_start;
  int fade_in;
  int fade_out;
  int lfo_type;
  // Phase step per think in 1/256 units. Its sign is the direction of the sweep, which Oscillate
  // flips at both ends.
  int lfo_rate;
  int lfo_mod_pitch;
  int lfo_mod_vol;
  // Number of steps from the start pitch to full pitch; 0 makes a plain on/off sound. Several
  // divisions use it, each behind a test for 0.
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
  // Current strength of the oscillator, 0..255, where 128 leaves pitch and volume as they are.
  int lfo_mult;
};
// The save table writes the record as a plain run of integers, so a new member needs both this
// count and the one in m_SaveData changed.
static_assert(sizeof(dynpitchvol_t) == 25 * sizeof(int), "the record saves as 25 integers");

namespace {

constexpr int kPresetFields = 13;
constexpr int kPresetCount = 27;

// Presets 1..27 in key units, from `pitch_run` to `cspin_up`.
const int kAmbientPresets[kPresetCount][kPresetFields] = {
    {255, 75, 95, 95, 10, 1, 50, 95, 0, 0, 0, 0, 0},    {255, 85, 70, 88, 10, 1, 20, 88, 0, 0, 0, 0, 0},
    {255, 100, 50, 75, 10, 1, 10, 75, 0, 0, 0, 0, 0},   {100, 100, 0, 0, 10, 1, 90, 90, 0, 0, 0, 0, 0},
    {100, 100, 0, 0, 10, 1, 80, 80, 0, 0, 0, 0, 0},     {100, 100, 0, 0, 10, 1, 50, 70, 0, 0, 0, 0, 0},
    {100, 100, 0, 0, 5, 1, 40, 50, 1, 50, 0, 10, 0},    {100, 100, 0, 0, 5, 1, 40, 50, 1, 150, 0, 10, 0},
    {100, 100, 0, 0, 5, 1, 40, 50, 1, 750, 0, 10, 0},   {128, 100, 50, 75, 10, 1, 30, 40, 2, 8, 20, 0, 0},
    {128, 100, 50, 75, 10, 1, 30, 40, 2, 25, 20, 0, 0}, {128, 100, 50, 75, 10, 1, 30, 40, 2, 70, 20, 0, 0},
    {50, 50, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},       {70, 70, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
    {90, 90, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},       {120, 120, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
    {180, 180, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},     {255, 255, 0, 0, 10, 1, 20, 50, 0, 0, 0, 0, 0},
    {200, 75, 90, 90, 10, 1, 50, 90, 2, 100, 20, 0, 0}, {255, 75, 97, 90, 10, 1, 50, 90, 1, 40, 50, 0, 0},
    {100, 100, 0, 0, 10, 1, 30, 50, 3, 15, 20, 0, 0},   {160, 160, 0, 0, 10, 1, 50, 50, 3, 500, 25, 0, 0},
    {255, 75, 88, 0, 10, 1, 40, 0, 0, 0, 0, 0, 5},      {200, 20, 95, 70, 10, 1, 70, 70, 3, 20, 50, 0, 0},
    {180, 100, 50, 60, 10, 1, 40, 60, 2, 90, 100, 100, 0}, {60, 60, 0, 0, 10, 1, 40, 70, 3, 80, 20, 50, 0},
    {128, 90, 10, 10, 10, 1, 20, 40, 1, 5, 10, 20, 0},
};

// Keys that store one clamped integer field as it stands.
struct ClampedKey {
  const char *key;
  int dynpitchvol_t::*field;
  int low, high;
};
// "preset" is stored unrestricted because InitModulationParms acts only on 1..27 and otherwise
// uses the separate keys.
const ClampedKey kClampedKeys[] = {
    {"preset", &dynpitchvol_t::preset, INT32_MIN, INT32_MAX},
    {"pitch", &dynpitchvol_t::pitch_run, 0, kMaxPitch},
    {"pitchstart", &dynpitchvol_t::pitch_start, 0, kMaxPitch},
    {"lfomodpitch", &dynpitchvol_t::lfo_mod_pitch, 0, 100},
    {"lfomodvol", &dynpitchvol_t::lfo_mod_vol, 0, 100},
    {"cspinup", &dynpitchvol_t::cspin_up, 0, 100},
};

// Ramp keys: the rate and the copy that every start goes back to.
struct RampKey {
  const char *key;
  int dynpitchvol_t::*rate;
  int dynpitchvol_t::*saved;
};
// Both fields get the same rate when the key is read; later only the first is changed by a running
// ramp.
const RampKey kRampKeys[] = {
    {"spinup", &dynpitchvol_t::spin_up, &dynpitchvol_t::spin_up_save},
    {"spindown", &dynpitchvol_t::spin_down, &dynpitchvol_t::spin_down_save},
    {"fadein", &dynpitchvol_t::fade_in, &dynpitchvol_t::fade_in_save},
    {"fadeout", &dynpitchvol_t::fade_out, &dynpitchvol_t::fade_out_save},
};

// The fields one ramp moves: its value x 256, its rates up and down, its
// running and start values, the value itself, its ceiling and change flag.
struct RampFields {
  int dynpitchvol_t::*frac;
  int dynpitchvol_t::*up;
  int dynpitchvol_t::*down;
  int dynpitchvol_t::*high;
  // The start value is also the floor: a downward ramp that goes below it stops the sound.
  int dynpitchvol_t::*low;
  int dynpitchvol_t::*current;
  int ceiling;
  int flag;
};
const RampFields kPitchRamp = {&dynpitchvol_t::pitch_frac, &dynpitchvol_t::spin_up,   &dynpitchvol_t::spin_down,
                               &dynpitchvol_t::pitch_run,  &dynpitchvol_t::pitch_start, &dynpitchvol_t::pitch,
                               kMaxPitch,                  SND_CHANGE_PITCH};
const RampFields kVolumeRamp = {&dynpitchvol_t::vol_frac, &dynpitchvol_t::fade_in,   &dynpitchvol_t::fade_out,
                                &dynpitchvol_t::vol_run,  &dynpitchvol_t::vol_start, &dynpitchvol_t::vol,
                                kMaxVolume,               SND_CHANGE_VOL};

}  // namespace

class CAmbientGeneric : public CBaseEntity {
 public:
  float m_flAttenuation;
  dynpitchvol_t m_dpv;
  // Whether the sound counts as switched on. It is already 0 while a spin-down or fade-out is
  // still audible, and stays 0 for a sound that doesn't loop.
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
  // With no capability bits the entity can't be used directly by a player and isn't carried across
  // a level change.
  int ObjectCaps() override { return 0; }

  VT_EXPORT void RampThink();
  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
#ifdef VT_FRAMEWORK
  VT_EXPORT void StartPlayFrom();
#endif

 private:
  void InitModulationParms();
  void Play(float volume, float attenuation, int flags, int pitch);
  // The stop goes through Play so that it reaches the same entity and channel the sound was
  // started on.
  void StopSound() { Play(0, 0, SND_STOP, 0); }
  RampStep Ramp(const RampFields &r, int &value, int &flags);
  void Oscillate(int &pitch, int &vol, int &flags, bool &changed);
  void StepSpinUp();
  // What each line's sound does of its own: keys it takes (whether kvd's was
  // one), the alert for one without a sound, a start from another entity
  // (whether it starts so), and the volume it takes when switched on.
  bool OwnKeyValue(KeyValueData *kvd);
  void NoSoundAlert();
  bool StartsFromOther();
  void TakeStartVolume();
};

LINK_ENTITY_TO_CLASS(ambient_generic, CAmbientGeneric)

TYPEDESCRIPTION CAmbientGeneric::m_SaveData[] = {
    DEFINE_FIELD(CAmbientGeneric, m_flAttenuation, ftFloat),
    DEFINE_FIELD(CAmbientGeneric, m_fActive, ftBoolean),
    DEFINE_FIELD(CAmbientGeneric, m_fLooping, ftBoolean),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CAmbientGeneric, m_iChannel, ftInteger),
    DEFINE_FIELD(CAmbientGeneric, m_pPlayFrom, ftHandle),
#endif
    // 25 integers, which is the 100 bytes of the record.
    DEFINE_ARRAY(CAmbientGeneric, m_dpv, ftInteger, 25),
};

IMPLEMENT_SAVERESTORE(CAmbientGeneric, CBaseEntity)

void CAmbientGeneric::KeyValue(KeyValueData *kvd) {
  const int value = UTIL_TextToInt(kvd->szValue);
  // The line's own keys come first, so a key taken here never reaches the shared tables or the
  // base class.
  if (OwnKeyValue(kvd)) {
    kvd->fHandled = 1;
    return;
  }
  for (const ClampedKey &k : kClampedKeys) {
    if (!FStrEq(kvd->szKeyName, k.key)) continue;
    m_dpv.*k.field = Clamp(value, k.low, k.high);
    kvd->fHandled = 1;
    return;
  }
  for (const RampKey &k : kRampKeys) {
    if (!FStrEq(kvd->szKeyName, k.key)) continue;
    // Key 100 gives 64, a quarter of a unit per think; key 1 gives 6400, or 25 units per think.
    // Key 0 gives no ramp.
    m_dpv.*k.rate = m_dpv.*k.saved = RampRate(Clamp(value, 0, 100));
    kvd->fHandled = 1;
    return;
  }
  // The map writes volumes as 0..10 while the record holds per cent, so 7 is stored as 70.
  if (FStrEq(kvd->szKeyName, "volstart")) {
    m_dpv.vol_start = Clamp(value, 0, 10) * 10;
  } else if (FStrEq(kvd->szKeyName, "lfotype")) {
    m_dpv.lfo_type = value >= 5 ? LFO_TRIANGLE : value;
  } else if (FStrEq(kvd->szKeyName, "lforate")) {
    // Scaled so that the key counts whole phase units per think: 100 moves the phase by 100,
    // reaching the top of 0..255 on the third think.
    m_dpv.lfo_rate = Clamp(value, 0, 1000) * 256;
  } else {
    CBaseEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CAmbientGeneric::Spawn() {
  const int flags = pev->spawnflags;
  if (flags & AMBIENT_SOUND_EVERYWHERE) {
    m_flAttenuation = kAttenuationNone;
  } else if (flags & AMBIENT_SOUND_SMALLRADIUS) {
    m_flAttenuation = kAttenuationSmall;
  } else if (flags & AMBIENT_SOUND_MEDIUMRADIUS) {
    m_flAttenuation = kAttenuationMedium;
  } else if (flags & AMBIENT_SOUND_LARGERADIUS) {
    m_flAttenuation = kAttenuationLarge;
  } else {
    m_flAttenuation = kAttenuationMedium;
  }

  // Without a sound the entity only waits for its removal; returning here keeps it from being
  // precached, started or made usable.
  if (FStringNull(pev->message) || !*STRING(pev->message)) {
    NoSoundAlert();
    SetNextThink(0.1f);
    SetThink(&CBaseEntity::SUB_Remove);
    return;
  }
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  SetThink(&CAmbientGeneric::RampThink);
  // The think function and the cleared schedule must be in place before Precache, which may set a
  // first think or replace the function with StartPlayFrom.
  DontThink();
  SetUse(&CAmbientGeneric::ToggleUse);
  m_fActive = 0;
  m_fLooping = !(flags & AMBIENT_SOUND_NOT_LOOPING);
  Precache();
}

void CAmbientGeneric::Precache() {
  const char *sample = STRING(pev->message);
  // A name beginning with "!" is a sentence, not a sample file, so there is nothing to precache
  // under it.
  if (!FStringNull(pev->message) && *sample && sample[0] != '!') g_engfuncs.precache_sound(sample);
  // The parameters must be set before either way of starting below, since both play with the
  // volume and pitch computed here.
  InitModulationParms();
  // Only looping sounds start by themselves; a one-shot waits for its first trigger whatever the
  // start-silent bit says.
  if (!(pev->spawnflags & AMBIENT_SOUND_START_SILENT) && m_fLooping) m_fActive = 1;
  if (StartsFromOther()) return;
  if (m_fActive) {
    // The record's per cent becomes the 0..1 the engine takes. The think that follows begins the
    // ramps, or ends at once when there are none.
    Play(m_dpv.vol * 0.01f, m_flAttenuation, SND_SPAWNING, m_dpv.pitch);
    SetNextThink(0.1f);
  }
}

// What each line's sound does of its own. The framework's may play from
// another entity, on a channel of its own.
#ifdef VT_FRAMEWORK
bool CAmbientGeneric::OwnKeyValue(KeyValueData *kvd) {
  if (!FStrEq(kvd->szKeyName, "channel")) return false;
  m_iChannel = UTIL_TextToInt(kvd->szValue);
  return true;
}

void CAmbientGeneric::NoSoundAlert() {
  ALERT(at_error, "ambient_generic \"%s\" at (%f, %f, %f) has no sound file\n", STRING(pev->targetname),
        pev->origin.x, pev->origin.y, pev->origin.z);
}

// The target is looked up even for a silent sound, so that a later ToggleUse already plays from
// that entity. When the name isn't found, the handle keeps what it held.
bool CAmbientGeneric::StartsFromOther() {
  if (!FStringNull(pev->target)) {
    if (CBaseEntity *from = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target)))
      m_pPlayFrom = from;
    else
      ALERT(at_console, "WARNING: ambient_generic \"%s\" can't find \"%s\", its entity to play from.\n",
            STRING(pev->targetname), STRING(pev->target));
  }
  if (!m_fActive || !m_pPlayFrom) return false;
  // It starts on its first think, from the other entity.
  SetThink(&CAmbientGeneric::StartPlayFrom);
  SetNextThink(0.1f);
  return true;
}

// A ratio named by "noise" sets the starting volume in per cent, held to
// 0..100 (a ratio beyond would ask for a volume no sound has).
void CAmbientGeneric::TakeStartVolume() {
  if (!g_LibraryData.ambient_volume_from_ratio || FStringNull(pev->noise)) return;
  // The fraction is cut off, so 49.9 gives 49. Both comparisons fail for a ratio that is not a
  // number, which therefore gives 0 and never reaches the conversion.
  const float ratio = CalcLocus_Ratio(this, STRING(pev->noise));
  m_dpv.vol = ratio >= 100 ? 100 : (ratio > 0 ? static_cast<int>(ratio) : 0);
}

// Runs once as the first think, then hands over to RampThink, which every later think uses.
void CAmbientGeneric::StartPlayFrom() {
  Play(m_dpv.vol * 0.01f, m_flAttenuation, SND_SPAWNING, m_dpv.pitch);
  SetThink(&CAmbientGeneric::RampThink);
  SetNextThink(0.1f);
}

// From the play-from entity the sound is emitted on its channel, sentences
// by number; a stop goes with the normal pitch.
void CAmbientGeneric::Play(float volume, float attenuation, int flags, int pitch) {
  // The handle reads null once its entity is gone, and the sound then falls back to this entity's
  // own origin.
  if (CBaseEntity *from = m_pPlayFrom) {
    EMIT_SOUND_DYN(from->edict(), m_iChannel, STRING(pev->message), volume, attenuation, flags,
                   (flags & SND_STOP) ? PITCH_NORM : pitch);
    return;
  }
  UTIL_EmitAmbientSound(ENT(pev), pev->origin, STRING(pev->message), volume, attenuation, flags, pitch);
}
#else
bool CAmbientGeneric::OwnKeyValue(KeyValueData *) { return false; }

void CAmbientGeneric::NoSoundAlert() {
  ALERT(at_error, "EMPTY AMBIENT AT: %f, %f, %f\n", pev->origin.x, pev->origin.y, pev->origin.z);
}

bool CAmbientGeneric::StartsFromOther() { return false; }
void CAmbientGeneric::TakeStartVolume() {}

void CAmbientGeneric::Play(float volume, float attenuation, int flags, int pitch) {
  UTIL_EmitAmbientSound(ENT(pev), pev->origin, STRING(pev->message), volume, attenuation, flags, pitch);
}
#endif

// Rebuilds the running state from the keys or the preset. It runs in Precache and at every
// switch-on, so each start begins its ramps afresh. Presets are expanded from the table each time,
// so the unit conversions never pile up.
void CAmbientGeneric::InitModulationParms() {
  dynpitchvol_t &d = m_dpv;
  // The map gives volume as health 0..10, so 7.5 becomes 75 per cent. A valid preset replaces this
  // with its own volume.
  d.vol_run = Clamp(UTIL_WholeNumber(pev->health * 10), 0, kMaxVolume);

  if (d.preset >= 1 && d.preset <= kPresetCount) {
    // The reset on the next line wipes the whole record, so the preset number is kept aside and
    // put back for later starts.
    const int preset = d.preset;
    d = dynpitchvol_t{};
    d.preset = preset;
    int *fields = &d.pitch_run;
    for (int i = 0; i < kPresetFields; ++i) fields[i] = kAmbientPresets[preset - 1][i];
    // The table holds key units. Preset 1 has spin_up 95, which becomes (101 - 95) * 64 = 384, or
    // 1.5 pitch units per think; from 75 to 255 takes about 120 thinks, some 24 seconds.
    d.spin_up_save = d.spin_up = RampRate(d.spin_up);
    d.spin_down_save = d.spin_down = RampRate(d.spin_down);
    d.fade_in_save = d.fade_in = RampRate(d.fade_in);
    d.fade_out_save = d.fade_out = RampRate(d.fade_out);
    d.vol_start *= 10;
    d.vol_run *= 10;
    d.lfo_rate *= 256;
  }

  d.fade_in = d.fade_in_save;
  // Downward rates stay 0 until ToggleUse switches the sound off; Ramp would otherwise begin
  // lowering the sound once the upward ramp ended.
  d.fade_out = 0;
  // With a fade-in the sound begins at its start volume; without one it begins at full running
  // volume. Pitch follows the same rule below.
  d.vol = d.fade_in ? d.vol_start : d.vol_run;

  d.spin_up = d.spin_up_save;
  d.spin_down = 0;
  d.pitch = d.spin_up ? d.pitch_start : d.pitch_run;
  // A pitch of 0 means the map set none, so the sample plays at its normal pitch.
  if (d.pitch == 0) d.pitch = PITCH_NORM;

  // The ramps work in 1/256 units, so that rates below one unit per think still add up.
  d.pitch_frac = d.pitch << 8;
  d.vol_frac = d.vol << 8;
  d.lfo_frac = 0;
  // The previous run may have ended on a downward sweep with a negative rate; a new one starts
  // upward from phase 0.
  d.lfo_rate = std::abs(d.lfo_rate);
  d.cspin_count = 1;

  // The first running pitch is one step above the start. Preset 23 starts at 75 with 5 steps: 75 +
  // 180 / 5 = 111.
  if (d.cspin_up) d.pitch_run = std::min(kMaxPitch, d.pitch_start + (kMaxPitch - d.pitch_start) / d.cspin_up);

  // The engine skips a pitch change to exactly 100, so a sound that will be
  // bent later starts a hair above it.
  const bool pitchChanges = d.spin_up_save || d.spin_down_save || (d.lfo_type && d.lfo_mod_pitch);
  if (pitchChanges && d.pitch == PITCH_NORM) d.pitch = PITCH_NORM + 1;
}

// One more step toward full pitch: each switch-off of a stepped sound
// raises its running pitch instead of stopping it.
void CAmbientGeneric::StepSpinUp() {
  dynpitchvol_t &d = m_dpv;
  // Once the count has passed the number of steps, further uses change nothing and the sound keeps
  // playing. With preset 23 the second step gives 75 + 2 * 36 = 147, and the last is held to 255.
  if (d.cspin_count <= d.cspin_up) {
    ++d.cspin_count;
    // Ramp cleared this rate on passing the previous running pitch, so it has to be set again for
    // the pitch to climb.
    d.spin_up = d.spin_up_save;
    d.spin_down = 0;
    d.pitch_run = std::min(kMaxPitch, d.pitch_start + d.cspin_count * ((kMaxPitch - d.pitch_start) / d.cspin_up));
    SetNextThink(0.1f);
  }
}

void CAmbientGeneric::ToggleUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float value) {
  if (type != USE_TOGGLE) {
    // Asking for the state it is already in does nothing, so a repeated USE_ON doesn't restart a
    // playing loop.
    if ((m_fActive && type == USE_ON) || (!m_fActive && type == USE_OFF)) return;
    // USE_SET on a playing sound sets its pitch as a fraction of 255: 0.5 gives 127, and a
    // negative value counts as 0.01, giving 2. On a silent sound USE_SET goes on below and starts
    // it.
    if (type == USE_SET && m_fActive) {
      const float fraction = value > 1 ? 1 : (value < 0 ? 0.01f : value);
      m_dpv.pitch = static_cast<int>(fraction * 255);
      Play(0, 0, SND_CHANGE_PITCH, m_dpv.pitch);
      return;
    }
  }

  if (m_fActive) {
    // A stepped sound leaves here before m_fActive is cleared, so uses keep adding steps and never
    // switch it off.
    if (m_dpv.cspin_up) {
      StepSpinUp();
      return;
    }
    m_fActive = 0;
    pev->spawnflags |= AMBIENT_SOUND_START_SILENT;  // a restored level starts it silent
    // The sound goes on playing while RampThink lowers it, and Ramp sends the stop when a value
    // falls below its start. The upward rates must be cleared, as Ramp prefers them to the
    // downward ones.
    if (m_dpv.spin_down_save || m_dpv.fade_out_save) {
      m_dpv.spin_down = m_dpv.spin_down_save;
      m_dpv.spin_up = 0;
      m_dpv.fade_out = m_dpv.fade_out_save;
      m_dpv.fade_in = 0;
      SetNextThink(0.1f);
    } else {
      StopSound();
    }
    return;
  }

  if (m_fLooping) {
    m_fActive = 1;
  } else {
    StopSound();  // a one-shot sound restarts on every trigger
  }
  // The order matters: this call resets the volume, which TakeStartVolume may then replace before
  // Play sends it.
  InitModulationParms();
  TakeStartVolume();
  Play(m_dpv.vol * 0.01f, m_flAttenuation, 0, m_dpv.pitch);
  SetNextThink(0.1f);
}

// One step of a ramp of pitch or volume: up toward its running value or down;
// falling below its start value ends the sound.
RampStep CAmbientGeneric::Ramp(const RampFields &r, int &value, int &flags) {
  dynpitchvol_t &d = m_dpv;
  const int previous = d.*r.frac >> 8;
  // Rising takes precedence over falling, so whoever starts a downward ramp must zero the upward
  // rate.
  if (d.*r.up > 0) {
    d.*r.frac += d.*r.up;
  } else if (d.*r.down > 0) {
    d.*r.frac -= d.*r.down;
  }
  value = d.*r.frac >> 8;
  // Only passing the running value ends the climb; the zeroed rate then lets RampThink stop
  // scheduling itself.
  if (value > d.*r.high) {
    value = d.*r.high;
    d.*r.up = 0;
  }
  // The stop is sent from here, and RampThink returns on RAMP_STOPPED without another think, which
  // ends the modulation until the next switch-on.
  if (value < d.*r.low) {
    d.*r.down = 0;
    StopSound();
    return RAMP_STOPPED;
  }
  value = Clamp(value, 1, r.ceiling);
  d.*r.current = value;
  flags |= r.flag;
  // Slow ramps often stay within one whole unit: at rate 64 the value moves only on every fourth
  // think, and the steady ones between need no message.
  return value != previous ? RAMP_CHANGED : RAMP_STEADY;
}

// Bends the values to send by the oscillator without storing them.
void CAmbientGeneric::Oscillate(int &pitch, int &vol, int &flags, bool &changed) {
  dynpitchvol_t &d = m_dpv;
  // Keeps the addition below from overflowing; the largest rate the keys allow, 256000, still fits
  // above this limit.
  if (d.lfo_frac > 0x6fffffff) d.lfo_frac = 0;
  d.lfo_frac += d.lfo_rate;
  int phase = d.lfo_frac >> 8;
  // The sweep turns round at both ends: below 0 the rate becomes positive, above 255 negative.
  // Phase and counter are held at the end reached, so an overshoot isn't carried over.
  if (d.lfo_frac < 0) {
    d.lfo_frac = 0;
    d.lfo_rate = std::abs(d.lfo_rate);
    phase = 0;
  } else if (phase > 255) {
    phase = 255;
    d.lfo_frac = 255 << 8;
    d.lfo_rate = -std::abs(d.lfo_rate);
  }

  switch (d.lfo_type) {
    case LFO_SQUARE:
      d.lfo_mult = phase > 127 ? 0 : 255;
      break;
    case LFO_RANDOM:
      // A new random strength is drawn only at the top of the sweep and kept until the next one,
      // so the rate sets how often it jumps.
      if (phase == 255) d.lfo_mult = RANDOM_LONG(0, 255);
      break;
    default:
      d.lfo_mult = phase;
      break;
  }

  if (d.lfo_mod_pitch) {
    const int before = pitch;
    // With pitch 100 and a depth of 20, strength 255 gives 100 + 127 * 20 / 100 = 125 and strength
    // 0 gives 75. The floor of 1 keeps the pitch from reaching 0; volume may go down to 0.
    pitch = Clamp(pitch + (d.lfo_mult - 128) * d.lfo_mod_pitch / 100, 1, kMaxPitch);
    flags |= SND_CHANGE_PITCH;
    changed = changed || pitch != before;
  }
  if (d.lfo_mod_vol) {
    const int before = vol;
    vol = Clamp(vol + (d.lfo_mult - 128) * d.lfo_mod_vol / 100, 0, kMaxVolume);
    flags |= SND_CHANGE_VOL;
    changed = changed || vol != before;
  }
}

void CAmbientGeneric::RampThink() {
  dynpitchvol_t &d = m_dpv;
  // With nothing left to modulate no further think is set. The sound itself plays on, as the
  // engine needs no upkeep from here.
  if (!d.spin_up && !d.spin_down && !d.fade_in && !d.fade_out && !d.lfo_type) return;

  // Work on copies: Ramp stores its own result in the record, but the oscillator's bend must not
  // be stored or it would add up from think to think.
  int pitch = d.pitch;
  int vol = d.vol;
  int flags = 0;
  bool changed = false;
  if (d.spin_up || d.spin_down) {
    const RampStep step = Ramp(kPitchRamp, pitch, flags);
    if (step == RAMP_STOPPED) return;
    changed = changed || step == RAMP_CHANGED;
  }
  if (d.fade_in || d.fade_out) {
    const RampStep step = Ramp(kVolumeRamp, vol, flags);
    if (step == RAMP_STOPPED) return;
    changed = changed || step == RAMP_CHANGED;
  }
  // The oscillator comes after the ramps because it bends the values they have just produced.
  if (d.lfo_type) Oscillate(pitch, vol, flags, changed);

  if (flags && changed) {
    // The same nudge as at the start: an exact 100 would not be taken as a pitch change, and the
    // sound would stay at its last pitch.
    if (pitch == PITCH_NORM) pitch = PITCH_NORM + 1;
    Play(vol * 0.01f, m_flAttenuation, flags, pitch);
  }
  SetNextThink(kRampInterval);
}

// --- env_sound -----------------------------------------------------------------------

class CEnvSound : public CPointEntity {
 public:
  float m_flRadius;
  float m_flRoomtype;

  static TYPEDESCRIPTION m_SaveData[];

  // The random delay spreads the first checks of a map's many env_sounds instead of running them
  // all in one frame.
  void Spawn() override { SetNextThink(RANDOM_FLOAT(0, 0.5f)); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Think() override;

 private:
  bool InRange(CBaseEntity *player, float *range);
  void SendRoomType(CBasePlayer *player) const;
};

LINK_ENTITY_TO_CLASS(env_sound, CEnvSound)

TYPEDESCRIPTION CEnvSound::m_SaveData[] = {
    DEFINE_FIELD(CEnvSound, m_flRadius, ftFloat),
    DEFINE_FIELD(CEnvSound, m_flRoomtype, ftFloat),
};

IMPLEMENT_SAVERESTORE(CEnvSound, CPointEntity)

void CEnvSound::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "radius")) {
    m_flRadius = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
  } else if (FStrEq(kvd->szKeyName, "roomtype")) {
    m_flRoomtype = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CPointEntity::KeyValue(kvd);
  }
}

// In range when the line from eye to eye reaches the player without crossing
// a water surface and is no longer than the radius.
bool CEnvSound::InRange(CBaseEntity *player, float *range) {
  const Vector from = pev->origin + pev->view_ofs;
  const Vector to = player->pev->origin + player->pev->view_ofs;
  TraceResult tr;
  UTIL_TraceLine(from, to, ignore_monsters, ENT(pev), &tr);
  // A fraction below 1 means something solid lies between. A trace that was both in open space and
  // in water has crossed a surface, so a room above water doesn't reach a diver.
  if ((tr.in_open && tr.in_water) || tr.fraction != 1.0f) return false;
  const float distance = (tr.end_position - from).Length();
  if (distance > m_flRadius) return false;
  *range = distance;
  return true;
}

// Sent to this one player only. The three calls belong together: no other message may be begun
// before message_end.
void CEnvSound::SendRoomType(CBasePlayer *player) const {
  g_engfuncs.message_begin(MSG_ONE, kRoomTypeMessage, nullptr, player->edict());
  g_engfuncs.write_short(static_cast<short>(UTIL_WholeNumber(m_flRoomtype)));
  g_engfuncs.message_end();
}

// The env_sounds compete for a player through three fields on the player: the entity that holds
// the room, its type and its range. The nearest one in range wins, and a range of 0 marks the
// claim as open to anyone.
void CEnvSound::Think() {
  constexpr float kNear = 0.25f;
  constexpr float kFar = 0.75f;
  CBaseEntity *client = CBaseEntity::Instance(g_engfuncs.find_client_in_pvs(edict()));
  if (!client || !client->IsPlayer() || FNullEnt(client->edict())) {
    SetNextThink(kFar);
    return;
  }
  CBasePlayer *player = static_cast<CBasePlayer *>(client);
  float range = 0;

  // The holder only renews or gives up its claim. Renewing the range as the player moves matters
  // because the other env_sounds compare their own distance with it.
  if (player->m_pentSoundRoom == edict()) {
    if (player->m_flSoundRoomType == 0 || player->m_flSoundRoomRange == 0) {
      SetNextThink(kFar);
    } else if (InRange(player, &range)) {
      player->m_flSoundRoomRange = range;
      SetNextThink(kNear);
    } else {
      // Giving up sends no message, so the player keeps hearing the last room type until another
      // env_sound takes over.
      player->m_flSoundRoomType = 0;
      player->m_flSoundRoomRange = 0;
      SetNextThink(kFar);
    }
    return;
  }

  // InRange must be called first, as it fills in the range compared after it. A holder at 300
  // units loses the player to this one at 200, but not at an equal distance.
  if (InRange(player, &range) && (range < player->m_flSoundRoomRange || player->m_flSoundRoomRange == 0)) {
    player->m_pentSoundRoom = edict();
    player->m_flSoundRoomType = m_flRoomtype;
    player->m_flSoundRoomRange = range;
    // The room type goes out only when the room changes hands, not on each check.
    SendRoomType(player);
  }
  SetNextThink(kNear);
}

// --- speaker -------------------------------------------------------------------------

namespace {

constexpr float kSpeakerAttenuation = 0.3f;
constexpr float kTalkersHoldBack = 5;

// The map's preset number minus 1 is the index, so the order is fixed by existing maps and new
// groups belong at the end.
const char *const kSpeakerPresets[] = {"C1A0_", "C1A1_", "C1A2_", "C1A3_", "C1A4_", "C2A1_",
                                       "C2A2_", "C2A3_", "C2A4_", "C2A5_", "C3A1_", "C3A2_"};
constexpr int kSpeakerPresetCount = static_cast<int>(sizeof(kSpeakerPresets) / sizeof(kSpeakerPresets[0]));

}  // namespace

class CSpeaker : public CBaseEntity {
 public:
  int m_preset;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }

  VT_EXPORT void SpeakerThink();
  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

 private:
  const char *Announcement() const;
};

LINK_ENTITY_TO_CLASS(speaker, CSpeaker)

TYPEDESCRIPTION CSpeaker::m_SaveData[] = {
    DEFINE_FIELD(CSpeaker, m_preset, ftInteger),
};

IMPLEMENT_SAVERESTORE(CSpeaker, CBaseEntity)

void CSpeaker::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "preset")) {
    m_preset = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

void CSpeaker::Spawn() {
  if (m_preset == 0 && (FStringNull(pev->message) || !*STRING(pev->message))) {
    ALERT(at_error, "SPEAKER with no Level/Sentence! at: %f, %f, %f\n", pev->origin.x, pev->origin.y, pev->origin.z);
    SetNextThink(0.1f);
    SetThink(&CBaseEntity::SUB_Remove);
    return;
  }
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  SetThink(&CSpeaker::SpeakerThink);
  // Must come before Precache, which schedules the first announcement; the other way round it
  // would be cancelled.
  DontThink();
  SetUse(&CSpeaker::ToggleUse);
  Precache();
}

void CSpeaker::Precache() {
  // The random 5 to 15 seconds keep several speakers from all starting together when the level
  // begins.
  if (!(pev->spawnflags & SPEAKER_START_SILENT)) SetNextThink(RANDOM_FLOAT(5, 15));
}

// The group (or "!" and a sentence) of the preset, or the map's own for preset 0.
const char *CSpeaker::Announcement() const {
  if (m_preset == 0) return STRING(pev->message);
  if (m_preset >= 1 && m_preset <= kSpeakerPresetCount) return kSpeakerPresets[m_preset - 1];
  return "";
}

void CSpeaker::SpeakerThink() {
  // The map gives volume as health 0..10; the engine takes 0..1.
  const float volume = pev->health * 0.1f;
  // The wait time is shared with the talking characters. While someone holds it the speaker stays
  // quiet, and tries again 5 to 10 seconds after it runs out.
  if (CTalkMonster::g_talkWaitTime > gpGlobals->time) {
    AbsoluteNextThink(CTalkMonster::g_talkWaitTime + RANDOM_FLOAT(5, 10));
    return;
  }
  const char *name = Announcement();
  // A single sentence is announced once and then the speaker goes idle until it is used again; a
  // group goes on with random picks.
  if (name[0] == '!') {
    UTIL_EmitAmbientSound(ENT(pev), pev->origin, name, volume, kSpeakerAttenuation, 0, PITCH_NORM);
    DontThink();
    return;
  }
  // A failed pick is only reported; the speaker still schedules its next attempt.
  if (SENTENCEG_PlayRndSz(ENT(pev), name, volume, kSpeakerAttenuation, 0, PITCH_NORM) < 0)
    ALERT(at_console, "Level Design Error!\nSPEAKER has bad sentence group name: %s\n", name);
  SetNextThink(RANDOM_FLOAT(15, 135));
  // Claims the shared wait time, so characters and other speakers that honour it stay silent for
  // the next 5 seconds.
  CTalkMonster::g_talkWaitTime = gpGlobals->time + kTalkersHoldBack;
}

void CSpeaker::ToggleUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  // The pending think is the only record of being switched on. A speaker that has finished its
  // single sentence therefore counts as off, and the next toggle plays it again.
  const bool active = ScheduledThink() > 0;
  if (type != USE_TOGGLE) {
    if ((active && type == USE_ON) || (!active && type == USE_OFF)) return;
  }
  // Any type other than USE_ON and USE_OFF, USE_SET included, flips the state.
  const bool switchOn = type == USE_ON || (type != USE_OFF && !active);
  if (switchOn)
    SetNextThink(0.1f);
  else
    DontThink();
}
