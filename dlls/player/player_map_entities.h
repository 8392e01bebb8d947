#pragma once
// Map entities that act on the player: the weapon strip and the intermission
// camera spot.
#include "cbase.h"

class CBasePlayer;

class CStripWeapons : public CPointEntity {
 public:
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
#ifdef VT_FRAMEWORK
  // Its spawn flags are the weapons kept; its keys the ammunition taken.
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;

  static TYPEDESCRIPTION m_SaveData[];
  int m_i9mm, m_i357, m_iBuck, m_iBolt, m_iARGren, m_iRock, m_iUranium, m_iSatchel, m_iSnark, m_iTrip, m_iGren,
      m_iHornet;
#endif

 private:
  // Takes from the player what the strip takes.
  void Strip(CBasePlayer *player);
};

class CInfoIntermission : public CPointEntity {
 public:
  void Spawn() override;
  void Think() override;

 private:
  // The entity its target names, or null.
  edict_t *FindAimTarget();
};
