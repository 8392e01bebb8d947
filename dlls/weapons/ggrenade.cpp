// Grenades: how they fly, bounce, warn and explode.
#include "grenade.h"

#include "explode.h"
#include "library_data.h"
#include "skilldata.h"
#include "soundent.h"
#include "util.h"
#include "weapons.h"

namespace {

constexpr float kSmokeDelay = 0.3f;
constexpr float kDangerInterval = 0.2f;
constexpr float kTumbleStep = 0.1f;
constexpr float kBounceHitSpeed = 100;
constexpr float kRestingSpeed = 60;
constexpr float kAttenuation = 0.8f;
constexpr int kExplosionFrameRate = 15;
constexpr int kSmokeFrameRate = 12;
constexpr int kBlastHeard = 1024;
constexpr int kDangerVolume = 400;
enum { DECAL_SCORCH1 = 11, DECAL_SCORCH2 = 12 };

const char *const kDebrisSounds[] = {"weapons/debris1.wav", "weapons/debris2.wav", "weapons/debris3.wav"};
const char *const kBounceSounds[] = {"weapons/grenade_hit1.wav", "weapons/grenade_hit2.wav",
                                     "weapons/grenade_hit3.wav"};

// The zombie modification's explosions shake every screen within 1000 units,
// and its tumbling grenade carries a light.
void ShakeScreens(const Vector &center) {
  if (g_LibraryData.weapons.explosions_shake_screens) UTIL_ScreenShake(center, 12, 100, 2, 1000);
}
constexpr int kTumblingLight = 64;

// A new grenade; null when the engine has no room for it.
CGrenade *NewGrenade() { return GetClassPtr(static_cast<CGrenade *>(nullptr)); }

// The owner may be null, which leaves the grenade unowned. The owner is written before
// KeepLauncher runs, because LiveLauncher later compares that owner with the launcher on record.
void Launch(CGrenade *grenade, entvars_t *pevOwner, const Vector &start, const Vector &velocity) {
  UTIL_SetOrigin(grenade->pev, start);
  grenade->pev->velocity = velocity;
  grenade->pev->angles = UTIL_VecToAngles(velocity);
  grenade->pev->owner = pevOwner ? ENT(pevOwner) : nullptr;
  grenade->KeepLauncher();
}

}  // namespace

LINK_ENTITY_TO_CLASS(grenade, CGrenade)

void CGrenade::Spawn() {
  pev->movetype = MOVETYPE_BOUNCE;
  pev->classname = MAKE_STRING("grenade");
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(edict(), "models/grenade.mdl");
  // A point-sized box. It is set after the model because the engine's set_model puts the model's
  // own bounds on the entity.
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  // A starting value only: ShootContact and ShootTimed overwrite it from the skill data after
  // calling Spawn.
  pev->dmg = 100;
  m_fDangerSoundPosted = 0;
}

// The engine reuses entity slots, so a bare owner pointer can outlive the thrower and come to mean
// somebody else. When the owner is still the slot recorded at launch but the handle no longer
// resolves, the owner is cleared. An owner that differs from the recorded slot is returned as it
// stands.
edict_t *CGrenade::LiveLauncher() {
  if (pev->owner && pev->owner == m_hLaunchedBy.Slot() && !m_hLaunchedBy.Get()) pev->owner = nullptr;
  return pev->owner;
}

void CGrenade::Explode(Vector, Vector) {
  TraceResult tr;
  UTIL_TraceLine(pev->origin, pev->origin - Vector(0, 0, 32), ignore_monsters, edict(), &tr);
  ShakeScreens(pev->origin);
  Explode(&tr, DMG_BLAST);
}

