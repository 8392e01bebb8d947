// Gib entities.
#include "gib.h"

#include <cmath>

#include "func_break.h"
#include "profile_values.h"
#include "soundent.h"
#include "util.h"

namespace {

// Makes the pieces of a destroyed body and runs them until they vanish. The static spawners take a
// fresh gib from NewGib, place it at the victim, throw it along the reversed g_vecAttackDir or at
// random, scale the speed by the victim's health and cap it last. Ordinary gibs then poll in
// WaitTillLand and bleed in BounceGibTouch until they lie still and fade. Sticky gibs swap both
// handlers and wait for StickyGibTouch.
constexpr float kMaxGibSpeed = 1500;
constexpr float kFirstLandCheck = 4;
constexpr float kLandCheck = 0.5f;
constexpr float kStickyLife = 10;

// A victim without a game object counts as bloodless, which turns off the decals and the meat
// sound of its gibs.
int VictimBlood(entvars_t *victim) {
  CBaseEntity *object = ObjectOf(ENT(victim));
  return object ? object->BloodColor() : DONT_BLEED;
}

// The further below zero the victim's health went, the faster the pieces fly.
void ScaleByViolence(CGib *gib, const entvars_t *victim) {
  // A piece thrown at 300 leaves at 210 for a health of -20, at 600 for -120 and at 1200 for -250.
  // Exactly -50 already gives the factor 2, and exactly -200 gives 4.
  float scale = 4;
  if (victim->health > -50) {
    scale = 0.7f;
  } else if (victim->health > -200) {
    scale = 2;
  }
  gib->pev->velocity = gib->pev->velocity * scale;
}

// Each random draw in its own statement: argument order is unspecified.
Vector RandomVector(float low, float high) {
  Vector v;
  v.x = RANDOM_FLOAT(low, high);
  v.y = RANDOM_FLOAT(low, high);
  v.z = RANDOM_FLOAT(low, high);
  return v;
}

void Spin(CGib *gib, float lowX, float highX, float lowY, float highY) {
  gib->pev->avelocity.x = RANDOM_FLOAT(lowX, highX);
  gib->pev->avelocity.y = RANDOM_FLOAT(lowY, highY);
}

}  // namespace

CGib *CGib::NewGib(const char *model) {
  CGib *gib = GetClassPtr(static_cast<CGib *>(nullptr));
  if (gib) gib->Spawn(model);
  return gib;
}

// Sets the state shared by all gibs. The spawners change solidity, movement and handlers
// afterwards, so this has to run before them.
void CGib::Spawn(const char *model) {
  pev->movetype = MOVETYPE_BOUNCE;
  pev->friction = 0.55f;
  pev->renderamt = 255;
  pev->rendermode = 0;
  pev->renderfx = 0;
  pev->solid = kFlyingGibSolid;
  pev->classname = MAKE_STRING("gib");
  g_engfuncs.set_model(edict(), model);
  // set_model gives the entity the bounds of its model, so the point size must be set after it.
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  SetNextThink(kFirstLandCheck);
  m_gibLifeTime = 25;
  SetThink(&CGib::WaitTillLand);
  SetTouch(&CGib::BounceGibTouch);
  m_gibDecalsLeft = 5;
  m_gibMaterial = GIB_MATERIAL_NONE;
}

// Shortens the velocity but keeps its direction. It has to follow ScaleByViolence: a sticky gib at
// about 900 times 4 would fly at 3600 and is cut to 1500.
void CGib::LimitVelocity() {
  const float speed = pev->velocity.Length();
  if (speed > kMaxGibSpeed) pev->velocity = pev->velocity.Normalize() * kMaxGibSpeed;
}

void CGib::SpawnHeadGib(entvars_t *victim) { SpawnHeadGib(victim, "models/hgibs.mdl"); }

