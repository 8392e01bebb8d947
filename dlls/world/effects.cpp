// Beams, lasers, sprites and glows. The lasting and striking beams maps place
// have a file of their own: the derived framework gives its own version.
#include "effects.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "util.h"
#include "weapons.h"

namespace {

// BeamDamage scales by the time since the last strike, so a longer interval gives fewer, larger
// hits and leaves the damage per second as it was.
constexpr float kLaserStrikeInterval = 0.1f;
constexpr float kSpriteStep = 0.1f;
// Spawn flags, not drawing flags. The numbers overlap: 0x80 asks for shade-in here, while
// BEAM_FSHADEOUT is also 0x80, so a spawn flag can't be handed to SetFlags as it stands.
constexpr int kBeamShadeInFlag = 0x80, kBeamShadeOutFlag = 0x100;
// BeamDamage adds a draw from 0 to 4 to the first decal, which gives 28 to 32.
enum { DECAL_BIGSHOT1 = 28, kBigshotDecals = 5 };

// Frames count from zero: a model of 8 frames gives 7. It reads modelindex, so the model has to be
// set first.
float LastFrameOf(const entvars_t *pev) {
  return static_cast<float>(g_engfuncs.model_frame_count(pev->modelindex) - 1);
}

// The entity of a beam end's index, or none for an index without an edict.
edict_t *EdictOfBeamEnd(int index) { return INDEXENT(index); }

}  // namespace

// Clearing effects also clears EF_NODRAW, so a Spawn that wants its entity hidden must hide it
// after this call.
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
  // Writing the index back keeps the attachment in the upper four bits, and INDEXENT leads back to
  // the same edict.
  if (pev->owner) SetStartEntity(ENTINDEX(pev->owner));
  if (pev->aiment) SetEndEntity(ENTINDEX(pev->aiment));
}

void CBeam::SetStartEntity(int index) {
  // Only the low 12 bits are replaced: 0x2005 with index 7 becomes 0x2007, so attachment 2
  // survives. The field can't hold an index above 4095.
  pev->sequence = (pev->sequence & 0xF000) | (index & 0xFFF);
  pev->owner = INDEXENT(index);
}

void CBeam::SetEndEntity(int index) {
  // The end is packed in skin just as the start is in sequence, with aiment in place of owner.
  pev->skin = (pev->skin & 0xF000) | (index & 0xFFF);
  pev->aiment = INDEXENT(index);
}

Vector CBeam::GetStartPos() {
  // Only BEAM_ENTS starts at an entity. A BEAM_ENTPOINT beam has a plain point here and its entity
  // at the other end.
  if (GetType() == BEAM_ENTS) {
    const edict_t *start = EdictOfBeamEnd(GetStartEntity());
    if (start) return start->v.origin;
  }
  return pev->origin;
}

Vector CBeam::GetEndPos() {
  const int type = GetType();
  // For a hose, angles holds the direction given to HoseInit, and it comes back unchanged rather
  // than as a position.
  if (type == BEAM_POINTS || type == BEAM_HOSE) return pev->angles;
  const edict_t *end = EdictOfBeamEnd(GetEndEntity());
  return end ? end->v.origin : pev->angles;
}

// Resets the whole look, so color, noise, brightness or drawing flags set earlier are lost; set
// them after this call.
void CBeam::BeamInit(const char *spriteName, int width) {
  pev->flags |= FL_CUSTOMENTITY;
  SetColor(255, 255, 255);
  SetBrightness(255);
  SetNoise(0);
  SetFrame(0);
  SetScrollRate(0);
  // The name goes into pev->model first because the next line precaches from there.
  pev->model = MAKE_STRING(spriteName);
  SetTexture(g_engfuncs.precache_model(STRING(pev->model)));
  SetWidth(width);
  // These three zeros clear both entity indexes, both attachments, the type and the drawing flags.
  // The beam counts as BEAM_POINTS until one of the other Init methods sets a type.
  pev->skin = 0;
  pev->sequence = 0;
  pev->rendermode = 0;
}

