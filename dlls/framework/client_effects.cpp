// Point entities that drive what the clients draw through user messages:
// distance fog, the sky seen from a point, dynamic lights known by a key,
// entity lights, and particle definitions the client runs at an entity.
#include <cmath>
#include <cstdio>

#include "effects.h"
#include "framework_util.h"
#include "locus.h"
#include "movewith.h"
#include "user_messages.h"
#include "util.h"

namespace {

// The active bit is both the map's start option and the live on/off state, while the fading bit is
// set and cleared only at run time. The two together give the state that GetState reports.
enum { SF_FOG_ACTIVE = 0x1, SF_FOG_FADING = 0x8000 };
enum { SF_DLIGHT_ONLYONCE = 0x1, SF_DLIGHT_STARTON = 0x2 };
enum { SF_PARTICLE_ON = 0x1 };
// Used twice in a row on a restore, by Precache and then by ResumeThink, so the fog is sent again
// about 0.2 seconds after the restore.
constexpr float kFogResume = 0.1f;
constexpr float kSkyDelay = 1.0f;
constexpr float kParticleDelay = 1.0f;
constexpr int kParticleRenderMode = 2;  // texture

int ColourByte(float component) { return UTIL_WholeNumber(component); }

// What one think of a rain burst or a warp ball may do: make up to `made` of
// its drips or beams, trying up to `tries` places for them.
struct EffectWork {
  // The loops that use this stop at whichever limit comes first: enough effects made, or enough
  // places tried. Only a place that yields a drip or beam counts towards `made`.
  int made;
  int tries;
};
// Keeps a loop finite where few traces hit anything. Asking for 10 beams gives 30 tries, and in an
// open space the loop ends after those 30 with fewer beams, or none.
constexpr long long kEffectTries = 3;           // places tried for each one asked for
constexpr long long kMostEffectsPerThink = 1024;

// The work of one think for `wanted` drips or beams (none for 0 or less). A
// count a map gives may be near the integer limit: worked out in a wide type,
// and past the most one think makes, cut to it with one alert per entity.
EffectWork BoundedEffectWork(CBaseEntity *entity, long long wanted, bool *warned) {
  // Zero for both limits means the caller's loop never starts, so a zero or negative count from a
  // map is simply no effect.
  if (wanted <= 0) return {0, 0};
  if (wanted > kMostEffectsPerThink) {
    // The flag belongs to the calling entity and is set on the first cut, so a rain that thinks
    // many times a minute does not fill the console.
    if (!*warned)
      ALERT(at_console, "%s \"%s\": %lld asked for in one think; making at most %lld\n",
            STRING(entity->pev->classname), STRING(entity->pev->targetname), wanted, kMostEffectsPerThink);
    *warned = true;
    wanted = kMostEffectsPerThink;
  }
  // After the cut the largest values are 1024 and 3072, so narrowing back to int loses nothing.
  return {static_cast<int>(wanted), static_cast<int>(wanted * kEffectTries)};
}

}  // namespace

// --- env_fog ------------------------------------------------------------------------

class CEnvFog : public CBaseEntity {
 public:
  // Spawn turns a distance of 0 into 1 for both of these. Zero distances are what the messages
  // that remove the fog carry.
  int m_iStartDist;
  int m_iEndDist;
  float m_iFadeIn;   // whole seconds, saved as the float's bits
  float m_iFadeOut;  // likewise
  // Seconds the fog stays fully on before it turns itself off. With 0, no turning off is
  // scheduled.
  float m_fHoldTime;
  float m_fFadeStart;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  STATE GetState() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void TurnOn();
  VT_EXPORT void TurnOff();
  VT_EXPORT void FadeInDone();
  VT_EXPORT void FadeOutDone();
  VT_EXPORT void ResumeThink();

  // "SetFog" to every player, each his own.
  static void SendData(const Vector &colour, int fadeTime, int startDist, int endDist);

 private:
  // A fade time of 0 gives the clients the full fog at once. It serves the fog without a fade, the
  // end of a fade-in and the resend after a restore.
  void SendFull() { SendData(pev->rendercolor, 0, m_iStartDist, m_iEndDist); }
  void HoldThenOff();
};

LINK_ENTITY_TO_CLASS(env_fog, CEnvFog)

// The fades are floats the record declares as integers: their bits are kept.
TYPEDESCRIPTION CEnvFog::m_SaveData[] = {
    DEFINE_FIELD(CEnvFog, m_iStartDist, ftInteger), DEFINE_FIELD(CEnvFog, m_iEndDist, ftInteger),
    DEFINE_FIELD(CEnvFog, m_iFadeIn, ftInteger),    DEFINE_FIELD(CEnvFog, m_iFadeOut, ftInteger),
    DEFINE_FIELD(CEnvFog, m_fHoldTime, ftFloat),    DEFINE_FIELD(CEnvFog, m_fFadeStart, ftTime),
};
IMPLEMENT_SAVERESTORE(CEnvFog, CBaseEntity)

void CEnvFog::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  if (FStrEq(key, "startdist")) {
    m_iStartDist = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(key, "enddist")) {
    m_iEndDist = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(key, "fadein")) {
    m_iFadeIn = static_cast<float>(UTIL_TextToInt(kvd->szValue));
  } else if (FStrEq(key, "fadeout")) {
    m_iFadeOut = static_cast<float>(UTIL_TextToInt(kvd->szValue));
  } else if (FStrEq(key, "holdtime")) {
    m_fHoldTime = UTIL_TextToFloat(kvd->szValue);
  } else {
    return CBaseEntity::KeyValue(kvd);
  }
  // Reached only for the keys matched above. Any other key has already been passed to the base
  // class, which decides for itself whether it is handled.
  kvd->fHandled = 1;
}

void CEnvFog::Spawn() {
  pev->effects |= EF_NODRAW;
  // A fog with no targetname cannot be triggered by name, so it is made to start on, whatever the
  // map's flag says.
  if (FStringNull(pev->targetname)) pev->spawnflags |= SF_FOG_ACTIVE;
  if (pev->spawnflags & SF_FOG_ACTIVE) {
    // The fog is not sent from here but from a first think, by which time the zero distances below
    // have been replaced.
    SetThink(&CEnvFog::TurnOn);
    UTIL_DesiredThink(this);
  }
  if (m_iStartDist == 0) m_iStartDist = 1;
  if (m_iEndDist == 0) m_iEndDist = 1;
}