void CGib::SpawnHeadGib(entvars_t *victim, const char *model) {
  CGib *gib = NewGib(model);
  if (!gib) return;
  gib->pev->body = 0;
  if (victim) {
    UTIL_SetOrigin(gib->pev, victim->origin + victim->view_ofs);
    edict_t *player = nullptr;
    // Both ends of the range can be drawn, so this holds for 6 of 101 values, about 6 percent.
    if (RANDOM_LONG(0, 100) <= 5) player = g_engfuncs.find_client_in_pvs(gib->edict());
    if (!FNullEnt(player)) {
      // Sometimes a head flies at a player who can see it.
      gib->pev->velocity = ((player->v.origin + player->v.view_ofs) - gib->pev->origin).Normalize() * 300;
      // The extra upward speed makes up for some of the fall on the way.
      gib->pev->velocity.z += 100;
    } else {
      gib->pev->velocity.x = RANDOM_FLOAT(-100, 100);
      gib->pev->velocity.y = RANDOM_FLOAT(-100, 100);
      gib->pev->velocity.z = RANDOM_FLOAT(200, 300);
    }
    Spin(gib, 100, 200, 100, 300);
    gib->m_gibBloodColor = VictimBlood(victim);
    ScaleByViolence(gib, victim);
  }
  gib->LimitVelocity();
}

void CGib::SpawnRandomGibs(entvars_t *victim, int count, int human) {
  SpawnRandomGibs(victim, count, human, human ? "models/hgibs.mdl" : "models/agibs.mdl");
}

// The stock gib models have six human pieces (the head first) and four
// alien ones.
VT_REPLACEABLE bool CGib::ReadyRandomGibs(const char *, int, int human, CGib **, int *subModels) {
  *subModels = human ? 6 : 4;
  // `first` stays null here, so the caller makes every piece itself.
  return true;
}

void CGib::SpawnRandomGibs(entvars_t *victim, int count, int human, const char *model) {
  CGib *first = nullptr;
  int subModels = 0;
  if (!ReadyRandomGibs(model, count, human, &first, &subModels)) return;
  for (int i = 0; i < count; ++i) {
    CGib *gib = i == 0 && first ? first : NewGib(model);
    // When no entity is free the rest are given up; the pieces made so far stay.
    if (!gib) return;
    // The upper bound is included, hence the minus one: human pieces draw 1 to 5, alien ones 0 to
    // 3.
    gib->pev->body = RANDOM_LONG(human ? 1 : 0, subModels - 1);
    if (victim) {
      Vector origin;
      // Picks a random point in the victim's bounding box: with absmin.x 100, size.x 32 and a draw
      // of 0.25 the piece starts at x 108. The added unit in z keeps it off the floor.
      origin.x = victim->absmin.x + victim->size.x * RANDOM_FLOAT(0, 1);
      origin.y = victim->absmin.y + victim->size.y * RANDOM_FLOAT(0, 1);
      origin.z = victim->absmin.z + victim->size.z * RANDOM_FLOAT(0, 1) + 1;
      UTIL_SetOrigin(gib->pev, origin);
      // The scatter is drawn in this statement and the speed in the next, which fixes the order of
      // the random draws.
      const Vector direction = g_vecAttackDir * -1 + RandomVector(-0.25f, 0.25f);
      gib->pev->velocity = direction * RANDOM_FLOAT(300, 400);
      Spin(gib, 100, 200, 100, 300);
      gib->m_gibBloodColor = VictimBlood(victim);
      ScaleByViolence(gib, victim);
      gib->pev->solid = SOLID_BBOX;
      UTIL_SetSize(gib->pev, Vector(0, 0, 0), Vector(0, 0, 0));
    }
    gib->LimitVelocity();
  }
}

