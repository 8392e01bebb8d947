// Screen effects of the framework: a shake and a fade whose state follows the
// running effect, and the text message.
#include <cstdlib>

#include "sentences.h"
#include "util.h"

namespace {

enum { SF_SHAKE_EVERYONE = 1 };
// Without SF_FADE_IN the screen fades out to the colour.
enum { SF_FADE_IN = 1, SF_FADE_MODULATE = 2, SF_FADE_ONLYONE = 4, SF_FADE_STAYOUT = 8 };
enum { SF_MESSAGE_ONCE = 1, SF_MESSAGE_ALL = 2 };

// Ties a map key to the entvars_t variable that keeps it, so that one function can read the keys
// of both the shake and the fade.
struct FloatKey {
  const char *name;
  float entvars_t::*field;
};

// Takes a key of the table into its variable; false when the key is not one.
bool TakeFloatKey(entvars_t *pev, KeyValueData *kvd, const FloatKey *keys, int count) {
  for (int i = 0; i < count; ++i) {
    if (FStrEq(kvd->szKeyName, keys[i].name)) {
      // atof gives 0 for text that is not a number, and the key still counts as handled.
      pev->*keys[i].field = static_cast<float>(std::atof(kvd->szValue));
      kvd->fHandled = 1;
      return true;
    }
  }
  return false;
}

void StandStill(entvars_t *pev) {
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->effects = 0;
  pev->frame = 0;
}

}  // namespace

// Shakes the screens of players near it for its duration.
class CShake : public CPointEntity {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  STATE GetState() override { return m_iState; }
  // The clients play the shake by themselves; this think only marks its end for those who ask
  // GetState.
  void Think() override { m_iState = STATE_OFF; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  STATE m_iState;
};

// Fades screens to a colour and back, or keeps them faded.
class CFade : public CPointEntity {
 public:
  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  STATE GetState() override { return m_iState; }
  // Called up to twice for a use: at the end of the fade and at the end of the hold.
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  STATE m_iState;
};

// Shows a titles message and plays its sound.
class CMessage : public CPointEntity {
 public:
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_shake, CShake)
LINK_ENTITY_TO_CLASS(env_fade, CFade)
LINK_ENTITY_TO_CLASS(env_message, CMessage)

void CShake::Spawn() {
  StandStill(pev);
  m_iState = STATE_OFF;
  // UTIL_ScreenShake takes a radius of 0 as no limit, so clearing it reaches everyone. The map's
  // keys are read before Spawn, so a "radius" key cannot undo this.
  if (pev->spawnflags & SF_SHAKE_EVERYONE) pev->dmg = 0;
}

void CShake::KeyValue(KeyValueData *kvd) {
  // The settings live in borrowed entvars_t variables: here dmg is the radius, dmg_take the
  // duration and dmg_save the frequency.
  static const FloatKey kKeys[] = {{"amplitude", &entvars_t::scale}, {"frequency", &entvars_t::dmg_save},
                                   {"duration", &entvars_t::dmg_take}, {"radius", &entvars_t::dmg}};
  if (!TakeFloatKey(pev, kvd, kKeys, 4)) CPointEntity::KeyValue(kvd);
}

void CShake::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  UTIL_ScreenShake(pev->origin, pev->scale, pev->dmg_save, pev->dmg_take, pev->dmg);
  m_iState = STATE_ON;
  // The state goes off when the shake ends; a second use before then starts the time over.
  SetNextThink(pev->dmg_take);
}

void CFade::Spawn() {
  StandStill(pev);
  m_iState = STATE_OFF;
}

void CFade::KeyValue(KeyValueData *kvd) {
  static const FloatKey kKeys[] = {{"duration", &entvars_t::dmg_take}, {"holdtime", &entvars_t::dmg_save}};
  if (!TakeFloatKey(pev, kvd, kKeys, 2)) CPointEntity::KeyValue(kvd);
}

// The state and its timer run, and the targets fire, even when no screen fades because
// SF_FADE_ONLYONE is set and the activator is not a client.
void CFade::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  m_iState = STATE_TURN_ON;
  SetNextThink(pev->dmg_take);
  int flags = (pev->spawnflags & SF_FADE_IN) ? 0 : FFADE_OUT;
  if (pev->spawnflags & SF_FADE_MODULATE) flags |= FFADE_MODULATE;
  if (pev->spawnflags & SF_FADE_STAYOUT) flags |= FFADE_STAYOUT;
  const int alpha = static_cast<int>(pev->renderamt);
  if (pev->spawnflags & SF_FADE_ONLYONE) {
    if (activator && activator->IsNetClient())
      UTIL_ScreenFade(activator, pev->rendercolor, pev->dmg_take, pev->dmg_save, alpha, flags);
  } else {
    UTIL_ScreenFadeAll(pev->rendercolor, pev->dmg_take, pev->dmg_save, alpha, flags);
  }
  SUB_UseTargets(this, USE_TOGGLE, 0);
}

// The state follows the fade by time. With a duration of 2 and a hold time of 3, a use gives
// STATE_TURN_ON, the think at 2 seconds STATE_ON and the one at 5 seconds STATE_OFF. With
// SF_FADE_STAYOUT no second think is set, so the state stays on until another use.
void CFade::Think() {
  if (m_iState != STATE_TURN_ON) {
    m_iState = STATE_OFF;
    return;
  }
  m_iState = STATE_ON;
  if (!(pev->spawnflags & SF_FADE_STAYOUT)) SetNextThink(pev->dmg_save);
}

void CMessage::Precache() {
  if (!FStringNull(pev->noise)) g_engfuncs.precache_sound(STRING(pev->noise));
}

void CMessage::Spawn() {
  Precache();
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  static const float kAttenuations[] = {2.0f, 1.25f, 0.8f, 0.0f};
  const int choice = static_cast<int>(pev->impulse);
  // impulse holds the map's choice of 0 to 3, and any other number falls back to the first
  // attenuation. The result is kept in speed for Use, and impulse is then cleared, having only
  // carried the choice here.
  pev->speed = choice >= 0 && choice < 4 ? kAttenuations[choice] : kAttenuations[0];
  pev->impulse = 0;
  // A volume that is missing, zero or negative becomes full volume.
  if (pev->scale <= 0) pev->scale = 1.0f;
}

void CMessage::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "messagesound")) {
    pev->noise = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "messagevolume")) {
    // The map gives the volume in tenths: 4 becomes 0.4 and 10 becomes 1.0.
    pev->scale = static_cast<float>(std::atof(kvd->szValue)) * 0.1f;
  } else if (FStrEq(kvd->szKeyName, "messageattenuation")) {
    pev->impulse = std::atoi(kvd->szValue);
  } else {
    CPointEntity::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CMessage::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  if (pev->spawnflags & SF_MESSAGE_ALL) {
    UTIL_ShowMessageAll(STRING(pev->message));
  } else {
    // When something other than a player fires it, the message goes to entity 1, the first player
    // slot.
    CBaseEntity *player = activator && activator->IsPlayer() ? activator : CBaseEntity::Instance(INDEXENT(1));
    UTIL_ShowMessage(STRING(pev->message), player);
  }
  if (!FStringNull(pev->noise)) EMIT_SOUND_DYN(edict(), CHAN_BODY, STRING(pev->noise), pev->scale, pev->speed, 0, 100);
  // UTIL_Remove marks the entity for the engine to free later, so it can still fire its targets on
  // the next line.
  if (pev->spawnflags & SF_MESSAGE_ONCE) UTIL_Remove(this);
  SUB_UseTargets(this, USE_TOGGLE, 0);
}
