// The torch soldier: a soldier on the player's side with a pistol and a
// welding torch whose blue flame burns between two points of his model. He
// follows a living target when idle, grows suspicious of a player who hits
// him and turns on him at the second hit, or at once when the player looked
// straight at him. He has no grenades.
#include "effects.h"
#include "hgrunt.h"
#include "monsters.h"
#include "skilldata.h"
#include "weapons.h"
#include "zazezu.h"

namespace {

// The numbers must match the events placed in the model's sequences, since HandleAnimEvent
// switches on them. Event 18 has no name here and is handled as TORCH_AE_BODY0 + 1.
enum {
  TORCH_AE_RELOAD = 2,
  TORCH_AE_KICK = 3,
  TORCH_AE_SHOOT = 4,
  TORCH_AE_SHOOT2 = 5,
  TORCH_AE_SHOOT3 = 6,
  TORCH_AE_CAUGHT_ENEMY = 10,
  TORCH_AE_DROP_GUN = 11,
  TORCH_AE_BODY0 = 17,
  TORCH_AE_BODY2 = 19,
  TORCH_AE_GAS_ON = 20,
  TORCH_AE_GAS_OFF = 21,
};

// The soldiers' own schedule types, as the human soldier numbers them.
constexpr int kSuppress = 43;
// These values must stay equal to the human soldier's. The schedules copied from him keep his task
// data, and a task can ask for another schedule type by number.
constexpr int kEstablishLineOfFire = 44;
constexpr int kCoverAndReload = 45;
constexpr int kSweep = 46;
constexpr int kFoundEnemy = 47;
constexpr int kRepel = 48;
constexpr int kRepelAttack = 49;
constexpr int kRepelLand = 50;
constexpr int kWaitFaceEnemy = 51;
constexpr int kTakeCoverFailed = 52;
constexpr int kLineOfFireFailed = 53;

constexpr int kPistol = 1;  // weapons bit
constexpr int kGunGroup = 2;
constexpr int kGunNone = 2;
// Two bits, one for each of the squad's engage slots. OccupySlot takes the whole mask, so a free
// slot of either kind will do.
constexpr int kSlotEngage = 0x3;
constexpr int kNoFire = 0x10000000;  // a friend stands in the line of fire
constexpr int kSuspicious = 0x4;     // memory bit
// Read as a cosine, 0.96 allows about 16 degrees to either side of dead straight.
constexpr float kFacingDot = 0.96f;
constexpr int kBigShotDecal = 28;  // the first of the five big scorches
// An index into pTorchSentences, where 3 is HG_THROW and 5 is HG_TAUNT. Reordering that table
// means changing these two as well.
constexpr int kQueuedThrow = 3;
constexpr int kQueuedTaunt = 5;
constexpr int kNotMonsterCalled[] = {CLASS_PLAYER_ALLY, CLASS_HUMAN_PASSIVE, CLASS_MACHINE};
// 0.08716 is the sine of 5 degrees, half of a ten-degree cone.
const Vector kCone10(0.08716f, 0.08716f, 0.08716f);

constexpr int kDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
constexpr int kAttack2Conditions = COND_CAN_RANGE_ATTACK2 | COND_CAN_MELEE_ATTACK2;

// A schedule of the human soldier's, renamed, that no second attack
// interrupts.
Schedule_t SoldiersSchedule(int index, const char *name) {
  // The copy is shallow: the mask and the name become the torch soldier's own, while the task
  // array is still the human soldier's, so a change to his tasks changes both.
  Schedule_t schedule = *CHGrunt::m_scheduleList[index];
  schedule.iInterruptMask &= ~kAttack2Conditions;
  if (name) schedule.pName = name;
  return schedule;
}

// The copies are made during static initialisation, so the human soldier's list and its schedules
// must be ready by then. The indices are positions in that list, and an entry inserted there would
// shift the behaviour picked here without any error. Positions 10 to 12 and 17 are passed over. A
// null name keeps the original one.
const Schedule_t slTorchFail = SoldiersSchedule(0, "Torch Fail");
const Schedule_t slTorchCombatFail = SoldiersSchedule(1, "Torch Combat Fail");
const Schedule_t slTorchVictoryDance = SoldiersSchedule(2, nullptr);
const Schedule_t slTorchEstablishLineOfFire = SoldiersSchedule(3, "TorchEstablishLineOfFire");
const Schedule_t slTorchFoundEnemy = SoldiersSchedule(4, "TorchFoundEnemy");
const Schedule_t slTorchCombatFace = SoldiersSchedule(5, nullptr);
const Schedule_t slTorchSignalSuppress = SoldiersSchedule(6, nullptr);
const Schedule_t slTorchSuppress = SoldiersSchedule(7, nullptr);
const Schedule_t slTorchWaitInCover = SoldiersSchedule(8, "TorchWaitInCover");
const Schedule_t slTorchTakeCover = SoldiersSchedule(9, nullptr);
const Schedule_t slTorchHideReload = SoldiersSchedule(13, "TorchHideReload");
const Schedule_t slTorchSweep = SoldiersSchedule(14, "Torch Sweep");
const Schedule_t slTorchRangeAttack1A = SoldiersSchedule(15, nullptr);
const Schedule_t slTorchRangeAttack1B = SoldiersSchedule(16, nullptr);
const Schedule_t slTorchRepel = SoldiersSchedule(18, nullptr);
const Schedule_t slTorchRepelAttack = SoldiersSchedule(19, nullptr);
const Schedule_t slTorchRepelLand = SoldiersSchedule(20, nullptr);

const Task_t tlTorchIdleStand[] = {{TASK_STOP_MOVING, 0}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_SECONDS, 2}};
// The tasks last two seconds, after which a new schedule is chosen. An event in the first mask
// ends the wait sooner, and the second mask limits which sounds and smells count as heard or
// smelled.
const Schedule_t slTorchIdleStand = {tlTorchIdleStand, static_cast<int32_t>(ARRAYSIZE(tlTorchIdleStand)),
                                     COND_NEW_ENEMY | kDamage | COND_HEAR_SOUND | COND_SMELL |
                                         COND_UNNAMED_IDLE_INTERRUPT,
                                     AISOUND_COMBAT | AISOUND_CARCASS | AISOUND_MEAT | AISOUND_DANGER |
                                         AISOUND_SCENT_OTHER,
                                     "IdleStand"};

