// The framework's laser: it starts at a locus position, aims at a named
// entity or along a locus velocity ("towards" mode), may be projected through
// its aim point, is stopped by what the map chooses, may carry a sprite at
// either end (an env_sprite or one made from a file) that can carry the beam
// smoothly, and may be a trip wire.
#include <cstring>
#include <initializer_list>

#include "effects.h"
#include "locus.h"
#include "movewith.h"
#include "util.h"

namespace {

enum { SF_LASER_SMOOTH = 0x400 };
constexpr int kSolidBeamFlag = 0x200;
constexpr int kCustomEntity = 0x20000000;
constexpr const char *kNullSprite = "sprites/null.spr";
constexpr float kLaserStep = 0.1f;
constexpr float kProjection = 4096;
// Sprites carried smoothly reach their point in one step.
constexpr float kSmoothPace = 1 / kLaserStep;

// What stops the beam: monsters for values below 2, the engine's missile
// trace for 2 and 3, nothing living from 4; glass only for even values.
IGNORE_MONSTERS MonsterMode(int stoppedBy) {
  if (stoppedBy < 2) return dont_ignore_monsters;
  return stoppedBy < 4 ? missile : ignore_monsters;
}
IGNORE_GLASS GlassMode(int stoppedBy) { return (stoppedBy & 1) ? ignore_glass : dont_ignore_glass; }

}  // namespace

// The towards mode is an added field: saves made before it load with 0.
TYPEDESCRIPTION CLaser::m_SaveData[] = {
    DEFINE_FIELD(CLaser, m_pStartSprite, ftHandle),          DEFINE_FIELD(CLaser, m_pEndSprite, ftHandle),
    DEFINE_FIELD(CLaser, m_iszStartSpriteName, ftString),    DEFINE_FIELD(CLaser, m_iszEndSpriteName, ftString),
    DEFINE_FIELD(CLaser, m_firePosition, ftPosition),        DEFINE_FIELD(CLaser, m_iProjection, ftInteger),
    DEFINE_FIELD(CLaser, m_iStoppedBy, ftInteger),           DEFINE_FIELD(CLaser, m_iszStartPosition, ftString),
    DEFINE_FIELD(CLaser, m_iTowardsMode, ftInteger),
};
IMPLEMENT_SAVERESTORE(CLaser, CBeam)

void CLaser::Spawn() {
  if (FStringNull(pev->model)) {
    SetThink(&CBaseEntity::SUB_Remove);
    return;
  }
  pev->solid = SOLID_NOT;
  Precache();
  SetThink(&CLaser::StrikeThink);
  pev->flags |= kCustomEntity;
}

// A sprite name with a dot is a file; without one, an entity's name.
void CLaser::Precache() {
  g_engfuncs.precache_model(kNullSprite);
  pev->modelindex = g_engfuncs.precache_model(STRING(pev->model));
  for (string_t name : {m_iszStartSpriteName, m_iszEndSpriteName})
    if (!FStringNull(name) && std::strchr(STRING(name), '.')) g_engfuncs.precache_model(STRING(name));
}

namespace {

// The sprite of one end: an env_sprite of that name, else one made from the
// name as a file in the laser's look; with no name, an invisible one when the
// laser is smooth.
CSprite *LaserEndSprite(CLaser *laser, string_t name, const char *end) {
  entvars_t *pev = laser->pev;
  if (FStringNull(name)) {
    if (!(pev->spawnflags & SF_LASER_SMOOTH)) return nullptr;
    return CSprite::SpriteCreate(kNullSprite, pev->origin, 1);
  }
  if (CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, STRING(name))) {
    if (!FClassnameIs(found->pev, "env_sprite")) {
      ALERT(at_error, "env_laser \"%s\" found %s %s, but can't use: not an env_sprite\n", STRING(pev->targetname),
            end, STRING(name));
      return nullptr;
    }
    found->pev->movetype = MOVETYPE_NOCLIP;
    return static_cast<CSprite *>(found);
  }
  CSprite *sprite = CSprite::SpriteCreate(STRING(name), pev->origin, 1);
  if (!sprite) return nullptr;
  sprite->pev->rendermode = kRenderGlow;
  sprite->pev->rendercolor = Vector(static_cast<float>(UTIL_WholeNumber(pev->rendercolor.x)),
                                    static_cast<float>(UTIL_WholeNumber(pev->rendercolor.y)),
                                    static_cast<float>(UTIL_WholeNumber(pev->rendercolor.z)));
  sprite->pev->renderamt = static_cast<float>(UTIL_WholeNumber(pev->renderamt));
  sprite->pev->renderfx = pev->renderfx;
  return sprite;
}

}  // namespace

