// Damage that reaches from a distance: blasts that hurt everything in a
// sphere, bullets with their spread, hit groups and the blood a hit spills.
#include "basemonster.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"
#include "weapons.h"
#include "framework_calls.h"
#include "profile_hooks.h"
#include "profile_values.h"

#ifdef VT_QUILLARY
#include "quillary_effects.h"
#endif

namespace {

constexpr float kMonsterBlastReach = 2.5f;  // a monster's blast reaches this many times its damage
constexpr float kBleedReach = 172;
constexpr float kAlwaysGibBullet = 16;     // bullets above this damage may gib
constexpr float kBubbleSpacing = 64;

// Shots traced so far, by every shooter: every n-th gets a tracer.
int gTracerCount;

float HitGroupMultiplier(int hitGroup) {
  switch (hitGroup) {
    case HITGROUP_HEAD: return gSkillData.sk_monster_head;
    case HITGROUP_CHEST: return gSkillData.sk_monster_chest;
    case HITGROUP_STOMACH: return gSkillData.sk_monster_stomach;
    case HITGROUP_LEFTARM:
    case HITGROUP_RIGHTARM: return gSkillData.sk_monster_arm;
    case HITGROUP_LEFTLEG:
    case HITGROUP_RIGHTLEG: return gSkillData.sk_monster_leg;
    default: return 1;
  }
}

// Blood decals on what lies up to 172 units along each direction around
// `direction`, starting where the hit was.
void SprayBloodDecals(CBaseEntity *victim, int count, float noise, const TraceResult &hit, const Vector &direction,
                      float reach) {
  for (int i = 0; i < count; ++i) {
    Vector spray = direction;
    spray.x += RANDOM_FLOAT(-noise, noise);
    spray.y += RANDOM_FLOAT(-noise, noise);
    spray.z += RANDOM_FLOAT(-noise, noise);
    TraceResult tr;
    UTIL_TraceLine(hit.end_position, hit.end_position + spray * reach, ignore_monsters, victim->edict(), &tr);
    if (tr.fraction != 1.0f) UTIL_BloodDecalTrace(&tr, victim->BloodColor());
  }
}

void WriteTracer(const Vector &start, const Vector &end) {
  g_engfuncs.message_begin(MSG_PAS, SVC_TEMPENTITY, &start.x, nullptr);
  g_engfuncs.write_byte(TE_TRACER);
  WriteCoords(start);
  WriteCoords(end);
  g_engfuncs.message_end();
}

// A blunt hit: clubbing damage, and glass cracks on see-through brushes.
void BluntHit(CBaseEntity *hit, entvars_t *attacker, const Vector &direction, TraceResult &tr, const Vector &source,
              const Vector &end) {
  hit->TraceAttack(attacker, 50, direction, &tr, DMG_CLUB);
  TEXTURETYPE_PlaySound(&tr, source, end, BULLET_NONE);
  if (!FNullEnt(tr.hit) && hit->pev->rendermode != 0)
    UTIL_DecalTrace(&tr, DECAL_GLASSBREAK1 + RANDOM_LONG(0, 2));
}

// A shot with damage given by the caller.
void GivenDamageHit(CBaseEntity *hit, entvars_t *attacker, float damage, const Vector &direction, TraceResult &tr,
                    const Vector &source, const Vector &end, int bulletType) {
  hit->TraceAttack(attacker, damage, direction, &tr,
                   DMG_BULLET | (damage > kAlwaysGibBullet ? DMG_ALWAYSGIB : DMG_NEVERGIB));
  TEXTURETYPE_PlaySound(&tr, source, end, bulletType);
  DecalGunshot(&tr, bulletType);
}

struct Volley {
  Vector right;
  Vector up;
  Vector forward;
  entvars_t *attacker;
};

// The right and up vectors of the caller's last aim; the shooter is its own
// attacker unless told otherwise. Damage is summed per victim from here on.
Volley StartVolley(CBaseEntity *shooter, entvars_t *attacker) {
  Volley volley{gpGlobals->right, gpGlobals->up, gpGlobals->forward, attacker ? attacker : shooter->pev};
  ClearMultiDamage();
  gMultiDamage.damageBits = DMG_BULLET | DMG_NEVERGIB;
  return volley;
}

// Where a shot goes and what it meets; bubbles trail it either way.
TraceResult TraceShot(CBaseEntity *shooter, const Vector &source, const Vector &end) {
  TraceResult tr;
  UTIL_TraceLine(source, end, dont_ignore_monsters, shooter->edict(), &tr);
  return tr;
}

CBaseEntity *HitObject(const TraceResult &tr) { return CBaseEntity::Instance(tr.hit); }

// What a shot deals when the caller gives no damage.
float MonsterBulletDamage(int bulletType) {
  if (kMonsterRevolverRounds && bulletType == BULLET_PLAYER_357) return gSkillData.sk_plr_357_bullet;
  switch (bulletType) {
    case BULLET_MONSTER_MP5: return gSkillData.sk_9mmAR_bullet;
    case BULLET_MONSTER_12MM: return gSkillData.sk_12mm_bullet;
    default: return gSkillData.sk_9mm_bullet;
  }
}

float PlayerBulletDamage(int bulletType) {
  switch (bulletType) {
    case BULLET_PLAYER_MP5: return gSkillData.sk_plr_9mmAR_bullet;
    case BULLET_PLAYER_357: return gSkillData.sk_plr_357_bullet;
    case BULLET_PLAYER_BUCKSHOT: return gSkillData.sk_plr_buckshot;
    default: return gSkillData.sk_plr_9mm_bullet;
  }
}

// Whether a shot of this type leaves its impact to a counted tracer.
bool ImpactLeftToTracer(int bulletType) {
  if (kMonsterRevolverRounds && bulletType == BULLET_PLAYER_357) return true;
  return bulletType == BULLET_MONSTER_12MM;
}

// The hits every shooter handles alike: damage the caller gave, and blunt
// hits. False when the bullet type's own damage is to be dealt.
bool CommonHit(CBaseEntity *hit, entvars_t *attacker, int damage, const Vector &aim, TraceResult &tr,
               const Vector &source, const Vector &end, int bulletType) {
  if (damage) {
    GivenDamageHit(hit, attacker, static_cast<float>(damage), aim, tr, source, end, bulletType);
    return true;
  }
  if (bulletType == BULLET_NONE) {
    BluntHit(hit, attacker, aim, tr, source, end);
    return true;
  }
  return false;
}

}  // namespace

