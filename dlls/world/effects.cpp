// Beams, lasers, sprites and glows, and the lasting and striking beams maps place.
#include "effects.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "util.h"
#include "weapons.h"

namespace {

constexpr float kLaserStrikeInterval = 0.1f;
constexpr float kSpriteStep = 0.1f;
enum { DECAL_BIGSHOT1 = 28, kBigshotDecals = 5 };

float LastFrameOf(const entvars_t *pev) {
  return static_cast<float>(g_engfuncs.model_frame_count(pev->modelindex) - 1);
}

// The entity of a beam end's index, or none for an index without an edict.
edict_t *EdictOfBeamEnd(int index) { return INDEXENT(index); }

}  // namespace

void PlaceStill(entvars_t *pev) {
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  pev->effects = 0;
  pev->frame = 0;
}

// --- beam ------------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(beam, CBeam)

void CBeam::Spawn() {
  pev->solid = SOLID_NOT;
  Precache();
}

// A beam placed by a map or restored from a save holds its entities as edicts
// only; the indexes the clients read are made from them.
void CBeam::Precache() {
  if (pev->owner) SetStartEntity(ENTINDEX(pev->owner));
  if (pev->aiment) SetEndEntity(ENTINDEX(pev->aiment));
}

void CBeam::SetStartEntity(int index) {
  pev->sequence = (pev->sequence & 0xF000) | (index & 0xFFF);
  pev->owner = INDEXENT(index);
}

void CBeam::SetEndEntity(int index) {
  pev->skin = (pev->skin & 0xF000) | (index & 0xFFF);
  pev->aiment = INDEXENT(index);
}

Vector CBeam::GetStartPos() {
  if (GetType() == BEAM_ENTS) {
    const edict_t *start = EdictOfBeamEnd(GetStartEntity());
    if (start) return start->v.origin;
  }
  return pev->origin;
}

Vector CBeam::GetEndPos() {
  const int type = GetType();
  if (type == BEAM_POINTS || type == BEAM_HOSE) return pev->angles;
  const edict_t *end = EdictOfBeamEnd(GetEndEntity());
  return end ? end->v.origin : pev->angles;
}

void CBeam::BeamInit(const char *spriteName, int width) {
  pev->flags |= FL_CUSTOMENTITY;
  SetColor(255, 255, 255);
  SetBrightness(255);
  SetNoise(0);
  SetFrame(0);
  SetScrollRate(0);
  pev->model = MAKE_STRING(spriteName);
  SetTexture(g_engfuncs.precache_model(STRING(pev->model)));
  SetWidth(width);
  pev->skin = 0;
  pev->sequence = 0;
  pev->rendermode = 0;
}

void CBeam::PointsInit(const Vector &start, const Vector &end) {
  SetType(BEAM_POINTS);
  SetStartPos(start);
  SetEndPos(end);
  SetStartAttachment(0);
  SetEndAttachment(0);
  RelinkBeam();
}

void CBeam::HoseInit(const Vector &start, const Vector &direction) {
  SetType(BEAM_HOSE);
  SetStartPos(start);
  SetEndPos(direction);
  SetStartAttachment(0);
  SetEndAttachment(0);
  RelinkBeam();
}

void CBeam::PointEntInit(const Vector &start, int endIndex) {
  SetType(BEAM_ENTPOINT);
  SetStartPos(start);
  SetEndEntity(endIndex);
  SetStartAttachment(0);
  SetEndAttachment(0);
  RelinkBeam();
}

void CBeam::EntsInit(int startIndex, int endIndex) {
  SetType(BEAM_ENTS);
  SetStartEntity(startIndex);
  SetEndEntity(endIndex);
  SetStartAttachment(0);
  SetEndAttachment(0);
  RelinkBeam();
}

CBeam *CBeam::BeamCreate(const char *spriteName, int width) {
  CBeam *beam = GetClassPtr(static_cast<CBeam *>(nullptr));
  if (!beam) return nullptr;
  beam->pev->classname = MAKE_STRING("beam");
  beam->BeamInit(spriteName, width);
  return beam;
}

