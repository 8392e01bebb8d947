// The framework's shooters: each piece's position, direction and speed come
// from locus expressions read for the entity that used the shooter; a delay
// of 0 throws the whole volley at once; pieces are named and fire targets;
// env_shooter also throws shots, sprites or models that fire targets when they
// touch something and that live on across a save and load.
#include "effects.h"
#include "framework_util.h"
#include "gib.h"
#include "locus.h"
#include "shooters.h"
#include "util.h"

namespace {

// A unit vector along `v`, or straight up when `v` has no length.
Vector DirectionOrUp(const Vector &v) {
  if (v.Length() == 0) return Vector(0, 0, 1);
  return v.Normalize();
}

template <class T>
struct StringKey {
  const char *key;
  string_t T::*member;
};

// Reads a key naming an expression, a target or a name into its member.
template <class T, size_t N>
bool ReadStringKey(T *object, KeyValueData *kvd, const StringKey<T> (&keys)[N]) {
  for (const StringKey<T> &key : keys) {
    if (!FStrEq(kvd->szKeyName, key.key)) continue;
    object->*key.member = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
    return true;
  }
  return false;
}

// A shot's movement by m_iPhysics, from the first shot value on.
int ShotMovetype(int physics) {
  static const int kByPhysics[] = {MOVETYPE_NOCLIP, MOVETYPE_FLYMISSILE, MOVETYPE_BOUNCEMISSILE, MOVETYPE_TOSS,
                                   MOVETYPE_BOUNCE};
  const int index = physics - CEnvShooter::kFirstShotPhysics;
  if (index < 0 || index >= static_cast<int>(sizeof(kByPhysics) / sizeof(kByPhysics[0]))) return MOVETYPE_NONE;
  return kByPhysics[index];
}

}  // namespace

// --- gibshooter ------------------------------------------------------------------------

TYPEDESCRIPTION CGibShooter::m_SaveData[] = {
    DEFINE_FIELD(CGibShooter, m_iGibs, ftInteger),
    DEFINE_FIELD(CGibShooter, m_iGibCapacity, ftInteger),
    DEFINE_FIELD(CGibShooter, m_iGibMaterial, ftInteger),
    DEFINE_FIELD(CGibShooter, m_iGibModelIndex, ftInteger),
    DEFINE_FIELD(CGibShooter, m_flVariance, ftFloat),
    DEFINE_FIELD(CGibShooter, m_flGibLife, ftFloat),
    DEFINE_FIELD(CGibShooter, m_iszTargetname, ftString),
    DEFINE_FIELD(CGibShooter, m_iszPosition, ftString),
    DEFINE_FIELD(CGibShooter, m_iszVelocity, ftString),
    DEFINE_FIELD(CGibShooter, m_iszVelFactor, ftString),
    DEFINE_FIELD(CGibShooter, m_iszSpawnTarget, ftString),
    DEFINE_FIELD(CGibShooter, m_iBloodColor, ftInteger),
};
IMPLEMENT_SAVERESTORE(CGibShooter, CBaseDelay)

void CGibShooter::KeyValue(KeyValueData *kvd) {
  static const MemberKey<CGibShooter> kNumbers[] = {
      {"m_iGibs", &CGibShooter::m_iGibs, nullptr},
      {"m_flVariance", nullptr, &CGibShooter::m_flVariance},
      {"m_flGibLife", nullptr, &CGibShooter::m_flGibLife},
      {"m_iBloodColor", &CGibShooter::m_iBloodColor, nullptr},
  };
  // "m_flVelocity" keeps its old name; a plain number is its own ratio.
  static const StringKey<CGibShooter> kTexts[] = {
      {"m_flVelocity", &CGibShooter::m_iszVelFactor},     {"m_iszTargetName", &CGibShooter::m_iszTargetname},
      {"m_iszPosition", &CGibShooter::m_iszPosition},     {"m_iszVelocity", &CGibShooter::m_iszVelocity},
      {"m_iszVelFactor", &CGibShooter::m_iszVelFactor},   {"m_iszSpawnTarget", &CGibShooter::m_iszSpawnTarget},
  };
  if (ReadMemberKey(this, kvd, kNumbers)) {
    if (FStrEq(kvd->szKeyName, "m_iGibs")) m_iGibCapacity = m_iGibs;
    return;
  }
  if (ReadStringKey(this, kvd, kTexts)) return;
  CBaseDelay::KeyValue(kvd);
}

