// Explosions: scorch, fireball, blast, smoke and sparks.
#include "explode.h"

#include <cstdio>

#include "profile_hooks.h"
#include "util.h"
#include "weapons.h"

namespace {

// Seconds between the fireball that Use shows and the smoke that Smoke adds.
constexpr float kSmokeDelay = 0.3f;
constexpr int kFireballFrameRate = 15;
constexpr int kSmokeFrameRate = 12;
constexpr int kSmallestSpriteScale = 10;
// Serves both as the think interval and as the amount Think takes off the countdown, so that the
// countdown stays in seconds.
constexpr float kSparkStep = 0.1f;
constexpr float kScorchProbeUp = 8;
constexpr float kScorchProbeDown = 32;

enum { DECAL_SCORCH1 = 11, DECAL_SCORCH2 = 12 };

}  // namespace

// --- env_explosion ---------------------------------------------------------------------

// An explosion goes off where it stands.
VT_REPLACEABLE Vector ExplosionSpot(CBaseEntity *explosion, CBaseEntity *) { return explosion->pev->origin; }

LINK_ENTITY_TO_CLASS(env_explosion, CEnvExplosion)

TYPEDESCRIPTION CEnvExplosion::m_SaveData[] = {
    DEFINE_FIELD(CEnvExplosion, m_iMagnitude, ftInteger),
    DEFINE_FIELD(CEnvExplosion, m_spriteScale, ftInteger),
};

IMPLEMENT_SAVERESTORE(CEnvExplosion, CBaseMonster)

void CEnvExplosion::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "iMagnitude")) {
    m_iMagnitude = UTIL_TextToInt(kvd->szValue);
    kvd->fHandled = 1;
  } else {
    CBaseEntity::KeyValue(kvd);
  }
}

// The fireball size is derived from the magnitude, so the key values must be in place first.
// Magnitude 100 gives (100 - 50) * 0.6 = 30; magnitude 60 gives 6, which is raised to 10.
void CEnvExplosion::Spawn() {
  pev->solid = SOLID_NOT;
  pev->effects = EF_NODRAW;
  pev->movetype = MOVETYPE_NONE;
  // Small blasts still show a fireball of some size.
  const int scale = UTIL_WholeNumber((m_iMagnitude - 50) * 0.6f);
  m_spriteScale = scale < kSmallestSpriteScale ? kSmallestSpriteScale : scale;
}

void CEnvExplosion::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  pev->model = 0;
  pev->solid = SOLID_NOT;

  const Vector spot = ExplosionSpot(this, activator);
  TraceResult tr;
  const Vector above = spot + Vector(0, 0, kScorchProbeUp);
  // Starting 8 units above the spot finds a floor even when the explosion stands slightly sunk in
  // it. On a hit at magnitude 100 the blast then moves (100 - 24) * 0.6 = 45.6 units along the
  // surface normal.
  UTIL_TraceLine(above, spot + Vector(0, 0, -kScorchProbeDown), ignore_monsters, edict(), &tr);
  // Lift the blast off the surface so the fireball is not buried in it.
  if (tr.fraction != 1.0f)
    pev->origin = tr.end_position + tr.plane_normal * ((m_iMagnitude - 24) * 0.6f);
  else
    pev->origin = spot;

  if (!(pev->spawnflags & SF_ENVEXPLOSION_NODECAL))
    UTIL_DecalTrace(&tr, RANDOM_FLOAT(0, 1) < 0.5f ? DECAL_SCORCH1 : DECAL_SCORCH2);

  // Without a fireball the effect is still sent, only with scale 0.
  const int fireballScale = (pev->spawnflags & SF_ENVEXPLOSION_NOFIREBALL) ? 0 : m_spriteScale;
  UTIL_TempExplosion(MSG_PAS, pev->origin, g_sModelIndexFireball, fireballScale, kFireballFrameRate, 0);

  if (!(pev->spawnflags & SF_ENVEXPLOSION_NODAMAGE))
    RadiusDamage(pev, pev, static_cast<float>(m_iMagnitude), 0, DMG_BLAST);

  // Set before the early return for sparks, because Smoke also removes the entity and must run
  // even when no sparks are wanted.
  SetThink(&CEnvExplosion::Smoke);
  SetNextThink(kSmokeDelay);

  if (pev->spawnflags & SF_ENVEXPLOSION_NOSPARKS) return;
  ThrowSparkShowers(pev->origin, tr.fraction != 1.0f ? tr.plane_normal : Vector(0, 0, 0));
}

