// What a map does to the players' screens: shakes, fades to a colour and the
// titles text with its sound. On the framework a shake and a fade also report
// their state while they run, and a fade may keep the screens faded.
#include <cstdlib>

#include "effects.h"
#include "screen_effects.h"
#include "util.h"

namespace {

enum { SF_SHAKE_EVERYONE = 1 };
enum { SF_MESSAGE_ONCE = 1, SF_MESSAGE_ALL = 2 };

struct ScreenFloatKey {
  const char *name;
  float entvars_t::*field;
};

// Takes a key of the table into its variable; false when the key is not one.
template <size_t N>
bool TakeScreenKey(entvars_t *pev, KeyValueData *kvd, const ScreenFloatKey (&keys)[N]) {
  for (const ScreenFloatKey &key : keys) {
    if (!FStrEq(kvd->szKeyName, key.name)) continue;
    pev->*key.field = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return true;
  }
  return false;
}

// "messageattenuation" chooses how far the sound carries; anything unknown
// carries least.
float MessageAttenuation(int choice) {
  static const float kAttenuations[] = {2.0f, 1.25f, 0.8f, 0.0f};
  if (choice < 0 || choice >= static_cast<int>(sizeof(kAttenuations) / sizeof(kAttenuations[0]))) return 2.0f;
  return kAttenuations[choice];
}

}  // namespace

// The stock line keeps no state of a screen effect, and its fades end.
VT_REPLACEABLE void CScreenEffect::Place() { PlaceStill(pev); }
VT_REPLACEABLE void CScreenEffect::Begin(int, float, float) {}
VT_REPLACEABLE bool CScreenEffect::StaysOut() const { return false; }

// --- env_shake -------------------------------------------------------------------------

// Amplitude in scale, frequency in dmg_save, duration in dmg_take, radius in dmg.
class CShake : public CScreenEffect {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_shake, CShake)

void CShake::Spawn() {
  Place();
  if (pev->spawnflags & SF_SHAKE_EVERYONE) pev->dmg = 0;
}

void CShake::KeyValue(KeyValueData *kvd) {
  static const ScreenFloatKey kKeys[] = {{"amplitude", &entvars_t::scale},
                                   {"frequency", &entvars_t::dmg_save},
                                   {"duration", &entvars_t::dmg_take},
                                   {"radius", &entvars_t::dmg}};
  if (!TakeScreenKey(pev, kvd, kKeys)) CPointEntity::KeyValue(kvd);
}

void CShake::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  UTIL_ScreenShake(pev->origin, pev->scale, pev->dmg_save, pev->dmg_take, pev->dmg);
  Begin(STATE_ON, pev->dmg_take, -1);
}

// --- env_fade --------------------------------------------------------------------------

// Duration in dmg_take, hold time in dmg_save, the colour and its alpha in the
// render colour and amount.
class CFade : public CScreenEffect {
 public:
  void Spawn() override { Place(); }
  void KeyValue(KeyValueData *kvd) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_fade, CFade)

void CFade::KeyValue(KeyValueData *kvd) {
  static const ScreenFloatKey kKeys[] = {{"duration", &entvars_t::dmg_take}, {"holdtime", &entvars_t::dmg_save}};
  if (!TakeScreenKey(pev, kvd, kKeys)) CPointEntity::KeyValue(kvd);
}

void CFade::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  Begin(STATE_TURN_ON, pev->dmg_take, StaysOut() ? -1 : pev->dmg_save);
  int flags = (pev->spawnflags & SF_FADE_IN) ? FFADE_IN : FFADE_OUT;
  if (pev->spawnflags & SF_FADE_MODULATE) flags |= FFADE_MODULATE;
  if (StaysOut()) flags |= FFADE_STAYOUT;
  const int alpha = UTIL_WholeNumber(pev->renderamt);
  if (pev->spawnflags & SF_FADE_ONLYONE) {
    if (activator && activator->IsNetClient())
      UTIL_ScreenFade(activator, pev->rendercolor, pev->dmg_take, pev->dmg_save, alpha, flags);
  } else {
    UTIL_ScreenFadeAll(pev->rendercolor, pev->dmg_take, pev->dmg_save, alpha, flags);
  }
  SUB_UseTargets(this, USE_TOGGLE, 0);
}

// --- env_message -----------------------------------------------------------------------

// The titles name in message, its sound in noise, the sound's volume in scale
// and its attenuation in speed.
class CMessage : public CPointEntity {
 public:
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_message, CMessage)

void CMessage::Precache() {
  if (!FStringNull(pev->noise)) g_engfuncs.precache_sound(STRING(pev->noise));
}

void CMessage::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->speed = MessageAttenuation(pev->impulse);
  pev->impulse = 0;
  if (pev->scale <= 0) pev->scale = 1.0f;
}

void CMessage::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "messagesound")) {
    pev->noise = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "messagevolume")) {
    pev->scale = UTIL_TextToFloat(kvd->szValue) * 0.1f;
  } else if (FStrEq(kvd->szKeyName, "messageattenuation")) {
    pev->impulse = UTIL_TextToInt(kvd->szValue);
  } else {
    CPointEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

// Without a player to show it to, the text goes to the world, which shows
// nothing. A map's text may be of any length: it is cut to what one message
// carries.
void CMessage::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  char text[MAX_USER_MSG_DATA];
  UTIL_CopyText(text, sizeof(text), STRING(pev->message));
  if (pev->spawnflags & SF_MESSAGE_ALL) {
    UTIL_ShowMessageAll(text);
  } else {
    CBaseEntity *player = activator && activator->IsPlayer() ? activator : UTIL_PlayerByIndex(1);
    UTIL_ShowMessage(text, player);
  }
  if (!FStringNull(pev->noise))
    EMIT_SOUND_DYN(edict(), CHAN_BODY, STRING(pev->noise), pev->scale, pev->speed, 0, PITCH_NORM);
  if (pev->spawnflags & SF_MESSAGE_ONCE) UTIL_Remove(this);
  SUB_UseTargets(this, USE_TOGGLE, 0);
}
