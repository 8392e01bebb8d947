// The lasting and striking beams a map places between named entities; the
// framework adds its trip beams and its ways in its own beams.cpp.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "effects.h"
#include "lightning.h"
#include "util.h"
#include "weapons.h"

// --- env_lightning, env_beam -----------------------------------------------------------

namespace {

// Draws beams between named entities in one of two ways, chosen by ServerSide. A lasting beam is
// an entity of its own: Activate fills in its look and ends, ToggleUse shows or hides it, and a
// think may trace along it for damage. Otherwise StrikeThink picks the ends, broadcasts a short
// beam through SendStrike and, as a rule, schedules the next one. Both ways sort their ends with
// IsPointEntity, since a model end goes out as an entity index and a point end as a position.
enum {
  SF_LIGHTNING_TOGGLE = 2,
  SF_LIGHTNING_RANDOM = 4,
  SF_LIGHTNING_RING = 8
};

}  // namespace

// A ring counts as a strike even with a life of 0, so it takes the StrikeThink path in Spawn.
int CLightning::ServerSide() const { return m_life == 0 && !(pev->spawnflags & SF_LIGHTNING_RING); }

LINK_ENTITY_TO_CLASS(env_lightning, CLightning)
LINK_ENTITY_TO_CLASS(env_beam, CLightning)

// The shared fields are saved under this class's name, as they always were.
IMPLEMENT_SAVERESTORE(CLightning, CBeam)

namespace {

edict_t *FirstNamedOrWorld(string_t name) {
  // The search starts from the beginning on each call, so of several entities with this name the
  // first one found is taken.
  edict_t *found = g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(name));
  return FNullEnt(found) ? INDEXENT(0) : found;
}

}  // namespace

// A place rather than a model the beam could follow.
VT_REPLACEABLE bool IsPointEntity(entvars_t *pev) {
  // Without a model there is nothing to follow; the classes below count as points even when they
  // have one.
  if (!pev->modelindex) return true;
  static const char *const kPointClasses[] = {"info_target", "info_landmark", "path_corner"};
  for (const char *name : kPointClasses)
    if (FClassnameIs(pev, name)) return true;
  return false;
}

void CLightning::Precache() {
  m_spriteTexture = g_engfuncs.precache_model(STRING(m_iszSpriteName));
  CBeam::Precache();
}

void CLightning::Spawn() {
  if (FStringNull(m_iszSpriteName)) {
    SetThink(&CBaseEntity::SUB_Remove);
    // Where this constant is false the think is set but not scheduled here, which leaves the beam
    // inert.
    if (kRemovedWithoutSprite) SetNextThink(0);
    return;
  }
  pev->solid = SOLID_NOT;
  Precache();
  pev->dmgtime = gpGlobals->time;
  SpawnDefaults();

  if (!ServerSide()) {
    m_active = 0;
    if (!FStringNull(pev->targetname)) SetUse(&CLightning::StrikeUse);
    // An unnamed striker cannot be used by name, so it starts by itself; a named one does so only
    // with the start-on flag, and otherwise waits for StrikeUse.
    if (FStringNull(pev->targetname) || (pev->spawnflags & SF_BEAM_STARTON)) {
      SetThink(&CLightning::StrikeThink);
      SetNextThink(1.0f);
    }
    return;
  }

  SetThink(nullptr);
  StartLineThink();
  if (FStringNull(pev->targetname)) {
    m_active = 1;
    return;
  }
  if (pev->spawnflags & SF_BEAM_STARTON) {
    m_active = 1;
  } else {
    pev->effects = EF_NODRAW;
    m_active = 0;
    // Only the schedule is dropped. The think function set by StartLineThink stays, so ToggleUse
    // merely has to schedule it again.
    DontThink();
  }
  SetUse(&CLightning::ToggleUse);
}

void CLightning::Activate() {
  if (ServerSide()) BeamUpdateVars();
  CBeam::Activate();
}

void CLightning::BeamUpdateVars() {
  pev->skin = 0;
  pev->sequence = 0;
  pev->rendermode = 0;
  pev->flags |= FL_CUSTOMENTITY;
  pev->model = m_iszSpriteName;
  SetTexture(m_spriteTexture);
  BeamUpdatePoints();
  SetWidth(m_boltWidth);
  SetNoise(m_noiseAmplitude);
  SetFrame(static_cast<float>(m_frameStart));
  SetScrollRate(m_speed);
  SetDrawFlags(kSolidSpawnFlag);
}

// The ends are fixed once the level's entities are all in place; a name that
// matches nothing is the world.
VT_REPLACEABLE void CLightning::BeamUpdatePoints() {
  edict_t *start = FirstNamedOrWorld(m_iszStartEntity);
  edict_t *end = FirstNamedOrWorld(m_iszEndEntity);
  const bool pointStart = IsPointEntity(&start->v);
  const bool pointEnd = IsPointEntity(&end->v);
  if (!pointStart && !pointEnd) {
    SetType(BEAM_ENTS);
    SetStartEntity(ENTINDEX(start));
    SetEndEntity(ENTINDEX(end));
  } else {
    // pointStart is not swapped along with the ends. The test below still holds, as it asks only
    // whether both are points. With a door as start and an info_target as end, the info_target
    // gives the start position and the door becomes the end entity.
    if (!pointStart) std::swap(start, end);  // the point end leads
    SetStartPos(start->v.origin);
    if (pointStart && pointEnd) {
      SetType(BEAM_POINTS);
      SetEndPos(end->v.origin);
    } else {
      SetType(BEAM_ENTPOINT);
      SetEndEntity(ENTINDEX(end));
    }
  }
  RelinkBeam();
}

