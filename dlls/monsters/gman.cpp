// The gman: a scripted observer. It only plays what scripts and scripted
// sentences give it, cannot be hurt, hears nothing and sides with no one; its
// head follows whoever it talks to, and otherwise the player.
#include "basemonster.h"
#include "util.h"
#include "weapons.h"

// Turns the head toward a chosen entity and keeps health pinned at half of its maximum.
// PlayScriptedSentence records a listener and the time the speech ends, and StartTask looks up a
// player to watch when a timed wait begins. RunTask reads both, prefers the listener while the
// speech lasts, and writes the resulting yaw to bone controller 0 before the base class runs the
// task.
class CGMan : public CBaseMonster {
 public:
  void Spawn() override;
  void Precache() override { g_engfuncs.precache_model(CreatureModel("models/gman.mdl")); }
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CreatureClass(CLASS_NONE); }
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void HandleAnimEvent(MonsterEvent_t *event) override { CBaseMonster::HandleAnimEvent(event); }
  void PlayScriptedSentence(const char *sentence, float duration, float volume, float attenuation, int concurrent,
                            CBaseEntity *listener) override;
  void StartTask(const Task_t *task) override;
  void RunTask(const Task_t *task) override;
  void SetYawSpeed() override { pev->yaw_speed = 90; }
  int ISoundMask() override { return 0; }

  EHANDLE m_hTalkTarget;
  float m_flTalkTime;
  EHANDLE m_hWatchedPlayer;

  // Only the talk target and its end time are saved; StartTask looks the watched player up again
  // whenever that handle is empty.
  static TYPEDESCRIPTION m_SaveData[2];

 private:
  float HeadYawToward(CBaseEntity *other);
};

LINK_ENTITY_TO_CLASS(monster_gman, CGMan)

TYPEDESCRIPTION CGMan::m_SaveData[] = {
    DEFINE_FIELD(CGMan, m_hTalkTarget, ftHandle),
    DEFINE_FIELD(CGMan, m_flTalkTime, ftTime),
};

IMPLEMENT_SAVERESTORE(CGMan, CBaseMonster)

namespace {

constexpr float kGmanHeavyHit = 20;

}  // namespace

void CGMan::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/gman.mdl"));
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = DONT_BLEED;
  pev->health = 100;
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  MonsterInit();
}

void CGMan::TraceAttack(entvars_t *attacker, float damage, Vector, TraceResult *tr, int damage_bits) {
  // The hit shows a ricochet, and the full damage is queued whatever part of the body was struck.
  UTIL_Ricochet(tr->end_position, 1.0f);
  AddMultiDamage(attacker, this, damage, damage_bits);
}

// Nothing takes it below half its health; its schedules still feel the hit.
int CGMan::TakeDamage(entvars_t *, entvars_t *, float damage, int) {
  // Health is assigned, not reduced: with a maximum of 100, a hit of 5 and a hit of 500 both leave
  // 50.
  pev->health = pev->max_health / 2;
  if (damage > 0) SetConditions(COND_LIGHT_DAMAGE);
  // A hit of 20 or more raises both conditions, 19 only the light one, and 0 neither.
  if (damage >= kGmanHeavyHit) SetConditions(COND_HEAVY_DAMAGE);
  return 1;
}

void CGMan::PlayScriptedSentence(const char *sentence, float duration, float volume, float attenuation,
                                 int concurrent, CBaseEntity *listener) {
  CBaseToggle::PlayScriptedSentence(sentence, duration, volume, attenuation, concurrent, listener);
  m_flTalkTime = gpGlobals->time + duration;
  // The listener may be null; RunTask then falls back to the watched player.
  m_hTalkTarget = listener;
}

void CGMan::StartTask(const Task_t *task) {
  if (task->iTask == TASK_WAIT_SECONDS && !m_hWatchedPlayer)
    m_hWatchedPlayer = UTIL_FirstPlayer();
  CBaseMonster::StartTask(task);
}

float CGMan::HeadYawToward(CBaseEntity *other) {
  // The difference of two yaws can leave the half-circle range, so RunTask has to wrap it before
  // use.
  return VecToYaw(other->pev->origin - pev->origin) - pev->angles.y;
}

void CGMan::RunTask(const Task_t *task) {
  float yaw = 0;
  if (task->iTask == TASK_WAIT_SECONDS) {
    CBaseEntity *listener = m_hTalkTarget;
    CBaseEntity *watched = m_hWatchedPlayer;
    if (gpGlobals->time < m_flTalkTime && listener) {
      yaw = HeadYawToward(listener);
    } else if (watched && pev->sequence == 0) {
      yaw = HeadYawToward(watched);
    }
    // Takes the short way round: a target at yaw 350 seen from yaw 10 gives 340, which becomes
    // -20.
    if (yaw > 180) yaw -= 360;
    if (yaw < -180) yaw += 360;
  }
  // In tasks other than the timed wait yaw is still 0 here, which brings the head back to
  // straight.
  SetBoneController(0, yaw);
  CBaseMonster::RunTask(task);
}
