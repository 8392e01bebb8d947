// Two small point entities: a rig that keeps turning an angle about an axis
// and places entities by it (to watch the axis-rotation utilities at work),
// and a trigger that sends a monster along a path of corners.
#include "basemonster.h"
#include "framework_util.h"
#include "movewith.h"
#include "schedule.h"
#include "util.h"

namespace {
constexpr float kRigInterval = 0.1f;
constexpr float kRigDefaultSpeed = 30;
}  // namespace

// --- trigger_rottest --------------------------------------------------------------

class CTriggerRotTest : public CBaseDelay {
 public:
  EHANDLE m_pMarker;     // moved on the circle
  EHANDLE m_pReference;  // placed beside the rig
  EHANDLE m_pBridge;     // placed at the rig and turned
  EHANDLE m_pHinge;      // gives the axis

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void PostSpawn() override;
  void Think() override;
};

LINK_ENTITY_TO_CLASS(trigger_rottest, CTriggerRotTest)

TYPEDESCRIPTION CTriggerRotTest::m_SaveData[] = {
    DEFINE_FIELD(CTriggerRotTest, m_pMarker, ftHandle),
    DEFINE_FIELD(CTriggerRotTest, m_pReference, ftHandle),
    DEFINE_FIELD(CTriggerRotTest, m_pBridge, ftHandle),
    DEFINE_FIELD(CTriggerRotTest, m_pHinge, ftHandle),
};

IMPLEMENT_SAVERESTORE(CTriggerRotTest, CBaseDelay)

void CTriggerRotTest::PostSpawn() {
  m_pMarker = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
  m_pReference = UTIL_FindEntityByTargetname(nullptr, STRING(pev->netname));
  m_pBridge = UTIL_FindEntityByTargetname(nullptr, STRING(pev->noise1));
  m_pHinge = UTIL_FindEntityByTargetname(nullptr, STRING(pev->message));
  pev->armorvalue = 0;
  if (pev->armortype == 0) pev->armortype = kRigDefaultSpeed;
  SetNextThink(1);
}

// `health` is the circle's radius, `armortype` the turning speed in degrees a
// second and `armorvalue` the angle now. Without a hinge the axis is vertical.
void CTriggerRotTest::Think() {
  const Vector origin = pev->origin;
  if (CBaseEntity *reference = m_pReference) UTIL_AssignOrigin(reference, origin + Vector(pev->health, 0, 0));
  Vector axis(0, 0, 1);
  if (CBaseEntity *hinge = m_pHinge) {
    const Vector toHinge = hinge->pev->origin - origin;
    if (toHinge.Length() > 0) axis = toHinge.Normalize();
  }
  if (CBaseEntity *marker = m_pMarker)
    UTIL_AssignOrigin(marker, origin + UTIL_AxisRotationToVec(axis, pev->armorvalue) * pev->health);
  if (CBaseEntity *bridge = m_pBridge) {
    UTIL_AssignOrigin(bridge, origin);
    UTIL_SetAngles(bridge, UTIL_AxisRotationToAngles(axis, pev->armorvalue));
  }
  pev->armorvalue += pev->armortype * kRigInterval;
  SetNextThink(kRigInterval);
}

// --- trigger_startpatrol ----------------------------------------------------------

class CTriggerSetPatrol : public CBaseDelay {
 public:
  string_t m_iszPath;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override {}
  void KeyValue(KeyValueData *kvd) override {
    if (!FStrEq(kvd->szKeyName, "m_iszPath")) return CBaseDelay::KeyValue(kvd);
    m_iszPath = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
  }
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(trigger_startpatrol, CTriggerSetPatrol)

TYPEDESCRIPTION CTriggerSetPatrol::m_SaveData[] = {
    DEFINE_FIELD(CTriggerSetPatrol, m_iszPath, ftString),
};

IMPLEMENT_SAVERESTORE(CTriggerSetPatrol, CBaseDelay)

void CTriggerSetPatrol::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target), activator);
  CBaseEntity *path = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszPath), activator);
  CBaseMonster *monster = target ? target->MyMonsterPointer() : nullptr;
  if (monster && path) monster->StartPatrol(path);
}