// Every way of going off ends here. The trace supplies the surface for the fireball's offset, the
// scorch mark and the sparks, so callers aim it at what the grenade hit or lies on.
void CGrenade::Explode(TraceResult *tr, int bitsDamageType) {
  pev->model = 0;
  pev->solid = SOLID_NOT;
  // Must precede the blast: a grenade that could still take damage would be hurt by its own
  // RadiusDamage, and Killed would detonate it again.
  pev->takedamage = DAMAGE_NO;
  ShakeScreens(pev->origin);

  // Out of the surface it hit, so the fireball is not buried in it.
  if (tr->fraction != 1.0f) {
    // With explosionfix at zero the offset grows with the damage: 100 gives (100 - 24) * 0.6 =
    // 45.6 units off the surface. Otherwise it is a fixed 0.6.
    const float out = g_engfuncs.cvar_float("explosionfix") != 0 ? 0.6f : (pev->dmg - 24) * 0.6f;
    pev->origin = tr->end_position + tr->plane_normal * out;
  }
  // Tested after the move, so the sprite and the sparks go by where the fireball really is.
  const bool inWater = UTIL_PointContents(pev->origin) == CONTENTS_WATER;
  UTIL_TempExplosion(MSG_PAS, pev->origin, inWater ? g_sModelIndexWExplosion : g_sModelIndexFireball,
                     UTIL_WholeNumber((pev->dmg - 50) * 0.6f), kExplosionFrameRate, 0);
  CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, kBlastHeard, 3);

  // The thrower can be hurt by his own grenade.
  entvars_t *thrower = LiveLauncher() ? VARS(pev->owner) : nullptr;
  // Cleared only once the thrower has been read, so the damage is still credited to him. Engine
  // traces that ignore an entity also skip its owner, which would spare him from the blast.
  pev->owner = nullptr;
  RadiusDamage(pev, thrower, pev->dmg, CLASS_NONE, bitsDamageType);

  UTIL_DecalTrace(tr, RANDOM_FLOAT(0, 1) < 0.5f ? DECAL_SCORCH1 : DECAL_SCORCH2);
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, kDebrisSounds[RANDOM_LONG(0, 2)], 0.55f, kAttenuation, 0, PITCH_NORM);

  // The entity stays on, hidden and still, because Smoke needs its position and damage 0.3 seconds
  // later and then removes it.
  pev->effects |= EF_NODRAW;
  SetThink(&CGrenade::Smoke);
  pev->velocity = Vector(0, 0, 0);
  SetNextThink(kSmokeDelay);

  if (!inWater) ThrowSparkShowers(pev->origin, tr->plane_normal);
}

void CGrenade::Smoke() {
  if (UTIL_PointContents(pev->origin) == CONTENTS_WATER) {
    UTIL_Bubbles(pev->origin - Vector(64, 64, 64), pev->origin + Vector(64, 64, 64), 100);
  } else {
    UTIL_TempSmoke(MSG_PVS, pev->origin, g_sModelIndexSmoke, UTIL_WholeNumber((pev->dmg - 50) * 0.8f),
                   kSmokeFrameRate);
  }
  UTIL_Remove(this);
}

void CGrenade::Killed(entvars_t *, int) { Detonate(); }

// Traces from 8 units above the origin to 32 below it. The raised start keeps a grenade lying on
// the floor from beginning its trace inside that floor.
void CGrenade::Detonate() {
  TraceResult tr;
  const Vector spot = pev->origin + Vector(0, 0, 8);
  UTIL_TraceLine(spot, spot + Vector(0, 0, -40), ignore_monsters, edict(), &tr);
  Explode(&tr, DMG_BLAST);
}

// The blast is left to the next think instead of happening inside the call, so UseSatchelCharges
// can finish walking the entity list first.
void CGrenade::DetonateUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  SetThink(&CGrenade::Detonate);
  SetNextThink(0);
}

void CGrenade::PreDetonate() {
  CSoundEnt::InsertSound(AISOUND_DANGER, pev->origin, kDangerVolume, 0.3f);
  SetThink(&CGrenade::Detonate);
  SetNextThink(1);
}

void CGrenade::ExplodeTouch(CBaseEntity *other) {
  pev->enemy = other->edict();
  // A grenade with no speed has no direction to normalize, so straight up stands in.
  const Vector direction = pev->velocity == Vector(0, 0, 0) ? Vector(0, 0, 1) : pev->velocity.Normalize();
  // Backs up 32 units and traces 64 forward so the line crosses the surface struck. Flying along x
  // and touching at x = 100, it runs from 68 to 132.
  const Vector spot = pev->origin - direction * 32;
  TraceResult tr;
  UTIL_TraceLine(spot, spot + direction * 64, ignore_monsters, edict(), &tr);
  Explode(&tr, DMG_BLAST);
}