// The box that holds both ends, so the beam is sent wherever either end shows.
VT_REPLACEABLE void CBeam::RelinkBeam() {
  const Vector start = GetStartPos();
  const Vector end = GetEndPos();
  const Vector low(std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z));
  const Vector high(std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z));
  UTIL_SetSize(pev, low - pev->origin, high - pev->origin);
  UTIL_SetOrigin(pev, pev->origin);
}

void CBeam::DoSparks(const Vector &start, const Vector &end) {
  if (pev->spawnflags & SF_BEAM_SPARKSTART) UTIL_Sparks(start);
  if (pev->spawnflags & SF_BEAM_SPARKEND) UTIL_Sparks(end);
}

// Every entity of the name stands the same chance: the i-th found replaces
// the choice with probability 1 / (i + 1).
CBaseEntity *CBeam::RandomTargetname(const char *name) {
  CBaseEntity *chosen = nullptr;
  int seen = 0;
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name); e; e = UTIL_FindEntityByTargetname(e, name)) {
    if (RANDOM_LONG(0, seen++) <= 0) chosen = e;
  }
  return chosen;
}

VT_REPLACEABLE void CBeam::BeamDamage(TraceResult *tr) {
  RelinkBeam();
  CBaseEntity *hit = tr->fraction != 1.0f && tr->hit ? ObjectOf(tr->hit) : nullptr;
  if (hit) {
    ClearMultiDamage();
    Vector direction = tr->end_position - pev->origin;
    direction = direction == Vector(0, 0, 0) ? Vector(0, 0, 1) : direction.Normalize();
    hit->TraceAttack(pev, pev->dmg * (gpGlobals->time - pev->dmgtime), direction, tr, DMG_ENERGYBEAM);
    ApplyMultiDamage(pev, pev);
    if ((pev->spawnflags & SF_BEAM_DECALS) && hit->IsBSPModel())
      UTIL_DecalTrace(tr, DECAL_BIGSHOT1 + RANDOM_LONG(0, kBigshotDecals - 1));
  }
  pev->dmgtime = gpGlobals->time;
}

// Living things crossing the beam work whatever its start entity is.
void CBeam::TriggerTouch(CBaseEntity *other) {
  if (!(other->pev->flags & (FL_CLIENT | FL_MONSTER)) || !pev->owner) return;
  if (CBaseEntity *owner = CBaseEntity::Instance(pev->owner)) owner->Use(other, this, USE_TOGGLE, 0);
  ALERT(at_console, "Firing targets!!!\n");
}

// --- env_laser -------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(env_laser, CLaser)

TYPEDESCRIPTION CLaser::m_SaveData[] = {
    DEFINE_FIELD(CLaser, m_pSprite, ftClassPointer),
    DEFINE_FIELD(CLaser, m_iszSpriteName, ftString),
    DEFINE_FIELD(CLaser, m_firePosition, ftPosition),
};

IMPLEMENT_SAVERESTORE(CLaser, CBeam)

void CLaser::Spawn() {
  if (FStringNull(pev->model)) {
    SetThink(&CBaseEntity::SUB_Remove);
    pev->nextthink = gpGlobals->time;
    return;
  }
  pev->solid = SOLID_NOT;
  Precache();

  SetThink(&CLaser::StrikeThink);
  pev->flags |= FL_CUSTOMENTITY;
  PointsInit(pev->origin, pev->origin);

  if (!m_pSprite && !FStringNull(m_iszSpriteName)) {
    m_pSprite = CSprite::SpriteCreate(STRING(m_iszSpriteName), pev->origin, 1);
    if (m_pSprite) {
      entvars_t *sprite = m_pSprite->pev;
      sprite->rendermode = kRenderGlow;
      sprite->rendercolor = Vector(static_cast<float>(UTIL_WholeNumber(pev->rendercolor.x)),
                                   static_cast<float>(UTIL_WholeNumber(pev->rendercolor.y)),
                                   static_cast<float>(UTIL_WholeNumber(pev->rendercolor.z)));
      sprite->renderamt = static_cast<float>(UTIL_WholeNumber(pev->renderamt));
      sprite->renderfx = pev->renderfx;
    }
  } else {
    m_pSprite = nullptr;
  }

  if (!FStringNull(pev->targetname) && !(pev->spawnflags & SF_BEAM_STARTON))
    TurnOff();
  else
    TurnOn();
}

