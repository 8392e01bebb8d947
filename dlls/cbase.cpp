// The entity base class: default operations, the safe handle and creation by
// class name.
#include <cmath>

#include "game_entry.h"
#include "globalstate.h"
#include "nodes.h"
#include "util.h"

// Supplies the default life of an entity, from creation through damage to removal and saving.
// TakeDamage records the attack direction in this global, pushes the body, subtracts health and
// calls Killed, which requests removal. A fade-out instead runs through think functions and ends
// in SUB_Remove, which lets UpdateOnRemove drop outside references before the engine frees the
// entity. Handles compare serial numbers so that they outlive what they point to.
Vector g_vecAttackDir;
entvars_t *g_pevLastInflictor;

// The derived framework saves more of the base and pins its own layout.
#ifndef VT_FRAMEWORK
TYPEDESCRIPTION CBaseEntity::m_SaveData[] = {
    DEFINE_FIELD(CBaseEntity, m_pGoalEnt, ftClassPointer),
    DEFINE_FIELD(CBaseEntity, m_pfnThink, ftFunction),
    DEFINE_FIELD(CBaseEntity, m_pfnTouch, ftFunction),
    DEFINE_FIELD(CBaseEntity, m_pfnUse, ftFunction),
    DEFINE_FIELD(CBaseEntity, m_pfnBlocked, ftFunction),
};
// Counted here because the header declares the array without a bound.
const int CBaseEntity::m_SaveDataCount = ARRAYSIZE(m_SaveData);

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(CBaseEntity, pev) == 8);
static_assert(offsetof(CBaseEntity, m_pGoalEnt) == 16);
static_assert(offsetof(CBaseEntity, m_pLink) == 24);
// A pointer to member function takes 16 bytes here, so the four handlers fill 32 to 96.
static_assert(offsetof(CBaseEntity, m_pfnThink) == 32 && sizeof(BASEPTR) == 16);
static_assert(offsetof(CBaseEntity, m_pfnTouch) == 48);
static_assert(offsetof(CBaseEntity, m_pfnUse) == 64);
static_assert(offsetof(CBaseEntity, m_pfnBlocked) == 80);
#ifndef VT_OLDER_BASE  // older_base_layout.cpp pins the older revision's
static_assert(offsetof(CBaseEntity, ammo_9mm) == 96);
static_assert(offsetof(CBaseEntity, ammo_argrens) == 124);
static_assert(offsetof(CBaseEntity, m_flStartThrow) == 128);
static_assert(offsetof(CBaseEntity, m_fireState) == 144);
// Eight ammo ints fill 96 to 128 and five more fields end at 148; 8-byte alignment rounds the size
// to 152.
static_assert(sizeof(CBaseEntity) == 152);  // derived members start at 148 (rounded for alignment)
#endif
#endif
#endif

// --- EHANDLE ---------------------------------------------------------------

edict_t *EHANDLE::Get() const {
  // A handle set while the slot's serial was 7 reads as null once the slot carries 8, although the
  // pointer itself has not changed.
  if (m_pent && m_pent->serial_number == m_serialnumber) return m_pent;
  return nullptr;
}

edict_t *EHANDLE::Set(edict_t *e) {
  m_pent = e;
  m_serialnumber = e ? e->serial_number : 0;
  return e;
}

EHANDLE::operator CBaseEntity *() const {
  edict_t *e = Get();
  // private_data is untyped, so this cast relies on CBaseEntity lying at the very start of each
  // object.
  return e ? static_cast<CBaseEntity *>(e->private_data) : nullptr;
}

CBaseEntity *EHANDLE::operator=(CBaseEntity *entity) {
  Set(entity ? entity->edict() : nullptr);
  return entity;
}

// Yields null once the entity is gone, so test the handle before using the arrow.
CBaseEntity *EHANDLE::operator->() const { return static_cast<CBaseEntity *>(*this); }

// --- CBaseEntity -----------------------------------------------------------

CBaseEntity *CBaseEntity::Instance(edict_t *e) {
  // Offset 0 is the world. Callers that mean "nothing found" must therefore test for null before
  // calling Instance.
  if (!e) e = g_engfuncs.edict_of_offset(0);
  return e ? static_cast<CBaseEntity *>(e->private_data) : nullptr;
}

// Absolute box of a variable block: a rotated brush gets a cube that holds
// every rotation; everything is widened by one unit on each side.
void SetObjectCollisionBox(entvars_t *pev) {
  if (pev->solid == SOLID_BSP && pev->angles != Vector(0, 0, 0)) {
    float radius = 0;
    for (int i = 0; i < 3; ++i) {
      // The largest absolute coordinate becomes the half-edge: mins (-64, -8, 0) and maxs (64, 8,
      // 32) give 64, so the box ends 65 from the origin after widening.
      radius = std::fmax(radius, std::fabs((&pev->mins.x)[i]));
      radius = std::fmax(radius, std::fabs((&pev->maxs.x)[i]));
    }
    pev->absmin = pev->origin - Vector(radius, radius, radius);
    pev->absmax = pev->origin + Vector(radius, radius, radius);
  } else {
    pev->absmin = pev->origin + pev->mins;
    pev->absmax = pev->origin + pev->maxs;
  }
  pev->absmin -= Vector(1, 1, 1);
  pev->absmax += Vector(1, 1, 1);
}