// The guard's walk up to and turn toward his target, which the torch
// soldier shares.
const Schedule_t &Follow() { return *CZazezu::m_scheduleList[0]; }
const Schedule_t &FaceTarget() { return *CZazezu::m_scheduleList[2]; }

// One variable for the whole class, so every torch soldier's idle chatter reads and changes the
// same question state.
int g_fTorchQuestion;

}  // namespace

// Behaviour comes from GetSchedule, which picks a schedule type by state, and GetScheduleOfType,
// which turns the type into one of the copied schedules. The animations those play send events
// back to HandleAnimEvent, which fires the pistol and lights or douses the flame. m_fStanding ties
// the parts together: it selects the attack schedule, the firing sequence and the height of the
// gun.
class CHTorch : public CHGrunt {
 public:
  void Spawn() override;
  void Precache() override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int Classify() override { return CLASS_PLAYER_ALLY; }
  int IRelationship(CBaseEntity *target) override;
  int ObjectCaps() override { return CHGrunt::ObjectCaps() | FCAP_IMPULSE_USE; }
  // Goes past the human soldier's own check straight to the plain monster's, which judges by angle
  // and distance.
  int CheckRangeAttack2(float dot, float distance) override {
    return CBaseMonster::CheckRangeAttack2(dot, distance);
  }
  // The height follows the stance that SetActivity animates. With his origin at height 100, shots
  // start at 155 standing and at 143 crouching.
  Vector GetGunPosition() override { return pev->origin + Vector(0, 0, m_fStanding ? 55 : 43); }
  void SetActivity(Activity activity) override;
  void SetYawSpeed() override;
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override;
  void Killed(entvars_t *attacker, int gib) override;
  void UpdateOnRemove() override;
  void GibMonster() override;
  void PrescheduleThink() override;
  void HandleAnimEvent(MonsterEvent_t *event) override;
  void IdleSound() override { IdleChatter(g_fTorchQuestion); }
  void SpeakSentence() override { SpeakFrom(pTorchSentences, static_cast<int>(ARRAYSIZE(pTorchSentences))); }
  const Schedule_t *ScheduleFromName(const char *name) override;
  const Schedule_t *GetSchedule() override;
  const Schedule_t *GetScheduleOfType(int type) override;

  void TorchShoot();
  void MakeGas();
  void UpdateGas();
  void KillGas();