// Run again on a restore: fog that was on is sent again, fully on.
void CEnvFog::Precache() {
  // A fog that is off, or already fading out, has the active bit clear and keeps whatever think it
  // had. For an active fog the pending think is replaced, so a hold time starts again in full: a
  // 10 second hold saved with 3 seconds left lasts 10 more.
  if (!(pev->spawnflags & SF_FOG_ACTIVE)) return;
  SetThink(&CEnvFog::ResumeThink);
  SetNextThink(kFogResume);
}

// A second short wait before the send. FadeInDone is reused as the last step because it clears the
// fading bit, sends the full fog and starts the hold, so a fade-in cut short by a save ends as
// finished.
void CEnvFog::ResumeThink() {
  SetThink(&CEnvFog::FadeInDone);
  SetNextThink(kFogResume);
}

// Active with fading is turning on, active alone is on, fading alone is turning off, and neither
// is off. TurnOn and TurnOff must therefore change the active bit at the start of a fade, not at
// its end.
STATE CEnvFog::GetState() {
  const bool fading = (pev->spawnflags & SF_FOG_FADING) != 0;
  if (pev->spawnflags & SF_FOG_ACTIVE) return fading ? STATE_TURN_ON : STATE_ON;
  return fading ? STATE_TURN_OFF : STATE_OFF;
}

// The sign of the fade time carries the direction: positive fades in, negative fades out, and 0
// applies at once. Black with both distances 0 is the form used for no fog.
void CEnvFog::SendData(const Vector &colour, int fadeTime, int startDist, int endDist) {
  // Player indexes start at 1, as entity 0 is the world. Empty slots are skipped because a message
  // to one client needs that client's edict.
  for (int i = 1; i <= gpGlobals->max_clients; ++i) {
    CBaseEntity *player = UTIL_PlayerByIndex(i);
    if (!player) continue;
    g_engfuncs.message_begin(MSG_ONE, gmsgSetFog, nullptr, player->edict());
    g_engfuncs.write_byte(ColourByte(colour.x));
    g_engfuncs.write_byte(ColourByte(colour.y));
    g_engfuncs.write_byte(ColourByte(colour.z));
    g_engfuncs.write_short(fadeTime);
    g_engfuncs.write_short(startDist);
    g_engfuncs.write_short(endDist);
    g_engfuncs.message_end();
  }
}

void CEnvFog::HoldThenOff() {
  if (m_fHoldTime == 0) return;
  SetThink(&CEnvFog::TurnOff);
  SetNextThink(m_fHoldTime);
}

// With a fade-in of 3, a hold of 10 and a fade-out of 2, the fade starts at 0, FadeInDone sends
// the full fog at 3, TurnOff runs at 13 and FadeOutDone clears the fog at 15. Without a fade-in,
// the full fog and the hold start here.
void CEnvFog::TurnOn() {
  pev->spawnflags |= SF_FOG_ACTIVE;
  if (m_iFadeIn != 0) {
    pev->spawnflags |= SF_FOG_FADING;
    SendData(pev->rendercolor, UTIL_WholeNumber(m_iFadeIn), m_iStartDist, m_iEndDist);
    SetThink(&CEnvFog::FadeInDone);
    SetNextThink(m_iFadeIn);
    return;
  }
  pev->spawnflags &= ~SF_FOG_FADING;
  SendFull();
  HoldThenOff();
}

void CEnvFog::FadeInDone() {
  pev->spawnflags &= ~SF_FOG_FADING;
  SendFull();
  HoldThenOff();
}

// The active bit is cleared before the fade-out begins, so a use during the fade takes the TurnOn
// path. The same function serves a use by a trigger and the end of the hold time.
void CEnvFog::TurnOff() {
  pev->spawnflags &= ~SF_FOG_ACTIVE;
  if (m_iFadeOut != 0) {
    pev->spawnflags |= SF_FOG_FADING;
    SendData(pev->rendercolor, -UTIL_WholeNumber(m_iFadeOut), m_iStartDist, m_iEndDist);
    SetThink(&CEnvFog::FadeOutDone);
    SetNextThink(m_iFadeOut);
    return;
  }
  pev->spawnflags &= ~SF_FOG_FADING;
  SendData(Vector(0, 0, 0), 0, 0, 0);
  // Cancels a think left from the fade-in or the hold. A pending FadeInDone would otherwise send
  // the full fog again after it was removed. The fading branch needs no such call, as its own
  // think replaces the old one.
  DontThink();
}

void CEnvFog::FadeOutDone() {
  pev->spawnflags &= ~SF_FOG_FADING;
  SendData(Vector(0, 0, 0), 0, 0, 0);
}

void CEnvFog::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type)) return;
  // Only the active bit is looked at, so a fog still fading in is turned off and one still fading
  // out is turned on again.
  if (pev->spawnflags & SF_FOG_ACTIVE)
    TurnOff();
  else
    TurnOn();
}

// --- env_sky ------------------------------------------------------------------------

// Tells every client once where the sky is seen from.
class CEnvSky : public CBaseEntity {
 public:
  // Not the entity base's activation: the sky only asks for its one think.
  void Activate() override {
    pev->effects |= EF_NODRAW;
    // Think does not set another think time, so each activation leads to a single broadcast, one
    // second later.
    pev->nextthink = gpGlobals->time + kSkyDelay;
  }
  void Think() override {
    g_engfuncs.message_begin(MSG_BROADCAST, gmsgSetSky, nullptr, nullptr);
    g_engfuncs.write_byte(1);
    WriteCoords(pev->origin);
    g_engfuncs.message_end();
  }
};

LINK_ENTITY_TO_CLASS(env_sky, CEnvSky)

// --- env_dlight, env_elight ---------------------------------------------------------

// A dynamic light the clients know by a key, switched on and off by use and
// lasting a while when given a lifetime.
class CEnvDLight : public CPointEntity {
 public:
  // Where the light was last switched on. Use works it out afresh each time the light goes on,
  // since a locus may depend on the activator, and MakeLight sends it.
  Vector m_vecPos;
  int m_iKey;
  // One counter for both light classes, as env_elight inherits PostSpawn. Each light takes the
  // current value and moves it on, so lights spawned in one run get rising numbers from 1.
  static inline int ms_iNextFreeKey = 1;

  static TYPEDESCRIPTION m_SaveData[];

  void DesiredAction() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void PostSpawn() override;
  // The map's start-on flag doubles as the live state: once the light has been handled at spawn,
  // the bit says whether it is lit now.
  STATE GetState() override { return (pev->spawnflags & SF_DLIGHT_STARTON) ? STATE_ON : STATE_OFF; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  // Sends the light on for 1 and off for 0. Being virtual, it lets the switching and lifetime
  // logic of this class serve env_elight too, which sends a different message.
  virtual void MakeLight(int on);

 private:
  void ScheduleRemoval() {
    // Setting a think function is also the mark that Think tests: with one set, Think runs the
    // removal instead of treating the call as the end of the lifetime.
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0);
  }
};

