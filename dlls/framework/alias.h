#pragma once
// Alias entities: names that stand for other entities when targets are looked
// up, with changes queued until the firing that made them is complete.

#include "cbase.h"

// The most targets of a multi_alias and members of an info_group.
constexpr int kMaxAliasTargets = 16;
// Target and member names from keys, cut at the first '#'.
constexpr int kMaxAliasName = 127;

class CBaseAlias : public CPointEntity {
 public:
  CBaseEntity *m_pNextAlias;  // the next queued alias

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int IsAlias() override { return 1; }

  virtual CBaseEntity *FollowAlias(CBaseEntity *start) { return nullptr; }
  virtual void ChangeValue(string_t value);
  virtual void ChangeValue(CBaseEntity *value);
  virtual void FlushChanges() {}
};

// Stands for the entities named by target (on) or netname (off).
class CInfoAlias : public CBaseAlias {
 public:
  void Spawn() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  STATE GetState() override;
  CBaseEntity *FollowAlias(CBaseEntity *start) override;
  void ChangeValue(string_t value) override;
  using CBaseAlias::ChangeValue;
  void FlushChanges() override;
};

// Stands for all of its targets, or for some chosen at random.
class CMultiAlias : public CBaseAlias {
 public:
  int m_cTargets;
  string_t m_iszTargets[kMaxAliasTargets];
  int m_iTotalValue;
  int m_iValues[kMaxAliasTargets];
  int m_iMode;  // 0 all, 1 one by weight, 2 each by its percentage

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  CBaseEntity *FollowAlias(CBaseEntity *start) override;
};

// Names members; "group.member" resolves to a member's value.
class CInfoGroup : public CPointEntity {
 public:
  int m_cMembers;
  string_t m_iszMemberName[kMaxAliasTargets];
  string_t m_iszMemberValue[kMaxAliasTargets];
  string_t m_iszDefaultMember;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
  // The member's value; null with a message when there is no such member.
  string_t GetMember(const char *memberName);
};

// Sets a new value on an alias.
class CTriggerChangeAlias : public CPointEntity {
 public:
  void Spawn() override {}
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

// Reference resolution (util.cpp).
CBaseEntity *UTIL_FollowReference(CBaseEntity *start, const char *name);
CBaseEntity *UTIL_FollowGroupReference(CBaseEntity *start, const char *groupName, const char *memberName);
CBaseEntity *UTIL_FollowAliasReference(CBaseEntity *start, const char *aliasName);
