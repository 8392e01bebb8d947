// Beams of the framework: trip wires that fire once per crossing, damage that
// may heal, and env_beam / env_lightning whose ends are looked up again each
// time they are switched on, with strikes that may come only once.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "effects.h"
#include "movewith.h"
#include "util.h"
#include "weapons.h"

namespace {

enum {
  SF_BEAM_TOGGLE = 0x2,
  SF_BEAM_RANDOM = 0x4,
  SF_BEAM_RING = 0x8,
  SF_BEAM_SHADEIN = 0x80,
  SF_BEAM_SHADEOUT = 0x100,
  SF_BEAM_SOLID = 0x200,
  SF_BEAM_TRIPPED = 0x80000,
};
enum { BEAM_FSOLID = 0x20 };
constexpr int FL_CUSTOMENTITY_FLAG = 0x20000000;
constexpr float kStrikeStart = 1.0f;
constexpr float kTripInterval = 0.1f;
constexpr float kStrikeOnce = -1;
constexpr int kBigshotDecal = 28;  // the first of five
constexpr int kBigshotDecals = 5;

}  // namespace

// No model, or a beam itself.
bool IsPointEntity(CBaseEntity *entity) {
  return !entity->pev->modelindex || (entity->pev->flags & FL_CUSTOMENTITY_FLAG);
}

// What crosses a trip beam: with a filter in netname, only entities of that
// class or name; without, players and monsters.
CBaseEntity *CBeam::GetTripEntity(TraceResult *tr) {
  if (tr->fraction == 1.0f || FNullEnt(tr->hit)) return nullptr;
  CBaseEntity *hit = ObjectOf(tr->hit);
  if (!hit) return nullptr;
  if (!FStringNull(pev->netname))
    return FStrEq(STRING(pev->netname), STRING(hit->pev->classname)) ||
                   FStrEq(STRING(pev->netname), STRING(hit->pev->targetname))
               ? hit
               : nullptr;
  return (hit->pev->flags & (FL_CLIENT | FL_MONSTER)) ? hit : nullptr;
}

// Fires the target once per crossing: again only after the beam was clear.
void CBeam::BeamTrip(const Vector &start, const Vector &end) {
  gpGlobals->trace_flags = 1;
  TraceResult tr;
  UTIL_TraceLine(start, end, dont_ignore_monsters, nullptr, &tr);
  CBaseEntity *tripper = GetTripEntity(&tr);
  if (!tripper) {
    pev->spawnflags &= ~SF_BEAM_TRIPPED;
  } else if (!(pev->spawnflags & SF_BEAM_TRIPPED)) {
    FireTargets(STRING(pev->target), tripper, this, USE_TOGGLE, 0);
    pev->spawnflags |= SF_BEAM_TRIPPED;
  }
}

void CBeam::RelinkBeam() {
  const Vector start = GetStartPos();
  const Vector end = GetEndPos();
  const Vector low(std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z));
  const Vector high(std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z));
  UTIL_SetSize(pev, low - pev->origin, high - pev->origin);
  UTIL_SetOrigin(this, pev->origin);
}

// A damage of 0 or less heals at that rate.
void CBeam::BeamDamage(TraceResult *tr) {
  RelinkBeam();
  CBaseEntity *hit = tr->fraction != 1.0f && tr->hit ? ObjectOf(tr->hit) : nullptr;
  const float amount = pev->dmg * (gpGlobals->time - pev->dmgtime);
  if (hit && pev->dmg > 0) {
    ClearMultiDamage();
    Vector direction = tr->end_position - pev->origin;
    direction = direction == Vector(0, 0, 0) ? Vector(0, 0, 1) : direction.Normalize();
    hit->TraceAttack(pev, amount, direction, tr, DMG_ENERGYBEAM);
    ApplyMultiDamage(pev, pev);
    if ((pev->spawnflags & SF_BEAM_DECALS) && hit->IsBSPModel())
      UTIL_DecalTrace(tr, kBigshotDecal + RANDOM_LONG(0, kBigshotDecals - 1));
  } else if (hit) {
    hit->TakeHealth(-amount, 0);
  }
  pev->dmgtime = gpGlobals->time;
}