void CGrenade::DangerSoundThink() {
  if (!IsInWorld()) {
    UTIL_Remove(this);
    return;
  }
  // Warns half a second ahead of the flight, as loudly as it is fast: at 800 units a second, 400
  // units ahead with volume 800. Each warning lasts until the next think.
  CSoundEnt::InsertSound(AISOUND_DANGER, pev->origin + pev->velocity * 0.5f,
                         UTIL_WholeNumber(pev->velocity.Length()), kDangerInterval);
  SetNextThink(kDangerInterval);
  if (UTIL_InWater(pev)) pev->velocity = pev->velocity * 0.5f;
}

void CGrenade::BounceTouch(CBaseEntity *other) {
  if (other->edict() == pev->owner) return;

  // A grenade thrown at someone hurts a little, once a second at most.
  if (m_flNextAttack < gpGlobals->time && pev->velocity.Length() > kBounceHitSpeed) {
    if (pev->owner) {
      entvars_t *thrower = VARS(pev->owner);
      TraceResult tr = UTIL_GetGlobalTrace();
      ClearMultiDamage();
      other->TraceAttack(thrower, 1, gpGlobals->forward, &tr, DMG_CLUB);
      ApplyMultiDamage(pev, thrower);
    }
    // The wait starts even when there is no owner and so no damage was dealt.
    m_flNextAttack = gpGlobals->time + 1;
  }

  // A copy, so the flight is unchanged. Vertical speed counts for less than half: (30, 0, 100)
  // becomes (30, 0, 45), length about 54, which passes as nearly at rest.
  Vector settling = pev->velocity;
  settling.z *= 0.45f;
  if (!m_fDangerSoundPosted && settling.Length() <= kRestingSpeed) {
    // Nearly at rest: the monsters around it had better run.
    CSoundEnt::InsertSound(AISOUND_DANGER, pev->origin, UTIL_WholeNumber(pev->dmg / 0.4f), 0.3f);
    m_fDangerSoundPosted = 1;
  }

  if (pev->flags & FL_ONGROUND) {
    pev->velocity = pev->velocity * 0.8f;
    pev->sequence = RANDOM_LONG(1, 1);
    ResetSequenceInfo();
  } else {
    BounceSound();
  }
  // Animation speed follows movement: 150 units a second plays at 0.75, above 200 is capped at 1,
  // and below 100 freezes on the first frame.
  pev->framerate = pev->velocity.Length() / 200.0f;
  if (pev->framerate > 1.0f) {
    pev->framerate = 1;
  } else if (pev->framerate < 0.5f) {
    pev->framerate = 0;
    pev->frame = 0;
  }
}

void CGrenade::SlideTouch(CBaseEntity *other) {
  if (other->edict() == pev->owner) return;
  if (pev->flags & FL_ONGROUND)
    pev->velocity = pev->velocity * 0.95f;
  else
    BounceSound();
}

void CGrenade::BounceSound() {
  EMIT_SOUND_DYN(edict(), CHAN_VOICE, kBounceSounds[RANDOM_LONG(0, 2)], 0.25f, kAttenuation, 0, PITCH_NORM);
}

void CGrenade::TumbleThink() {
  if (g_LibraryData.weapons.tumbling_grenade_light) pev->effects = kTumblingLight;
  if (!IsInWorld()) {
    UTIL_Remove(this);
    return;
  }
  StudioFrameAdvance();
  SetNextThink(kTumbleStep);
  // In its last second it warns of where it will lie when it goes off.
  if (pev->dmgtime - 1 < gpGlobals->time)
    CSoundEnt::InsertSound(AISOUND_DANGER, pev->origin + pev->velocity * (pev->dmgtime - gpGlobals->time),
                           kDangerVolume, 0.1f);
  // The next think is already set, so Detonate runs one tumble step, 0.1 seconds, after the fuse
  // is found to have run out.
  if (pev->dmgtime <= gpGlobals->time) SetThink(&CGrenade::Detonate);
  if (UTIL_InWater(pev)) {
    pev->velocity = pev->velocity * 0.5f;
    pev->framerate = 0.2f;
  }
}

