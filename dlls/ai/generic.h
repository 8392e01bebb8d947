#pragma once
// The plain monster for scripted scenes, declared here because a library
// gives some of its functions versions of its own.
#include "basemonster.h"
#ifdef VT_HOLLOWMERE
#include "talkmonster.h"

// Hollowmere's generic monster is a talker: it greets, follows and turns its
// head as talkers do (spawn flag 8), while its keys, box, class and saved
// record are the framework's generic monster's (no talker's record).
using CGenericBase = CTalkMonster;
#else
using CGenericBase = CBaseMonster;
#endif

// What the plain monsters share with the framework's generic monsters: the
// player's model, spawn flags 4 (neither solid nor hurt), 8 (the centred box)
// and 32 (not hurt), whether a model stands centred on its origin (human
// models) rather than on it, a plain monster of a model (that box, red blood,
// 8 health, started as a monster), and keeping one from harm by the flags.
inline constexpr char kPlayerMonsterModel[] = "models/player.mdl";
enum { SF_GENERICMONSTER_NOTSOLID = 4, SF_GENERICMONSTER_CENTRED = 8, SF_GENERICMONSTER_UNHURT = 32 };
bool GenericModelCentred(const char *model);
void SpawnPlainMonster(CBaseMonster *monster, const char *model);
void KeepFromHarm(CBaseMonster *monster, bool unhurtFlag);

class CGenericMonster : public CGenericBase {
 public:
#ifdef VT_FRAMEWORK
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int HasCustomGibs() override { return m_iszGibModel; }
  string_t m_iszGibModel;  // the model its gibs are pieces of
#else
  void Spawn() override { SpawnWithModel(STRING(pev->model)); }
  void Precache() override { g_engfuncs.precache_model(STRING(pev->model)); }
  // The fields a library saves of its own after the monster's record (none
  // in the stock one). Save, the class's key function here, stays the stock
  // one's and calls them.
  int SaveOwnFields(CSave &save);
  int RestoreOwnFields(CRestore &restore);
#endif
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_PLAYER_ALLY); }
  void HandleAnimEvent(MonsterEvent_t *event) override { CBaseMonster::HandleAnimEvent(event); }
  void SetYawSpeed() override { pev->yaw_speed = 90; }
  int ISoundMask() override { return 0; }
#ifndef VT_HOLLOWMERE
  void PlayScriptedSentence(const char *sentence, float duration, float volume, float attenuation, int concurrent,
                            CBaseEntity *listener) override;
  void MonsterThink() override;

  // Whether and where its head turns (a library's own; still in the stock one).
  void SetUpHead();
  void IdleHeadTurn(const Vector &point);
  float m_talkTime;
  EHANDLE m_hTalkTarget;
  float m_flIdealYaw;
  float m_flCurrentYaw;

 protected:
  void SpawnWithModel(const char *model);
#endif
};

#ifdef VT_HOLLOWMERE
// Its player-model monster stays the framework's plain one.
class CPlayerMonster : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_PLAYER_ALLY); }
  void SetYawSpeed() override { pev->yaw_speed = 90; }
  int ISoundMask() override { return 0; }
  int HasCustomGibs() override { return m_iszGibModel; }
  string_t m_iszGibModel;
};
#endif

#ifdef VT_FRAMEWORK
// A corpse of any model the map names, lying in a pose it names.
class CDeadGenericMonster : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override;
  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CLASS_PLAYER_ALLY; }
  int HasCustomGibs() override { return m_iszGibModel; }

  string_t m_iszGibModel;
  static TYPEDESCRIPTION m_SaveData[1];
};
#endif