  // Holds the flame's beam between MakeGas and KillGas. An empty handle means no flame, and
  // UpdateGas tests just that.
  EHANDLE m_pBeam;  // saved as the class pointer it stands for
  float m_gasTime;
  float m_flPlayerDamage = 0;  // from players, not saved

  static TYPEDESCRIPTION m_SaveData[11];
  static const char *const pTorchSentences[6];
  static const Schedule_t *const m_scheduleList[20];

 private:
  void DropPistol(bool fling);
  const Schedule_t *CombatSchedule();
  const Schedule_t *IdleSchedule();
  // The leader's call when his squad meets an enemy.
  void CallOut(CBaseEntity *enemy);
  bool MaySpeak() { return FOkToSpeak() != 0; }
  void SayNow(const char *group) {
    Say(group);
    JustSpoke();
  }
};

// The rope that lets a torch soldier down.
class CHTorchRepel : public CHGruntRepel {
 protected:
  // Has to be the same name that is linked to CHTorch below, because the rope creates its soldier
  // by class name.
  const char *RepelledClass() const override { return "monster_human_torch"; }
};

// A torch soldier's posed corpse.
class CDeadHTorch : public CDeadHGrunt {
 public:
  void Spawn() override;
  int Classify() override { return CLASS_PLAYER_ALLY; }
};

LINK_ENTITY_TO_CLASS(monster_human_torch, CHTorch)
LINK_ENTITY_TO_CLASS(monster_torch_repel, CHTorchRepel)
LINK_ENTITY_TO_CLASS(monster_htorch_dead, CDeadHTorch)

TYPEDESCRIPTION CHTorch::m_SaveData[] = {
    DEFINE_FIELD(CHTorch, m_pBeam, ftHandle),          DEFINE_FIELD(CHTorch, m_gasTime, ftTime),
    DEFINE_FIELD(CHTorch, m_flNextGrenadeCheck, ftTime), DEFINE_FIELD(CHTorch, m_flNextPainTime, ftTime),
    DEFINE_FIELD(CHTorch, m_vecTossVelocity, ftVector), DEFINE_FIELD(CHTorch, m_fThrowGrenade, ftBoolean),
    DEFINE_FIELD(CHTorch, m_fStanding, ftBoolean),       DEFINE_FIELD(CHTorch, m_fFirstEncounter, ftBoolean),
    DEFINE_FIELD(CHTorch, m_cClipSize, ftInteger),       DEFINE_FIELD(CHTorch, m_voicePitch, ftInteger),
    DEFINE_FIELD(CHTorch, m_iSentence, ftInteger),
};

// The parent named here is CSquadMonster, not CHGrunt, so the human soldier's own save table is
// not used. That is why his fields, such as m_fStanding and m_cClipSize, are listed in the table
// above; an inherited field left out would be lost on restore.
IMPLEMENT_SAVERESTORE(CHTorch, CSquadMonster)

const char *const CHTorch::pTorchSentences[] = {"HG_GREN",  "HG_MONSTER", "HG_COVER",
                                                "HG_THROW", "HG_CHARGE",  "HG_TAUNT"};

// Seventeen copies, the two shared with the guard and his own idle stand make the twenty declared
// in the class. Follow and FaceTarget are called while statics are initialised, so the guard's
// list must be filled by then.
const Schedule_t *const CHTorch::m_scheduleList[] = {
    &slTorchFail,       &slTorchCombatFail,    &slTorchVictoryDance,  &slTorchEstablishLineOfFire,
    &slTorchFoundEnemy, &slTorchCombatFace,    &slTorchSignalSuppress, &slTorchSuppress,
    &slTorchWaitInCover, &slTorchTakeCover,    &slTorchHideReload,    &slTorchSweep,
    &slTorchRangeAttack1A, &slTorchRangeAttack1B, &slTorchRepel,      &slTorchRepelAttack,
    &slTorchRepelLand,  &Follow(),             &FaceTarget(),         &slTorchIdleStand,
};

// --- start-up ------------------------------------------------------------------------

void CHTorch::Spawn() {
  SpawnSoldier("models/hgrunt_torch.mdl");
  pev->effects = 1;
  pev->health = gSkillData.sk_hgrunt_health;
  m_MonsterState = MS_IDLE;
  // Weapons set by the map are kept; only a zero is replaced by the pistol.
  if (pev->weapons == 0) pev->weapons = kPistol;
  SetBodygroup(0, 0);
  m_cClipSize = 17;
  m_cAmmoLoaded = m_cClipSize;
  // This is a static of CTalkMonster, so each spawn resets the wait for all talking monsters.
  CTalkMonster::g_talkWaitTime = 0;
  // Comes last because it builds on the health, state and model set above.
  MonsterInit();
}