// --- blasts -------------------------------------------------------------------------------

void RadiusDamage(Vector source, entvars_t *inflictor, entvars_t *attacker, float damage, float radius,
                  int classIgnore, int damage_bits) {
  // A negative radius would turn the fall-off around and hurt more with
  // distance; a radius of 0 reaches only what the point lies in, at full
  // damage less the distance.
  if (radius < 0 || radius != radius) return;
  const float falloff = radius > 0 ? damage / radius : 1.0f;
  const bool inWater = UTIL_PointContents(source) == CONTENTS_WATER;
  source.z += 1;  // off the floor the blast lies on
  if (!attacker) attacker = inflictor;

  CBaseEntity *entity = nullptr;
  while ((entity = UTIL_FindEntityInSphere(entity, source, radius)) != nullptr) {
    if (entity->pev->takedamage == DAMAGE_NO) continue;
    if (classIgnore != CLASS_NONE && entity->Classify() == classIgnore) continue;
    // Water separates: a blast under water hurts only what is in it, one
    // above it spares what is fully under.
    if (inWater && entity->pev->waterlevel == 0) continue;
    if (!inWater && entity->pev->waterlevel == 3) continue;

    const Vector spot = entity->BodyTarget(source);
    TraceResult tr;
    UTIL_TraceLine(source, spot, dont_ignore_monsters, inflictor ? ENT(inflictor) : nullptr, &tr);
    if (tr.fraction != 1.0f && tr.hit != entity->edict()) continue;  // shielded
    if (tr.start_solid) {
      tr.end_position = source;
      tr.fraction = 0;
    }
    float dealt = damage - (source - tr.end_position).Length() * falloff;
    if (dealt < 0) dealt = 0;
    if (tr.fraction != 1.0f) {
      ClearMultiDamage();
      entity->TraceAttack(inflictor, dealt, (tr.end_position - source).Normalize(), &tr, damage_bits);
      ApplyMultiDamage(inflictor, attacker);
    } else {
      entity->TakeDamage(inflictor, attacker, dealt, damage_bits);
    }
  }
}