LINK_ENTITY_TO_CLASS(env_dlight, CEnvDLight)

TYPEDESCRIPTION CEnvDLight::m_SaveData[] = {
    DEFINE_FIELD(CEnvDLight, m_vecPos, ftVector),
    DEFINE_FIELD(CEnvDLight, m_iKey, ftInteger),
};
IMPLEMENT_SAVERESTORE(CEnvDLight, CPointEntity)

void CEnvDLight::PostSpawn() {
  m_iKey = ms_iNextFreeKey++;
  if (FStringNull(pev->targetname) || (pev->spawnflags & SF_DLIGHT_STARTON)) UTIL_DesiredAction(this);
}

void CEnvDLight::DesiredAction() {
  // The bit must be cleared before the call, because GetState reads it as lit. Left set, the light
  // would count as already on and Use would not light it.
  pev->spawnflags &= ~SF_DLIGHT_STARTON;
  Use(this, this, USE_ON, 0);
}

void CEnvDLight::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type)) return;
  if (GetState() == STATE_ON) {
    MakeLight(0);
    pev->spawnflags &= ~SF_DLIGHT_STARTON;
    // Drops a lifetime still running, so that it cannot act on a light already put out by hand.
    DontThink();
    return;
  }
  m_vecPos = FStringNull(pev->message) ? pev->origin : CalcLocus_Position(this, activator, STRING(pev->message));
  MakeLight(1);
  pev->spawnflags |= SF_DLIGHT_STARTON;
  // Its think puts the light out after its lifetime.
  SetThink(nullptr);
  // Health is the lifetime in seconds. With 5 and the only-once flag, the light goes out after 5
  // seconds and Think then schedules the removal. With no lifetime and that flag, the entity is
  // removed at its next think, right after lighting. With neither, it stays lit until used.
  if (pev->health != 0)
    SetNextThink(pev->health);
  else if (pev->spawnflags & SF_DLIGHT_ONLYONCE)
    ScheduleRemoval();
}

// The light's lifetime is over.
void CEnvDLight::Think() {
  if (m_pfnThink) return CBaseEntity::Think();  // the removal it scheduled
  MakeLight(0);
  pev->spawnflags &= ~SF_DLIGHT_STARTON;
  if (pev->spawnflags & SF_DLIGHT_ONLYONCE) ScheduleRemoval();
}

// The off form ends after the key and the on byte, so whatever reads the message must look at that
// byte before it expects a position, radius and colour.
void CEnvDLight::MakeLight(int on) {
  g_engfuncs.message_begin(MSG_ALL, gmsgKeyedDLight, nullptr, nullptr);
  g_engfuncs.write_byte(m_iKey);
  g_engfuncs.write_byte(on);
  if (on) {
    WriteCoords(m_vecPos);
    g_engfuncs.write_byte(UTIL_WholeNumber(pev->renderamt));
    g_engfuncs.write_byte(ColourByte(pev->rendercolor.x));
    g_engfuncs.write_byte(ColourByte(pev->rendercolor.y));
    g_engfuncs.write_byte(ColourByte(pev->rendercolor.z));
  }
  g_engfuncs.message_end();
}

// A light on an entity (or itself) that follows it, as the engine's entity light.
class CEnvELight : public CEnvDLight {
 public:
  // A handle and not a pointer, so that it reads as null once the entity it names is removed.
  // MakeLight relies on that.
  EHANDLE m_hAttach;

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  void MakeLight(int on) override;
};

LINK_ENTITY_TO_CLASS(env_elight, CEnvELight)

TYPEDESCRIPTION CEnvELight::m_SaveData[] = {
    DEFINE_FIELD(CEnvELight, m_hAttach, ftHandle),
};
IMPLEMENT_SAVERESTORE(CEnvELight, CEnvDLight)

void CEnvELight::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // The attachment is settled before the base class's Use, because that calls MakeLight, which
  // needs it. The target is looked up again on every use; if it is not found, the function returns
  // with the light's state unchanged.
  if (!FStringNull(pev->target)) {
    m_hAttach = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target), activator);
    if (!m_hAttach) {
      ALERT(at_console, "env_elight \"%s\" can't find target %s\n", STRING(pev->targetname), STRING(pev->target));
      return;
    }
  } else {
    m_hAttach = this;
  }
  CEnvDLight::Use(activator, caller, type, value);
}

void CEnvELight::MakeLight(int on) {
  CBaseEntity *attached = m_hAttach;
  // The entity followed has been removed, so there is no index to send and the message is skipped.
  if (!attached) {
    DontThink();
    return;
  }
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &pev->origin.x, nullptr);
  g_engfuncs.write_byte(TE_ELIGHT);
  // The entity index sits in the low twelve bits and the attachment point, taken from impulse,
  // above them. Entity 37 with impulse 2 gives 37 + 0x2000, which is 8229.
  g_engfuncs.write_short(attached->entindex() + 0x1000 * pev->impulse);
  WriteCoords(m_vecPos);
  g_engfuncs.write_coord(pev->renderamt);
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.x));
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.y));
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.z));
  g_engfuncs.write_byte(on);
  g_engfuncs.write_coord(pev->frags);
  g_engfuncs.message_end();
}

// --- env_particle -------------------------------------------------------------------

// Names a particle definition the clients run at this entity; its networked
// body switches it on and off once it is sent.
class CParticle : public CPointEntity {
 public:
  void DesiredAction() override { pev->nextthink = gpGlobals->time + kParticleDelay; }
  void Spawn() override;
  void Precache() override { g_engfuncs.precache_model("sprites/null.spr"); }
  // Activation asks for the desired action, which sets a think one second ahead, and that think
  // sends the definition's name. Think sets no further time, so the name goes out once for each
  // activation.
  void Activate() override {
    CPointEntity::Activate();
    UTIL_DesiredAction(this);
  }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override {
    // The current state is passed in as body, since this class has no GetState of its own to
    // report it.
    if (!ShouldToggle(type, pev->body)) return;
    pev->body = pev->body ? 0 : 1;
  }
};

LINK_ENTITY_TO_CLASS(env_particle, CParticle)

