// Volumes and watchers of the framework that follow what moves: the bounce
// volume, the in/out volume with the register of who is inside, and the
// trigger that fires when one entity sees another.
#include <cmath>

#include "basemonster.h"
#include "inout.h"
#include "movewith.h"
#include "triggers.h"
#include "util.h"

namespace {

enum { SF_BOUNCE_CUT = 0x10 };
enum { SF_ONSIGHT_NOLOS = 1, SF_ONSIGHT_SEEN = 0x8000, SF_ONSIGHT_ON_REQUEST = 0x10000 };
constexpr float kVolumeInterval = 0.1f;
constexpr float kHalfConeRadians = 3.14159265358979f / 360;

void FireVolumeTarget(string_t name, CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type) {
  if (!FStringNull(name)) FireTargets(STRING(name), activator, caller, type, 0);
}

}  // namespace

// --- trigger_bounce ---------------------------------------------------------------

// Reflects what crosses it against the plane of its direction.
class CTriggerBounce : public CBaseTrigger {
 public:
  void Spawn() override {
    SetMovedir(pev);
    InitTrigger();
  }
  void Touch(CBaseEntity *other) override;
};

LINK_ENTITY_TO_CLASS(trigger_bounce, CTriggerBounce)

// `frags` is the bounce factor, `armorvalue` the least approach speed.
void CTriggerBounce::Touch(CBaseEntity *other) {
  if (!UTIL_IsMasterTriggered(m_sMaster, other) || !CanTouch(other->pev)) return;
  const float approach = DotProduct(other->pev->velocity, pev->movedir);
  if (!(approach < -pev->armorvalue)) return;
  const float rebound = (pev->spawnflags & SF_BOUNCE_CUT) ? approach + pev->armorvalue : approach;
  other->pev->velocity = other->pev->velocity - pev->movedir * (approach + pev->frags * rebound);
  SUB_UseTargets(other, USE_TOGGLE, 0);
}

// --- trigger_inout ----------------------------------------------------------------

LINK_ENTITY_TO_CLASS(inout_register, CInOutRegister)

TYPEDESCRIPTION CInOutRegister::m_SaveData[] = {
    DEFINE_FIELD(CInOutRegister, m_pField, ftHandle),
    DEFINE_FIELD(CInOutRegister, m_pNext, ftHandle),
    DEFINE_FIELD(CInOutRegister, m_hValue, ftHandle),
};

IMPLEMENT_SAVERESTORE(CInOutRegister, CPointEntity)

LINK_ENTITY_TO_CLASS(trigger_inout, CTriggerInOut)

TYPEDESCRIPTION CTriggerInOut::m_SaveData[] = {
    DEFINE_FIELD(CTriggerInOut, m_iszAltTarget, ftString),
    DEFINE_FIELD(CTriggerInOut, m_iszBothTarget, ftString),
    DEFINE_FIELD(CTriggerInOut, m_pRegister, ftHandle),
};

IMPLEMENT_SAVERESTORE(CTriggerInOut, CBaseTrigger)

CInOutRegister *CInOutRegister::Make(CTriggerInOut *field, CBaseEntity *value, CInOutRegister *next) {
  CInOutRegister *node = GetClassPtr(static_cast<CInOutRegister *>(nullptr));
  if (!node) return nullptr;
  node->pev->classname = MAKE_STRING("inout_register");
  node->m_pField = field;
  node->m_hValue = value;
  node->m_pNext = next;
  return node;
}

bool CInOutRegister::IsRegistered(CBaseEntity *entity) {
  for (CInOutRegister *node = this; node; node = node->m_pNext)
    if (node->m_hValue && static_cast<CBaseEntity *>(node->m_hValue) == entity) return true;
  return false;
}

// New entries go just before the end node, so the list keeps the order of
// entry. Answers the node that now heads the list from here.
CInOutRegister *CInOutRegister::Add(CBaseEntity *entity) {
  CInOutRegister *previous = nullptr;
  for (CInOutRegister *node = this; node; previous = node, node = node->m_pNext) {
    if (node->m_hValue && static_cast<CBaseEntity *>(node->m_hValue) == entity) return this;
    if (node->m_pNext) continue;
    CInOutRegister *added = Make(m_pField, entity, node);
    if (!added) return this;
    if (previous) previous->m_pNext = added;
    if (CTriggerInOut *field = m_pField) field->FireOnEntry(entity);
    return previous ? this : added;
  }
  return this;
}