// The leading :: reaches the free function, which this member's name would otherwise hide.
void CBaseEntity::SetObjectCollisionBox() { ::SetObjectCollisionBox(pev); }

int CBaseEntity::IsInWorld() {
  for (int i = 0; i < 3; ++i) {
    const float o = (&pev->origin.x)[i];
    // The limits themselves count as outside: 4095 passes, 4096 does not. The speed test below
    // works the same way for each axis.
    if (o <= -4096 || o >= 4096) return 0;
  }
  for (int i = 0; i < 3; ++i) {
    const float v = (&pev->velocity.x)[i];
    if (v <= -2000 || v >= 2000) return 0;
  }
  return 1;
}

// A box without volume gets the cap (its quotient would be infinite); the
// unbounded pull that negative damage would give it is no push at all.
float DamagePushForce(float damage, float volume) {
  constexpr float kMaxDamagePush = 1000.0f;
  if (damage == 0) return 0;
  if (volume == 0) return damage > 0 ? kMaxDamagePush : 0;
  // 73728 is 32 x 32 x 72. On that box 20 damage gives 100; a box of half the size each way has an
  // eighth of the volume and gets 800.
  const float force = std::fmin(damage * 73728.0f / volume * 5.0f, kMaxDamagePush);
  return std::isfinite(force) ? force : 0;
}

int CBaseEntity::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (pev->takedamage == 0) return 0;

  const Vector centre = pev->absmin + pev->size * 0.5f;
  if (inflictor) {
    const Vector to_inflictor = inflictor->origin - centre;
    // Points from the body towards the inflictor, the reverse of the push below. Coinciding points
    // have no direction, so straight up is used.
    g_vecAttackDir = to_inflictor == Vector(0, 0, 0) ? Vector(0, 0, 1) : to_inflictor.Normalize();
  } else {
    g_vecAttackDir = Vector(0, 0, 1);
  }

  const bool walks = pev->movetype == MOVETYPE_WALK || pev->movetype == MOVETYPE_STEP;
  // Only walking or stepping bodies are pushed, and not by the world, without an attacker, or when
  // the attacker is a trigger.
  if (inflictor && OFFSET(inflictor) != 0 && walks && attacker && attacker->solid != SOLID_TRIGGER) {
    const float force = DamagePushForce(damage, pev->size.x * pev->size.y * pev->size.z);
    if (force != 0) {
      const Vector inflictor_centre = (inflictor->absmin + inflictor->absmax) * 0.5f;
      const Vector away = centre - inflictor_centre;
      const Vector direction = away == Vector(0, 0, 0) ? Vector(0, 0, 1) : away.Normalize();
      pev->velocity += direction * force;
    }
  }

  pev->health -= damage;
  // Exactly 0 health kills. The result 0 covers both a death and an entity that takes no damage; 1
  // means it was hurt and lives.
  if (pev->health <= 0) {
    Killed(attacker, GIB_NORMAL);
    return 0;
  }
  return 1;
}

int CBaseEntity::TakeHealth(float amount, int damage_bits) {
  if (pev->takedamage == 0 || pev->health >= pev->max_health) return 0;
  // With 90 of 100 health, an amount of 25 stops at 100. An entity already full answers 0 above,
  // so a caller can tell that nothing was used.
  pev->health = std::fmin(pev->health + amount, pev->max_health);
  return 1;
}

void CBaseEntity::Killed(entvars_t *attacker, int gib) {
  // Cleared first, so a further hit stops at TakeDamage's opening test instead of killing twice.
  pev->takedamage = DAMAGE_NO;
  pev->deadflag = DEAD_DEAD;
  UTIL_Remove(this);
}

// Positions in the decal list: 0..4 the bullet holes, 35 the bullet-proof mark.
int CBaseEntity::DamageDecal(int damage_bits) {
  if (pev->rendermode == 0) return RANDOM_LONG(0, 4);
  // -1 is no position in the decal list.
  if (pev->rendermode == 4) return -1;
  return 35;
}

VT_REPLACEABLE CBaseEntity *CBaseEntity::GetNextTarget() {
  if (FStringNull(pev->target)) return nullptr;
  edict_t *target = g_engfuncs.find_entity_by_string(nullptr, "targetname", STRING(pev->target));
  // Needed because Instance turns a null edict into the world, which would then pass for the
  // target.
  if (FNullEnt(target)) return nullptr;
  return Instance(target);
}

VT_REPLACEABLE void CBaseEntity::UpdateOnRemove() {
  // Runs while pev is still valid, so the node graph can find and drop its links to this entity.
  if (pev->flags & FL_GRAPHED) WorldGraph.ClearLinkEntity(pev);
  UTIL_ForgetGoal(this);
  if (!FStringNull(pev->globalname)) gGlobalState.EntitySetState(pev->globalname, GLOBAL_DEAD);
}

