// env_customize: changes the look, the solidity and, for monsters, the
// blood, voice, allegiance and memory of the entities it names.
#include <cstdlib>

#include "animation.h"
#include "basemonster.h"
#include "framework_util.h"
#include "movewith.h"
#include "talkmonster.h"
#include "util.h"

namespace {

enum { SF_CUSTOM_AFFECTDEAD = 1, SF_CUSTOM_ONCE = 2, SF_CUSTOM_DEBUG = 4 };
// The map gives these codes as plain numbers in keys such as m_iSolid and m_iVisible, so their
// order is part of the map format and new codes belong at the end.
enum { CUSTOM_FLAG_NOCHANGE = 0, CUSTOM_FLAG_ON, CUSTOM_FLAG_OFF, CUSTOM_FLAG_TOGGLE, CUSTOM_FLAG_USETYPE,
       CUSTOM_FLAG_INVUSETYPE };
// GetActionFor turns a code into one of these, and the callers act on YES and NO separately, so
// NONE falls through untouched.
enum { ACTION_NONE = 0, ACTION_YES = 1, ACTION_NO = 2 };
// A controller value of 0 means "leave it alone", so a map that really wants a bone controller at
// 0 asks for 1024 instead.
constexpr float kControllerZero = 1024;

// A voice pitch is given only to monsters of these classes.
const char *const kTalkingPitchClasses[] = {"monster_zazezu", "monster_scientist", "monster_sitting_scientist"};

}  // namespace

// Use picks the entities to change and hands each one to Affect, which turns corpses away, then
// applies AffectLook to any entity and AffectMonster to monsters only. The fields hold what the
// map asked for, and each has a value that means "no change". That value differs from field to
// field: 0 for some, -1 for others.
class CEnvCustomize : public CBaseEntity {
 public:
  float m_flRadius;
  string_t m_iszModel;
  // 0 leaves the monster's class alone; another value overrides the class it would answer with in
  // CreatureClass.
  int m_iClass;
  // -1 leaves the reaction alone. 0 is a real setting, the one under which HurtProvokes lets a
  // hurt stir the monster.
  int m_iPlayerReact;
  // This and the next four, up to m_iProvoked but for none between, hold CUSTOM_FLAG_ codes rather
  // than yes or no.
  int m_iPrisoner;
  int m_iMonsterClip;
  int m_iVisible;
  int m_iSolid;
  int m_iProvoked;
  int m_voicePitch;
  int m_iBloodColor;
  // -1 leaves the target's frame rate alone, while 0 is written like any other rate.
  float m_fFramerate;
  float m_fController0;
  float m_fController1;
  float m_fController2;
  float m_fController3;

  static TYPEDESCRIPTION m_SaveData[];