void CParticle::Spawn() {
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  pev->renderamt = 128;
  pev->rendermode = kParticleRenderMode;
  pev->body = (pev->spawnflags & SF_PARTICLE_ON) ? 1 : 0;
  Precache();
  UTIL_SetOrigin(this, pev->origin);
  // An entity without a model is not normally sent to clients. The empty sprite gets this one
  // across, and with it the body value that Use flips.
  g_engfuncs.set_model(edict(), "sprites/null.spr");
}

// Indexes above 255 reach the client as their low eight bits.
void CParticle::Think() {
  g_engfuncs.message_begin(MSG_ALL, gmsgParticle, nullptr, nullptr);
  g_engfuncs.write_byte(entindex() & 0xFF);
  g_engfuncs.write_string(STRING(pev->message));
  g_engfuncs.message_end();
}

// --- env_rain -----------------------------------------------------------------------

namespace {

enum { SF_RAIN_START_OFF = 0x1 };
// Where a drip ends, after a trace: at the first obstacle from the top, only
// where there is one, from the bottom, or only there.
enum { RAIN_EXTENT_DOWN = 1, RAIN_EXTENT_DOWN_HIT = 2, RAIN_EXTENT_UP = 3, RAIN_EXTENT_UP_HIT = 4 };
constexpr float kRainStart = 0.1f;
// A fall direction closer than this to the volume's crossing plane does not
// cross it: it would take the drip (nearly) infinitely far.
constexpr float kRainMinAxisComponent = 0.001f;

// The drip's component along the axis: 0 z, 1 x, 2 y.
float AxisComponent(const Vector &v, int axis) { return axis == 1 ? v.x : axis == 2 ? v.y : v.z; }

}  // namespace

// Each think sends one burst of drips as beams between the top and bottom of the entity's volume,
// along its angles, and then picks the time of the next. Use starts and stops those thinks, and
// m_iState records which of the two holds.
class CEnvRain : public CBaseEntity {
 public:
  STATE m_iState;
  int m_spriteTexture;
  int m_dripSize;
  // Derived from the single m_dripSpeed key as a quarter below and a quarter above it. Each drip
  // draws its own speed between the two, sent as the beam's scroll rate.
  int m_minDripSpeed;
  int m_maxDripSpeed;
  int m_burstSize;
  int m_brightness;
  // Seconds between bursts, or the low end of a random range when m_flMaxUpdateTime is set. With
  // both 0, no further burst is scheduled after the first.
  float m_flUpdateTime;
  float m_flMaxUpdateTime;
  string_t m_iszSpriteName;
  // The axis the rain crosses: 0 for z, 1 for x, 2 for y. The numbering differs from the component
  // order of a vector, so Think maps it before indexing.
  int m_axis;
  int m_iExtent;
  // Seconds each drip stays visible. With 0, the life is derived from the update times instead.
  float m_fLifeTime;
  int m_iNoise;
  int m_iPitch;            // from the map, for the spawn only
  bool m_bWarnedAxis;      // the alert of a direction that crosses nothing was given
  bool m_bWarnedBurst;     // the alert of a burst too large for one think was given

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override { m_spriteTexture = g_engfuncs.precache_model(STRING(m_iszSpriteName)); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  STATE GetState() override { return m_iState; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  bool Crossing(const Vector &forward, Vector *offset);
  void SendDrip(const Vector &low, const Vector &high);
};

LINK_ENTITY_TO_CLASS(env_rain, CEnvRain)

TYPEDESCRIPTION CEnvRain::m_SaveData[] = {
    DEFINE_FIELD(CEnvRain, m_iState, ftInteger),         DEFINE_FIELD(CEnvRain, m_spriteTexture, ftInteger),
    DEFINE_FIELD(CEnvRain, m_dripSize, ftInteger),       DEFINE_FIELD(CEnvRain, m_minDripSpeed, ftInteger),
    DEFINE_FIELD(CEnvRain, m_maxDripSpeed, ftInteger),   DEFINE_FIELD(CEnvRain, m_burstSize, ftInteger),
    DEFINE_FIELD(CEnvRain, m_brightness, ftInteger),     DEFINE_FIELD(CEnvRain, m_flUpdateTime, ftFloat),
    DEFINE_FIELD(CEnvRain, m_flMaxUpdateTime, ftFloat),  DEFINE_FIELD(CEnvRain, m_iszSpriteName, ftString),
    DEFINE_FIELD(CEnvRain, m_axis, ftInteger),           DEFINE_FIELD(CEnvRain, m_iExtent, ftInteger),
    DEFINE_FIELD(CEnvRain, m_fLifeTime, ftFloat),        DEFINE_FIELD(CEnvRain, m_iNoise, ftInteger),
};
IMPLEMENT_SAVERESTORE(CEnvRain, CBaseEntity)

void CEnvRain::KeyValue(KeyValueData *kvd) {
  using R = CEnvRain;
  // Each row names either an integer member or a float member, with the other pointer null. Keys
  // that need more than a plain conversion are handled below the table.
  static const MemberKey<R> kKeys[] = {
      {"m_dripSize", &R::m_dripSize, nullptr},          {"m_burstSize", &R::m_burstSize, nullptr},
      {"m_brightness", &R::m_brightness, nullptr},      {"m_flUpdateTime", nullptr, &R::m_flUpdateTime},
      {"m_flMaxUpdateTime", nullptr, &R::m_flMaxUpdateTime}, {"pitch", &R::m_iPitch, nullptr},
      {"m_axis", &R::m_axis, nullptr},                  {"m_iExtent", &R::m_iExtent, nullptr},
      {"m_fLifeTime", nullptr, &R::m_fLifeTime},        {"m_iNoise", &R::m_iNoise, nullptr},
  };
  if (ReadMemberKey(this, kvd, kKeys)) return;
  if (FStrEq(kvd->szKeyName, "m_dripSpeed")) {
    const int speed = UTIL_TextToInt(kvd->szValue);
    // The division is whole, so a speed of 100 gives 75 to 125, and a speed of 10 gives 8 to 12.
    m_minDripSpeed = speed - speed / 4;
    m_maxDripSpeed = speed + speed / 4;
  } else if (FStrEq(kvd->szKeyName, "texture")) {
    m_iszSpriteName = ALLOC_STRING(kvd->szValue);
  } else {
    return CBaseEntity::KeyValue(kvd);
  }
  kvd->fHandled = 1;
}

void CEnvRain::Spawn() {
  Precache();
  // Setting the brush model also sets the entity's mins, maxs and size, which Think uses as the
  // rain's volume.
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->solid = SOLID_NOT;
  pev->effects = EF_NODRAW;
  // Black is taken as no colour given and becomes white, so a map cannot ask for pure black rain.
  if (pev->rendercolor == Vector(0, 0, 0)) pev->rendercolor = Vector(255, 255, 255);
  // The pitch key wins over the angles, and with neither the rain falls straight down, as a pitch
  // of 90 points forward at the floor.
  if (m_iPitch != 0)
    pev->angles.x = static_cast<float>(m_iPitch);
  else if (pev->angles.x == 0)
    pev->angles.x = 90;
  if (m_burstSize == 0) m_burstSize = 2;
  if (pev->spawnflags & SF_RAIN_START_OFF) {
    m_iState = STATE_OFF;
  } else {
    m_iState = STATE_ON;
    SetNextThink(kRainStart);
  }
}

void CEnvRain::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type)) return;
  if (m_iState == STATE_ON) {
    m_iState = STATE_OFF;
    DontThink();
  } else {
    m_iState = STATE_ON;
    SetNextThink(kRainStart);
  }
}