void CLaser::Precache() {
  pev->modelindex = g_engfuncs.precache_model(STRING(pev->model));
  if (!FStringNull(m_iszSpriteName)) g_engfuncs.precache_model(STRING(m_iszSpriteName));
}

void CLaser::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  const char *value = kvd->szValue;
  kvd->fHandled = 1;
  if (FStrEq(key, "LaserTarget")) {
    pev->message = ALLOC_STRING(value);
  } else if (FStrEq(key, "width")) {
    SetWidth(UTIL_WholeNumber(static_cast<float>(std::atof(value))));
  } else if (FStrEq(key, "NoiseAmplitude")) {
    SetNoise(UTIL_TextToInt(value));
  } else if (FStrEq(key, "TextureScroll")) {
    SetScrollRate(UTIL_TextToInt(value));
  } else if (FStrEq(key, "texture")) {
    pev->model = ALLOC_STRING(value);
  } else if (FStrEq(key, "EndSprite")) {
    m_iszSpriteName = ALLOC_STRING(value);
  } else if (FStrEq(key, "framestart")) {
    pev->frame = static_cast<float>(UTIL_TextToInt(value));
  } else if (FStrEq(key, "damage")) {
    pev->dmg = static_cast<float>(std::atof(value));
  } else {
    CBeam::KeyValue(kvd);
  }
}

void CLaser::TurnOn() {
  pev->effects &= ~EF_NODRAW;
  if (m_pSprite) m_pSprite->TurnOn();
  pev->dmgtime = gpGlobals->time;
  pev->nextthink = gpGlobals->time;
}

void CLaser::TurnOff() {
  pev->effects |= EF_NODRAW;
  pev->nextthink = 0;
  if (m_pSprite) m_pSprite->TurnOff();
}

void CLaser::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const int active = IsOn();
  if (!ShouldToggle(type, active)) return;
  if (active)
    TurnOff();
  else
    TurnOn();
}

void CLaser::FireAtPoint(TraceResult &tr) {
  SetEndPos(tr.end_position);
  if (m_pSprite) UTIL_SetOrigin(m_pSprite->pev, tr.end_position);
  BeamDamage(&tr);
  DoSparks(GetStartPos(), tr.end_position);
}

// A target name that matches nothing leaves the laser on its last aim.
void CLaser::StrikeThink() {
  if (CBaseEntity *end = RandomTargetname(STRING(pev->message))) m_firePosition = end->pev->origin;
  TraceResult tr;
  UTIL_TraceLine(pev->origin, m_firePosition, dont_ignore_monsters, nullptr, &tr);
  FireAtPoint(tr);
  pev->nextthink = gpGlobals->time + kLaserStrikeInterval;
}

// --- env_sprite ------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(env_sprite, CSprite)

TYPEDESCRIPTION CSprite::m_SaveData[] = {
    DEFINE_FIELD(CSprite, m_lastTime, ftTime),
    DEFINE_FIELD(CSprite, m_maxFrame, ftFloat),
};

IMPLEMENT_SAVERESTORE(CSprite, CPointEntity)

void CSprite::Spawn() {
  PlaceStill(pev);
  Precache();
  g_engfuncs.set_model(edict(), STRING(pev->model));
  m_maxFrame = LastFrameOf(pev);
  if (!FStringNull(pev->targetname) && !(pev->spawnflags & SF_SPRITE_STARTON))
    TurnOff();
  else
    TurnOn();
  // Sprites turn about their roll: a map's yaw is meant as one.
  if (pev->angles.y != 0 && pev->angles.z == 0) {
    pev->angles.z = pev->angles.y;
    pev->angles.y = 0;
  }
}

void CSprite::Precache() {
  g_engfuncs.precache_model(STRING(pev->model));
  if (pev->aiment) {
    pev->skin = ENTINDEX(pev->aiment);  // the attachment number stays in body
    pev->movetype = MOVETYPE_FOLLOW;
  } else {
    pev->skin = 0;
    pev->body = 0;
  }
}

void CSprite::SpriteInit(const char *spriteName, const Vector &origin) {
  pev->model = MAKE_STRING(spriteName);
  pev->origin = origin;
  Spawn();
}

