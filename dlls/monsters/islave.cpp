// The alien slave: claws up close; at range it charges green lightning
// between its arms and throws two shock beams at its enemy. Slaves sharing a
// netname call each other into a fight.
#include "islave.h"

#include "effects.h"
#include "monsters.h"
#include "sentences.h"
#include "skilldata.h"
#include "soundent.h"
#include "weapons.h"
#include "profile_hooks.h"

namespace {

// In a zap, power-ups add arm beams, the shot swaps them for two shock beams, and the done event
// clears those.
enum {
  ISLAVE_AE_CLAW = 1,
  ISLAVE_AE_CLAWRAKE = 2,
  ISLAVE_AE_ZAP_POWERUP = 3,
  ISLAVE_AE_ZAP_SHOOT = 4,
  ISLAVE_AE_ZAP_DONE = 5,
};

// A slave with this flag leaves players alone until provoked.
constexpr int kSlavePeaceful = 64;
constexpr float kSlaveArmReach = 512;
constexpr float kSlaveZapReach = 1024;
constexpr float kSlaveHelpDistance = 512;
constexpr float kSlaveVoiceVolume = 0.85f;
constexpr int kSlaveHardSkill = 3;
constexpr int kSlaveZapDecal = 5;
#ifdef VT_GNAWFIELD
// Gnawfield's slave with this flag only claws.
constexpr int kSlaveClawsOnly = 256;
#endif

// It turns to face before the attack starts. A danger sound, heavy damage or an enemy in claw
// range breaks it off, and GetSchedule then clears the beams left from the charge.
const Task_t tlSlaveAttack1[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_IDEAL, 0}, {TASK_RANGE_ATTACK1, 0}};
const Schedule_t slSlaveAttack1 = {tlSlaveAttack1, static_cast<int32_t>(ARRAYSIZE(tlSlaveAttack1)),
                                   COND_HEAVY_DAMAGE | COND_CAN_MELEE_ATTACK1 | COND_HEAR_SOUND, AISOUND_DANGER,
                                   "Slave Range Attack1"};

}  // namespace


// Two map names, one class: both behave alike.
LINK_ENTITY_TO_CLASS(monster_alien_slave, CISlave)
LINK_ENTITY_TO_CLASS(monster_vortigaunt, CISlave)

TYPEDESCRIPTION CISlave::m_SaveData[] = {
    DEFINE_FIELD(CISlave, m_iBravery, ftInteger),   DEFINE_ARRAY(CISlave, m_pBeam, ftHandle, kMaxBeams),
    DEFINE_FIELD(CISlave, m_iBeams, ftInteger),     DEFINE_FIELD(CISlave, m_flNextAttack, ftTime),
    DEFINE_FIELD(CISlave, m_voicePitch, ftInteger), DEFINE_FIELD(CISlave, m_hDead, ftHandle),
};

IMPLEMENT_SAVERESTORE(CISlave, CSquadMonster)

const char *const CISlave::pAttackHitSounds[] = {"zombie/claw_strike1.wav", "zombie/claw_strike2.wav",
                                                 "zombie/claw_strike3.wav"};
// Claw picks from the two claw lists with fixed bounds, 0 to 1 for misses and 0 to 2 for hits, so
// a change in their length must be made there too.
const char *const CISlave::pAttackMissSounds[] = {"zombie/claw_miss1.wav", "zombie/claw_miss2.wav"};
const char *const CISlave::pPainSounds[] = {"aslave/slv_pain1.wav", "aslave/slv_pain2.wav"};
const char *const CISlave::pDeathSounds[] = {"aslave/slv_die1.wav", "aslave/slv_die2.wav"};
const Schedule_t *const CISlave::m_scheduleList[] = {&slSlaveAttack1};

// The slave's model; Gnawfield's maps may name another.
const char *CISlave::Model() {
#ifdef VT_GNAWFIELD
  // Precache and Spawn both ask this method, so a model named by the map is the one precached and
  // the one set.
  if (!FStringNull(pev->model)) return STRING(pev->model);
#endif
  return CreatureModel("models/islave.mdl");
}

void CISlave::Spawn() { SpawnWithEyes(64); }