// --- env_beam, env_lightning -------------------------------------------------------

class CLightning : public CLightningBase {
 public:
  void Spawn() override;
  void Precache() override { m_spriteTexture = g_engfuncs.precache_model(STRING(m_iszSpriteName)); }
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Activate() override;
  STATE GetState() override { return m_active ? STATE_ON : STATE_OFF; }

  VT_EXPORT void StrikeThink();
  VT_EXPORT void TripThink();
  VT_EXPORT void StrikeUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

  void BeamUpdateVars();
  void BeamUpdatePoints();

 private:
  bool Steady() const { return m_life == 0 && !(pev->spawnflags & SF_BEAM_RING); }
  void StrikeBetween(CBaseEntity *start, CBaseEntity *end);
};

LINK_ENTITY_TO_CLASS(env_beam, CLightning)
LINK_ENTITY_TO_CLASS(env_lightning, CLightning)

// The shared fields are saved under this class's name, as they always were.
IMPLEMENT_SAVERESTORE(CLightning, CBeam)

// Without a sprite the beam stays inert: its removal think is never due.
void CLightning::Spawn() {
  if (FStringNull(m_iszSpriteName)) {
    SetThink(&CBaseEntity::SUB_Remove);
    return;
  }
  pev->solid = SOLID_NOT;
  Precache();
  pev->dmgtime = gpGlobals->time;
  if (pev->rendercolor == Vector(0, 0, 0)) pev->rendercolor = Vector(255, 255, 255);
  if (!Steady()) {
    m_active = 0;
    if (!FStringNull(pev->targetname)) {
      SetUse(&CLightning::StrikeUse);
      if (!(pev->spawnflags & SF_BEAM_STARTON)) return;
    }
    SetThink(&CLightning::StrikeThink);
    SetNextThink(kStrikeStart);
    return;
  }
  SetThink(nullptr);
  if (pev->dmg != 0 || !FStringNull(pev->target)) {
    SetThink(&CLightning::TripThink);
    SetNextThink(kTripInterval);
  }
  if (FStringNull(pev->targetname)) return;
  if (pev->spawnflags & SF_BEAM_STARTON) {
    m_active = 1;
  } else {
    pev->effects = EF_NODRAW;
    m_active = 0;
    DontThink();
  }
  SetUse(&CLightning::ToggleUse);
}

void CLightning::Activate() {
  if (Steady()) BeamUpdateVars();
  CBeam::Activate();
}

void CLightning::BeamUpdateVars() {
  pev->skin = 0;
  pev->sequence = 0;
  pev->rendermode = 0;
  pev->flags |= FL_CUSTOMENTITY_FLAG;
  pev->model = m_iszSpriteName;
  SetTexture(m_spriteTexture);
  BeamUpdatePoints();
  SetWidth(m_boltWidth);
  SetNoise(m_noiseAmplitude);
  SetFrame(static_cast<float>(m_frameStart));
  SetScrollRate(m_speed);
  if (pev->spawnflags & SF_BEAM_SHADEIN)
    SetFlags(BEAM_FSHADEIN);
  else if (pev->spawnflags & SF_BEAM_SHADEOUT)
    SetFlags(BEAM_FSHADEOUT);
  else if (pev->spawnflags & SF_BEAM_SOLID)
    SetFlags(BEAM_FSOLID);
}