void CBaseMonster::RadiusDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int classIgnore,
                                int damage_bits) {
  ::RadiusDamage(pev->origin, inflictor, attacker, damage, damage * kMonsterBlastReach, classIgnore, damage_bits);
}

void CBaseMonster::RadiusDamage(Vector source, entvars_t *inflictor, entvars_t *attacker, float damage,
                                int classIgnore, int damage_bits) {
  ::RadiusDamage(source, inflictor, attacker, damage, damage * kMonsterBlastReach, classIgnore, damage_bits);
}

// --- trace attacks and blood --------------------------------------------------------------

void CBaseEntity::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                              int damage_bits) {
  if (pev->takedamage == DAMAGE_NO) return;
  AddMultiDamage(attacker, this, damage, damage_bits);
  const int blood = BloodColor();
  if (blood != DONT_BLEED) SpawnBlood(tr->end_position - direction * 4, blood, damage);
  TraceBleed(damage, direction, tr, damage_bits);
}

void CBaseMonster::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr,
                               int damage_bits) {
  if (pev->takedamage == DAMAGE_NO) return;
  m_LastHitGroup = tr->hit_group;
  damage *= HitGroupMultiplier(tr->hit_group);
  SpawnBlood(tr->end_position, BloodColor(), damage);  // at the surface
  TraceBleed(damage, direction, tr, damage_bits);
  AddMultiDamage(attacker, this, damage, damage_bits);
}

// Blood sprayed onto what lies behind the victim, more and wider the harder
// the hit.
void CBaseEntity::TraceBleed(float damage, Vector direction, TraceResult *tr, int damage_bits) {
  if (BloodColor() == DONT_BLEED || damage == 0 || !(damage_bits & DMG_BLEEDING)) return;
  int count = 4;
  float noise = 0.3f;
  if (damage < 10) {
    count = 1;
    noise = 0.1f;
  } else if (damage < 25) {
    count = 2;
    noise = 0.2f;
  }
  SprayBloodDecals(this, count, noise, *tr, direction * -1, -kBleedReach);
}

void CBaseMonster::MakeDamageBloodDecal(int count, float noise, TraceResult *tr, const Vector &direction) {
  if (!IsAlive()) {
    // A body has a budget of decals.
    if (pev->max_health <= 0) return;
    pev->max_health -= 1;
  }
  SprayBloodDecals(this, count, noise, *tr, direction, kBleedReach);
}

// --- bullets ------------------------------------------------------------------------------

// No volley lights its place on the stock line.
VT_REPLACEABLE void LightVolley(const Vector &, bool) {}