  // Passing USE_TOGGLE makes the two use-type codes flip whatever the target has now, as neither
  // on nor off was asked for.
  void DesiredAction() override { Use(this, this, USE_TOGGLE, 0); }
  void Spawn() override { Precache(); }
  void Precache() override {
    // The engine accepts only precached models in set_model, so the replacement has to be loaded
    // here although it is put on much later, in AffectLook.
    if (!FStringNull(m_iszModel)) g_engfuncs.precache_model(STRING(m_iszModel));
  }
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void PostSpawn() override {
    // Nothing can fire an entity that has no name by that name, so such a one asks for its action
    // itself. It does so after spawning rather than in Spawn, when the entities it targets may not
    // exist yet.
    if (FStringNull(pev->targetname)) UTIL_DesiredAction(this);
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

  void Affect(CBaseEntity *target, USE_TYPE type);
  int GetActionFor(int code, bool currentlyYes, USE_TYPE type, const char *label);
  void SetBoneController(float value, int controller, CBaseEntity *target);

 private:
  bool Debugging() const { return (pev->spawnflags & SF_CUSTOM_DEBUG) != 0; }
  void AffectLook(CBaseEntity *target, USE_TYPE type);
  void AffectMonster(CBaseMonster *monster, USE_TYPE type);
};

LINK_ENTITY_TO_CLASS(env_customize, CEnvCustomize)

TYPEDESCRIPTION CEnvCustomize::m_SaveData[] = {
    DEFINE_FIELD(CEnvCustomize, m_flRadius, ftFloat),      DEFINE_FIELD(CEnvCustomize, m_iszModel, ftString),
    DEFINE_FIELD(CEnvCustomize, m_iClass, ftInteger),      DEFINE_FIELD(CEnvCustomize, m_iPlayerReact, ftInteger),
    DEFINE_FIELD(CEnvCustomize, m_iPrisoner, ftInteger),   DEFINE_FIELD(CEnvCustomize, m_iMonsterClip, ftInteger),
    DEFINE_FIELD(CEnvCustomize, m_iVisible, ftInteger),    DEFINE_FIELD(CEnvCustomize, m_iSolid, ftInteger),
    DEFINE_FIELD(CEnvCustomize, m_iProvoked, ftInteger),   DEFINE_FIELD(CEnvCustomize, m_voicePitch, ftInteger),
    DEFINE_FIELD(CEnvCustomize, m_iBloodColor, ftInteger), DEFINE_FIELD(CEnvCustomize, m_fFramerate, ftFloat),
    DEFINE_FIELD(CEnvCustomize, m_fController0, ftFloat),  DEFINE_FIELD(CEnvCustomize, m_fController1, ftFloat),
    DEFINE_FIELD(CEnvCustomize, m_fController2, ftFloat),  DEFINE_FIELD(CEnvCustomize, m_fController3, ftFloat),
};
// Save and Restore are generated from the table above, so a new field that must outlive a saved
// game needs a row there.
IMPLEMENT_SAVERESTORE(CEnvCustomize, CBaseEntity)

void CEnvCustomize::KeyValue(KeyValueData *kvd) {
  using C = CEnvCustomize;
  // Each row fills one of the two member pointers, the first for an integer and the second for a
  // float, and leaves the other null. Two spellings of the blood colour key lead to the same
  // field.
  static const MemberKey<C> kKeys[] = {
      {"m_flRadius", nullptr, &C::m_flRadius},       {"m_iClass", &C::m_iClass, nullptr},
      {"m_iPlayerReact", &C::m_iPlayerReact, nullptr}, {"m_iPrisoner", &C::m_iPrisoner, nullptr},
      {"m_iMonsterClip", &C::m_iMonsterClip, nullptr}, {"m_iVisible", &C::m_iVisible, nullptr},
      {"m_iSolid", &C::m_iSolid, nullptr},           {"m_iProvoked", &C::m_iProvoked, nullptr},
      {"m_voicePitch", &C::m_voicePitch, nullptr},   {"m_bloodColor", &C::m_iBloodColor, nullptr},
      {"m_iBloodColor", &C::m_iBloodColor, nullptr}, {"m_fFramerate", nullptr, &C::m_fFramerate},
      {"m_fController0", nullptr, &C::m_fController0}, {"m_fController1", nullptr, &C::m_fController1},
      {"m_fController2", nullptr, &C::m_fController2}, {"m_fController3", nullptr, &C::m_fController3},
  };
  // The model is a string, which the table of integers and floats cannot hold, so it is taken
  // before the table is tried.
  if (FStrEq(kvd->szKeyName, "m_iszModel")) {
    m_iszModel = ALLOC_STRING(kvd->szValue);
    kvd->fHandled = 1;
    return;
  }
  if (!ReadMemberKey(this, kvd, kKeys)) CBaseEntity::KeyValue(kvd);
}

void CEnvCustomize::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  // The target is tried as a targetname and then as a classname, so "monster_scientist" reaches
  // every scientist in the map. Without a target the change falls on whoever fired the entity.
  if (!FStringNull(pev->target)) {
    const char *target = STRING(pev->target);
    bool found = false;
    for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, target, activator); e;
         e = UTIL_FindEntityByTargetname(e, target, activator)) {
      Affect(e, type);
      found = true;
    }
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, target); e; e = UTIL_FindEntityByClassname(e, target)) {
      Affect(e, type);
      found = true;
    }
    if (!found && Debugging())
      ALERT(at_console, "DEBUG: env_customize \"%s\" does nothing; can't find any entity with name or class \"%s\".\n",
            STRING(pev->targetname), target);
  } else if (activator) {
    Affect(activator, type);
  } else if (Debugging()) {
    ALERT(at_console, "DEBUG: env_customize \"%s\" was fired without a locus!\n", STRING(pev->targetname));
  }
  // The removal does not depend on success: a single-use entity goes away even when no target was
  // found.
  if (!(pev->spawnflags & SF_CUSTOM_ONCE)) return;
  if (Debugging()) ALERT(at_console, "DEBUG: env_customize \"%s\" removes itself.\n", STRING(pev->targetname));
  UTIL_Remove(this);
}