void CHTorch::Precache() {
  static const char *const kSounds[] = {
      "weapons/bullet_hit1.wav", "weapons/bullet_hit2.wav", "hgrunt/gr_die1.wav",  "hgrunt/gr_die2.wav",
      "hgrunt/gr_die3.wav",      "hgrunt/gr_pain1.wav",     "hgrunt/gr_pain2.wav", "hgrunt/gr_pain3.wav",
      "hgrunt/gr_pain4.wav",     "hgrunt/gr_pain5.wav",     "zombie/claw_miss2.wav", "hgrunt/gr_reload1.wav",
  };
  g_engfuncs.precache_model("models/hgrunt_torch.mdl");
  PrecacheSoundList(kSounds);
  g_engfuncs.precache_model("sprites/laserbeam.spr");
  // A restored soldier keeps the voice he had.
  if (m_voicePitch == 0) m_voicePitch = RANDOM_LONG(0, 1) == 1 ? 109 + RANDOM_LONG(0, 7) : 100;
  // The model index is kept for TorchShoot, which ejects a shell with each round.
  m_iBrassShell = g_engfuncs.precache_model("models/shell.mdl");
}

int CHTorch::IRelationship(CBaseEntity *target) {
  // These two are matched by class name before the class table is asked, so they outrank whatever
  // the table says about their kind.
  if (FClassnameIs(target->pev, "monster_alien_grunt") || FClassnameIs(target->pev, "monster_gargantua"))
    return R_NEMESIS;
  return CSquadMonster::IRelationship(target);
}

// His pistol only, and no grenades: a shot without the pistol has no
// sequence, and the second attack is the model's own. Walking, running and
// idling are the soldier's.
void CHTorch::SetActivity(Activity activity) {
  switch (activity) {
    case ACT_RANGE_ATTACK1:
      // The stance was settled by GetScheduleOfType when it chose the attack schedule, so the
      // sequence, the schedule and GetGunPosition agree.
      PlaySequence(activity, (pev->weapons & kPistol)
                                 ? LookupSequence(m_fStanding ? "standing_mp5" : "crouching_mp5")
                                 : ACTIVITY_NOT_AVAILABLE);
      break;
    case ACT_RANGE_ATTACK2:
      PlaySequence(activity, LookupActivity(activity));
      break;
    default:
      CHGrunt::SetActivity(activity);
      break;
  }
}

// The soldier's turn speeds, but his second attacks turn at the common speed.
void CHTorch::SetYawSpeed() {
  if (m_Activity == ACT_RANGE_ATTACK2 || m_Activity == ACT_MELEE_ATTACK2) {
    pev->yaw_speed = 90;
    return;
  }
  CHGrunt::SetYawSpeed();
}

// --- the flame -----------------------------------------------------------------------

void CHTorch::MakeGas() {
  UTIL_MakeVectors(pev->angles);
  CBeam *beam = CBeam::BeamCreate("sprites/laserbeam.spr", 7);
  // Stored before the test, so a failed creation also leaves the handle empty and UpdateGas does
  // nothing.
  m_pBeam = beam;
  if (!beam) return;
  Vector start, angles;
  GetAttachment(3, start, angles);
  TraceResult tr;
  UTIL_TraceLine(start, start + gpGlobals->forward * 5, dont_ignore_monsters, edict(), &tr);
  // Both ends belong to the soldier himself, so the beam follows his animation without being moved
  // by code.
  beam->EntsInit(entindex(), entindex());
  // Beam attachments count from one and GetAttachment from zero. Attachment 4 here is the point
  // read above as 3, and the end at 3 is the point UpdateGas reads as 2.
  beam->SetStartAttachment(4);
  beam->SetEndAttachment(3);
  beam->SetColor(24, 121, 239);
  beam->SetBrightness(190);
  beam->SetScrollRate(20);
  beam->SetFlags(0x40);
  // Must be set before DoSparks, which sparks only at the ends its flags name. The start is the
  // first argument, here the point where the trace ended.
  beam->pev->spawnflags |= SF_BEAM_SPARKSTART;
  beam->DoSparks(tr.end_position, start);
}