// SetType keeps the drawing flags, but both attachments return to 0, so a caller that wants others
// sets them afterwards. RelinkBeam comes last because it reads the type and both ends.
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
  // The entity must be set before RelinkBeam, which takes the far end from that entity's origin.
  SetEndEntity(endIndex);
  SetStartAttachment(0);
  SetEndAttachment(0);
  RelinkBeam();
}

// Leaves pev->origin alone: both ends come from the entities, and RelinkBeam measures the box from
// whatever origin the beam has.
void CBeam::EntsInit(int startIndex, int endIndex) {
  SetType(BEAM_ENTS);
  SetStartEntity(startIndex);
  SetEndEntity(endIndex);
  SetStartAttachment(0);
  SetEndAttachment(0);
  RelinkBeam();
}

// Gives the beam a look but no ends. The caller still has to call PointsInit, HoseInit,
// PointEntInit or EntsInit, and must expect null when no entity could be made.
CBeam *CBeam::BeamCreate(const char *spriteName, int width) {
  CBeam *beam = GetClassPtr(static_cast<CBeam *>(nullptr));
  if (!beam) return nullptr;
  beam->pev->classname = MAKE_STRING("beam");
  beam->BeamInit(spriteName, width);
  return beam;
}

// The box that holds both ends, so the beam is sent wherever either end shows.
void CBeam::RelinkBeam() {
  const Vector start = GetStartPos();
  const Vector end = GetEndPos();
  const Vector low(std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z));
  const Vector high(std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z));
  // The size is given relative to the origin: a beam from (0,0,0) to (100,-50,0) with its origin
  // at the start gets the corners (0,-50,0) and (100,0,0).
  UTIL_SetSize(pev, low - pev->origin, high - pev->origin);
  // The origin doesn't change; setting it again has the engine link the entity with its new box.
  UTIL_SetOrigin(pev, pev->origin);
}

// SetFlags replaces all four high bits, so just one drawing flag can hold and the order of the
// tests decides which. When no test matches, the flags stay as they were.
void CBeam::SetDrawFlags(int solidSpawnFlag) {
  if (pev->spawnflags & kBeamShadeInFlag)
    SetFlags(BEAM_FSHADEIN);
  else if (pev->spawnflags & kBeamShadeOutFlag)
    SetFlags(BEAM_FSHADEOUT);
  else if (pev->spawnflags & solidSpawnFlag)
    SetFlags(BEAM_FSOLID);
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
    // RANDOM_LONG includes both bounds, so the first match draws from 0 to 0 and is always taken.
    // The second replaces it half the time and the third a third of the time: of three, the first
    // remains with 1/2 * 2/3 = 1/3.
    if (RANDOM_LONG(0, seen++) <= 0) chosen = e;
  }
  return chosen;
}

// Expects the end position to be set already, since it begins by fitting the box to the beam.
void CBeam::BeamDamage(TraceResult *tr) {
  RelinkBeam();
  CBaseEntity *hit = tr->fraction != 1.0f && tr->hit ? ObjectOf(tr->hit) : nullptr;
  // pev->dmg is damage per second: 50 over 0.1 seconds gives 5.
  const float amount = pev->dmg * (gpGlobals->time - pev->dmgtime);
  // Where beams heal, damage of zero or less goes to TakeHealth with its sign turned: -50 over 0.1
  // seconds restores 5. Elsewhere every hit takes this branch, whatever its damage.
  if (hit && (pev->dmg > 0 || !kBeamsHeal)) {
    // TraceAttack gathers damage in a shared store. Clearing it first keeps out earlier hits, and
    // ApplyMultiDamage then deals what was gathered.
    ClearMultiDamage();
    Vector direction = tr->end_position - pev->origin;
    // A trace that ends on the beam's own origin has no direction to normalize, so straight up
    // stands in.
    direction = direction == Vector(0, 0, 0) ? Vector(0, 0, 1) : direction.Normalize();
    hit->TraceAttack(pev, amount, direction, tr, DMG_ENERGYBEAM);
    ApplyMultiDamage(pev, pev);
    if ((pev->spawnflags & SF_BEAM_DECALS) && hit->IsBSPModel())
      UTIL_DecalTrace(tr, DECAL_BIGSHOT1 + RANDOM_LONG(0, kBigshotDecals - 1));
  } else if (hit) {
    hit->TakeHealth(-amount, 0);
  }
  // Moved on even when nothing was hit, so that time spent missing isn't charged to the next thing
  // the beam meets.
  pev->dmgtime = gpGlobals->time;
}