// The whole spawn, with the eye height left to the caller.
void CISlave::SpawnWithEyes(float eyeHeight) {
  Precache();
  g_engfuncs.set_model(edict(), Model());
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = SlaveBlood();
  pev->effects = 0;
  pev->health = CreatureHealth(gSkillData.sk_islave_health);
  pev->view_ofs = Vector(0, 0, eyeHeight);
  m_flFieldOfView = -0.7f;
  m_MonsterState = MS_NONE;
  m_afCapability = 0x1000 | CAP_TURN_HEAD | 0x200 | 0x100 | 0x80 | 0x40;
  // Drawn once and saved, so a slave keeps its own pitch for sounds and sentences through its
  // life.
  m_voicePitch = RANDOM_LONG(85, 110);
  MonsterInit();
}

void CISlave::Precache() { PrecacheWithVoice(pPainSounds, pDeathSounds); }

// The references fix both lists at two entries; a list of another length does not compile.
void CISlave::PrecacheWithVoice(const char *const (&pain)[2], const char *const (&death)[2]) {
  static const char *const kSounds[] = {
      "debris/zap1.wav",           "debris/zap4.wav",      "weapons/electro4.wav",     "hassault/hw_shoot1.wav",
      "zombie/zo_pain2.wav",       "headcrab/hc_headbite.wav", "weapons/cbar_miss1.wav",
  };
  g_engfuncs.precache_model(Model());
  g_engfuncs.precache_model("sprites/lgtning.spr");
  PrecacheSoundList(kSounds);
  PrecacheSoundList(pAttackHitSounds);
  PrecacheSoundList(pAttackMissSounds);
  PrecacheSoundList(pain);
  PrecacheSoundList(death);
  UTIL_PrecacheOther("test_effect");
}

// --- voice ----------------------------------------------------------------------------

void CISlave::Play(const char *sample) {
  // Shares the weapon channel with the charging hum, so a sound played here replaces the hum.
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, sample, 1, ATTN_NORM, 0, m_voicePitch);
}

void CISlave::Say(const char *group) {
  SENTENCEG_PlayRndSz(edict(), group, kSlaveVoiceVolume, ATTN_NORM, 0, m_voicePitch);
}

void CISlave::AlertSound() {
  CBaseEntity *enemy = m_hEnemy;
  // No enemy means neither a cry nor a call: there would be nobody to point the others at.
  if (!enemy) return;
  Say("SLV_ALERT");
  CallForHelp("monster_alien_slave", kSlaveHelpDistance, enemy, m_vecEnemyLKP);
}

void CISlave::IdleSound() {
  // Speaks about one time in three; PainSound uses the same odds.
  if (RANDOM_LONG(0, 2) == 0) Say("SLV_IDLE");
}

void CISlave::PainSound() {
  if (RANDOM_LONG(0, 2) == 0) Play(RandomSound(pPainSounds));
}

// Every monster of the slave's netname within reach (the slave included)
// takes up its enemy, provoked.
void CISlave::CallForHelp(const char *, float distance, CBaseEntity *enemy, const Vector &location) {
  // A slave without a netname calls nobody.
  if (FStringNull(pev->netname)) return;
  const char *name = STRING(pev->netname);
  for (CBaseEntity *e = UTIL_FindEntityByString(nullptr, "netname", name); e;
       e = UTIL_FindEntityByString(e, "netname", name)) {
    // The limit itself is outside: at exactly 512 units a monster is not called. The unused first
    // parameter means that the class does not matter, only the shared name.
    if ((pev->origin - e->pev->origin).Length() >= distance) continue;
    CBaseMonster *monster = e->MyMonsterPointer();
    if (!monster) continue;
    // Provoking comes along with the enemy because a peaceful slave would otherwise still see a
    // player as no foe.
    monster->Remember(MEM_PROVOKED);
    monster->PushEnemy(enemy, location);
  }
}

// --- senses and damage ------------------------------------------------------------------

VT_REPLACEABLE int CISlave::Classify() { return CreatureClass(CLASS_ALIEN_MILITARY); }

int CISlave::IRelationship(CBaseEntity *target) {
  // MEM_PROVOKED ends the peace. It is set by a hurt in TakeDamage, by a combat sound in
  // GetSchedule and by a call for help.
  if ((pev->spawnflags & kSlavePeaceful) && target->IsPlayer() && !HasMemory(MEM_PROVOKED)) return R_NONE;
  return CSquadMonster::IRelationship(target);
}

void CISlave::SetYawSpeed() {
  switch (m_Activity) {
    case ACT_IDLE:
    case ACT_WALK:
      pev->yaw_speed = 50;
      break;
    case ACT_RUN:
      pev->yaw_speed = 70;
      break;
    // Attacks fall in here, so it turns fastest while striking.
    default:
      pev->yaw_speed = 90;
      break;
  }
}