// While the flame burns: sparks, a scorch and a splash on a surface it
// touches, and its flickering light.
void CHTorch::UpdateGas() {
  CBaseEntity *beam = m_pBeam;
  if (!beam) return;
  UTIL_MakeVectors(pev->angles);
  Vector start, angles;
  GetAttachment(2, start, angles);
  TraceResult tr;
  UTIL_TraceLine(start, start + gpGlobals->forward * 5, dont_ignore_monsters, edict(), &tr);
  // A fraction of 1 means the five units ahead are clear, so sparks, scorch and splash are left
  // out and only the lights are sent.
  if (tr.fraction != 1.0f) {
    static_cast<CBeam *>(beam)->DoSparks(tr.end_position, start);
    UTIL_DecalTrace(&tr, RANDOM_LONG(kBigShotDecal, kBigShotDecal + 4));
    // The reader expects these fields in exactly this order and width; one write too many or too
    // few would garble the messages that follow.
    g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, tr.end_position, nullptr);
    g_engfuncs.write_byte(TE_STREAK_SPLASH);
    WriteCoords(tr.end_position);
    WriteCoords(tr.plane_normal);
    g_engfuncs.write_byte(10);
    g_engfuncs.write_short(40);
    g_engfuncs.write_short(25);
    g_engfuncs.write_short(50);
    g_engfuncs.message_end();
  }
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_DLIGHT);
  WriteCoords(start);
  // The radius travels in tens of units, so 4 to 16 gives 40 to 160, and a new value on each pass
  // makes the light flicker.
  g_engfuncs.write_byte(RANDOM_LONG(4, 16));
  const int light[] = {251, 68, 36, 1, 0};  // colour, life, decay
  for (int value : light) g_engfuncs.write_byte(value);
  g_engfuncs.message_end();

  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_ELIGHT);
  // The low twelve bits carry the entity and the bits above them the attachment, here 3. Entity 37
  // is sent as 0x3025. The same key each time lets a new light replace the last one instead of
  // adding to it.
  g_engfuncs.write_short(entindex() + 0x3000);
  WriteCoords(start);
  g_engfuncs.write_coord(static_cast<float>(RANDOM_LONG(8, 12)));
  const int elight[] = {251, 68, 36, 1};  // colour, life
  for (int value : elight) g_engfuncs.write_byte(value);
  g_engfuncs.write_coord(0);
  g_engfuncs.message_end();
  // Reached only while a beam exists. The next think calls PrescheduleThink, which comes back here
  // and renews the lights, whose life is a tenth of a second.
  SetNextThink(0.1f);
}

void CHTorch::KillGas() {
  // The handle reads as null once the beam is gone, so a second call, as when Killed is followed
  // by UpdateOnRemove, does nothing.
  if (CBaseEntity *beam = m_pBeam) UTIL_Remove(beam);
  m_pBeam = nullptr;
}

void CHTorch::PrescheduleThink() {
  CHGrunt::PrescheduleThink();
  UpdateGas();
}

// The flame goes out with him, however he goes.
void CHTorch::Killed(entvars_t *attacker, int gib) {
  // The beam is a separate entity and would outlast him, so it is removed before the death code
  // runs.
  KillGas();
  CHGrunt::Killed(attacker, gib);
}

void CHTorch::UpdateOnRemove() {
  KillGas();
  CHGrunt::UpdateOnRemove();
}

// --- the pistol ----------------------------------------------------------------------

// One magnum round at the enemy, whatever is left in the clip.
void CHTorch::TorchShoot() {
  if (!m_hEnemy.Get()) return;
  FireGun(kCone10, 1, BULLET_PLAYER_357, m_iBrassShell, TE_BOUNCE_SHELL, 4);
}

// With fling the pistol is thrown upward at 200 to 300 units a second with some sideways drift and
// spin, as when he is gibbed; without it the pistol simply drops from his hand during the
// animation.
void CHTorch::DropPistol(bool fling) {
  if (!(pev->weapons & kPistol)) return;
  Vector at, angles;
  GetAttachment(0, at, angles);
  CBaseEntity *pistol = DropItem("weapon_eagel", at, angles);
  if (!pistol || !fling) return;
  pistol->pev->velocity = Vector{RANDOM_FLOAT(-100, 100), RANDOM_FLOAT(-100, 100), RANDOM_FLOAT(200, 300)};
  pistol->pev->avelocity = Vector(0, RANDOM_FLOAT(200, 400), 0);
}