// Works out what a code means for one property, given whether the target has it now. With USE_OFF,
// CUSTOM_FLAG_USETYPE gives NO and CUSTOM_FLAG_INVUSETYPE gives YES. With a use that is neither on
// nor off, both flip the present state, just as CUSTOM_FLAG_TOGGLE does.
int CEnvCustomize::GetActionFor(int code, bool currentlyYes, USE_TYPE type, const char *label) {
  int action = ACTION_NONE;
  switch (code) {
    case CUSTOM_FLAG_ON: action = ACTION_YES; break;
    case CUSTOM_FLAG_OFF: action = ACTION_NO; break;
    case CUSTOM_FLAG_TOGGLE: action = currentlyYes ? ACTION_NO : ACTION_YES; break;
    case CUSTOM_FLAG_USETYPE:
      action = type == USE_ON ? ACTION_YES : type == USE_OFF ? ACTION_NO : (currentlyYes ? ACTION_NO : ACTION_YES);
      break;
    case CUSTOM_FLAG_INVUSETYPE:
      action = type == USE_ON ? ACTION_NO : type == USE_OFF ? ACTION_YES : (currentlyYes ? ACTION_NO : ACTION_YES);
      break;
    // CUSTOM_FLAG_NOCHANGE and unknown codes end here and leave the property as it is.
    default: break;
  }
  if (Debugging() && action != ACTION_NONE) ALERT(at_console, " %s=%s", label, action == ACTION_YES ? "YES" : "NO");
  return action;
}

void CEnvCustomize::SetBoneController(float value, int controller, CBaseEntity *target) {
  if (value == 0) return;
  void *model = g_engfuncs.model_header(target->edict());
  // This must be tested before the general case, or 1024 would reach the model as a position.
  if (value == kControllerZero) {
    // The model header is null when the target has no studio model, and then there is no
    // controller to set. The leading :: picks the global function that works on a model header.
    if (model) ::SetController(model, target->pev, controller, 0);
    if (Debugging()) ALERT(at_console, " bone%d=0", controller);
    return;
  }
  if (model) ::SetController(model, target->pev, controller, value);
  if (Debugging()) ALERT(at_console, " bone%d=%f", controller, value);
}

void CEnvCustomize::Affect(CBaseEntity *target, USE_TYPE type) {
  CBaseMonster *monster = target->MyMonsterPointer();
  // Only monsters can be refused as dead; for other entities the monster pointer is null and the
  // test passes them on.
  if (!(pev->spawnflags & SF_CUSTOM_AFFECTDEAD) && monster && monster->m_MonsterState == MS_DEAD) {
    if (Debugging())
      ALERT(at_console, "DEBUG: env_customize %s does nothing; can't apply to a corpse.\n", STRING(pev->targetname));
    return;
  }
  // Opens a console line that the steps below extend with " name=value" pieces and the last ALERT
  // closes, so an early return between them would leave the line open.
  if (Debugging())
    ALERT(at_console, "DEBUG: env_customize \"%s\" affects %s \"%s\": [", STRING(pev->targetname),
          STRING(target->pev->classname), STRING(target->pev->targetname));
  AffectLook(target, type);
  if (monster) AffectMonster(monster, type);
  if (Debugging()) ALERT(at_console, " ]\n");
}