void CLaser::PostSpawn() {
  m_pStartSprite = LaserEndSprite(this, m_iszStartSpriteName, "startsprite");
  m_pEndSprite = LaserEndSprite(this, m_iszEndSpriteName, "endsprite");
  if (m_pStartSprite && m_pEndSprite && (pev->spawnflags & SF_LASER_SMOOTH)) {
    EntsInit(m_pStartSprite->entindex(), m_pEndSprite->entindex());
  } else {
    SetType(BEAM_POINTS);
    SetEndPos(pev->origin);
  }
  pev->sequence &= 0x0FFF;
  pev->skin &= 0x0FFF;
  RelinkBeam();
  if (FStringNull(pev->targetname) || (pev->spawnflags & SF_BEAM_STARTON))
    TurnOn();
  else
    TurnOff();
}

void CLaser::TurnOn() {
  pev->effects &= ~EF_NODRAW;
  if (m_pStartSprite) m_pStartSprite->TurnOn();
  if (m_pEndSprite) m_pEndSprite->TurnOn();
  pev->dmgtime = gpGlobals->time;
  SetDrawFlags(kSolidBeamFlag);
  SetNextThink(0);
}

void CLaser::TurnOff() {
  pev->effects |= EF_NODRAW;
  DontThink();
  for (CSprite *sprite : {m_pStartSprite, m_pEndSprite}) {
    if (!sprite) continue;
    sprite->pev->effects = EF_NODRAW;
    sprite->DontThink();
    UTIL_SetVelocity(sprite, Vector(0, 0, 0));
  }
}

void CLaser::FireAtPoint(const Vector &start, TraceResult &tr) {
  if ((pev->spawnflags & SF_LASER_SMOOTH) && m_pStartSprite && m_pEndSprite) {
    // The beam follows its sprites, which glide to their points.
    UTIL_SetVelocity(m_pStartSprite, (start - m_pStartSprite->pev->origin) * kSmoothPace);
    UTIL_SetVelocity(m_pEndSprite, (tr.end_position - m_pEndSprite->pev->origin) * kSmoothPace);
  } else {
    // Smooth with a sprite gone (the map removed it): drawn between points.
    if (GetType() == BEAM_ENTS) SetType(BEAM_POINTS);
    if (m_pStartSprite) UTIL_AssignOrigin(m_pStartSprite, start);
    if (m_pEndSprite) UTIL_AssignOrigin(m_pEndSprite, tr.end_position);
    SetStartPos(start);
    SetEndPos(tr.end_position);
  }
  BeamDamage(&tr);
  DoSparks(start, tr.end_position);
}

// A target name that matches nothing leaves the laser on its last aim.
void CLaser::StrikeThink() {
  const Vector start =
      FStringNull(m_iszStartPosition) ? pev->origin : CalcLocus_Position(this, nullptr, STRING(m_iszStartPosition));
  if (m_iTowardsMode) {
    m_firePosition = start + CalcLocus_Velocity(this, nullptr, STRING(pev->message));
  } else if (CBaseEntity *aim = RandomTargetname(STRING(pev->message))) {
    m_firePosition = aim->pev->origin;
  }
  Vector end = m_firePosition;
  if (m_iProjection) {
    const Vector along = m_firePosition - start;
    end = start + (along == Vector(0, 0, 0) ? Vector(0, 0, kProjection) : along.Normalize() * kProjection);
  }
  TraceResult tr;
  UTIL_TraceLine(start, end, MonsterMode(m_iStoppedBy), GlassMode(m_iStoppedBy), nullptr, &tr);
  FireAtPoint(start, tr);

  // The trip wire watches the line to the aim point, not the drawn beam.
  if (!FStringNull(pev->target)) BeamTrip(start, m_firePosition);
  SetNextThink(kLaserStep);
}