void CHTorch::GibMonster() {
  pev->skin = 0;
  // Done before the base class gibs him, because the pistol's position is read from an attachment
  // on his model.
  DropPistol(true);
  SetUse(nullptr);
  CBaseMonster::GibMonster();
}

void CHTorch::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case TORCH_AE_RELOAD:
    case TORCH_AE_KICK:
    case TORCH_AE_CAUGHT_ENEMY:
      CHGrunt::HandleAnimEvent(event);
      break;
    case TORCH_AE_SHOOT:
      if (pev->weapons & kPistol) {
        TorchShoot();
        const char *hit = RANDOM_LONG(0, 1) == 1 ? "weapons/bullet_hit1.wav" : "weapons/bullet_hit2.wav";
        EMIT_SOUND_DYN(edict(), CHAN_WEAPON, hit, 1, ATTN_NORM, 0, 100);
      }
      // Lets monsters within 384 units hear the shot for 0.3 seconds; the sound played above is
      // only for players' ears.
      CSoundEnt::InsertSound(AISOUND_COMBAT, pev->origin, 384, 0.3f);
      break;
    case TORCH_AE_SHOOT2:
    case TORCH_AE_SHOOT3:
      TorchShoot();
      break;
    case TORCH_AE_DROP_GUN:
      // Hides the gun on the model as the pistol entity appears, so that two are not seen at once.
      SetBodygroup(kGunGroup, kGunNone);
      DropPistol(false);
      break;
    case TORCH_AE_BODY0:
    case TORCH_AE_BODY0 + 1:
    case TORCH_AE_BODY2:
      // Sets the whole body value, not one group: event 17 gives 0, 18 gives 1 and 19 gives 2.
      pev->body = event->event - TORCH_AE_BODY0;
      break;
    case TORCH_AE_GAS_ON:
      MakeGas();
      // Lights the flame in the same frame instead of waiting for the next think.
      UpdateGas();
      break;
    case TORCH_AE_GAS_OFF:
      KillGas();
      break;
    default:
      // Not the soldier's: he has no grenades.
      CSquadMonster::HandleAnimEvent(event);
      break;
  }
}

// --- damage --------------------------------------------------------------------------

// A player's first hit that was not aimed at him makes him suspicious; the
// next, or one aimed straight at him, provokes him.
int CHTorch::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  // Calls the plain monster's version, leaving out the human soldier's, and runs first so that the
  // tests below see his health after the hit.
  const int result = CBaseMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
  if (!IsAlive() || pev->deadflag == DEAD_DYING) return result;
  if (m_MonsterState != MS_PRONE && attacker && (attacker->flags & FL_CLIENT)) {
    m_flPlayerDamage += damage;
    // Only hits taken while he has no enemy count against the player; a stray shot in the middle
    // of a fight leaves his loyalty alone.
    if (!m_hEnemy.Get()) {
      // Two hits from a player looking elsewhere go like this: the first finds no memory and sets
      // kSuspicious, the second finds it and provokes him. A player within the facing cone gets
      // there on the first.
      if (HasMemory(kSuspicious) || PlayerFaces(attacker, pev->origin, kFacingDot)) {
        Remember(MEM_PROVOKED);
        StopFollowing(1);
      } else {
        Remember(kSuspicious);
      }
    }
  }
  // Any hit he survives, from whatever source, shows that his cover is no good, so he may look for
  // another.
  Forget(MEM_IN_COVER);
  return result;
}

// --- schedules -----------------------------------------------------------------------

const Schedule_t *CHTorch::ScheduleFromName(const char *name) {
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CSquadMonster::ScheduleFromName(name);
}