// Living things crossing the beam work whatever its start entity is.
void CBeam::TriggerTouch(CBaseEntity *other) {
  // The target is the start entity kept in owner; without one, a touch does nothing.
  if (!(other->pev->flags & (FL_CLIENT | FL_MONSTER)) || !pev->owner) return;
  if (CBaseEntity *owner = CBaseEntity::Instance(pev->owner)) owner->Use(other, this, USE_TOGGLE, 0);
  ALERT(at_console, "Firing targets!!!\n");
}

// --- env_laser -------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(env_laser, CLaser)

void CLaser::KeyValue(KeyValueData *kvd) {
  const char *key = kvd->szKeyName;
  const char *value = kvd->szValue;
  // Set before the key is matched, so a key passed on to CBeam::KeyValue arrives there already
  // marked.
  kvd->fHandled = 1;
  if (FStrEq(key, "LaserTarget")) {
    // Only the name is kept. StrikeThink looks it up at each strike, so the target may appear,
    // move or vanish while the laser runs.
    pev->message = ALLOC_STRING(value);
  } else if (FStrEq(key, "width")) {
    SetWidth(UTIL_WholeNumber(UTIL_TextToFloat(value)));
  } else if (FStrEq(key, "NoiseAmplitude")) {
    SetNoise(UTIL_TextToInt(value));
  } else if (FStrEq(key, "TextureScroll")) {
    SetScrollRate(UTIL_TextToInt(value));
  } else if (FStrEq(key, "texture")) {
    pev->model = ALLOC_STRING(value);
  } else if (FStrEq(key, "EndSprite")) {
    // EndSpriteName returns a reference to the field that the profile in use has for this name.
    EndSpriteName() = ALLOC_STRING(value);
  } else if (FStrEq(key, "framestart")) {
    pev->frame = static_cast<float>(UTIL_TextToInt(value));
  } else if (FStrEq(key, "damage")) {
    pev->dmg = UTIL_TextToFloat(value);
#ifdef VT_FRAMEWORK
  } else if (FStrEq(key, "LaserStart")) {
    m_iszStartPosition = ALLOC_STRING(value);
  } else if (FStrEq(key, "StartSprite")) {
    m_iszStartSpriteName = ALLOC_STRING(value);
  } else if (FStrEq(key, "m_iTowardsMode")) {
    m_iTowardsMode = UTIL_TextToInt(value);
  } else if (FStrEq(key, "m_iProjection")) {
    m_iProjection = UTIL_TextToInt(value);
  } else if (FStrEq(key, "m_iStoppedBy")) {
    m_iStoppedBy = UTIL_TextToInt(value);
#endif
  } else {
    CBeam::KeyValue(kvd);
  }
}

void CLaser::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // On and off are read from EF_NODRAW, the bit TurnOn and TurnOff change, so there is no second
  // flag to keep in step.
  const int active = IsOn();
  if (!ShouldToggle(type, active)) return;
  if (active)
    TurnOff();
  else
    TurnOn();
}

// The framework's laser is its own (dlls/framework/laser.cpp).
#ifndef VT_FRAMEWORK
TYPEDESCRIPTION CLaser::m_SaveData[] = {
    DEFINE_FIELD(CLaser, m_pSprite, ftClassPointer),
    DEFINE_FIELD(CLaser, m_iszSpriteName, ftString),
    DEFINE_FIELD(CLaser, m_firePosition, ftPosition),
};

IMPLEMENT_SAVERESTORE(CLaser, CBeam)