void CLightning::ToggleUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (!ShouldToggle(type, m_active)) return;
  if (m_active) {
    m_active = 0;
    Switched(USE_OFF);
    pev->effects |= EF_NODRAW;
    DontThink();
    return;
  }
  m_active = 1;
  Switched(USE_ON);
  pev->effects &= ~EF_NODRAW;
  DoSparks(GetStartPos(), GetEndPos());
  if (pev->dmg > 0) {
    SetNextThink(0);
    // Damage is reckoned from dmgtime, so it moves to now; otherwise the time spent switched off
    // would be charged as well.
    pev->dmgtime = gpGlobals->time;
  }
}

#ifndef VT_FRAMEWORK
void CLightning::DamageThink() {
  SetNextThink(0.1f);
  TraceResult tr;
  UTIL_TraceLine(GetStartPos(), GetEndPos(), dont_ignore_monsters, nullptr, &tr);
  BeamDamage(&tr);
}
#endif

void CLightning::StrikeUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (!ShouldToggle(type, m_active)) return;
  if (m_active) {
    m_active = 0;
    SetThink(nullptr);
  } else {
    // m_active is left alone here, because StrikeThink sets it when the first strike runs.
    SetThink(&CLightning::StrikeThink);
    SetNextThink(0.1f);
  }
  // Without the toggle flag the first use that gets this far is also the last.
  if (!(pev->spawnflags & SF_LIGHTNING_TOGGLE)) SetUse(nullptr);
}

void CLightning::StrikeThink() {
  // The next strike is scheduled before the ends are looked up, so a missing entity costs one
  // strike and not the whole series. With a life of 0.5 and a restrike of 2 it comes 2.5 seconds
  // later, or between 0.5 and 2.5 with the random flag. A life of 0, which only a ring can have
  // here, strikes once per start.
  if (m_life != 0 && !StrikesOnce()) {
    const float restrike = (pev->spawnflags & SF_LIGHTNING_RANDOM) ? RANDOM_FLOAT(0, m_restrike) : m_restrike;
    AbsoluteNextThink(gpGlobals->time + m_life + restrike);
  }
  m_active = 1;

  if (FStringNull(m_iszEndEntity)) {
    if (FStringNull(m_iszStartEntity)) {
      RandomArea();
    } else if (CBaseEntity *start = RandomTargetname(STRING(m_iszStartEntity))) {
      RandomPoint(start->pev->origin);
    } else {
      ALERT(at_console, "env_beam: unknown entity \"%s\"\n", STRING(m_iszStartEntity));
    }
    return;
  }

  CBaseEntity *start = RandomTargetname(STRING(m_iszStartEntity));
  CBaseEntity *end = RandomTargetname(STRING(m_iszEndEntity));
  if (!start || !end) return;
  if ((IsPointEntity(start) || IsPointEntity(end)) && (pev->spawnflags & SF_LIGHTNING_RING)) return;
  SendStrike(start, end);
  DoSparks(start->pev->origin, end->pev->origin);
  StrikeHits(start->pev->origin, end->pev->origin);
}

VT_REPLACEABLE void CLightning::StrikeHits(const Vector &from, const Vector &to) {
  if (pev->dmg <= 0) return;
  TraceResult tr;
  UTIL_TraceLine(from, to, dont_ignore_monsters, nullptr, &tr);
  pev->dmgtime = gpGlobals->time - 1.0f;  // each strike deals one second's damage
  BeamDamage(&tr);
}

void CLightning::SendStrike(CBaseEntity *start, CBaseEntity *end) {
  const bool pointStart = IsPointEntity(start);
  const bool pointEnd = IsPointEntity(end);
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  if (!pointStart && !pointEnd) {
    // The type byte tells the client how to read what follows, so each branch writes its own type
    // and then the ends in that type's order; the look follows in the same message.
    g_engfuncs.write_byte((pev->spawnflags & SF_LIGHTNING_RING) ? TE_BEAMRING : TE_BEAMENTS);
    g_engfuncs.write_short(start->entindex());
    g_engfuncs.write_short(end->entindex());
  } else if (pointStart && pointEnd) {
    g_engfuncs.write_byte(TE_BEAMPOINTS);
    WriteCoords(start->pev->origin);
    WriteCoords(end->pev->origin);
  } else {
    // The order is the reverse of BeamUpdatePoints: this message takes the entity index first and
    // the position after it.
    if (pointStart) std::swap(start, end);  // the model end leads
    g_engfuncs.write_byte(TE_BEAMENTPOINT);
    g_engfuncs.write_short(start->entindex());
    WriteCoords(end->pev->origin);
  }
  WriteStrikeLook();
}