const Schedule_t *CHTorch::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_IDLE_STAND: {
      const Schedule_t *squad = CSquadMonster::GetScheduleOfType(type);
      // Only the default idle is swapped for his own. If the squad or talk code chose something
      // else, that choice stands.
      return squad == ScheduleIdleStand() ? &slTorchIdleStand : squad;
    }
    case SCHEDULE_TARGET_FACE: {
      const Schedule_t *squad = CSquadMonster::GetScheduleOfType(type);
      return squad == ScheduleIdleStand() ? &FaceTarget() : squad;
    }
    case SCHEDULE_TARGET_CHASE:
      return &Follow();
    case SCHEDULE_COMBAT_FACE:
      return &slTorchCombatFace;
    case SCHEDULE_VICTORY_DANCE:
      // In a squad only the leader celebrates; a soldier on his own does too.
      return InSquad() && !IsLeader() ? &slTorchFail : &slTorchVictoryDance;
    case SCHEDULE_TAKE_COVER_FROM_ENEMY:
    case kLineOfFireFailed:
      // Half the time he gives up on cover and goes through kTakeCoverFailed, which ends in an
      // attack or the fail schedule and never leads back here.
      if (RANDOM_LONG(0, 1)) return &slTorchTakeCover;
      return GetScheduleOfType(kTakeCoverFailed);
    case SCHEDULE_RANGE_ATTACK1:
      // One request in ten picks the stance anew, and half of those picks land on the old one, so
      // it really changes about once in twenty.
      if (RANDOM_LONG(0, 9) == 0) m_fStanding = RANDOM_LONG(0, 1);
      return m_fStanding ? &slTorchRangeAttack1B : &slTorchRangeAttack1A;
    case SCHEDULE_FAIL:
      return m_hEnemy.Get() ? &slTorchCombatFail : &slTorchFail;
    case kSuppress: {
      CBaseEntity *enemy = m_hEnemy;
      // The signal is given once, against a player; the flag is then cleared and later calls go
      // straight to suppressing.
      if (enemy && enemy->IsPlayer() && m_fFirstEncounter) {
        m_fFirstEncounter = 0;
        return &slTorchSignalSuppress;
      }
      return &slTorchSuppress;
    }
    case kEstablishLineOfFire:
      return &slTorchEstablishLineOfFire;
    case kCoverAndReload:
      return &slTorchHideReload;
    case kSweep:
      return &slTorchSweep;
    case kFoundEnemy:
      return &slTorchFoundEnemy;
    case kRepel:
    case kRepelAttack:
      // Each request adds 32 to the fall until it reaches 128: from rest, four requests give -32,
      // -64, -96 and -128, and a fifth adds nothing.
      if (pev->velocity.z > -128) pev->velocity.z -= 32;
      return type == kRepel ? &slTorchRepel : &slTorchRepelAttack;
    case kRepelLand:
      return &slTorchRepelLand;
    case kWaitFaceEnemy:
      return &slTorchWaitInCover;
    case kTakeCoverFailed:
      // The slot is tried only after the shot is known to be possible, so he does not hold a squad
      // slot he cannot use.
      if (HasConditions(COND_CAN_RANGE_ATTACK1) && OccupySlot(kSlotEngage))
        return GetScheduleOfType(SCHEDULE_RANGE_ATTACK1);
      return GetScheduleOfType(SCHEDULE_FAIL);
    default:
      return CSquadMonster::GetScheduleOfType(type);
  }
}

const Schedule_t *CHTorch::GetSchedule() {
  if (const Schedule_t *urgent = UrgentSchedule()) return urgent;
  const Schedule_t *schedule = nullptr;
  if (m_MonsterState == MS_IDLE || m_MonsterState == MS_ALERT) schedule = IdleSchedule();
  if (m_MonsterState == MS_COMBAT) schedule = CombatSchedule();
  // A null from either helper, or any other state, falls through to the squad monster's choice.
  return schedule ? schedule : CSquadMonster::GetSchedule();
}

// Idle, he keeps to a living target, stepping back to reload when a friend
// stands in his line of fire.
const Schedule_t *CHTorch::IdleSchedule() {
  if (HasConditions(kDamage)) return GetScheduleOfType(SCHEDULE_SMALL_FLINCH);
  CBaseEntity *target = m_hTargetEnt;
  if (!target) return nullptr;
  if (!target->IsAlive()) {
    // A dead target is dropped at once, or he would keep turning back to it on each idle choice.
    StopFollowing(0);
    return nullptr;
  }
  return GetScheduleOfType(HasConditions(kNoFire) ? kCoverAndReload : SCHEDULE_TARGET_FACE);
}

void CHTorch::CallOut(CBaseEntity *enemy) {
  if (!MaySpeak() || !enemy) return;
  const int cls = enemy->Classify();
  bool monster = true;
  // Stays true only if the enemy's class matches none in the list, so a CLASS_MACHINE enemy is met
  // in silence.
  for (int each : kNotMonsterCalled) monster = monster && cls != each;
  if (enemy->IsPlayer()) {
    SayNow("HG_ALERT");
  } else if (monster) {
    SayNow("HG_MONST");
  }
}