void CLaser::Spawn() {
  // A laser without a texture has nothing to draw. It is removed by its first think instead of
  // inside its own Spawn.
  if (FStringNull(pev->model)) {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0);
    return;
  }
  pev->solid = SOLID_NOT;
  Precache();

  // Set before TurnOn, which only schedules a think and doesn't choose one.
  SetThink(&CLaser::StrikeThink);
  pev->flags |= FL_CUSTOMENTITY;
  // Both ends start at the origin, and the first strike moves the far one. BeamInit isn't used
  // here because it would overwrite the width, color and noise that came from the map.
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

  // Without a name nothing can switch the laser on by name, so an unnamed one starts on whatever
  // its flags say.
  if (!FStringNull(pev->targetname) && !(pev->spawnflags & SF_BEAM_STARTON))
    TurnOff();
  else
    TurnOn();
}

void CLaser::Precache() {
  pev->modelindex = g_engfuncs.precache_model(STRING(pev->model));
  if (!FStringNull(m_iszSpriteName)) g_engfuncs.precache_model(STRING(m_iszSpriteName));
}

void CLaser::TurnOn() {
  pev->effects &= ~EF_NODRAW;
  if (m_pSprite) m_pSprite->TurnOn();
  // Without this the first strike would charge for the time spent off: 30 seconds at 50 per second
  // would deal 1500 at once.
  pev->dmgtime = gpGlobals->time;
  SetNextThink(0);
}

void CLaser::TurnOff() {
  pev->effects |= EF_NODRAW;
  DontThink();
  if (m_pSprite) m_pSprite->TurnOff();
}

void CLaser::FireAtPoint(TraceResult &tr) {
  // The end is set before BeamDamage, which fits the box to it.
  SetEndPos(tr.end_position);
  if (m_pSprite) UTIL_SetOrigin(m_pSprite->pev, tr.end_position);
  BeamDamage(&tr);
  DoSparks(GetStartPos(), tr.end_position);
}

#endif

// A target name that matches nothing leaves the laser on its last aim.
VT_REPLACEABLE void CLaser::StrikeThink() {
  // When several entities share the name, each strike picks among them anew, so the laser jumps
  // from one to another.
  if (CBaseEntity *end = RandomTargetname(STRING(pev->message))) m_firePosition = end->pev->origin;
  TraceResult tr;
  // The trace stops at the first thing in the way, so the beam ends there and not always at its
  // target.
  UTIL_TraceLine(pev->origin, m_firePosition, dont_ignore_monsters, nullptr, &tr);
  FireAtPoint(tr);
  SetNextThink(kLaserStrikeInterval);
}

// --- env_sprite ------------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(env_sprite, CSprite)

TYPEDESCRIPTION CSprite::m_SaveData[] = {
    DEFINE_FIELD(CSprite, m_lastTime, ftTime),
    DEFINE_FIELD(CSprite, m_maxFrame, ftFloat),
};

IMPLEMENT_SAVERESTORE(CSprite, CPointEntity)

