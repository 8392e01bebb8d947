#pragma once
// The animated plants of the alien world: light plants that close when a
// player comes near, hair, trees that strike, spore pods, and the trigger
// and invisible blocks the tree and the large spore are made of.
#include "cbase.h"

// An animated entity that plays its model's sequences by activity.
class CActAnimating : public CBaseAnimating {
 public:
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }  // plants stay with their level

  void SetActivity(int activity);
  int GetActivity() const { return m_Activity; }

  int m_Activity;

  static TYPEDESCRIPTION m_SaveData[1];
};

class CXenPLight : public CActAnimating {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  void Think() override;
  void Touch(CBaseEntity *other) override;

  void LightOn();
  void LightOff();

  EHANDLE m_pGlow;

  static TYPEDESCRIPTION m_SaveData[1];
};

class CXenHair : public CActAnimating {
 public:
  void Spawn() override;
  void Precache() override;
  void Think() override;
};

class CXenTreeTrigger : public CBaseEntity {
 public:
  void Touch(CBaseEntity *other) override;

  static CXenTreeTrigger *TriggerCreate(edict_t *owner, const Vector &position);
};

class CXenTree : public CActAnimating {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Think() override;
  void Touch(CBaseEntity *other) override;
  void HandleAnimEvent(MonsterEvent_t *event) override;

  void Attack();

  EHANDLE m_pTrigger;

  static const char *const pAttackHitSounds[3];
  static const char *const pAttackMissSounds[2];
  static TYPEDESCRIPTION m_SaveData[1];

 private:
  void Strike();
};

class CXenHull : public CPointEntity {
 public:
  int Classify() override;

  static CXenHull *CreateHull(CBaseEntity *source, const Vector &mins, const Vector &maxs, const Vector &offset);
};

class CXenSpore : public CActAnimating {
 public:
  void Spawn() override;
  void Precache() override;
  int TakeDamage(entvars_t *, entvars_t *, float, int) override { return 0; }  // spores cannot be hurt
  void Think() override;
  void Touch(CBaseEntity *) override {}

  static const char *const pModelNames[3];
};

class CXenSporeSmall : public CXenSpore {
 public:
  void Spawn() override;
};

class CXenSporeMed : public CXenSpore {
 public:
  void Spawn() override;
};

class CXenSporeLarge : public CXenSpore {
 public:
  void Spawn() override;

  static const Vector m_hullSizes[5];
};