// The fight, first match wins; null hands the choice to the squad monster.
const Schedule_t *CHTorch::CombatSchedule() {
  if (HasConditions(COND_ENEMY_DEAD)) return nullptr;
  if (HasConditions(COND_NEW_ENEMY)) {
    if (InSquad()) {
      // The flag lives on the leader and serves the whole squad: a fresh sighting by one member
      // clears it for all.
      MySquadLeader()->m_fEnemyEluded = 0;
      // Followers take cover while the leader alone calls out and opens the fight.
      if (!IsLeader()) return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
      CallOut(m_hEnemy);
      return GetScheduleOfType(HasConditions(COND_CAN_RANGE_ATTACK1) ? kSuppress : kEstablishLineOfFire);
    }
    if (HasConditions(COND_SEE_ENEMY) && !HasConditions(COND_CAN_RANGE_ATTACK1))
      return GetScheduleOfType(kEstablishLineOfFire);
    return nullptr;
  }
  // Tested after the new-enemy branch, so a first sighting gets its response even with an empty
  // clip.
  if (HasConditions(COND_NO_AMMO_LOADED)) return GetScheduleOfType(kCoverAndReload);
  if (HasConditions(COND_LIGHT_DAMAGE)) {
    // The range includes both ends, so 0 to 90 is 91 chances in 100 to seek cover; the rest
    // flinch, as does a soldier without an enemy.
    if (RANDOM_LONG(0, 99) <= 90 && m_hEnemy.Get()) {
      // Only queued here; SpeakSentence says it later, when the schedule gets that far.
      if (MaySpeak()) m_iSentence = kQueuedThrow;
      return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
    }
    return GetScheduleOfType(SCHEDULE_SMALL_FLINCH);
  }
  if (HasConditions(COND_CAN_MELEE_ATTACK1)) return GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
  if (HasConditions(COND_CAN_RANGE_ATTACK1)) {
    // The squad had lost the enemy and this soldier has him in range unnoticed, so he signals the
    // find once and clears the flag before anyone attacks.
    if (InSquad() && MySquadLeader()->m_fEnemyEluded && !HasConditions(COND_ENEMY_FACING_ME)) {
      MySquadLeader()->m_fEnemyEluded = 0;
      return GetScheduleOfType(kFoundEnemy);
    }
    return GetScheduleOfType(OccupySlot(kSlotEngage) ? SCHEDULE_RANGE_ATTACK1 : SCHEDULE_TAKE_COVER_FROM_ENEMY);
  }
  if (HasConditions(COND_ENEMY_OCCLUDED)) {
    // With a slot he moves to regain his shot; without one he holds in a standoff, taunting aloud
    // half the time he may speak.
    if (OccupySlot(kSlotEngage)) {
      if (MaySpeak()) m_iSentence = kQueuedTaunt;
      return GetScheduleOfType(kEstablishLineOfFire);
    }
    if (MaySpeak() && RANDOM_LONG(0, 1)) SayNow("HG_TAUNT");
    return GetScheduleOfType(SCHEDULE_STANDOFF);
  }
  if (HasConditions(COND_SEE_ENEMY) && !HasConditions(COND_CAN_RANGE_ATTACK1))
    return GetScheduleOfType(kEstablishLineOfFire);
  return nullptr;
}

// --- the corpse ----------------------------------------------------------------------

void CDeadHTorch::Spawn() {
  g_engfuncs.precache_model("models/hgrunt_torch.mdl");
  g_engfuncs.set_model(edict(), "models/hgrunt_torch.mdl");
  pev->effects = 0;
  pev->yaw_speed = 8;
  SetCorpsePose(this, m_szPoses, m_iPose, "Dead htorch with bad pose\n");
  m_bloodColor = kHumanBlood;
  pev->health = 8;
  // For a corpse the map's body value is a choice, not a real body number: 0 keeps the pistol and
  // 1 selects kGunNone. Other values are left as they are.
  if (pev->body == 0 || pev->body == 1) {
    const int gun = pev->body == 1 ? kGunNone : 0;
    pev->skin = 0;
    // Cleared first because SetBodygroup changes one group within the current value, and the map's
    // number would otherwise be mixed in.
    pev->body = 0;
    SetBodygroup(0, 0);
    SetBodygroup(kGunGroup, gun);
  }
  MonsterInitDead();
}