// Ends that match nothing leave the beam where it was.
void CLightning::BeamUpdatePoints() {
  CBaseEntity *start = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszStartEntity));
  CBaseEntity *end = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszEndEntity));
  if (!start || !end) return;
  const bool startPoint = IsPointEntity(start);
  const bool endPoint = IsPointEntity(end);
  if (startPoint && endPoint) {
    SetType(BEAM_POINTS);
    SetStartPos(start->pev->origin);
    SetEndPos(end->pev->origin);
  } else if (startPoint || endPoint) {
    SetType(BEAM_ENTPOINT);
    SetStartPos((startPoint ? start : end)->pev->origin);
    SetEndEntity((startPoint ? end : start)->entindex());
  } else {
    SetType(BEAM_ENTS);
    SetStartEntity(start->entindex());
    SetEndEntity(end->entindex());
  }
  RelinkBeam();
}

void CLightning::ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type, m_active)) return;
  if (m_active) {
    m_active = 0;
    SUB_UseTargets(this, USE_OFF, 0);
    pev->effects |= EF_NODRAW;
    DontThink();
    return;
  }
  m_active = 1;
  SUB_UseTargets(this, USE_ON, 0);
  BeamUpdatePoints();
  pev->effects &= ~EF_NODRAW;
  DoSparks(GetStartPos(), GetEndPos());
  if (pev->dmg > 0) {
    SetNextThink(0);
    pev->dmgtime = gpGlobals->time;
  }
}

void CLightning::StrikeUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!ShouldToggle(type, m_active)) return;
  if (m_active) {
    m_active = 0;
    SetThink(nullptr);
  } else {
    SetThink(&CLightning::StrikeThink);
    SetNextThink(0.1f);
  }
  if (!(pev->spawnflags & SF_BEAM_TOGGLE)) SetUse(nullptr);
}

void CLightning::StrikeThink() {
  if (m_life != 0 && m_restrike != kStrikeOnce) {
    const float pause = (pev->spawnflags & SF_BEAM_RANDOM) ? RANDOM_FLOAT(0, m_restrike) : m_restrike;
    SetNextThink(m_life + pause);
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
  if (start && end) StrikeBetween(start, end);
}

void CLightning::StrikeBetween(CBaseEntity *start, CBaseEntity *end) {
  const bool points = IsPointEntity(start) || IsPointEntity(end);
  if (points && (pev->spawnflags & SF_BEAM_RING)) return;
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  if (points) {
    if (!IsPointEntity(end)) std::swap(start, end);
    if (!IsPointEntity(start)) {
      g_engfuncs.write_byte(TE_BEAMENTPOINT);
      g_engfuncs.write_short(start->entindex());
    } else {
      g_engfuncs.write_byte(TE_BEAMPOINTS);
      WriteCoords(start->pev->origin);
    }
    WriteCoords(end->pev->origin);
  } else {
    g_engfuncs.write_byte((pev->spawnflags & SF_BEAM_RING) ? TE_BEAMRING : TE_BEAMENTS);
    g_engfuncs.write_short(start->entindex());
    g_engfuncs.write_short(end->entindex());
  }
  WriteStrikeLook();
  DoSparks(start->pev->origin, end->pev->origin);
  if (pev->dmg == 0 && FStringNull(pev->target)) return;
  TraceResult tr;
  UTIL_TraceLine(start->pev->origin, end->pev->origin, dont_ignore_monsters, nullptr, &tr);
  if (pev->dmg != 0) {
    pev->dmgtime = gpGlobals->time - 1;
    BeamDamage(&tr);
  }
  if (FStringNull(pev->target)) return;
  if (CBaseEntity *tripper = GetTripEntity(&tr)) FireTargets(STRING(pev->target), tripper, this, USE_TOGGLE, 0);
}

void CLightning::TripThink() {
  SetNextThink(kTripInterval);
  if (pev->dmg != 0) {
    TraceResult tr;
    UTIL_TraceLine(GetStartPos(), GetEndPos(), dont_ignore_monsters, nullptr, &tr);
    BeamDamage(&tr);
  }
  if (!FStringNull(pev->target)) BeamTrip(GetStartPos(), GetEndPos());
}