// The slaves' own lightning passes through slaves.
void CISlave::TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int damage_bits) {
  // Stops the hit before any damage is added up. The test is on the damage type, so shock from
  // another source that arrives as a trace is dropped as well.
  if (damage_bits & DMG_SHOCK) return;
  CSquadMonster::TraceAttack(attacker, damage, direction, tr, damage_bits);
}

// Slaves do not claw each other to death.
int CISlave::TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) {
  if (damage_bits & DMG_SLASH) {
    CBaseEntity *by = attacker ? CBaseEntity::Instance(attacker) : nullptr;
    // Covers anyone it does not count as an enemy. It returns before the provoking below, so a
    // stray claw starts no quarrel. A blow with no attacker goes through as usual.
    if (by && IRelationship(by) <= R_NONE) return 0;
  }
  // Remembered before the base class runs, so a relationship asked for in there already counts the
  // slave as provoked.
  if (HurtProvokes(*this)) Remember(MEM_PROVOKED);
  return CSquadMonster::TakeDamage(inflictor, attacker, damage, damage_bits);
}

// Every hurt provokes a creature.
VT_REPLACEABLE bool HurtProvokes(const CBaseMonster &) { return true; }

void CISlave::Killed(entvars_t *attacker, int gib) {
  ClearBeams();
  CSquadMonster::Killed(attacker, gib);
}

void CISlave::UpdateOnRemove() {
  CBaseEntity::UpdateOnRemove();
  // The beams are entities of their own and would outlive a slave that is removed without being
  // killed.
  ClearBeams();
}

// --- beams ------------------------------------------------------------------------------

void CISlave::ClearBeams() {
  // May be called at any time, with or without beams. It walks all slots rather than the first
  // m_iBeams, and a handle whose beam is already gone is just reset.
  for (EHANDLE &beam : m_pBeam) {
    if (CBaseEntity *entity = beam) UTIL_Remove(entity);
    beam = nullptr;
  }
  m_iBeams = 0;
  pev->skin = 0;
  // Ends the charging hum that the power-up event started on this channel.
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "debris/zap4.wav", 0, 0, SND_STOP, 100);
}

// A beam from a point to one of the slave's hands: attachment 2 is the left.
// The count comes from saves too: one outside the slots makes no beam.
CBeam *CISlave::NewBeam(const Vector &end, int width, int side) {
  if (m_iBeams < 0 || m_iBeams >= kMaxBeams) return nullptr;
  CBeam *beam = CBeam::BeamCreate("sprites/lgtning.spr", width);
  if (!beam) return nullptr;
  // Starts at the fixed point and ends on the slave, so the near end follows the hand as it moves.
  beam->PointEntInit(end, entindex());
  beam->SetEndAttachment(side < 0 ? 2 : 1);
  // Marks the beam as one that is not written to a saved game.
  beam->pev->spawnflags |= SF_BEAM_TEMPORARY;
  // The count doubles as the index of the next free slot, so it goes up only after a beam has been
  // made and stored.
  m_pBeam[m_iBeams] = beam;
  ++m_iBeams;
  return beam;
}

// The charging glow: a beam from the nearest surface an arm reaches.
void CISlave::ArmBeam(int side) {
  if (m_iBeams >= kMaxBeams) return;
  UTIL_MakeAimVectors(pev->angles);
  // A point beside the chest on the arm's side: 36 up, 16 out and 32 forward.
  const Vector source =
      pev->origin + gpGlobals->up * 36 + gpGlobals->right * static_cast<float>(side) * 16 + gpGlobals->forward * 32;
  TraceResult best{};
  best.fraction = 1.0f;
  // Three random tries outward from that side, keeping the nearest hit.
  for (int i = 0; i < 3; ++i) {
    const float across = RANDOM_FLOAT(0, 1), up = RANDOM_FLOAT(-1, 1);
    const Vector aim = gpGlobals->right * static_cast<float>(side) * across + gpGlobals->up * up;
    TraceResult tr;
    UTIL_TraceLine(source, source + aim * kSlaveArmReach, dont_ignore_monsters, edict(), &tr);
    if (tr.fraction < best.fraction) best = tr;
  }
  // With nothing in reach the arm gets no beam, so the count may grow by one or not at all in a
  // power-up.
  if (best.fraction >= 1.0f) return;
  DecalGunshot(&best, kSlaveZapDecal);
  CBeam *beam = NewBeam(best.end_position, 30, side);
  if (!beam) return;
  beam->SetColor(96, 128, 16);
  beam->SetBrightness(64);
  beam->SetNoise(80);
}

