// Trigger volumes of the framework: the touch filter every volume shares (by
// name or class, or by the kind of toucher), the keys only the hurting and
// counting volumes take, the push by locus, the teleport through a landmark,
// the ladder drawn on request and the volume that charges a suit's armour.
#include <cstdlib>

#include "framework_calls.h"
#include "gamerules.h"
#include "library_data.h"
#include "movewith.h"
#include "player.h"
#include "profile_hooks.h"
#include "trigger_volumes.h"
#include "triggers.h"
#include "util.h"

namespace {

enum { SF_TRIGGER_EVERYTHING = 8 };
enum { SF_HEVCHARGE_START_OFF = 2, SF_HEVCHARGE_NOANNOUNCE = 4 };
constexpr float kChargeInterval = 0.5f;
constexpr float kAnnounceDelay = 1.0f;
constexpr unsigned kSuitBit = 1u << 31;

}  // namespace

int CBaseTrigger::CanTouch(entvars_t *toucher) {
  if (!FStringNull(pev->netname))
    return FStrEq(STRING(pev->netname), STRING(toucher->classname)) ||
           FStrEq(STRING(pev->netname), STRING(toucher->targetname));
  if (toucher->flags & FL_CLIENT) return !(pev->spawnflags & SF_TRIGGER_NOCLIENTS);
  if (toucher->flags & FL_MONSTER) return (pev->spawnflags & SF_TRIGGER_ALLOWMONSTERS) != 0;
  if (FStrEq(STRING(toucher->classname), "func_pushable")) return (pev->spawnflags & SF_TRIGGER_PUSHABLES) != 0;
  return (pev->spawnflags & SF_TRIGGER_EVERYTHING) != 0;
}

void CBaseTrigger::MultiTouch(CBaseEntity *other) {
  if (CanTouch(other->pev)) ActivateMultiTrigger(other);
}

// Every volume takes the toggle class's keys alone: the damage keys are the
// hurting volume's, the count the counting volume's.
bool CBaseTrigger::TakeKey(KeyValueData *) { return false; }

// "damagetype" adds to the bits already given; "cangib" always or never gibs.
bool CBaseTrigger::TakeHurtKey(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "damage")) {
    pev->dmg = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "damagetype")) {
    m_bitsDamageInflict |= UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "cangib")) {
    const int gib = UTIL_TextToInt(kvd->szValue);
    if (gib == 1) m_bitsDamageInflict |= DMG_ALWAYSGIB;
    if (gib == 2) m_bitsDamageInflict |= DMG_NEVERGIB;
  } else {
    return false;
  }
  return true;
}

void CBaseTrigger::TakeOwnKey(KeyValueData *kvd, bool (CBaseTrigger::*own)(KeyValueData *)) {
  if ((this->*own)(kvd))
    kvd->fHandled = 1;
  else
    CBaseTrigger::KeyValue(kvd);
}

bool CBaseTrigger::TakeCountKey(KeyValueData *kvd) {
  if (!FStrEq(kvd->szKeyName, "count")) return false;
  m_cTriggersLeft = UTIL_WholeNumber(UTIL_TextToFloat(kvd->szValue));
  return true;
}

// --- trigger_push -----------------------------------------------------------------

// The toucher is the locus of the direction and of the ratio.
Vector CTriggerPush::PushFor(CBaseEntity *toucher) {
  Vector push = FStringNull(m_iszPushVel) ? pev->movedir : CalcLocus_Velocity(this, toucher, STRING(m_iszPushVel));
  if (!FStringNull(m_iszPushSpeed)) push = push * CalcLocus_Ratio(toucher, STRING(m_iszPushSpeed));
  return push * (pev->speed != 0 ? pev->speed : kDefaultSpeed);
}

// --- trigger_teleport -------------------------------------------------------------

namespace {

// `v` turned by `yaw` degrees about the vertical. The angles of a direction
// and the vectors of angles disagree in the pitch's sign: the vertical part
// is turned back.
Vector TurnedByYaw(const Vector &v, float yaw) {
  Vector angles = UTIL_VecToAngles(v);
  angles.y += yaw;
  UTIL_MakeVectors(angles);
  Vector turned = gpGlobals->forward * v.Length();
  turned.z = -turned.z;
  return turned;
}

}  // namespace