// The offset from a drip's top to its bottom: the fall direction stretched to
// cross the volume along its axis. A direction that does not cross it (a
// horizontal fall on the vertical axis) gives none, with one alert.
bool CEnvRain::Crossing(const Vector &forward, Vector *offset) {
  // Needs its own exit because AxisComponent treats every value other than 1 and 2 as z.
  if (m_axis < 0 || m_axis > 2) {
    *offset = forward;
    return true;
  }
  // Falling straight down through a volume 256 high, `along` is -1, the scale is -256 and the
  // offset is (0, 0, 256), which Think subtracts from the top. A slant of (0.6, 0, -0.8) scales by
  // -320 to (-192, 0, 256), so the bottom lies 192 further along x.
  const float along = AxisComponent(forward, m_axis);
  if (std::fabs(along) < kRainMinAxisComponent) {
    if (!m_bWarnedAxis)
      ALERT(at_console, "env_rain \"%s\": its angles do not cross the volume along its axis; no drips\n",
            STRING(pev->targetname));
    m_bWarnedAxis = true;
    return false;
  }
  *offset = forward * (AxisComponent(pev->size, m_axis) / along);
  return true;
}

void CEnvRain::SendDrip(const Vector &low, const Vector &high) {
  int life;
  // A beam's life is sent in tenths of a second, so a lifetime of 0.5 becomes 5. Derived from the
  // update time it is three times as long: an update time of 0.5 gives 15 tenths, and drips of
  // successive bursts overlap. With a range, each drip draws its own life.
  if (m_fLifeTime != 0)
    life = UTIL_WholeNumber(m_fLifeTime * 10);
  else if (m_flMaxUpdateTime != 0)
    life = UTIL_WholeNumber(RANDOM_FLOAT(m_flUpdateTime, m_flMaxUpdateTime) * 30);
  else
    life = UTIL_WholeNumber(m_flUpdateTime * 30);
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMPOINTS);
  WriteCoords(low);
  WriteCoords(high);
  g_engfuncs.write_short(m_spriteTexture);
  g_engfuncs.write_byte(0);
  g_engfuncs.write_byte(0);
  g_engfuncs.write_byte(life);
  g_engfuncs.write_byte(m_dripSize);
  g_engfuncs.write_byte(m_iNoise);
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.x));
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.y));
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.z));
  g_engfuncs.write_byte(m_brightness);
  g_engfuncs.write_byte(RANDOM_LONG(m_minDripSpeed, m_maxDripSpeed));
  g_engfuncs.message_end();
}

// One burst.
void CEnvRain::Think() {
  UTIL_MakeVectors(pev->angles);
  // Copied at once, because the global vectors are overwritten by the next call that makes
  // vectors.
  const Vector forward = gpGlobals->forward;
  Vector offset;
  const bool crosses = Crossing(forward, &offset);
  // Rain with no times at all sends three times its burst size, as no later burst is scheduled to
  // add to it. A burst size of 20 then asks for 60 drips and allows 180 tries. The product is
  // formed as long long, so a huge burst size cannot overflow before it is cut.
  const bool timed = m_fLifeTime != 0 || m_flUpdateTime != 0 || m_flMaxUpdateTime != 0;
  const EffectWork work = BoundedEffectWork(this, (timed ? 1LL : 3LL) * m_burstSize, &m_bWarnedBurst);
  int sent = 0;
  // A direction that crosses nothing skips the loop but not the scheduling below, so the rain
  // starts again by itself if its angles later come to cross the volume.
  for (int tries = 0; crosses && sent < work.made && tries < work.tries; ++tries) {
    Vector top;
    float *component = &top.x;
    const float *low = &pev->mins.x, *high = &pev->maxs.x, *size = &pev->size.x;
    // Turns the axis into a component index, or -1 for an unknown axis. That component of the top
    // is fixed at the volume's high side; the others fall at whole-unit steps from the low side.
    // With mins -64 and size 128, the result lies between -64 and 64.
    const int along = m_axis == 0 ? 2 : m_axis == 1 ? 0 : m_axis == 2 ? 1 : -1;
    for (int i = 0; i < 3; ++i)
      component[i] = i == along ? high[i] : low[i] + static_cast<float>(RANDOM_LONG(0, UTIL_WholeNumber(size[i])));
    Vector bottom = top - offset;
    // Any extent outside 1 to 4 skips the trace, and the drip spans the whole volume. The trace
    // runs from the end that stays fixed, and the other end is moved to where it stopped.
    if (m_iExtent >= RAIN_EXTENT_DOWN && m_iExtent <= RAIN_EXTENT_UP_HIT) {
      const bool down = m_iExtent <= RAIN_EXTENT_DOWN_HIT;
      TraceResult tr;
      UTIL_TraceLine(down ? top : bottom, down ? bottom : top, ignore_monsters, nullptr, &tr);
      // The hit-only extents drop a place where the trace met nothing. That uses up a try but not
      // a drip, so another place is tried in its stead.
      if ((m_iExtent == RAIN_EXTENT_DOWN_HIT || m_iExtent == RAIN_EXTENT_UP_HIT) && tr.fraction == 1.0f) continue;
      (down ? bottom : top) = tr.end_position;
    }
    SendDrip(bottom, top);
    ++sent;
  }
  // The targets are toggled once for each burst that sent at least one drip, not once for each
  // drip.
  if (!FStringNull(pev->target) && sent > 0) FireTargets(STRING(pev->target), this, this, USE_TOGGLE, 0);
  // With no update times nothing is scheduled: the rain gives its single burst and still reports
  // itself on until it is used.
  if (m_flMaxUpdateTime != 0)
    SetNextThink(RANDOM_FLOAT(m_flUpdateTime, m_flMaxUpdateTime));
  else if (m_flUpdateTime != 0)
    SetNextThink(m_flUpdateTime);
}