void CSprite::Spawn() {
  // Has to come before Precache, which sets MOVETYPE_FOLLOW for an attached sprite; the other way
  // round, that would be overwritten.
  PlaceStill(pev);
  Precache();
  g_engfuncs.set_model(edict(), STRING(pev->model));
  // Needs the modelindex from set_model, and comes before TurnOn, which decides by m_maxFrame
  // whether to animate.
  m_maxFrame = LastFrameOf(pev);
  if (!FStringNull(pev->targetname) && !(pev->spawnflags & SF_SPRITE_STARTON))
    TurnOff();
  else
    TurnOn();
  // Sprites turn about their roll: a map's yaw is meant as one.
  if (pev->angles.y != 0 && pev->angles.z == 0) {
    // Angles of 0 90 0 become 0 0 90. A sprite given both a yaw and a roll keeps them.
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
  // Spawn runs at once, so anything it or TurnOn should see must be set beforehand. If framerate
  // was zero until now, a caller that sets it later needs another TurnOn to start the animation.
  Spawn();
}

CSprite *CSprite::SpriteCreate(const char *spriteName, const Vector &origin, int animate) {
  CSprite *sprite = GetClassPtr(static_cast<CSprite *>(nullptr));
  if (!sprite) return nullptr;
  sprite->SpriteInit(spriteName, origin);
  sprite->pev->classname = MAKE_STRING("env_sprite");
  sprite->pev->solid = SOLID_NOT;
  // Set after SpriteInit, because PlaceStill leaves MOVETYPE_NONE, with which the sprite couldn't
  // be moved by a velocity.
  sprite->pev->movetype = MOVETYPE_NOCLIP;
  if (animate) sprite->TurnOn();
  return sprite;
}

void CSprite::TurnOn() {
  if (!TakeAttachment()) return;
  pev->effects = 0;
  // m_maxFrame is the last index, so framerate alone animates only sprites of three frames or
  // more. SF_SPRITE_ONCE starts the think for any number, since Animate is what switches such a
  // sprite off.
  if ((pev->framerate != 0 && m_maxFrame > 1.0f) || (pev->spawnflags & SF_SPRITE_ONCE)) {
    SetThink(&CSprite::AnimateThink);
    SetNextThink(0);
    m_lastTime = gpGlobals->time;
  }
  pev->frame = 0;
}

// The stock sprite follows nothing of the map's choice.
VT_REPLACEABLE bool CSprite::TakeAttachment() { return true; }

void CSprite::TurnOff() {
  pev->effects = EF_NODRAW;
  DontThink();
}

void CSprite::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // Compares the whole field, matching TurnOff, which assigns EF_NODRAW alone. A hidden sprite
  // given another effect bit as well would read as on.
  const int on = pev->effects != EF_NODRAW;
  if (!ShouldToggle(type, on)) return;
  Switching(on ? USE_OFF : USE_ON);
  if (on)
    TurnOff();
  else
    TurnOn();
}

// The stock sprite fires nothing as it is switched.
VT_REPLACEABLE void CSprite::Switching(USE_TYPE) {}

void CSprite::Animate(float frames) {
  pev->frame += frames;
  // The last frame itself still shows; only going past it wraps. With a last frame of 7, 6.5 plus
  // 1 gives 7.5 and wraps to 0.5. A single-frame sprite skips the wrap, as fmod by zero gives no
  // number.
  if (pev->frame <= m_maxFrame) return;
  if (pev->spawnflags & SF_SPRITE_ONCE)
    TurnOff();
  else if (m_maxFrame > 0)
    pev->frame = std::fmod(pev->frame, m_maxFrame);
}

void CSprite::Expand(float scaleSpeed, float fadeSpeed) {
  // speed and health serve here as rates per second for ExpandThink: growth in scale and loss of
  // renderamt. This also replaces any animation think.
  pev->speed = scaleSpeed;
  pev->health = fadeSpeed;
  SetThink(&CSprite::ExpandThink);
  SetNextThink(0);
  m_lastTime = gpGlobals->time;
}

void CSprite::AnimateThink() {
  // Advances by elapsed time, not by a fixed step: 10 frames per second over 0.1 seconds is one
  // frame, and a late think catches up.
  Animate(pev->framerate * (gpGlobals->time - m_lastTime));
  SetNextThink(kSpriteStep);
  m_lastTime = gpGlobals->time;
}

void CSprite::AnimateUntilDead() {
  // dmgtime holds the moment to disappear, so it must be set before this think is chosen.
  if (gpGlobals->time > pev->dmgtime) {
    UTIL_Remove(this);
    return;
  }
  AnimateThink();
  // Overrides the 0.1 second step AnimateThink has just set, so the order of these two calls
  // matters.
  SetNextThink(0);
}

void CSprite::ExpandThink() {
  const float elapsed = gpGlobals->time - m_lastTime;
  pev->scale += pev->speed * elapsed;
  pev->renderamt -= pev->health * elapsed;
  // Fading out is what ends the sprite: 255 at a rate of 510 lasts about half a second. With a
  // rate of zero a visible sprite keeps growing and is never removed here.
  if (pev->renderamt <= 0) {
    pev->renderamt = 0;
    UTIL_Remove(this);
    return;
  }
  SetNextThink(kSpriteStep);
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
  // A glow with fewer than three frames or no framerate is never scheduled and stays on frame 0.
  if (m_maxFrame > 1.0f && pev->framerate != 0) SetNextThink(kSpriteStep);
  m_lastTime = gpGlobals->time;
}