CGrenade *CGrenade::ShootContact(entvars_t *pevOwner, Vector start, Vector velocity) {
  CGrenade *grenade = NewGrenade();
  if (!grenade) return nullptr;
  grenade->Spawn();
  grenade->pev->gravity = 0.5f;
  Launch(grenade, pevOwner, start, velocity);
  grenade->SetThink(&CGrenade::DangerSoundThink);
  grenade->SetNextThink(0);
  grenade->pev->avelocity.x = RANDOM_FLOAT(-100, -500);
  grenade->SetTouch(&CGrenade::ExplodeTouch);
  grenade->pev->dmg = gSkillData.sk_plr_9mmAR_grenade;
  return grenade;
}

CGrenade *CGrenade::ShootTimed(entvars_t *pevOwner, Vector start, Vector velocity, float time) {
  CGrenade *grenade = NewGrenade();
  if (!grenade) return nullptr;
  grenade->Spawn();
  Launch(grenade, pevOwner, start, velocity);
  grenade->SetTouch(&CGrenade::BounceTouch);
  grenade->pev->dmgtime = gpGlobals->time + time;
  grenade->SetThink(&CGrenade::TumbleThink);
  grenade->SetNextThink(kTumbleStep);
  // A fuse shorter than one tumble step thinks at once and loses its speed, so it goes off close
  // to where it was released.
  if (time < kTumbleStep) {
    grenade->SetNextThink(0);
    grenade->pev->velocity = Vector(0, 0, 0);
  }
  g_engfuncs.set_model(grenade->edict(), "models/w_grenade.mdl");
  grenade->pev->sequence = RANDOM_LONG(3, 6);
  grenade->ResetSequenceInfo();
  grenade->pev->framerate = 1.0f;
  grenade->pev->gravity = 0.5f;
  grenade->pev->friction = 0.8f;
  grenade->pev->dmg = gSkillData.sk_plr_hand_grenade;
  return grenade;
}

CGrenade *CGrenade::ShootSatchelCharge(entvars_t *pevOwner, Vector start, Vector velocity) {
  CGrenade *grenade = NewGrenade();
  if (!grenade) return nullptr;
  entvars_t *pev = grenade->pev;
  pev->movetype = MOVETYPE_BOUNCE;
  pev->classname = MAKE_STRING("grenade");
  pev->solid = SOLID_BBOX;
  g_engfuncs.set_model(grenade->edict(), "models/grenade.mdl");
  UTIL_SetSize(pev, Vector(0, 0, 0), Vector(0, 0, 0));
  pev->dmg = 200;
  UTIL_SetOrigin(pev, start);
  pev->velocity = velocity;
  pev->angles = Vector(0, 0, 0);
  pev->owner = pevOwner ? ENT(pevOwner) : nullptr;
  grenade->KeepLauncher();
  grenade->SetThink(&CBaseEntity::SUB_DoNothing);
  grenade->SetUse(&CGrenade::DetonateUse);
  grenade->SetTouch(&CGrenade::SlideTouch);
  // Marks the charge for UseSatchelCharges, since all grenades here share one classname.
  pev->spawnflags = 1;
  pev->friction = 0.9f;
  return grenade;
}

void CGrenade::UseSatchelCharges(entvars_t *pevOwner, SATCHELCODE code) {
  if (!pevOwner) return;
  edict_t *owner = ENT(pevOwner);
  CBaseEntity *ownerObject = CBaseEntity::Instance(owner);
  edict_t *found = g_engfuncs.find_entity_by_string(nullptr, "classname", "grenade");
  while (!FNullEnt(found)) {
    CBaseEntity *charge = ObjectOf(found);
    if (charge && (charge->pev->spawnflags & 1) && charge->pev->owner == owner) {
      // Any other code disowns the charge: it stays in the world, but later calls for this owner
      // pass it by.
      if (code == SATCHEL_DETONATE)
        charge->Use(ownerObject, ownerObject, USE_ON, 0);
      else
        charge->pev->owner = nullptr;
    }
    found = g_engfuncs.find_entity_by_string(found, "classname", "grenade");
  }
}
