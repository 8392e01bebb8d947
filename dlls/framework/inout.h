#pragma once
// The in/out volume and its register of who is inside: a list of
// bookkeeping entities, one per entity inside and an empty one at the end,
// saved with the level like any other entity.

#include "triggers.h"

class CTriggerInOut;

// One node of an in/out volume's register: the entity inside, or, with no
// entity and no next node, the end of the list.
class CInOutRegister : public CPointEntity {
 public:
  THandle<CTriggerInOut> m_pField;
  THandle<CInOutRegister> m_pNext;
  EHANDLE m_hValue;

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  static CInOutRegister *Make(CTriggerInOut *field, CBaseEntity *value, CInOutRegister *next);
  bool IsRegistered(CBaseEntity *entity);
  CInOutRegister *Add(CBaseEntity *entity);
  CInOutRegister *Prune();
};

// Keeps who is inside and fires as entities come and go.
class CTriggerInOut : public CBaseTrigger {
 public:
  string_t m_iszAltTarget;
  string_t m_iszBothTarget;
  THandle<CInOutRegister> m_pRegister;
  bool m_bRegisterChecked;  // not saved: a restored register is checked once

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  STATE GetState() override;
  void Think() override;
  void Touch(CBaseEntity *other) override;

  void FireOnEntry(CBaseEntity *entity);
  void FireOnLeaving(CBaseEntity *entity);

 private:
  void CheckRegister();
};