void CEnvCustomize::AffectLook(CBaseEntity *target, USE_TYPE type) {
  entvars_t *t = target->pev;
  if (!FStringNull(m_iszModel)) {
    // set_model replaces the entity's bounds with those of the new model, so the old ones are
    // copied first and put back. The target keeps the size it collides with.
    const Vector mins = t->mins;
    const Vector maxs = t->maxs;
    g_engfuncs.set_model(target->edict(), STRING(m_iszModel));
    UTIL_SetSize(t, mins, maxs);
    if (Debugging()) ALERT(at_console, " model=%s", STRING(m_iszModel));
  }
  const float controllers[] = {m_fController0, m_fController1, m_fController2, m_fController3};
  for (int i = 0; i < 4; ++i) SetBoneController(controllers[i], i, target);
  if (m_fFramerate != -1) {
    t->framerate = m_fFramerate;
    if (Debugging()) ALERT(at_console, " framerate=%f", m_fFramerate);
  }
  // The entity's own body and skin serve as the wanted values, with -1 for no change.
  if (pev->body != -1) {
    t->body = pev->body;
    if (Debugging()) ALERT(at_console, " body = %d", pev->body);
  }
  // As -1 already means no change, -99 stands for a real skin of -1. -2 flips between 0 and 1,
  // where any skin other than 0 goes to 0: a target with skin 3 gets 0, and the next use gives it
  // 1.
  if (pev->skin == -99) {
    t->skin = -1;
  } else if (pev->skin == -2) {
    t->skin = t->skin != 0 ? 0 : 1;
  } else if (pev->skin != -1) {
    t->skin = pev->skin;
  }
  if (pev->skin != -1 && Debugging()) ALERT(at_console, " skin=%d", t->skin);
  // The state is stored as its opposite, EF_NODRAW, so YES clears the bit and NO sets it.
  const int visible = GetActionFor(m_iVisible, !(t->effects & EF_NODRAW), type, "visible");
  if (visible == ACTION_YES) t->effects &= ~EF_NODRAW;
  if (visible == ACTION_NO) t->effects |= EF_NODRAW;
  const int solid = GetActionFor(m_iSolid, t->solid != SOLID_NOT, type, "solid");
  if (solid == ACTION_NO) t->solid = SOLID_NOT;
  // Brush models have names like "*12" and collide by their BSP hull, while other models get a
  // box. The solidity the target had before is not remembered.
  if (solid == ACTION_YES) t->solid = STRING(t->model)[0] == '*' ? SOLID_BSP : SOLID_SLIDEBOX;
  if (solid != ACTION_NONE) UTIL_SetOrigin(t, t->origin);  // relink with the new solidity
}

void CEnvCustomize::AffectMonster(CBaseMonster *monster, USE_TYPE type) {
  const bool debug = Debugging();
  // A monster whose allegiance changes may hold an enemy it should no longer fight. Dropping it
  // and raising COND_NEW_ENEMY has the monster think again about what it does; without an enemy
  // nothing happens.
  auto forgetEnemy = [monster] {
    if (!monster->m_hEnemy) return;
    monster->m_hEnemy = nullptr;
    monster->SetConditions(COND_NEW_ENEMY);
  };
  if (m_iBloodColor != 0) {
    monster->m_bloodColor = m_iBloodColor;
    if (debug) ALERT(at_console, " bloodcolor=%d", m_iBloodColor);
  }
  if (m_voicePitch > 0) {
    bool named = false;
    for (const char *name : kTalkingPitchClasses) named = named || FClassnameIs(monster->pev, name);
    // m_voicePitch belongs to CTalkMonster, so the cast must succeed as well as the class name
    // match before it is written.
    CTalkMonster *talker = named ? dynamic_cast<CTalkMonster *>(monster) : nullptr;
    const bool talks = talker != nullptr;
    if (talker) talker->m_voicePitch = m_voicePitch;
    if (debug && talks) ALERT(at_console, " voicePitch(talk)=%d", m_voicePitch);
    if (debug && !talks) ALERT(at_console, " voicePitch=unchanged");
  }
  if (m_iClass != 0) {
    monster->m_iClass = m_iClass;
    if (debug) ALERT(at_console, " class=%d", m_iClass);
    forgetEnemy();
  }
  if (m_iPlayerReact != -1) {
    monster->m_iPlayerReact = m_iPlayerReact;
    if (debug) ALERT(at_console, " playerreact=%d", m_iPlayerReact);
  }
  entvars_t *m = monster->pev;
  const int prisoner = GetActionFor(m_iPrisoner, (m->spawnflags & MONSTER_SF_PRISONER) != 0, type, "prisoner");
  // Becoming a prisoner also drops the current enemy; being released only clears the flag.
  if (prisoner == ACTION_YES) {
    m->spawnflags |= MONSTER_SF_PRISONER;
    forgetEnemy();
  }
  if (prisoner == ACTION_NO) m->spawnflags &= ~MONSTER_SF_PRISONER;
  const int clip = GetActionFor(m_iMonsterClip, (m->flags & FL_MONSTERCLIP) != 0, type, "monsterclip");
  if (clip == ACTION_YES) m->flags |= FL_MONSTERCLIP;
  if (clip == ACTION_NO) m->flags &= ~FL_MONSTERCLIP;
  // Being provoked is a memory bit of the monster, so it is read and changed through its memory
  // calls rather than through a flag in pev.
  const int provoked = GetActionFor(m_iProvoked, monster->HasMemory(MEM_PROVOKED), type, "provoked");
  if (provoked == ACTION_YES) monster->Remember(MEM_PROVOKED);
  if (provoked == ACTION_NO) monster->Forget(MEM_PROVOKED);
}