CSprite *CSprite::SpriteCreate(const char *spriteName, const Vector &origin, int animate) {
  CSprite *sprite = GetClassPtr(static_cast<CSprite *>(nullptr));
  if (!sprite) return nullptr;
  sprite->SpriteInit(spriteName, origin);
  sprite->pev->classname = MAKE_STRING("env_sprite");
  sprite->pev->solid = SOLID_NOT;
  sprite->pev->movetype = MOVETYPE_NOCLIP;
  if (animate) sprite->TurnOn();
  return sprite;
}

void CSprite::TurnOn() {
  pev->effects = 0;
  if ((pev->framerate != 0 && m_maxFrame > 1.0f) || (pev->spawnflags & SF_SPRITE_ONCE)) {
    SetThink(&CSprite::AnimateThink);
    pev->nextthink = gpGlobals->time;
    m_lastTime = gpGlobals->time;
  }
  pev->frame = 0;
}

void CSprite::TurnOff() {
  pev->effects = EF_NODRAW;
  pev->nextthink = 0;
}

void CSprite::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  const int on = pev->effects != EF_NODRAW;
  if (!ShouldToggle(type, on)) return;
  if (on)
    TurnOff();
  else
    TurnOn();
}

void CSprite::Animate(float frames) {
  pev->frame += frames;
  if (pev->frame <= m_maxFrame) return;
  if (pev->spawnflags & SF_SPRITE_ONCE)
    TurnOff();
  else if (m_maxFrame > 0)
    pev->frame = std::fmod(pev->frame, m_maxFrame);
}

void CSprite::Expand(float scaleSpeed, float fadeSpeed) {
  pev->speed = scaleSpeed;
  pev->health = fadeSpeed;
  SetThink(&CSprite::ExpandThink);
  pev->nextthink = gpGlobals->time;
  m_lastTime = gpGlobals->time;
}

void CSprite::AnimateThink() {
  Animate(pev->framerate * (gpGlobals->time - m_lastTime));
  pev->nextthink = gpGlobals->time + kSpriteStep;
  m_lastTime = gpGlobals->time;
}

void CSprite::AnimateUntilDead() {
  if (gpGlobals->time > pev->dmgtime) {
    UTIL_Remove(this);
    return;
  }
  AnimateThink();
  pev->nextthink = gpGlobals->time;
}

void CSprite::ExpandThink() {
  const float elapsed = gpGlobals->time - m_lastTime;
  pev->scale += pev->speed * elapsed;
  pev->renderamt -= pev->health * elapsed;
  if (pev->renderamt <= 0) {
    pev->renderamt = 0;
    UTIL_Remove(this);
    return;
  }
  pev->nextthink = gpGlobals->time + kSpriteStep;
  m_lastTime = gpGlobals->time;
}

// --- env_glow --------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(env_glow, CGlow)

TYPEDESCRIPTION CGlow::m_SaveData[] = {
    DEFINE_FIELD(CGlow, m_lastTime, ftTime),
    DEFINE_FIELD(CGlow, m_maxFrame, ftFloat),
};

IMPLEMENT_SAVERESTORE(CGlow, CPointEntity)

void CGlow::Spawn() {
  PlaceStill(pev);
  g_engfuncs.precache_model(STRING(pev->model));
  g_engfuncs.set_model(edict(), STRING(pev->model));
  m_maxFrame = LastFrameOf(pev);
  if (m_maxFrame > 1.0f && pev->framerate != 0) pev->nextthink = gpGlobals->time + kSpriteStep;
  m_lastTime = gpGlobals->time;
}

void CGlow::Think() {
  Animate(pev->framerate * (gpGlobals->time - m_lastTime));
  pev->nextthink = gpGlobals->time + kSpriteStep;
  m_lastTime = gpGlobals->time;
}

void CGlow::Animate(float frames) {
  if (m_maxFrame > 0) pev->frame = std::fmod(pev->frame + frames, m_maxFrame);
}

// --- env_lightning, env_beam -----------------------------------------------------------

namespace {

enum {
  SF_LIGHTNING_TOGGLE = 2,
  SF_LIGHTNING_RANDOM = 4,
  SF_LIGHTNING_RING = 8,
  SF_LIGHTNING_SHADEIN = 0x80,
  SF_LIGHTNING_SHADEOUT = 0x100
};

}  // namespace