void CISlave::BeamGlow() {
  // Each beam makes them all brighter: four give 128, and eight would give 256, so it is capped at
  // 255.
  const int brightness = m_iBeams * 32 > 255 ? 255 : m_iBeams * 32;
  for (const EHANDLE &handle : m_pBeam) {
    CBaseEntity *entity = handle;
    if (!entity) continue;
    CBeam *beam = static_cast<CBeam *>(entity);
    if (beam->GetBrightness() != 255) beam->SetBrightness(brightness);
  }
}

// A shock beam at the enemy; its damage joins the multi-damage of the zap.
void CISlave::ZapBeam(int side) {
  // Full slots stop the damage too, not just the picture, so the shooting event has to clear the
  // charging beams first.
  if (m_iBeams >= kMaxBeams) return;
  // Relies on the caller having run UTIL_MakeAimVectors for the up and right vectors.
  const Vector source = pev->origin + gpGlobals->up * 36;
  // Very little spread: 0.01 over the reach of 1024 is about 10 units.
  const float across = RANDOM_FLOAT(0, 0.01f), up = RANDOM_FLOAT(-0.01f, 0.01f);
  const Vector aim = ShootAtEnemy(source) + gpGlobals->right * static_cast<float>(side) * across + gpGlobals->up * up;
  TraceResult tr;
  UTIL_TraceLine(source, source + aim * kSlaveZapReach, dont_ignore_monsters, edict(), &tr);
  if (CBeam *beam = NewBeam(tr.end_position, 50, side)) {
    beam->SetColor(180, 255, 96);
    beam->SetBrightness(255);
    beam->SetNoise(20);
  }
  // The trace hits even if no beam could be made. When it names no entity, the world takes its
  // place.
  CBaseEntity *hit = CBaseEntity::Instance(tr.hit ? tr.hit : INDEXENT(0));
  if (hit && hit->pev->takedamage) hit->TraceAttack(pev, gSkillData.sk_islave_dmg_zap, aim, &tr, DMG_SHOCK);
  UTIL_EmitAmbientSound(edict(), tr.end_position, "weapons/electro4.wav", 0.5f, ATTN_NORM, 0, RANDOM_LONG(140, 160));
}

// A bright beam from an arm to an entity's centre.
void CISlave::WackBeam(int side, CBaseEntity *entity) {
  if (m_iBeams >= kMaxBeams || !entity) return;
  CBeam *beam = NewBeam(entity->Center(), 30, side);
  if (!beam) return;
  beam->SetColor(180, 255, 96);
  beam->SetBrightness(255);
  beam->SetNoise(80);
}

// --- attacks ----------------------------------------------------------------------------

int CISlave::CheckRangeAttack1(float dot, float distance) {
#ifdef VT_GNAWFIELD
  if (pev->spawnflags & kSlaveClawsOnly) return 0;
#endif
  // The pause set by the last shot; reach and aim are left to the base class.
  if (gpGlobals->time < m_flNextAttack) return 0;
  return CSquadMonster::CheckRangeAttack1(dot, distance);
}

void CISlave::Claw(float damage) {
  // Finds the victim and deals the damage in one call, with the fraction cut off. Null means a
  // miss.
  CBaseEntity *hurt = CheckTraceHullAttack(70, static_cast<int>(damage), DMG_SLASH);
  if (!hurt) {
    Play(pAttackMissSounds[RANDOM_LONG(0, 1)]);
    return;
  }
  // Only monsters and players are jolted; other things that can be clawed have no view to shake.
  if (hurt->pev->flags & (FL_MONSTER | FL_CLIENT)) {
    hurt->pev->punchangle.z = -18;
    hurt->pev->punchangle.x = 5;
  }
  Play(pAttackHitSounds[RANDOM_LONG(0, 2)]);
}