// With a landmark the toucher keeps its place, view and velocity relative to
// it, turned by the yaw between landmark and destination; without one it
// stands on the destination, still and facing its way.
void CBaseTrigger::TeleportTouch(CBaseEntity *other) {
  entvars_t *o = other->pev;
  if (!(o->flags & (FL_CLIENT | FL_MONSTER))) return;
  if (!UTIL_IsMasterTriggered(m_sMaster, other) || !CanTouch(o)) return;
  CBaseEntity *destination = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
  if (!destination) return;
  CBaseEntity *landmark =
      FStringNull(pev->message) ? nullptr : UTIL_FindEntityByTargetname(nullptr, STRING(pev->message));
  const bool client = (o->flags & FL_CLIENT) != 0;
  const entvars_t *d = destination->pev;
  if (!landmark) {
    Vector position = d->origin;
    if (client) position.z -= o->mins.z;
    position.z += 1;
    UTIL_SetOrigin(other, position);
    o->angles = d->angles;
    o->velocity = o->basevelocity = Vector(0, 0, 0);
    if (client) o->v_angle = d->angles;
  } else if (landmark->pev->angles == d->angles) {
    UTIL_SetOrigin(other, o->origin + (d->origin - landmark->pev->origin));
  } else {
    const float yaw = d->angles.y - landmark->pev->angles.y;
    o->angles.y += yaw;
    if (client) o->angles.x = o->v_angle.x;
    o->velocity = TurnedByYaw(o->velocity, yaw);
    UTIL_SetOrigin(other, d->origin + TurnedByYaw(o->origin - landmark->pev->origin, yaw));
  }
  o->flags &= ~FL_ONGROUND;
  o->fixangle = 1;
  if (!FStringNull(pev->noise)) FireTargets(STRING(pev->noise), other, this, USE_TOGGLE, 0);
}

// --- func_ladder ------------------------------------------------------------------

// Hidden unless triggers are shown or its flag 1 asks for it to be drawn.
void ShowLadder(CBaseEntity &ladder) {
  constexpr int SF_LADDER_VISIBLE = 1;
  entvars_t *pev = ladder.pev;
  if (g_engfuncs.cvar_float("showtriggers") != 0 || (pev->spawnflags & SF_LADDER_VISIBLE))
    pev->effects &= ~EF_NODRAW;
  else
    pev->effects |= EF_NODRAW;
}

// --- trigger_hevcharge -------------------------------------------------------------

class CTriggerHevCharge : public CBaseTrigger {
 public:
  void Spawn() override;

  VT_EXPORT void ChargeTouch(CBaseEntity *other);
  VT_EXPORT void AnnounceThink();
};

LINK_ENTITY_TO_CLASS(trigger_hevcharge, CTriggerHevCharge)

void CTriggerHevCharge::Spawn() {
  InitTrigger();
  SetTouch(&CTriggerHevCharge::ChargeTouch);
  SetThink(&CTriggerHevCharge::AnnounceThink);
  if (!FStringNull(pev->targetname))
    SetUse(&CBaseTrigger::ToggleUse);
  else
    SetUse(nullptr);
  if (pev->spawnflags & SF_HEVCHARGE_START_OFF) pev->solid = SOLID_NOT;
  UTIL_SetOrigin(this, pev->origin);
}

void CTriggerHevCharge::ChargeTouch(CBaseEntity *other) {
  if (IsLockedByMaster() || !other->IsPlayer() || !(static_cast<unsigned>(other->pev->weapons) & kSuitBit)) return;
  if (pev->dmgtime > gpGlobals->time) return;
  pev->dmgtime = gpGlobals->time + kChargeInterval;
  const int old = UTIL_WholeNumber(other->pev->armorvalue);
  int armour = UTIL_WholeNumber(other->pev->armorvalue + pev->frags);
  const int full = static_cast<int>(g_LibraryData.full_armour);
  armour = armour < 0 ? 0 : (armour > full ? full : armour);
  if (armour == old) return;
  other->pev->armorvalue = static_cast<float>(armour);
  if (!FStringNull(pev->target)) SUB_UseTargets(other, USE_TOGGLE, 0);
  if ((g_pGameRules && g_pGameRules->IsMultiplayer()) || (pev->spawnflags & SF_HEVCHARGE_NOANNOUNCE)) return;
  pev->aiment = other->edict();
  SetNextThink(kAnnounceDelay);
}

// The charge in steps of five percent of the most a suit holds.
void CTriggerHevCharge::AnnounceThink() {
  CBaseEntity *target = CBaseEntity::Instance(pev->aiment ? pev->aiment : INDEXENT(0));
  if (!target || !target->IsPlayer()) {
    ALERT(at_error, "trigger_hevcharge: invalid player in Announce!\n");
    return;
  }
  const int percent = UTIL_WholeNumber(target->pev->armorvalue * 100 * (1.0f / g_LibraryData.full_armour) + 0.5f);
  int step = percent / 5;
  if (percent > 4) --step;
  // The step is 0 to 19 for armour the suit can hold.
  step = step < 0 ? 0 : (step > 99 ? 99 : step);
  char sentence[] = "!HEV_00P";
  const int digits = step >= 10 ? 2 : 1;
  sentence[5] = static_cast<char>('0' + (digits == 2 ? step / 10 : step));
  sentence[6] = digits == 2 ? static_cast<char>('0' + step % 10) : 'P';
  sentence[7] = digits == 2 ? 'P' : '\0';
  static_cast<CBasePlayer *>(target)->SetSuitUpdate(sentence, 0, 0);
}