// A beam a map places between named entities: lasting and networked when it
// has no life time and no ring, otherwise sent as short strikes.
class CLightning : public CBeam {
 public:
  int m_active;
  string_t m_iszStartEntity;
  string_t m_iszEndEntity;
  float m_life;
  int m_boltWidth;
  int m_noiseAmplitude;
  int m_brightness;
  int m_speed;
  float m_restrike;
  int m_spriteTexture;
  string_t m_iszSpriteName;
  int m_frameStart;
  float m_radius;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Activate() override;

  VT_EXPORT void StrikeThink();
  VT_EXPORT void DamageThink();
  VT_EXPORT void StrikeUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);
  VT_EXPORT void ToggleUse(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value);

  void BeamUpdateVars();
  void RandomArea();
  void RandomPoint(const Vector &source);
  void Zap(const Vector &source, const Vector &destination);

 private:
  int ServerSide() const { return m_life == 0 && !(pev->spawnflags & SF_LIGHTNING_RING); }
  void WriteBeamTail();
  void SendStrike(CBaseEntity *start, CBaseEntity *end);
};

LINK_ENTITY_TO_CLASS(env_lightning, CLightning)
LINK_ENTITY_TO_CLASS(env_beam, CLightning)

TYPEDESCRIPTION CLightning::m_SaveData[] = {
    DEFINE_FIELD(CLightning, m_active, ftInteger),
    DEFINE_FIELD(CLightning, m_iszStartEntity, ftString),
    DEFINE_FIELD(CLightning, m_iszEndEntity, ftString),
    DEFINE_FIELD(CLightning, m_life, ftFloat),
    DEFINE_FIELD(CLightning, m_boltWidth, ftInteger),
    DEFINE_FIELD(CLightning, m_noiseAmplitude, ftInteger),
    DEFINE_FIELD(CLightning, m_brightness, ftInteger),
    DEFINE_FIELD(CLightning, m_speed, ftInteger),
    DEFINE_FIELD(CLightning, m_restrike, ftFloat),
    DEFINE_FIELD(CLightning, m_spriteTexture, ftInteger),
    DEFINE_FIELD(CLightning, m_iszSpriteName, ftString),
    DEFINE_FIELD(CLightning, m_frameStart, ftInteger),
    DEFINE_FIELD(CLightning, m_radius, ftFloat),
};

IMPLEMENT_SAVERESTORE(CLightning, CBeam)

namespace {

// A place rather than a model the beam could follow.
bool IsPointEntity(entvars_t *pev) {
  if (!pev->modelindex) return true;
  static const char *const kPointClasses[] = {"info_target", "info_landmark", "path_corner"};
  for (const char *name : kPointClasses)
    if (FClassnameIs(pev, name)) return true;
  return false;
}
bool IsPointEntity(CBaseEntity *entity) { return IsPointEntity(entity->pev); }

edict_t *FirstNamedOrWorld(string_t name) {
  edict_t *found = g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(name));
  return FNullEnt(found) ? INDEXENT(0) : found;
}

}  // namespace

// Each draw in its own statement: argument order is unspecified.
Vector BeamRandomDirection() {
  Vector v;
  v.x = RANDOM_FLOAT(-1, 1);
  v.y = RANDOM_FLOAT(-1, 1);
  v.z = RANDOM_FLOAT(-1, 1);
  return v;
}