void CGlow::Think() {
  Animate(pev->framerate * (gpGlobals->time - m_lastTime));
  SetNextThink(kSpriteStep);
  m_lastTime = gpGlobals->time;
}

void CGlow::Animate(float frames) {
  // Wraps on reaching the last index, unlike CSprite: with a last frame of 7, 6 plus 1 gives 0.
  if (m_maxFrame > 0) pev->frame = std::fmod(pev->frame + frames, m_maxFrame);
}

// Each draw in its own statement: argument order is unspecified.
Vector BeamRandomDirection() {
  Vector v;
  // The draws fill a cube, so once normalized, directions toward its corners come up more often
  // than those along the axes.
  v.x = RANDOM_FLOAT(-1, 1);
  v.y = RANDOM_FLOAT(-1, 1);
  v.z = RANDOM_FLOAT(-1, 1);
  return v;
}

namespace {
constexpr int kRandomStrikeTries = 10;
}  // namespace

// Two rays out of the origin that both reach a wall, far enough apart and
// with nothing between their ends.
bool BeamFindRandomArea(const Vector &origin, float radius, edict_t *ignore, Vector *from, Vector *to) {
  for (int attempt = 0; attempt < kRandomStrikeTries; ++attempt) {
    const Vector a = BeamRandomDirection().Normalize();
    TraceResult first;
    UTIL_TraceLine(origin, origin + a * radius, ignore_monsters, ignore, &first);
    // A fraction of 1 means the ray met nothing within the radius, so there is no surface to
    // strike.
    if (first.fraction == 1.0f) continue;

    Vector b;
    int draws = 0;
    do {
      b = BeamRandomDirection();
    } while (DotProduct(b, a) > 0 && ++draws < kMaxRandomRedraws);
    // If the redraws run out with b still on a's side, turning it round settles the matter: for a
    // = (1,0,0), b = (0.5,0.2,0) becomes (-0.5,-0.2,0).
    if (DotProduct(b, a) > 0) b = -b;
    b = b.Normalize();
    TraceResult second;
    UTIL_TraceLine(origin, origin + b * radius, ignore_monsters, ignore, &second);
    if (second.fraction == 1.0f) continue;
    // With a radius of 500, ends closer than 50 apart are refused.
    if ((first.end_position - second.end_position).Length() < radius * 0.1f) continue;

    TraceResult between;
    UTIL_TraceLine(first.end_position, second.end_position, ignore_monsters, ignore, &between);
    // The test is the reverse of those above: here the trace must meet nothing.
    if (between.fraction != 1.0f) continue;
    *from = first.end_position;
    *to = second.end_position;
    return true;
  }
  // from and to are written only on success, so a caller must check the result before using them.
  return false;
}

bool BeamFindRandomPoint(const Vector &source, float radius, edict_t *ignore, Vector *to) {
  for (int attempt = 0; attempt < kRandomStrikeTries; ++attempt) {
    const Vector direction = BeamRandomDirection().Normalize();
    TraceResult tr;
    UTIL_TraceLine(source, source + direction * radius, ignore_monsters, ignore, &tr);
    // Refuses a surface closer than a tenth of the radius, which would make a stub of a bolt.
    if ((tr.end_position - source).Length() < radius * 0.1f) continue;
    if (tr.fraction == 1.0f) continue;
    *to = tr.end_position;
    return true;
  }
  return false;
}

// --- env_lightning, env_beam: what every profile shares ---------------------------