void CBaseEntity::FireBullets(unsigned long shots, Vector source, Vector direction, Vector spread, float distance,
                              int bulletType, int tracerFrequency, int damage, entvars_t *attacker) {
  LightVolley(source, false);
  const Volley volley = StartVolley(this, attacker);
  for (unsigned long shot = 0; shot < shots; ++shot) {
    // Two draws a side make the pattern denser at its centre; it is kept round.
    float x, y;
    int draws = 0;
    do {
      x = RANDOM_FLOAT(-0.5f, 0.5f);
      x += RANDOM_FLOAT(-0.5f, 0.5f);
      y = RANDOM_FLOAT(-0.5f, 0.5f);
      y += RANDOM_FLOAT(-0.5f, 0.5f);
    } while (x * x + y * y > 1 && ++draws < kMaxRandomRedraws);
    if (x * x + y * y > 1) x = y = 0;
    const Vector aim = direction + volley.right * (x * spread.x) + volley.up * (y * spread.y);
    const Vector end = source + aim * distance;
    TraceResult tr = TraceShot(this, source, end);

    bool traced = false;
    if (tracerFrequency != 0 && (gTracerCount++ % tracerFrequency) == 0) {
      const Vector start =
          IsPlayer() ? source + Vector(0, 0, -4) + volley.right * 2 + volley.forward * 16 : source;
      WriteTracer(start, tr.end_position);
      traced = tracerFrequency != 1;
    }

    CBaseEntity *hit = tr.fraction != 1.0f ? HitObject(tr) : nullptr;
    if (hit && !CommonHit(hit, volley.attacker, damage, aim, tr, source, end, bulletType)) {
      hit->TraceAttack(volley.attacker, MonsterBulletDamage(bulletType), aim, &tr, DMG_BULLET);
      if (!ImpactLeftToTracer(bulletType) || !traced) {
        TEXTURETYPE_PlaySound(&tr, source, end, bulletType);
        DecalGunshot(&tr, bulletType);
      }
    }
    UTIL_BubbleTrail(source, tr.end_position, static_cast<int>(distance * tr.fraction / kBubbleSpacing));
  }
  ApplyMultiDamage(pev, volley.attacker);
#ifdef VT_QUILLARY  // every volley lights up its surroundings for a moment
  QuillaryMuzzleLight(source);
#endif
}

Vector CBaseEntity::FireBulletsPlayer(unsigned long shots, Vector source, Vector direction, Vector spread,
                                      float distance, int bulletType, int, int damage, entvars_t *attacker,
                                      int sharedRandom) {
  LightVolley(source, true);
  const Volley volley = StartVolley(this, attacker);
  const uint32_t seed = static_cast<uint32_t>(sharedRandom);
  float x = 0, y = 0;
  for (unsigned long i = 1; i <= shots; ++i) {
    const auto shot = static_cast<uint32_t>(i);
    // The client draws the same numbers: no redraw, so the pattern is square.
    x = UTIL_SharedRandomFloat(seed + shot, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 1 + shot, -0.5f, 0.5f);
    y = UTIL_SharedRandomFloat(seed + 2 + shot, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 3 + shot, -0.5f, 0.5f);
    const Vector aim = direction + volley.right * (x * spread.x) + volley.up * (y * spread.y);
    const Vector end = source + aim * distance;
    TraceResult tr = TraceShot(this, source, end);

    CBaseEntity *hit = tr.fraction != 1.0f ? HitObject(tr) : nullptr;
    if (hit && !CommonHit(hit, volley.attacker, damage, aim, tr, source, end, bulletType))
      hit->TraceAttack(volley.attacker, PlayerBulletDamage(bulletType), aim, &tr, DMG_BULLET);
    UTIL_BubbleTrail(source, tr.end_position, static_cast<int>(distance * tr.fraction / kBubbleSpacing));
  }
  ApplyMultiDamage(pev, volley.attacker);
#ifdef VT_QUILLARY
  QuillaryMuzzleLight(source);
#endif
  return Vector(x * spread.x, y * spread.y, 0);
}

// --- melee --------------------------------------------------------------------------------

CBaseEntity *CBaseMonster::CheckTraceHullAttack(float distance, int damage, int damage_bits) {
  if (IsPlayer()) {
    UTIL_MakeVectors(pev->angles);
  } else {
    UTIL_MakeAimVectors(pev->angles);
  }
  Vector start = pev->origin;
  start.z += pev->size.z * 0.5f;
  const Vector end = start + gpGlobals->forward * distance;
  TraceResult tr;
  UTIL_TraceHull(start, end, dont_ignore_monsters, head_hull, edict(), &tr);
  if (!tr.hit) return nullptr;
  CBaseEntity *entity = CBaseEntity::Instance(tr.hit);
  if (entity && damage > 0) entity->TakeDamage(pev, pev, static_cast<float>(damage), damage_bits);
  return entity;
}