// --- env_warpball, env_shockwave, env_quakefx ---------------------------------------

namespace {

constexpr const char *kWarpBeamSprite = "sprites/lgtning.spr";
constexpr const char *kWarpExplosion = "sprites/Fexplo1.spr";
constexpr const char *kWarpFlare = "sprites/XFlare1.spr";
constexpr const char *kWarpStartSound = "debris/beamstart2.wav";
constexpr const char *kWarpEndSound = "debris/beamstart7.wav";
constexpr float kWarpAttenuation = 0.8f;
constexpr float kWarpTargetDelay = 0.5f;
constexpr float kWarpBeamLife = 1.0f;
constexpr int kRenderFxNoDissipation = 14;
constexpr int kWarpSpriteRate = 10;
enum { SF_SHOCKWAVE_CENTERED = 0x1, SF_SHOCKWAVE_REPEATABLE = 0x2 };
enum { SF_QUAKEFX_REPEATABLE = 0x1 };
enum { TE_QUAKE_PARTICLEBURST = 122, TE_QUAKE_PARTICLES_COLOURED = 12 };

// A sprite that plays its frames once, glowing, and goes.
void WarpSprite(const char *name, const Vector &origin, const Vector &colour) {
  CSprite *sprite = CSprite::SpriteCreate(name, origin, 1);
  if (!sprite) return;
  sprite->SetThink(&CSprite::AnimateUntilDead);
  sprite->pev->framerate = kWarpSpriteRate;
  // The time at which the sprite's think removes it: one pass through its frames at 10 a second,
  // so a last frame of 20 gives 2 seconds.
  sprite->pev->dmgtime = gpGlobals->time + sprite->m_maxFrame / kWarpSpriteRate;
  sprite->SetNextThink(0);
  sprite->pev->rendermode = kRenderGlow;
  sprite->pev->rendercolor = colour;
  sprite->pev->renderamt = 255;
  sprite->pev->renderfx = kRenderFxNoDissipation;
}

// The locus position of `text` for `activator`, or the entity's origin.
Vector PositionOr(CBaseEntity *entity, CBaseEntity *activator, string_t text) {
  return FStringNull(text) ? entity->pev->origin : CalcLocus_Position(entity, activator, STRING(text));
}

// A one-use effect removes itself at its next think.
void RemoveUnlessRepeatable(CBaseEntity *entity, bool repeatable) {
  if (repeatable) return;
  // The removal waits for a think because this is called from within the entity's own Use, whose
  // caller may still be holding it.
  entity->SetThink(&CBaseEntity::SUB_Remove);
  entity->SetNextThink(0);
}

}  // namespace

// The teleport flash: lightning to the surfaces near it, two glowing sprites,
// two sounds, its targets half a second later.
class CEnvWarpBall : public CBaseEntity {
 public:
  void Spawn() override { Precache(); }
  void Precache() override;
  int ObjectCaps() override { return 0; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  bool m_bWarnedCount;  // the alert of more beams than one think makes was given
};

LINK_ENTITY_TO_CLASS(env_warpball, CEnvWarpBall)

void CEnvWarpBall::Precache() {
  g_engfuncs.precache_model(kWarpBeamSprite);
  g_engfuncs.precache_model(kWarpExplosion);
  g_engfuncs.precache_model(kWarpFlare);
  g_engfuncs.precache_sound(kWarpStartSound);
  g_engfuncs.precache_sound(kWarpEndSound);
}

void CEnvWarpBall::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // Frags is the number of beams wanted and health the distance searched for surfaces. Directions
  // that reach nothing cost a try only, so a ball in the open may show fewer beams than asked for.
  const EffectWork work = BoundedEffectWork(this, UTIL_WholeNumber(pev->frags), &m_bWarnedCount);
  int made = 0;
  for (int tries = 0; made < work.made && tries < work.tries; ++tries) {
    Vector direction = BeamRandomDirection();
    // A zero vector has no direction to normalise, so straight up is used in its place.
    direction = direction == Vector(0, 0, 0) ? Vector(0, 0, 1) : direction.Normalize();
    TraceResult tr;
    UTIL_TraceLine(pev->origin, pev->origin + direction * pev->health, ignore_monsters, nullptr, &tr);
    if (tr.fraction == 1.0f) continue;
    CBeam *beam = CBeam::BeamCreate(kWarpBeamSprite, 18);
    // If a beam cannot be created, no more are tried, but the sounds, the sprites and the delayed
    // targets still follow.
    if (!beam) break;
    beam->PointsInit(pev->origin, tr.end_position);
    beam->SetColor(197, 243, 169);
    beam->SetNoise(65);
    beam->SetBrightness(150);
    beam->SetScrollRate(35);
    // Each beam is an entity of its own and removes itself after a second, so the ball does not
    // keep track of them.
    beam->SetThink(&CBaseEntity::SUB_Remove);
    beam->SetNextThink(kWarpBeamLife);
    ++made;
  }
  EMIT_SOUND_DYN(edict(), CHAN_BODY, kWarpStartSound, 1, kWarpAttenuation, 0, PITCH_NORM);
  WarpSprite(kWarpExplosion, pev->origin, Vector(77, 210, 130));
  WarpSprite(kWarpFlare, pev->origin, Vector(184, 250, 214));
  SetNextThink(kWarpTargetDelay);
}

void CEnvWarpBall::Think() {
  EMIT_SOUND_DYN(edict(), CHAN_ITEM, kWarpEndSound, 1, kWarpAttenuation, 0, PITCH_NORM);
  // The activator passed on is the warp ball itself, not whoever used it, so targets that look at
  // their activator see this entity.
  SUB_UseTargets(this, USE_TOGGLE, 0);
}

// One beam cylinder (or the torus or disk its type names), every look from the map.
class CEnvShockwave : public CPointEntity {
 public:
  int m_iHeight;
  int m_iTime;
  int m_iRadius;
  int m_iScrollRate;
  int m_iNoise;
  int m_iFrameRate;
  int m_iStartFrame;
  int m_iSpriteTexture;
  // The number of the temporary effect to send, with 0 standing for the beam cylinder.
  char m_cType;
  string_t m_iszPosition;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override { Precache(); }
  void Precache() override { m_iSpriteTexture = g_engfuncs.precache_model(STRING(pev->netname)); }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_shockwave, CEnvShockwave)