void CGibShooter::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  m_hActivator = activator;
  SetThink(&CGibShooter::ShootThink);
  SetNextThink(0);
}

void CGibShooter::ShootThink() {
  int pieces = 1;
  if (m_flDelay != 0)
    SetNextThink(m_flDelay);
  else
    pieces = m_iGibs;
  CBaseEntity *locus = m_hActivator;
  for (int i = 0; i < pieces; ++i) {
    float speed = FStringNull(m_iszVelFactor) ? 1 : CalcLocus_Ratio(locus, STRING(m_iszVelFactor));
    Vector direction = pev->movedir;
    if (!FStringNull(m_iszVelocity)) {
      const Vector velocity = CalcLocus_Velocity(this, locus, STRING(m_iszVelocity));
      speed *= velocity.Length();
      direction = DirectionOrUp(velocity);
    }
    direction = DirectionOrUp(Spread(direction));
    const Vector position =
        FStringNull(m_iszPosition) ? pev->origin : CalcLocus_Position(this, locus, STRING(m_iszPosition));
    CBaseEntity *piece = CreateGib(position, direction * speed);
    --m_iGibs;
    if (StopForRoom()) break;
    if (!piece) {
      // Nothing is thrown this time (gibs are off): the rest of the volley
      // would throw nothing either.
      if (m_flDelay == 0) m_iGibs = 0;
      continue;
    }
    piece->pev->targetname = m_iszTargetname;
    if (pev->spawnflags & SF_GIBSHOOTER_DEBUG) {
      ALERT(at_console, "DEBUG: %s \"%s\" creates a shot at %f %f %f; vel %f %f %f; pos \"%s\"\n",
            STRING(pev->classname), STRING(pev->targetname), piece->pev->origin.x, piece->pev->origin.y,
            piece->pev->origin.z, piece->pev->velocity.x, piece->pev->velocity.y, piece->pev->velocity.z,
            STRING(m_iszPosition));
    }
    if (!FStringNull(m_iszSpawnTarget)) FireTargets(STRING(m_iszSpawnTarget), piece, this, USE_TOGGLE, 0);
  }
  if (m_iGibs > 0) return;
  if (pev->spawnflags & SF_GIBSHOOTER_REPEATABLE) {
    m_iGibs = m_iGibCapacity;
    SetThink(nullptr);
    DontThink();
  } else {
    SetThink(&CBaseEntity::SUB_Remove);
    SetNextThink(0);
  }
}

// --- env_shooter and its shots ---------------------------------------------------------

// Fires its touch targets when it touches something, at most once a tenth of
// a second: "netname" with itself as activator, "message" with what it
// touched (never the world).
class CShot : public CSprite {
 public:
  void Touch(CBaseEntity *other) override;
};

// Shots are saved with the level; a load makes them again by this name.
LINK_ENTITY_TO_CLASS(shot, CShot)

void CShot::Touch(CBaseEntity *other) {
  if (pev->teleport_time > gpGlobals->time) return;
  pev->teleport_time = gpGlobals->time + 0.1f;
  if (!FStringNull(pev->netname)) FireTargets(STRING(pev->netname), this, this, USE_TOGGLE, 0);
  if (!FStringNull(pev->message) && other && other->entindex() != 0)
    FireTargets(STRING(pev->message), other, this, USE_TOGGLE, 0);
}

TYPEDESCRIPTION CEnvShooter::m_SaveData[] = {
    DEFINE_FIELD(CEnvShooter, m_iszTouch, ftString),      DEFINE_FIELD(CEnvShooter, m_iszTouchOther, ftString),
    DEFINE_FIELD(CEnvShooter, m_iPhysics, ftInteger),     DEFINE_FIELD(CEnvShooter, m_fFriction, ftFloat),
    DEFINE_FIELD(CEnvShooter, m_vecSize, ftVector),
};
IMPLEMENT_SAVERESTORE(CEnvShooter, CGibShooter)