void CLightning::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  const char *value = kvd->szValue;
  if (FStrEq(key, "LightningStart")) {
    m_iszStartEntity = ALLOC_STRING(value);
  } else if (FStrEq(key, "LightningEnd")) {
    m_iszEndEntity = ALLOC_STRING(value);
  } else if (FStrEq(key, "life")) {
    m_life = static_cast<float>(std::atof(value));
  } else if (FStrEq(key, "BoltWidth")) {
    m_boltWidth = UTIL_TextToInt(value);
  } else if (FStrEq(key, "NoiseAmplitude")) {
    m_noiseAmplitude = UTIL_TextToInt(value);
  } else if (FStrEq(key, "TextureScroll")) {
    m_speed = UTIL_TextToInt(value);
  } else if (FStrEq(key, "StrikeTime")) {
    m_restrike = static_cast<float>(std::atof(value));
  } else if (FStrEq(key, "texture")) {
    m_iszSpriteName = ALLOC_STRING(value);
  } else if (FStrEq(key, "framestart")) {
    m_frameStart = UTIL_TextToInt(value);
  } else if (FStrEq(key, "Radius")) {
    m_radius = static_cast<float>(std::atof(value));
  } else if (FStrEq(key, "damage")) {
    pev->dmg = static_cast<float>(std::atof(value));
  } else {
    CBeam::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CLightning::Precache() {
  m_spriteTexture = g_engfuncs.precache_model(STRING(m_iszSpriteName));
  CBeam::Precache();
}

void CLightning::Spawn() {
  if (FStringNull(m_iszSpriteName)) {
    SetThink(&CBaseEntity::SUB_Remove);
    pev->nextthink = gpGlobals->time;
    return;
  }
  pev->solid = SOLID_NOT;
  Precache();
  pev->dmgtime = gpGlobals->time;

  if (!ServerSide()) {
    m_active = 0;
    if (!FStringNull(pev->targetname)) SetUse(&CLightning::StrikeUse);
    if (FStringNull(pev->targetname) || (pev->spawnflags & SF_BEAM_STARTON)) {
      SetThink(&CLightning::StrikeThink);
      pev->nextthink = gpGlobals->time + 1.0f;
    }
    return;
  }

  SetThink(nullptr);
  if (pev->dmg > 0) {
    SetThink(&CLightning::DamageThink);
    pev->nextthink = gpGlobals->time + 0.1f;
  }
  if (FStringNull(pev->targetname)) {
    m_active = 1;
    return;
  }
  if (pev->spawnflags & SF_BEAM_STARTON) {
    m_active = 1;
  } else {
    pev->effects = EF_NODRAW;
    m_active = 0;
    pev->nextthink = 0;
  }
  SetUse(&CLightning::ToggleUse);
}

void CLightning::Activate() {
  CBeam::Activate();
  if (ServerSide()) BeamUpdateVars();
}

// The ends are fixed once the level's entities are all in place.
void CLightning::BeamUpdateVars() {
  edict_t *start = FirstNamedOrWorld(m_iszStartEntity);
  edict_t *end = FirstNamedOrWorld(m_iszEndEntity);
  const bool pointStart = IsPointEntity(&start->v);
  const bool pointEnd = IsPointEntity(&end->v);

  pev->skin = 0;
  pev->sequence = 0;
  pev->rendermode = 0;
  pev->flags |= FL_CUSTOMENTITY;
  pev->model = m_iszSpriteName;
  SetTexture(m_spriteTexture);

  if (!pointStart && !pointEnd) {
    SetType(BEAM_ENTS);
    SetStartEntity(ENTINDEX(start));
    SetEndEntity(ENTINDEX(end));
  } else {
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
  SetWidth(m_boltWidth);
  SetNoise(m_noiseAmplitude);
  SetFrame(static_cast<float>(m_frameStart));
  SetScrollRate(m_speed);
  if (pev->spawnflags & SF_LIGHTNING_SHADEIN)
    SetFlags(BEAM_FSHADEIN);
  else if (pev->spawnflags & SF_LIGHTNING_SHADEOUT)
    SetFlags(BEAM_FSHADEOUT);
}

void CLightning::ToggleUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (!ShouldToggle(type, m_active)) return;
  if (m_active) {
    m_active = 0;
    pev->effects |= EF_NODRAW;
    pev->nextthink = 0;
    return;
  }
  m_active = 1;
  pev->effects &= ~EF_NODRAW;
  DoSparks(GetStartPos(), GetEndPos());
  if (pev->dmg > 0) {
    pev->nextthink = gpGlobals->time;
    pev->dmgtime = gpGlobals->time;
  }
}

void CLightning::DamageThink() {
  pev->nextthink = gpGlobals->time + 0.1f;
  TraceResult tr;
  UTIL_TraceLine(GetStartPos(), GetEndPos(), dont_ignore_monsters, nullptr, &tr);
  BeamDamage(&tr);
}

void CLightning::StrikeUse(CBaseEntity *, CBaseEntity *, USE_TYPE type, float) {
  if (!ShouldToggle(type, m_active)) return;
  if (m_active) {
    m_active = 0;
    SetThink(nullptr);
  } else {
    SetThink(&CLightning::StrikeThink);
    pev->nextthink = gpGlobals->time + 0.1f;
  }
  if (!(pev->spawnflags & SF_LIGHTNING_TOGGLE)) SetUse(nullptr);
}

void CLightning::StrikeThink() {
  if (m_life != 0) {
    const float restrike = (pev->spawnflags & SF_LIGHTNING_RANDOM) ? RANDOM_FLOAT(0, m_restrike) : m_restrike;
    pev->nextthink = gpGlobals->time + m_life + restrike;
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
  if (pev->dmg > 0) {
    TraceResult tr;
    UTIL_TraceLine(start->pev->origin, end->pev->origin, dont_ignore_monsters, nullptr, &tr);
    pev->dmgtime = gpGlobals->time - 1.0f;  // each strike deals one second's damage
    BeamDamage(&tr);
  }
}

void CLightning::SendStrike(CBaseEntity *start, CBaseEntity *end) {
  const bool pointStart = IsPointEntity(start);
  const bool pointEnd = IsPointEntity(end);
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  if (!pointStart && !pointEnd) {
    g_engfuncs.write_byte((pev->spawnflags & SF_LIGHTNING_RING) ? TE_BEAMRING : TE_BEAMENTS);
    g_engfuncs.write_short(start->entindex());
    g_engfuncs.write_short(end->entindex());
  } else if (pointStart && pointEnd) {
    g_engfuncs.write_byte(TE_BEAMPOINTS);
    WriteCoords(start->pev->origin);
    WriteCoords(end->pev->origin);
  } else {
    if (pointStart) std::swap(start, end);  // the model end leads
    g_engfuncs.write_byte(TE_BEAMENTPOINT);
    g_engfuncs.write_short(start->entindex());
    WriteCoords(end->pev->origin);
  }
  WriteBeamTail();
  g_engfuncs.message_end();
}

// What every strike sends after its ends.
void CLightning::WriteBeamTail() {
  g_engfuncs.write_short(m_spriteTexture);
  g_engfuncs.write_byte(m_frameStart);
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->framerate));
  g_engfuncs.write_byte(UTIL_WholeNumber(m_life * 10.0f));
  g_engfuncs.write_byte(m_boltWidth);
  g_engfuncs.write_byte(m_noiseAmplitude);
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.x));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.y));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.z));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->renderamt));
  g_engfuncs.write_byte(m_speed);
}