void CGib::SpawnStickyGibs(entvars_t *victim, const Vector &origin, int count) {
  for (int i = 0; i < count; ++i) {
    CGib *gib = NewGib("models/stickygib.mdl");
    if (!gib) return;
    gib->pev->body = RANDOM_LONG(0, 2);
    if (victim) {
      UTIL_SetOrigin(gib->pev, origin + RandomVector(-3, 3));
      gib->pev->velocity = (g_vecAttackDir * -1 + RandomVector(-0.15f, 0.15f)) * 900;
      Spin(gib, 250, 400, 250, 400);
      gib->m_gibBloodColor = VictimBlood(victim);
      ScaleByViolence(gib, victim);
      gib->pev->movetype = MOVETYPE_TOSS;
      gib->pev->solid = SOLID_BBOX;
      UTIL_SetSize(gib->pev, Vector(0, 0, 0), Vector(0, 0, 0));
      gib->SetTouch(&CGib::StickyGibTouch);
      // Drops the WaitTillLand that Spawn set; StickyGibTouch installs the next think.
      gib->SetThink(nullptr);
    }
    gib->LimitVelocity();
  }
}

// Polls every half second until the piece has stopped completely, then hands over to the fade
// after m_gibLifeTime, 25 seconds unless changed. A piece that left the world is removed at once.
void CGib::WaitTillLand() {
  if (!IsInWorld()) {
    UTIL_Remove(this);
    return;
  }
  if (pev->velocity != Vector(0, 0, 0)) {
    SetNextThink(kLandCheck);
    return;
  }
  SetThink(&CBaseEntity::SUB_StartFadeOut);
  SetNextThink(m_gibLifeTime);
  // A piece of meat lying about draws scavengers.
  if (m_gibBloodColor != DONT_BLEED) CSoundEnt::InsertSound(AISOUND_MEAT, pev->origin, 384, 25);
}

void CGib::BounceGibTouch(CBaseEntity *) {
  if (pev->flags & FL_ONGROUND) {
    // Resting pieces only spin about the vertical.
    pev->velocity = pev->velocity * 0.9f;
    pev->angles.x = 0;
    pev->angles.z = 0;
    pev->avelocity.x = 0;
    pev->avelocity.z = 0;
    return;
  }
  // Each touch in the air uses up one of five decals, whether or not the trace from 8 units above
  // to 16 below finds a surface.
  if (m_gibDecalsLeft > 0 && m_gibBloodColor != DONT_BLEED) {
    const Vector start = pev->origin + Vector(0, 0, 8);
    TraceResult tr;
    UTIL_TraceLine(start, start - Vector(0, 0, 24), ignore_monsters, edict(), &tr);
    UTIL_BloodDecalTrace(&tr, m_gibBloodColor);
    --m_gibDecalsLeft;
  }
  if (m_gibMaterial != GIB_MATERIAL_NONE && RANDOM_LONG(0, 2) == 0) {
    // Loudness follows the vertical speed: 225 gives 0.4, and from 450 upwards it stays at 0.8.
    const float volume = 0.8f * std::fmin(1.0f, std::fabs(pev->velocity.z) / 450.0f);
    CBreakable::MaterialSoundRandom(edict(), static_cast<Materials>(m_gibMaterial), volume);
  }
}

void CGib::StickyGibTouch(CBaseEntity *other) {
  // The removal is set up first for both outcomes: a gib on the world stays 10 seconds, while one
  // that hit anything else has its delay cut to zero.
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(kStickyLife);
  if (!FClassnameIs(other->pev, "worldspawn")) {
    SetNextThink(0);
    return;
  }
  TraceResult tr;
  // The trace needs the flight velocity to find the surface, so it must come before the velocity
  // is overwritten.
  UTIL_TraceLine(pev->origin, pev->origin + pev->velocity * 32, ignore_monsters, edict(), &tr);
  UTIL_BloodDecalTrace(&tr, m_gibBloodColor);
  // The velocity serves briefly as a direction into the surface, from which the angles are taken,
  // and is then cleared.
  pev->velocity = tr.plane_normal * -1;
  pev->angles = UTIL_VecToAngles(pev->velocity);
  pev->velocity = Vector(0, 0, 0);
  pev->avelocity = Vector(0, 0, 0);
  pev->movetype = MOVETYPE_NONE;
}
