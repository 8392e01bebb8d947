#pragma once
// The base of the map rule entities, each gated by a master for its
// activator, and the text a map shows on the players' screens.
#include "cbase.h"
#include "profile_hooks.h"
#include "util.h"

class CRuleEntity : public CBaseEntity {
 public:
  string_t m_iszMaster;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override {
    pev->solid = SOLID_NOT;
    pev->movetype = MOVETYPE_NONE;
    pev->effects = EF_NODRAW;
  }
  void KeyValue(KeyValueData *kvd) override {
    if (FStrEq(kvd->szKeyName, "master")) {
      m_iszMaster = ALLOC_STRING(kvd->szValue);
      kvd->fHandled = 1;
    } else {
      CBaseEntity::KeyValue(kvd);
    }
  }
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

 protected:
  bool CanFireForActivator(CBaseEntity *activator) {
    if (!activator && RulesPassUseWithoutActivator()) return true;
    return FStringNull(m_iszMaster) || UTIL_IsMasterTriggered(m_iszMaster, activator);
  }
  void RemoveWhen(int flag) {
    if (pev->spawnflags & flag) UTIL_Remove(this);
  }
};

class CRulePointEntity : public CRuleEntity {
 public:
  void Spawn() override {
    CRuleEntity::Spawn();
    pev->frame = 0;
    pev->model = 0;
  }
};

class CGameText : public CRulePointEntity {
 public:
  enum { SF_ENVTEXT_ALLPLAYERS = 1, SF_ENVTEXT_ONLY_ONCE = 2 };

  hudtextparms_t m_textParms;
#ifdef VT_FRAMEWORK
  EHANDLE m_pActivator;  // who used it last: its targets fire for them
#endif

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  // The text helper cuts what it sends to the longest text a client takes.
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
#ifdef VT_FRAMEWORK
  VT_EXPORT void TriggerThink();
#endif

 private:
  // What follows the text shown for `activator`: the framework's fires its
  // targets once the text has faded out, or removes a text shown only once.
  void AfterShown(CBaseEntity *activator);
};
