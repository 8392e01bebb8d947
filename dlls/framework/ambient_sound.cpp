// The framework's ambient sound: it may play from another entity, on a
// channel of its own (key "channel"), and take its starting volume from a
// locus ratio.
#include "ambient_sound.h"
#include "framework_calls.h"
#include "library_data.h"
#include "util.h"

bool CAmbientGeneric::OwnKeyValue(KeyValueData *kvd) {
  if (!FStrEq(kvd->szKeyName, "channel")) return false;
  m_iChannel = UTIL_TextToInt(kvd->szValue);
  return true;
}

void CAmbientGeneric::NoSoundAlert() {
  ALERT(at_error, "ambient_generic \"%s\" at (%f, %f, %f) has no sound file\n", STRING(pev->targetname),
        pev->origin.x, pev->origin.y, pev->origin.z);
}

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
  const float ratio = CalcLocus_Ratio(this, STRING(pev->noise));
  m_dpv.vol = ratio >= 100 ? 100 : (ratio > 0 ? static_cast<int>(ratio) : 0);
}

void CAmbientGeneric::StartPlayFrom() {
  Play(m_dpv.vol * 0.01f, m_flAttenuation, SND_SPAWNING, m_dpv.pitch);
  SetThink(&CAmbientGeneric::RampThink);
  SetNextThink(0.1f);
}

// From the play-from entity the sound is emitted on its channel, sentences
// by number; a stop goes with the normal pitch.
bool CAmbientGeneric::PlayFromOther(float volume, float attenuation, int flags, int pitch) {
  CBaseEntity *from = m_pPlayFrom;
  if (!from) return false;
  EMIT_SOUND_DYN(from->edict(), m_iChannel, STRING(pev->message), volume, attenuation, flags,
                 (flags & SND_STOP) ? PITCH_NORM : pitch);
  return true;
}