TYPEDESCRIPTION CLightningBase::m_SaveData[kSavedFields] = {
    DEFINE_FIELD(CLightningBase, m_active, ftInteger),
    DEFINE_FIELD(CLightningBase, m_iszStartEntity, ftString),
    DEFINE_FIELD(CLightningBase, m_iszEndEntity, ftString),
    DEFINE_FIELD(CLightningBase, m_life, ftFloat),
    DEFINE_FIELD(CLightningBase, m_boltWidth, ftInteger),
    DEFINE_FIELD(CLightningBase, m_noiseAmplitude, ftInteger),
    DEFINE_FIELD(CLightningBase, m_brightness, ftInteger),
    DEFINE_FIELD(CLightningBase, m_speed, ftInteger),
    DEFINE_FIELD(CLightningBase, m_restrike, ftFloat),
    DEFINE_FIELD(CLightningBase, m_spriteTexture, ftInteger),
    DEFINE_FIELD(CLightningBase, m_iszSpriteName, ftString),
    DEFINE_FIELD(CLightningBase, m_frameStart, ftInteger),
    DEFINE_FIELD(CLightningBase, m_radius, ftFloat),
};

void CLightningBase::KeyValue(KeyValueData *kvd) {
  using L = CLightningBase;
  // Each row fills one of the three member pointers, and its type chooses how the text is
  // converted. A new key of these kinds needs only a row.
  static const struct {
    const char *key;
    string_t L::*text;
    int L::*whole;
    float L::*number;
  } kKeys[] = {
      {"LightningStart", &L::m_iszStartEntity, nullptr, nullptr},
      {"LightningEnd", &L::m_iszEndEntity, nullptr, nullptr},
      {"life", nullptr, nullptr, &L::m_life},
      {"BoltWidth", nullptr, &L::m_boltWidth, nullptr},
      {"NoiseAmplitude", nullptr, &L::m_noiseAmplitude, nullptr},
      {"TextureScroll", nullptr, &L::m_speed, nullptr},
      {"StrikeTime", nullptr, nullptr, &L::m_restrike},
      {"texture", &L::m_iszSpriteName, nullptr, nullptr},
      {"framestart", nullptr, &L::m_frameStart, nullptr},
      {"Radius", nullptr, nullptr, &L::m_radius},
  };
  for (const auto &key : kKeys) {
    if (!FStrEq(kvd->szKeyName, key.key)) continue;
    if (key.text) this->*key.text = ALLOC_STRING(kvd->szValue);
    if (key.whole) this->*key.whole = UTIL_TextToInt(kvd->szValue);
    if (key.number) this->*key.number = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  // Damage is kept in the entity variables, not in a member of this class, so the table can't
  // point to it.
  if (!FStrEq(kvd->szKeyName, "damage")) return CBeam::KeyValue(kvd);
  pev->dmg = UTIL_TextToFloat(kvd->szValue);
  kvd->fHandled = 1;
}

// Works only inside a message that already holds the type and both ends. The order and size of the
// writes are what the client reads back, so none can be moved or dropped.
void CLightningBase::WriteStrikeLook() {
  g_engfuncs.write_short(m_spriteTexture);
  g_engfuncs.write_byte(m_frameStart);
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->framerate));
  // Sent in tenths of a second: 0.5 becomes 5, and a byte can carry at most 25.5 seconds.
  g_engfuncs.write_byte(UTIL_WholeNumber(m_life * 10));
  g_engfuncs.write_byte(m_boltWidth);
  g_engfuncs.write_byte(m_noiseAmplitude);
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.x));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.y));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->rendercolor.z));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->renderamt));
  g_engfuncs.write_byte(m_speed);
  g_engfuncs.message_end();
}

void CLightningBase::Zap(const Vector &from, const Vector &to) {
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_BEAMPOINTS);
  WriteCoords(from);
  WriteCoords(to);
  WriteStrikeLook();
  // Sparks wait until WriteStrikeLook has ended the message, since the engine builds one message
  // at a time.
  DoSparks(from, to);
}

void CLightningBase::RandomArea() {
  Vector from, to;
  // The traces ignore this entity itself. If ten tries find no place, this call makes no strike
  // and the caller isn't told.
  if (BeamFindRandomArea(pev->origin, m_radius, edict(), &from, &to)) Zap(from, to);
}

void CLightningBase::RandomPoint(const Vector &source) {
  Vector to;
  // The bolt starts at the source and not at this entity's origin; m_radius limits its length.
  if (BeamFindRandomPoint(source, m_radius, edict(), &to)) Zap(source, to);
}