void CEnvExplosion::Smoke() {
  if (!(pev->spawnflags & SF_ENVEXPLOSION_NOSMOKE))
    UTIL_TempSmoke(MSG_PAS, pev->origin, g_sModelIndexSmoke, m_spriteScale, kSmokeFrameRate);
  // A repeatable explosion stays in place and can be used again.
  if (!(pev->spawnflags & SF_ENVEXPLOSION_REPEATABLE)) UTIL_Remove(this);
}

void ThrowSparkShowers(const Vector &origin, const Vector &direction) {
  const int showers = RANDOM_LONG(0, 3);
  for (int i = 0; i < showers; ++i) CBaseEntity::Create("spark_shower", origin, direction, nullptr);
}

void ExplosionCreate(const Vector &center, const Vector &angles, edict_t *owner, int magnitude, int doDamage) {
  CBaseEntity *explosion = CBaseEntity::Create("env_explosion", center, angles, owner);
  if (!explosion) return;
  char text[16];
  std::snprintf(text, sizeof(text), "%3d", magnitude);
  // The magnitude goes in the way a map would give it. Spawn has to follow so that the sprite
  // scale matches it, and the no-damage flag has to be set before Use reads it.
  KeyValueData kvd{"env_explosion", "iMagnitude", text, 0};
  explosion->KeyValue(&kvd);
  if (!doDamage) explosion->pev->spawnflags |= SF_ENVEXPLOSION_NODAMAGE;
  explosion->Spawn();
  explosion->Use(nullptr, nullptr, USE_TOGGLE, 0);
}

// --- spark_shower ----------------------------------------------------------------------

LINK_ENTITY_TO_CLASS(spark_shower, CShower)

void CShower::Spawn() {
  // The throw direction arrives in the angles and is read as a plain vector, not as a rotation. If
  // it is zero, only the sideways scatter and 200 units of upward speed remain.
  pev->velocity = pev->angles * RANDOM_FLOAT(200, 300);
  pev->velocity.x += RANDOM_FLOAT(-100, 100);
  pev->velocity.y += RANDOM_FLOAT(-100, 100);
  pev->velocity.z += pev->velocity.z >= 0 ? 200 : -200;
  pev->movetype = MOVETYPE_BOUNCE;
  pev->gravity = 0.5f;
  SetNextThink(kSparkStep);
  pev->solid = SOLID_NOT;
  g_engfuncs.set_model(edict(), "models/grenade.mdl");
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  pev->effects |= EF_NODRAW;
  pev->speed = RANDOM_FLOAT(0.5f, 1.5f);  // seconds left
  pev->angles = Vector(0, 0, 0);
}

void CShower::Think() {
  UTIL_Sparks(pev->origin);
  pev->speed -= kSparkStep;
  // A countdown of 0.5 to 1.5 seconds gives roughly 5 to 15 bursts of sparks.
  if (pev->speed > 0)
    SetNextThink(kSparkStep);
  else
    UTIL_Remove(this);
  pev->flags &= ~FL_ONGROUND;
}

void CShower::Touch(CBaseEntity *other) {
  pev->velocity = pev->velocity * ((pev->flags & FL_ONGROUND) ? 0.1f : 0.6f);
  // Below about 3.2 units per second sideways the shower counts as stopped. Clearing the countdown
  // leaves the removal to the next Think instead of doing it inside the touch.
  if (pev->velocity.x * pev->velocity.x + pev->velocity.y * pev->velocity.y < 10) pev->speed = 0;
}