// The pieces' body is the map's choice, not the model's count.
void CEnvShooter::Spawn() {
  const int body = pev->body;
  CGibShooter::Spawn();
  pev->body = body;
}

bool CEnvShooter::ShotKeyValue(KeyValueData *kvd) {
  static const MemberKey<CEnvShooter> kNumbers[] = {
      {"m_iPhysics", &CEnvShooter::m_iPhysics, nullptr},
      {"m_fFriction", nullptr, &CEnvShooter::m_fFriction},
  };
  static const StringKey<CEnvShooter> kTexts[] = {
      {"m_iszTouch", &CEnvShooter::m_iszTouch},
      {"m_iszTouchOther", &CEnvShooter::m_iszTouchOther},
  };
  if (FStrEq(kvd->szKeyName, "m_vecSize")) {
    UTIL_StringToVector(m_vecSize, kvd->szValue);
    m_vecSize = m_vecSize * 0.5f;  // the key gives the whole size
    kvd->fHandled = 1;
    return true;
  }
  return ReadMemberKey(this, kvd, kNumbers) || ReadStringKey(this, kvd, kTexts);
}

int CGibShooter::MapBloodColor() const { return m_iBloodColor; }

bool CEnvShooter::PrecachesModel() const { return !FStringNull(pev->model); }

bool CEnvShooter::ShotInstead(const Vector &position, const Vector &velocity, CBaseEntity **shot) {
  if (m_iPhysics < kFirstShotPhysics) return false;
  *shot = CreateShot(position, velocity);
  return true;
}

// Sticky pieces stop where they land; the pieces bleed the map's colour.
void CEnvShooter::DressGib(CGib *gib) {
  if (m_iPhysics != 0) {
    gib->pev->movetype = MOVETYPE_TOSS;
    gib->pev->solid = SOLID_BBOX;
    UTIL_SetSize(gib->pev, Vector(0, 0, 0), Vector(0, 0, 0));
    gib->SetTouch(&CGib::StickyGibTouch);
  }
  if (m_iBloodColor != 0) gib->m_gibBloodColor = m_iBloodColor;
}

CBaseEntity *CEnvShooter::CreateShot(const Vector &position, const Vector &velocity) {
  CShot *shot = GetClassPtr(static_cast<CShot *>(nullptr));
  if (!shot) {
    m_fNoRoom = true;
    return nullptr;
  }
  entvars_t *piece = shot->pev;
  piece->classname = MAKE_STRING("shot");
  piece->solid = SOLID_SLIDEBOX;
  UTIL_SetOrigin(piece, position);
  piece->velocity = velocity;
  g_engfuncs.set_model(shot->edict(), STRING(pev->model));
  UTIL_SetSize(piece, m_vecSize * -1, m_vecSize);
  piece->renderamt = pev->renderamt;
  piece->rendermode = pev->rendermode;
  piece->rendercolor = pev->rendercolor;
  piece->renderfx = pev->renderfx;
  piece->skin = pev->skin;
  piece->body = pev->body;
  piece->scale = pev->scale;
  piece->frame = pev->frame;
  piece->framerate = pev->framerate;
  piece->netname = m_iszTouch;
  piece->message = m_iszTouchOther;
  piece->friction = m_fFriction;
  piece->movetype = ShotMovetype(m_iPhysics);
  if (m_iPhysics == kFirstShotPhysics) piece->solid = SOLID_NOT;

  const int frames = g_engfuncs.model_frame_count(piece->modelindex);
  if (piece->framerate != 0 && frames - 1 > 1) {
    shot->m_maxFrame = static_cast<float>(frames - 1);
    if (m_flGibLife != 0) {
      piece->dmgtime = gpGlobals->time + m_flGibLife;
      shot->SetThink(&CSprite::AnimateUntilDead);
    } else {
      shot->SetThink(&CSprite::AnimateThink);
    }
    shot->SetNextThink(0);
    shot->m_lastTime = gpGlobals->time;
  } else if (m_flGibLife != 0) {
    shot->SetThink(&CBaseEntity::SUB_Remove);
    shot->SetNextThink(m_flGibLife);
  }
  return shot;
}