int CBaseEntity::Intersects(CBaseEntity *other) {
  const entvars_t *a = pev;
  const entvars_t *b = other->pev;
  // Boxes that merely touch still intersect, since an equal edge fails every one of these tests.
  if (b->absmin.x > a->absmax.x || b->absmin.y > a->absmax.y || b->absmin.z > a->absmax.z ||
      b->absmax.x < a->absmin.x || b->absmax.y < a->absmin.y || b->absmax.z < a->absmin.z)
    return 0;
  return 1;
}

VT_REPLACEABLE void CBaseEntity::MakeDormant() {
  pev->flags |= FL_DORMANT;
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_NOT;
  pev->effects |= EF_NODRAW;
  DontThink();
  // The position stays the same; setting it makes the engine relink the entity with its new
  // solidity.
  UTIL_SetOrigin(pev, pev->origin);
}

int CBaseEntity::ShouldToggle(USE_TYPE type, int current_state) {
  // Only a request for the state it already has is refused; USE_SET and USE_TOGGLE pass in either
  // state.
  if (type == USE_ON && current_state) return 0;
  if (type == USE_OFF && !current_state) return 0;
  return 1;
}

CBaseEntity *CBaseEntity::Create(const char *classname, const Vector &origin, const Vector &angles,
                                 edict_t *owner) {
  // The caller's text may be a buffer that is reused; the new entity keeps
  // the offset it is given as its class name.
  edict_t *e = g_engfuncs.create_named_entity(ALLOC_STRING(classname));
  if (FNullEnt(e)) {
    ALERT(at_console, "NULL Ent in Create!\n");
    return nullptr;
  }
  CBaseEntity *entity = Instance(e);
  if (!entity) return nullptr;
  // Owner and placement are stored before DispatchSpawn so that the entity's Spawn can read them.
  entity->pev->owner = owner;
  entity->pev->origin = origin;
  entity->pev->angles = angles;
  DispatchSpawn(e);
  return entity;
}

void CBaseEntity::SUB_Remove() {
  UpdateOnRemove();
  if (pev->health > 0) {
    // With health at 0, IsAlive answers no to code that still holds a pointer to the entity.
    pev->health = 0;
    ALERT(at_aiconsole, "SUB_Remove called on entity with health > 0\n");
  }
  g_engfuncs.remove_entity(edict());
}

void CBaseEntity::SUB_DoNothing() {}

void CBaseEntity::SUB_StartFadeOut() {
  // Mode 0 draws opaque whatever renderamt says, so it is switched over at full strength. An
  // entity in another mode fades from its present amount.
  if (pev->rendermode == 0) {
    pev->rendermode = 2;  // texture-transparent
    pev->renderamt = 255;
  }
  pev->solid = SOLID_NOT;
  pev->avelocity = Vector(0, 0, 0);
  SetThink(&CBaseEntity::SUB_FadeOut);
  SetNextThink(0.1f);
}

void CBaseEntity::SUB_FadeOut() {
  constexpr float kFadeStep = 7;
  // From 255, 36 steps of 7 leave 3; the next think sets 0, and removal follows about 3.9 seconds
  // after the fade began. Testing before subtracting keeps the amount from going negative.
  if (pev->renderamt > kFadeStep) {
    pev->renderamt -= kFadeStep;
    SetNextThink(0.1f);
  } else {
    pev->renderamt = 0;
    SetNextThink(0.2f);
    SetThink(&CBaseEntity::SUB_Remove);
  }
}

// The engine does not keep model sizes across a restore: set the model again
// and put back the size the entity had.
void RestoreEntityModel(entvars_t *pev) {
  if (pev->modelindex == 0 || FStringNull(pev->model)) return;
  // Copied first because set_model overwrites the bounds with the model's own.
  const Vector mins = pev->mins;
  const Vector maxs = pev->maxs;
  g_engfuncs.precache_model(STRING(pev->model));
  g_engfuncs.set_model(ENT(pev), STRING(pev->model));
  UTIL_SetSize(pev, mins, maxs);
}

int CBaseEntity::Save(CSave &save) {
  // Brings the think time up to date before the entity variables are written; on the stock line it
  // does nothing.
  ThinkCorrection();
  if (save.WriteEntVars("ENTVARS", pev))
    return save.WriteFields(SaveOwnerName(pev), "BASE", this, m_SaveData, m_SaveDataCount);
  return 0;
}

int CBaseEntity::Restore(CRestore &restore) {
  int status = restore.ReadEntVars("ENTVARS", pev);
  // Blocks are read in the order Save wrote them, and BASE is skipped if the entity variables
  // failed.
  if (status) status = restore.ReadFields("BASE", this, m_SaveData, m_SaveDataCount);
  // Has to follow ReadEntVars, which brings back the model name and the size it works from.
  RestoreEntityModel(pev);
  return status;
}