// Two rays out of its origin that both reach a wall, far enough apart and
// with nothing between their ends.
void CLightning::RandomArea() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const Vector origin = pev->origin;
    const Vector a = BeamRandomDirection().Normalize();
    TraceResult first;
    UTIL_TraceLine(origin, origin + a * m_radius, ignore_monsters, edict(), &first);
    if (first.fraction == 1.0f) continue;

    Vector b;
    do {
      b = BeamRandomDirection();
    } while (DotProduct(b, a) > 0);
    b = b.Normalize();
    TraceResult second;
    UTIL_TraceLine(origin, origin + b * m_radius, ignore_monsters, edict(), &second);
    if (second.fraction == 1.0f) continue;
    if ((first.end_position - second.end_position).Length() < m_radius * 0.1f) continue;

    TraceResult between;
    UTIL_TraceLine(first.end_position, second.end_position, ignore_monsters, edict(), &between);
    if (between.fraction != 1.0f) continue;
    Zap(first.end_position, second.end_position);
    return;
  }
}

void CLightning::RandomPoint(const Vector &source) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const Vector direction = BeamRandomDirection().Normalize();
    TraceResult tr;
    UTIL_TraceLine(source, source + direction * m_radius, ignore_monsters, edict(), &tr);
    if ((tr.end_position - source).Length() < m_radius * 0.1f) continue;
    if (tr.fraction == 1.0f) continue;
    Zap(source, tr.end_position);
    return;
  }
}

void CLightning::Zap(const Vector &source, const Vector &destination) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMPOINTS);
  WriteCoords(source);
  WriteCoords(destination);
  WriteBeamTail();
  g_engfuncs.message_end();
  DoSparks(source, destination);
}