void CISlave::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case ISLAVE_AE_CLAW:
      Claw(gSkillData.sk_islave_dmg_claw);
      break;
    case ISLAVE_AE_CLAWRAKE:
      Claw(gSkillData.sk_islave_dmg_clawrake);
      break;
    case ISLAVE_AE_ZAP_POWERUP: {
      // Speeds up the attack on the hard skill, and with it the time to the shot.
      if (g_iSkillLevel == kSlaveHardSkill) pev->framerate = 1.5f;
      UTIL_MakeAimVectors(pev->angles);
      // The light goes with the first power-up only; by the next there are normally beams.
      if (m_iBeams == 0) {
        const Vector glow = pev->origin + gpGlobals->forward * 2;
        g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, &glow.x, nullptr);
        g_engfuncs.write_byte(TE_DLIGHT);
        WriteCoords(glow);
        g_engfuncs.write_byte(12);
        g_engfuncs.write_byte(255);
        g_engfuncs.write_byte(180);
        g_engfuncs.write_byte(96);
        // Life in tenths of a second, shortened to match the faster animation: 20 at normal rate,
        // 13 at 1.5.
        g_engfuncs.write_byte(static_cast<int>(20 / pev->framerate));
        g_engfuncs.write_byte(0);
        g_engfuncs.message_end();
      }
      ArmBeam(-1);
      ArmBeam(1);
      BeamGlow();
      // The hum climbs with the charge: 120 after two beams, 140 after four.
      EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "debris/zap4.wav", 1, ATTN_NORM, 0, 100 + m_iBeams * 10);
      // One skin further for each pair of beams, until ClearBeams sets it back to 0.
      pev->skin = m_iBeams / 2;
      break;
    }
    case ISLAVE_AE_ZAP_SHOOT:
      ClearBeams();
      // Both beams add to one total between this call and ApplyMultiDamage, so a victim hit by
      // both takes a single blow.
      ClearMultiDamage();
      UTIL_MakeAimVectors(pev->angles);
      ZapBeam(-1);
      ZapBeam(1);
      EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "hassault/hw_shoot1.wav", 1, ATTN_NORM, 0, RANDOM_LONG(130, 160));
      ApplyMultiDamage(pev, pev);
      // CheckRangeAttack1 refuses a new zap until then.
      m_flNextAttack = gpGlobals->time + RANDOM_FLOAT(0.5f, 4.0f);
      break;
    case ISLAVE_AE_ZAP_DONE:
      ClearBeams();
      break;
    default:
      CSquadMonster::HandleAnimEvent(event);
      break;
  }
}

// --- schedules --------------------------------------------------------------------------

void CISlave::StartTask(const Task_t *task) {
  // Beams of a broken-off charge vanish with the next task. The zap is not harmed, as its events
  // come after its attack task has started.
  ClearBeams();
  CSquadMonster::StartTask(task);
}

const Schedule_t *CISlave::ScheduleFromName(const char *name) {
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CSquadMonster::ScheduleFromName(name);
}

const Schedule_t *CISlave::GetSchedule() {
  ClearBeams();
  if (HasConditions(COND_HEAR_SOUND)) {
    if (CSound *sound = PBestSound()) {
      // Danger goes first, ahead of any fight. A combat sound merely provokes the slave, and the
      // choice goes on below.
      if (sound->m_iTypeBits & AISOUND_DANGER) return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_BEST_SOUND);
      if (sound->m_iTypeBits & AISOUND_COMBAT) Remember(MEM_PROVOKED);
    }
  }
  const bool fighting = m_MonsterState == MS_COMBAT && m_hEnemy.Get() && !HasConditions(COND_ENEMY_DEAD);
  // A weak or timid slave prefers to hide, but not from an enemy it can claw.
  if (fighting && (pev->health < 20 || m_iBravery < 0) && !HasConditions(COND_CAN_MELEE_ATTACK1)) {
    // If no cover can be found, it goes for the enemy instead.
    m_failSchedule = SCHEDULE_CHASE_ENEMY;
    // Hides when just hurt, or when it sees an enemy that is facing it; otherwise it fights on as
    // usual.
    if (HasConditions(COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE) ||
        (HasConditions(COND_SEE_ENEMY) && HasConditions(COND_ENEMY_FACING_ME)))
      return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
  }
  return CSquadMonster::GetSchedule();
}

const Schedule_t *CISlave::GetScheduleOfType(int type) {
  switch (type) {
    case SCHEDULE_RANGE_ATTACK1:
    case SCHEDULE_RANGE_ATTACK2:
      return &slSlaveAttack1;
    case SCHEDULE_FAIL:
      // When a schedule fails with the enemy in claw range, it strikes rather than stand idle.
      if (HasConditions(COND_CAN_MELEE_ATTACK1)) return CSquadMonster::GetScheduleOfType(SCHEDULE_MELEE_ATTACK1);
      break;
    default:
      break;
  }
  return CSquadMonster::GetScheduleOfType(type);
}