TYPEDESCRIPTION CEnvShockwave::m_SaveData[] = {
    DEFINE_FIELD(CEnvShockwave, m_iHeight, ftInteger),        DEFINE_FIELD(CEnvShockwave, m_iTime, ftInteger),
    DEFINE_FIELD(CEnvShockwave, m_iRadius, ftInteger),        DEFINE_FIELD(CEnvShockwave, m_iScrollRate, ftInteger),
    DEFINE_FIELD(CEnvShockwave, m_iNoise, ftInteger),         DEFINE_FIELD(CEnvShockwave, m_iFrameRate, ftInteger),
    DEFINE_FIELD(CEnvShockwave, m_iStartFrame, ftInteger),    DEFINE_FIELD(CEnvShockwave, m_iSpriteTexture, ftInteger),
    DEFINE_FIELD(CEnvShockwave, m_cType, ftCharacter),        DEFINE_FIELD(CEnvShockwave, m_iszPosition, ftString),
};
IMPLEMENT_SAVERESTORE(CEnvShockwave, CPointEntity)

void CEnvShockwave::KeyValue(KeyValueData *kvd) {
  using S = CEnvShockwave;
  static const MemberKey<S> kKeys[] = {
      {"m_iTime", &S::m_iTime, nullptr},           {"m_iRadius", &S::m_iRadius, nullptr},
      {"m_iScrollRate", &S::m_iScrollRate, nullptr}, {"m_iNoise", &S::m_iNoise, nullptr},
      {"m_iFrameRate", &S::m_iFrameRate, nullptr}, {"m_iStartFrame", &S::m_iStartFrame, nullptr}};
  if (ReadMemberKey(this, kvd, kKeys)) return;
  if (FStrEq(kvd->szKeyName, "m_iHeight")) {
    // Halved on reading, which keeps this key out of the table above. A height of 64 is stored as
    // 32, and that value serves both as the lift in Use and as the width sent.
    m_iHeight = UTIL_TextToInt(kvd->szValue) / 2;
  } else if (FStrEq(kvd->szKeyName, "m_iszPosition")) {
    m_iszPosition = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_cType")) {
    m_cType = static_cast<char>(UTIL_TextToInt(kvd->szValue));
  } else {
    return CPointEntity::KeyValue(kvd);
  }
  kvd->fHandled = 1;
}

void CEnvShockwave::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  Vector centre = PositionOr(this, activator, m_iszPosition);
  // Raises the ring by the stored half height, unless the map asks for it to be centred on the
  // point: a map height of 64 lifts it by 32.
  if (!(pev->spawnflags & SF_SHOCKWAVE_CENTERED)) centre.z += static_cast<float>(m_iHeight);
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &pev->origin.x, nullptr);
  // Char may be signed, so an effect number above 127 can be stored as a negative value. The cast
  // brings it back: 200 is held as -56 and sent as 200.
  g_engfuncs.write_byte(m_cType ? static_cast<unsigned char>(m_cType) : static_cast<unsigned char>(TE_BEAMCYLINDER));
  WriteCoords(centre);
  // For these beam effects the second point gives the radius by its height above the first, so the
  // radius is added to z.
  WriteCoords(centre + Vector(0, 0, static_cast<float>(m_iRadius)));
  g_engfuncs.write_short(m_iSpriteTexture);
  g_engfuncs.write_byte(m_iStartFrame);
  g_engfuncs.write_byte(m_iFrameRate);
  g_engfuncs.write_byte(m_iTime);
  g_engfuncs.write_byte(m_iHeight);
  g_engfuncs.write_byte(m_iNoise);
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.x));
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.y));
  g_engfuncs.write_byte(ColourByte(pev->rendercolor.z));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->renderamt));
  g_engfuncs.write_byte(m_iScrollRate);
  g_engfuncs.message_end();
  RemoveUnlessRepeatable(this, pev->spawnflags & SF_SHOCKWAVE_REPEATABLE);
}

// One temporary effect of the map's choosing at a point.
class CEnvQuakeFx : public CPointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_quakefx, CEnvQuakeFx)

void CEnvQuakeFx::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const Vector position = PositionOr(this, activator, pev->message);
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  // Impulse is the effect's number, sent as given. The client reads a fixed set of fields for each
  // number, so only effects that take nothing but a position, or one of the two handled below, fit
  // this message. Any other would make the client misread what follows.
  g_engfuncs.write_byte(pev->impulse);
  WriteCoords(position);
  if (pev->impulse == TE_QUAKE_PARTICLES_COLOURED) {
    g_engfuncs.write_byte(0);
    g_engfuncs.write_byte(1);
  } else if (pev->impulse == TE_QUAKE_PARTICLEBURST) {
    g_engfuncs.write_short(UTIL_WholeNumber(pev->armortype));
    g_engfuncs.write_byte(UTIL_WholeNumber(pev->frags));
    g_engfuncs.write_byte(UTIL_WholeNumber(pev->health * 10));
  }
  g_engfuncs.message_end();
  RemoveUnlessRepeatable(this, pev->spawnflags & SF_QUAKEFX_REPEATABLE);
}

// --- env_beamtrail, env_decal -------------------------------------------------------

namespace {

enum { SF_BEAMTRAIL_OFF = 0x1 };
enum { TE_BSPDECAL_EFFECT = 13, TE_KILLBEAM_EFFECT = 99 };
constexpr float kDecalReach = 4000;

// The decals of a group: a name to which a number from 1 to `count` is added.
struct DecalGroup {
  const char *stem;
  int count;
};
// Impulse picks a group by its place here, counting from 1, so 2 is "{blood" with numbers 1 to 6.
// Reordering the rows would change the decals of existing maps.
const DecalGroup kDecalGroups[] = {
    {"{shot", 5}, {"{blood", 6}, {"{yblood", 6}, {"{break", 3}, {"{bigshot", 5}, {"{scorch", 2}, {"{spit", 2},
};
constexpr int kDecalGroupCount = static_cast<int>(sizeof(kDecalGroups) / sizeof(kDecalGroups[0]));

}  // namespace

// Gives named entities (or itself) a sprite trail that follows them, and
// takes it away again.
class CEnvBeamTrail : public CPointEntity {
 public:
  int m_iSprite;  // not saved: the precache, run again on a restore, gives it