// Drops the nodes whose entity has left the volume (firing for it) or is
// gone (silently); answers the first node that stays.
CInOutRegister *CInOutRegister::Prune() {
  CInOutRegister *head = nullptr;
  CInOutRegister *kept = nullptr;
  CInOutRegister *node = this;
  while (node) {
    CInOutRegister *next = node->m_pNext;
    CBaseEntity *value = node->m_hValue;
    CTriggerInOut *field = node->m_pField;
    const bool stays = !next || (value && field && field->Intersects(value));
    if (stays) {
      if (kept)
        kept->m_pNext = node;
      else
        head = node;
      kept = node;
      if (!next) break;
    } else {
      if (value && field) field->FireOnLeaving(value);
      node->SetThink(&CBaseEntity::SUB_Remove);
      node->SetNextThink(kVolumeInterval);
    }
    node = next;
  }
  return head;
}

void CTriggerInOut::KeyValue(KeyValueData *kvd) {
  if (FStrEq(kvd->szKeyName, "m_iszAltTarget")) {
    m_iszAltTarget = ALLOC_STRING(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iszBothTarget")) {
    m_iszBothTarget = ALLOC_STRING(kvd->szValue);
  } else {
    CBaseToggle::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}

void CTriggerInOut::Spawn() {
  InitTrigger();
  m_pRegister = CInOutRegister::Make(this, nullptr, nullptr);
  m_bRegisterChecked = true;
}

void CTriggerInOut::FireOnEntry(CBaseEntity *entity) {
  if (!UTIL_IsMasterTriggered(m_sMaster, entity)) return;
  FireVolumeTarget(m_iszBothTarget, entity, this, USE_ON);
  FireVolumeTarget(pev->target, entity, this, USE_TOGGLE);
}

void CTriggerInOut::FireOnLeaving(CBaseEntity *entity) {
  if (!UTIL_IsMasterTriggered(m_sMaster, entity)) return;
  FireVolumeTarget(m_iszBothTarget, entity, this, USE_OFF);
  FireVolumeTarget(m_iszAltTarget, entity, this, USE_TOGGLE);
}

// A register read from a saved game is walked once before use: a node that is
// gone, not this volume's, seen before (a loop) or beyond the number of
// entities there can be ends the list there with a fresh end node.
void CTriggerInOut::CheckRegister() {
  m_bRegisterChecked = true;
  // Each entity index once: a mark per entity there can be.
  const int limit = gpGlobals->max_entities > 0 ? gpGlobals->max_entities : 1;
  bool *seen = new bool[limit]();
  CInOutRegister *last = nullptr;
  bool whole = false;
  for (edict_t *e = m_pRegister.Get(); e;) {
    // Only an inout_register's factory makes an entity of that class name.
    CBaseEntity *entity = CBaseEntity::Instance(e);
    if (!entity || !FClassnameIs(entity->pev, "inout_register")) break;
    auto *node = static_cast<CInOutRegister *>(entity);
    if (static_cast<CTriggerInOut *>(node->m_pField) != this) break;
    const int index = ENTINDEX(e);
    if (index < 0 || index >= limit || seen[index]) break;
    seen[index] = true;
    if (!node->m_pNext.Get() && !node->m_hValue) {  // reached its end
      whole = true;
      break;
    }
    last = node;
    e = node->m_pNext.Get();
  }
  delete[] seen;
  if (whole) return;
  ALERT(at_console, "trigger_inout \"%s\": register cut\n", STRING(pev->targetname));
  CInOutRegister *end = CInOutRegister::Make(this, nullptr, nullptr);
  if (last && last->m_hValue)
    last->m_pNext = end;
  else
    m_pRegister = end;
}

// On while anything is inside.
STATE CTriggerInOut::GetState() {
  if (!m_bRegisterChecked) CheckRegister();
  return m_pRegister && m_pRegister->m_pNext ? STATE_ON : STATE_OFF;
}

void CTriggerInOut::Touch(CBaseEntity *other) {
  if (!CanTouch(other->pev)) return;
  if (!m_bRegisterChecked) CheckRegister();
  if (CInOutRegister *first = m_pRegister) m_pRegister = first->Add(other);
  if (m_fNextThink <= 0 && m_pRegister && m_pRegister->m_pNext) SetNextThink(kVolumeInterval);
}

void CTriggerInOut::Think() {
  if (!m_bRegisterChecked) CheckRegister();
  if (CInOutRegister *first = m_pRegister) m_pRegister = first->Prune();
  if (m_pRegister && m_pRegister->m_pNext)
    SetNextThink(kVolumeInterval);
  else
    DontThink();
}

// --- trigger_onsight --------------------------------------------------------------

// Fires when its looker starts and stops seeing what it watches; its state is
// whether the looker sees it.
class CTriggerOnSight : public CBaseDelay {
 public:
  void Spawn() override;
  int ObjectCaps() override { return 0; }
  STATE GetState() override;
  void Think() override;

  bool VisionCheck();
  bool CanSee(CBaseEntity *looker, CBaseEntity *seen);
};

LINK_ENTITY_TO_CLASS(trigger_onsight, CTriggerOnSight)

void CTriggerOnSight::Spawn() {
  if (!FStringNull(pev->target) || !FStringNull(pev->noise))
    SetNextThink(1);
  else
    pev->spawnflags |= SF_ONSIGHT_ON_REQUEST;
  if (pev->max_health > 0) pev->health = std::cos(pev->max_health * kHalfConeRadians);
}

STATE CTriggerOnSight::GetState() {
  if (pev->spawnflags & SF_ONSIGHT_ON_REQUEST) return VisionCheck() ? STATE_ON : STATE_OFF;
  return (pev->spawnflags & SF_ONSIGHT_SEEN) ? STATE_ON : STATE_OFF;
}

bool CTriggerOnSight::VisionCheck() {
  CBaseEntity *looker;
  if (!FStringNull(pev->netname)) {
    looker = UTIL_FindEntityByTargetname(nullptr, STRING(pev->netname));
    if (!looker) return false;
  } else {
    looker = UTIL_FirstPlayer();
    if (!looker) {
      ALERT(at_error, "trigger_onsight can't find player!?\n");
      return false;
    }
  }
  if (FStringNull(pev->message)) return CanSee(looker, this);
  const char *name = STRING(pev->message);
  CBaseEntity *seen = UTIL_FindEntityByTargetname(nullptr, name);
  if (seen) {
    for (; seen; seen = UTIL_FindEntityByTargetname(seen, name))
      if (CanSee(looker, seen)) return true;
    return false;
  }
  for (seen = UTIL_FindEntityByClassname(nullptr, name); seen; seen = UTIL_FindEntityByClassname(seen, name))
    if (CanSee(looker, seen)) return true;
  return false;
}

// Within `frags` units, inside the cone of `max_health` degrees (whose cosine
// spawn keeps in `health`), and unblocked unless flag 1 leaves the trace out.
bool CTriggerOnSight::CanSee(CBaseEntity *looker, CBaseEntity *seen) {
  const Vector from = looker->pev->origin;
  const Vector to = seen->pev->origin;
  if (pev->frags != 0 && (to - from).Length() > pev->frags) return false;
  if (pev->max_health < 360) {
    UTIL_MakeVectors(looker->pev->angles);
    Vector flat = to - from;
    flat.z = 0;
    const Vector direction = flat.Length() > 0 ? flat.Normalize() : Vector(0, 0, 0);
    const float dot = direction.x * gpGlobals->forward.x + direction.y * gpGlobals->forward.y;
    float limit = pev->health;
    if (pev->max_health == -1) {
      CBaseMonster *monster = looker->MyMonsterPointer();
      if (!monster) return false;
      limit = monster->m_flFieldOfView;
    }
    if (limit >= dot) return false;
  }
  if (pev->spawnflags & SF_ONSIGHT_NOLOS) return true;
  TraceResult tr;
  UTIL_TraceLine(looker->EyePosition(), to, ignore_monsters, ignore_glass, looker->edict(), &tr);
  return tr.fraction == 1.0f || tr.hit == seen->edict();
}

void CTriggerOnSight::Think() {
  SetNextThink(kVolumeInterval);
  const bool seen = VisionCheck();
  if (seen && !(pev->spawnflags & SF_ONSIGHT_SEEN)) {
    FireVolumeTarget(pev->target, this, this, USE_TOGGLE);
    FireVolumeTarget(pev->noise1, this, this, USE_ON);
    pev->spawnflags |= SF_ONSIGHT_SEEN;
  } else if (!seen && (pev->spawnflags & SF_ONSIGHT_SEEN)) {
    FireVolumeTarget(pev->noise, this, this, USE_TOGGLE);
    FireVolumeTarget(pev->noise1, this, this, USE_OFF);
    pev->spawnflags &= ~SF_ONSIGHT_SEEN;
  }
}