  void Spawn() override;
  void Precache() override;
  STATE GetState() override { return (pev->spawnflags & SF_BEAMTRAIL_OFF) ? STATE_OFF : STATE_ON; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  VT_EXPORT void StartTrailThink();

 private:
  void Affect(CBaseEntity *entity, USE_TYPE type);
};

LINK_ENTITY_TO_CLASS(env_beamtrail, CEnvBeamTrail)

void CEnvBeamTrail::Precache() {
  g_engfuncs.precache_model("sprites/null.spr");
  if (!FStringNull(pev->netname)) m_iSprite = g_engfuncs.precache_model(STRING(pev->netname));
}

void CEnvBeamTrail::Spawn() {
  Precache();
  // The empty sprite gives the entity a model, so that clients can know it when the trail is put
  // on the entity itself.
  g_engfuncs.set_model(edict(), "sprites/null.spr");
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  if (pev->spawnflags & SF_BEAMTRAIL_OFF) return;
  SetThink(&CEnvBeamTrail::StartTrailThink);
  UTIL_DesiredThink(this);
}

void CEnvBeamTrail::StartTrailThink() {
  // Until this is set, GetState reports the trail as on, and turning on a trail without a target
  // would count as already done. Use clears the bit again once the trail is sent.
  pev->spawnflags |= SF_BEAMTRAIL_OFF;
  Use(this, this, USE_ON, 0);
}

void CEnvBeamTrail::Affect(CBaseEntity *entity, USE_TYPE type) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  // A toggle starts the trail when the off bit is set and removes it otherwise. The bit must still
  // hold the old state here, which is why Use changes it only afterwards.
  if (type == USE_ON || (pev->spawnflags & SF_BEAMTRAIL_OFF)) {
    g_engfuncs.write_byte(TE_BEAMFOLLOW);
    g_engfuncs.write_short(entity->entindex());
    g_engfuncs.write_short(m_iSprite);
    // The trail's life goes out in tenths of a second, so a health of 2 is sent as 20. Armorvalue
    // is the trail's width.
    g_engfuncs.write_byte(UTIL_WholeNumber(pev->health * 10));
    g_engfuncs.write_byte(UTIL_WholeNumber(pev->armorvalue));
    g_engfuncs.write_byte(ColourByte(pev->rendercolor.x));
    g_engfuncs.write_byte(ColourByte(pev->rendercolor.y));
    g_engfuncs.write_byte(ColourByte(pev->rendercolor.z));
    g_engfuncs.write_byte(UTIL_WholeNumber(pev->renderamt));
  } else {
    // This effect removes every beam attached to the entity, so a trail put on it by another
    // source goes too.
    g_engfuncs.write_byte(TE_KILLBEAM_EFFECT);
    g_engfuncs.write_short(entity->entindex());
  }
  g_engfuncs.message_end();
}

void CEnvBeamTrail::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!FStringNull(pev->target)) {
    const char *name = STRING(pev->target);
    for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name, activator); e;
         e = UTIL_FindEntityByTargetname(e, name, activator))
      Affect(e, type);
  } else {
    if (!ShouldToggle(type)) return;
    Affect(this, type);
  }
  // Changed only after the loop, so that all entities of the same name get the same treatment.
  // Changing it inside would make a toggle alternate from one to the next.
  if (type == USE_OFF)
    pev->spawnflags |= SF_BEAMTRAIL_OFF;
  else if (type == USE_TOGGLE)
    pev->spawnflags ^= SF_BEAMTRAIL_OFF;
  else if (type == USE_ON)
    pev->spawnflags &= ~SF_BEAMTRAIL_OFF;
}

// Sprays a decal where a line from a calculated position in a calculated
// direction meets the world.
class CEnvDecal : public CPointEntity {
 public:
  void Spawn() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  int DecalIndex();
};

LINK_ENTITY_TO_CLASS(env_decal, CEnvDecal)

void CEnvDecal::Spawn() {
  // A nonzero impulse means a decal drawn from a group at each use. Only a decal given by name is
  // looked up here, once, and its index kept in skin.
  if (pev->impulse != 0) return;
  pev->skin = g_engfuncs.decal_index(STRING(pev->noise));
  if (pev->skin == 0)
    ALERT(at_console, "locus_decal \"%s\" can't find decal \"%s\"\n", STRING(pev->targetname), STRING(pev->noise));
}

int CEnvDecal::DecalIndex() {
  if (pev->impulse == 0) return pev->skin;
  char name[32];
  // A number outside the table falls back to one fixed decal, which keeps the index below within
  // bounds.
  if (pev->impulse < 1 || pev->impulse > kDecalGroupCount) {
    UTIL_CopyText(name, sizeof(name), "{shot1");
  } else {
    const DecalGroup &group = kDecalGroups[pev->impulse - 1];
    // Impulse 4 is row 3, "{break", and a draw of 2 gives "{break2". The random range includes
    // both ends, matching decals numbered from 1.
    std::snprintf(name, sizeof(name), "%s%d", group.stem, static_cast<int>(RANDOM_LONG(1, group.count)));
  }
  return g_engfuncs.decal_index(name);
}

void CEnvDecal::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const int decal = DecalIndex();
  const Vector start = PositionOr(this, activator, pev->target);
  Vector reach;
  // The direction comes from a velocity locus when one is named, otherwise from the entity's
  // angles. In both cases its length still matters if a ratio is given below.
  if (!FStringNull(pev->netname)) {
    reach = CalcLocus_Velocity(this, activator, STRING(pev->netname));
  } else {
    UTIL_MakeVectors(pev->angles);
    reach = gpGlobals->forward;
  }
  // With a ratio the vector keeps its own length: a velocity of (0, 0, -200) and a ratio of 0.5
  // reach 100 units down. Without one only the direction counts and the reach is 4000 units. A
  // zero vector has no direction, so it points up.
  if (!FStringNull(pev->message))
    reach = reach * CalcLocus_Ratio(activator, STRING(pev->message));
  else
    reach = reach == Vector(0, 0, 0) ? Vector(0, 0, kDecalReach) : reach.Normalize() * kDecalReach;
  TraceResult tr;
  UTIL_TraceLine(start, start + reach, ignore_monsters, nullptr, &tr);
  // The line met nothing, so there is no surface to mark and no message is sent.
  if (tr.fraction == 1.0f) return;
  const int hit = tr.hit ? ENTINDEX(tr.hit) : 0;
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BSPDECAL_EFFECT);
  WriteCoords(tr.end_position);
  g_engfuncs.write_short(decal);
  g_engfuncs.write_short(hit);
  // The client reads a model index only when the entity index is not 0, that is, when the decal is
  // on something other than the world. The field must be present or absent accordingly.
  if (hit != 0) g_engfuncs.write_short(tr.hit->v.modelindex);
  g_engfuncs.message_end();
}
