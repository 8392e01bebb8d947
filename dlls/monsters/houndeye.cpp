// The houndeye: a small alien that hunts in packs and blasts a sonic shock
// wave around itself, stronger and bluer the bigger its pack. Idle pack
// members doze off, blink, and wake lazily or in a start.
#include "houndeye.h"

#include "monsters.h"
#include "skilldata.h"
#include "weapons.h"

namespace {

// HandleAnimEvent switches on these numbers; they arrive with the model's animation events, so
// they have to agree with the numbers in the model.
enum {
  HOUND_AE_WARN = 1,
  HOUND_AE_STARTATTACK = 2,
  HOUND_AE_THUMP = 3,
  HOUND_AE_ANGERSOUND1 = 4,
  HOUND_AE_ANGERSOUND2 = 5,
  HOUND_AE_HOPBACK = 6,
  HOUND_AE_CLOSE_EYE = 7,
};

// Own tasks begin right after the common ones, so StartTask and RunTask can handle these and hand
// other numbers on to the squad monster.
enum {
  TASK_HOUND_CLOSE_EYE = LAST_COMMON_TASK + 1,
  TASK_HOUND_OPEN_EYE,
  TASK_HOUND_THREAT_DISPLAY,
  TASK_HOUND_FALL_ASLEEP,
  TASK_HOUND_WAKE_UP,
  TASK_HOUND_HOP_BACK,
};
// Pins the last task to its stock number, so a task added or taken out above, or a shift in the
// common ones, stops the build instead of quietly renumbering them.
static_assert(TASK_HOUND_HOP_BACK == TaskOfStockNumber(96));

// These numbers are asked of GetScheduleOfType, directly or through TASK_SET_SCHEDULE. The
// assertion below holds the second at 44, and with it the first at 43.
enum { SCHED_HOUND_AGITATED = LAST_COMMON_SCHEDULE + 1, SCHED_HOUND_HOP_RETREAT };
static_assert(SCHED_HOUND_HOP_RETREAT == 44);

// The three attack slots of a pack.
constexpr int kHoundAttackSlots = 0x380;
// Serves twice: as the radius searched for victims and as the distance at which the damage has
// faded to nothing.
constexpr float kHoundBlastRadius = 384;
// A sound at least this loud wakes a sleeper in a start; a quieter one wakes it lazily.
constexpr int kHoundLoudSound = 128;
// Values of pev->skin. Skin 1 lies between them and is passed through when the eye opens or closes
// step by step.
enum { kHoundEyeOpen = 0, kHoundEyeClosed = 2 };

// The only hint types FValidateHintType accepts.
const int sHoundHints[] = {4, 8, 10, 11};

constexpr int kHoundDamage = COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE;
// Adds a new enemy to the damage conditions, for schedules that should be dropped as soon as there
// is something better to do.
constexpr int kHoundStirred = kHoundDamage | COND_NEW_ENEMY;

const Task_t tlHoundGuardPack[] = {{TASK_STOP_MOVING, 0}, {TASK_GUARD, 0}};
// The blast is no task of its own: the attack animation sends HOUND_AE_THUMP while
// TASK_RANGE_ATTACK1 runs. The last task then moves straight on to the growling display.
const Task_t tlHoundRangeAttack1[] = {{TASK_STOP_MOVING, 0},
                                      {TASK_FACE_IDEAL, 0},
                                      {TASK_RANGE_ATTACK1, 0},
                                      {TASK_SET_SCHEDULE, SCHED_HOUND_AGITATED}};
const Task_t tlHoundRangeAttack2[] = {{TASK_STOP_MOVING, 0}, {TASK_FACE_IDEAL, 0}, {TASK_RANGE_ATTACK1, 0}};
// The order matters. m_fAsleep is set only once the hound has crouched, so an interruption before
// that needs no waking. The eye closes after a further random wait, and the last task never ends
// by itself: only an interrupt gets the hound out of this schedule.
const Task_t tlHoundSleep[] = {
    {TASK_STOP_MOVING, 0},         {TASK_SET_ACTIVITY, ACT_IDLE},    {TASK_WAIT_RANDOM, 5},
    {TASK_PLAY_SEQUENCE, ACT_CROUCH}, {TASK_SET_ACTIVITY, ACT_CROUCHIDLE}, {TASK_HOUND_FALL_ASLEEP, 0},
    {TASK_WAIT_RANDOM, 25},        {TASK_HOUND_CLOSE_EYE, 0},        {TASK_WAIT_FOREVER, 0},
};
// m_fAsleep is cleared by the last task, after the hound has stood up. Opening the eye only lets
// PrescheduleThink blink again, which brings the closed skin back to open a step at a time.
const Task_t tlHoundWakeLazy[] = {{TASK_STOP_MOVING, 0},
                                  {TASK_HOUND_OPEN_EYE, 0},
                                  {TASK_WAIT_RANDOM, 2.5f},
                                  {TASK_PLAY_SEQUENCE, ACT_STAND},
                                  {TASK_HOUND_WAKE_UP, 0}};
// TASK_FACE_IDEAL turns to the yaw WakeSchedule set toward the sound, if it was a sound that woke
// the hound.
const Task_t tlHoundWakeUrgent[] = {
    {TASK_HOUND_OPEN_EYE, 0}, {TASK_PLAY_SEQUENCE, ACT_HOP}, {TASK_FACE_IDEAL, 0}, {TASK_HOUND_WAKE_UP, 0}};
// Unlike the range attack, the blast here comes from RunSpecialAttack when the sequence ends, so
// an interrupt during the charge means no blast from there.
const Task_t tlHoundSpecialAttack1[] = {{TASK_STOP_MOVING, 0},
                                        {TASK_FACE_IDEAL, 0},
                                        {TASK_SPECIAL_ATTACK1, 0},
                                        {TASK_PLAY_SEQUENCE, ACT_IDLE_ANGRY}};
const Task_t tlHoundAgitated[] = {{TASK_STOP_MOVING, 0}, {TASK_HOUND_THREAT_DISPLAY, 0}};
// The hop only wins distance; the hound then goes on to look for cover as it would have done
// without it.
const Task_t tlHoundHopRetreat[] = {
    {TASK_STOP_MOVING, 0}, {TASK_HOUND_HOP_BACK, 0}, {TASK_SET_SCHEDULE, SCHEDULE_TAKE_COVER_FROM_ENEMY}};
const Task_t tlHoundCombatFailPVS[] = {
    {TASK_STOP_MOVING, 0}, {TASK_HOUND_THREAT_DISPLAY, 0}, {TASK_WAIT_FACING_ENEMY, 1}};
// Used when no player can see the hound: after the display it idles until a client comes into its
// visible set, so a failing schedule isn't tried over and over unseen.
const Task_t tlHoundCombatFailNoPVS[] = {{TASK_STOP_MOVING, 0},         {TASK_HOUND_THREAT_DISPLAY, 0},
                                         {TASK_WAIT_FACING_ENEMY, 2},   {TASK_SET_ACTIVITY, ACT_IDLE},
                                         {TASK_WAIT_FOR_CLIENT_PVS, 0}};

// Takes the task count from the array itself, so a list can grow or shrink without a second number
// to keep in step.
#define VT_HOUND_SCHEDULE(symbol, tasks, interrupts, sounds, name) \
  const Schedule_t symbol = {tasks, static_cast<int32_t>(ARRAYSIZE(tasks)), interrupts, sounds, name}

// The sound types matter only because COND_HEAR_SOUND is among the interrupts.
VT_HOUND_SCHEDULE(slHoundGuardPack, tlHoundGuardPack,
                  COND_SEE_HATE | kHoundDamage | COND_UNNAMED_IDLE_INTERRUPT | COND_HEAR_SOUND,
                  AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_MEAT, "GuardPack");
// Only damage breaks off an attack. A new enemy does not, so a blast under way isn't lost to a
// change of target.
VT_HOUND_SCHEDULE(slHoundRangeAttack1, tlHoundRangeAttack1, kHoundDamage, 0, "HoundRangeAttack1");
VT_HOUND_SCHEDULE(slHoundRangeAttack2, tlHoundRangeAttack2, kHoundDamage, 0, "HoundRangeAttack2");
// Whatever ends the sleep, the next call of GetScheduleOfType finds m_fAsleep set and answers with
// a wake schedule.
VT_HOUND_SCHEDULE(slHoundSleep, tlHoundSleep, kHoundStirred | COND_HEAR_SOUND,
                  AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER, "Hound Sleep");
// No interrupts for either wake schedule: the hound gets through to TASK_HOUND_WAKE_UP, without
// which it would still count as asleep.
VT_HOUND_SCHEDULE(slHoundWakeLazy, tlHoundWakeLazy, 0, 0, "WakeLazy");
VT_HOUND_SCHEDULE(slHoundWakeUrgent, tlHoundWakeUrgent, 0, 0, "WakeUrgent");
VT_HOUND_SCHEDULE(slHoundSpecialAttack1, tlHoundSpecialAttack1, COND_ENEMY_OCCLUDED | kHoundStirred, 0,
                  "Hound Special Attack1");
VT_HOUND_SCHEDULE(slHoundAgitated, tlHoundAgitated, kHoundStirred, 0, "Hound Agitated");
VT_HOUND_SCHEDULE(slHoundHopRetreat, tlHoundHopRetreat, 0, 0, "Hound Hop Retreat");
VT_HOUND_SCHEDULE(slHoundCombatFailPVS, tlHoundCombatFailPVS, kHoundStirred, 0, "HoundCombatFailPVS");
VT_HOUND_SCHEDULE(slHoundCombatFailNoPVS, tlHoundCombatFailNoPVS, kHoundStirred, 0, "HoundCombatFailNoPVS");

#undef VT_HOUND_SCHEDULE

}  // namespace

LINK_ENTITY_TO_CLASS(monster_houndeye, CHoundeye)

TYPEDESCRIPTION CHoundeye::m_SaveData[] = {
    DEFINE_FIELD(CHoundeye, m_iSpriteTexture, ftInteger),
    DEFINE_FIELD(CHoundeye, m_fAsleep, ftBoolean),
    DEFINE_FIELD(CHoundeye, m_fDontBlink, ftBoolean),
    DEFINE_FIELD(CHoundeye, m_vecPackCenter, ftPosition),
};

IMPLEMENT_SAVERESTORE(CHoundeye, CSquadMonster)

const Schedule_t *const CHoundeye::m_scheduleList[] = {
    &slHoundGuardPack,      &slHoundRangeAttack1, &slHoundRangeAttack2, &slHoundSleep,
    &slHoundWakeLazy,       &slHoundWakeUrgent,   &slHoundSpecialAttack1, &slHoundAgitated,
    &slHoundHopRetreat,     &slHoundCombatFailPVS, &slHoundCombatFailNoPVS,
};

void CHoundeye::Spawn() {
  // The model must be precached before set_model, and the size is set after it because set_model
  // gives the entity bounds of its own.
  Precache();
  g_engfuncs.set_model(edict(), CreatureModel("models/houndeye.mdl"));
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 36));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  m_bloodColor = SmallAlienBlood();
  pev->effects = 0;
  pev->health = CreatureHealth(gSkillData.sk_houndeye_health);
  pev->yaw_speed = 5;
  // A cosine: 0.5 is 60 degrees to either side, a cone of 120 degrees.
  m_flFieldOfView = 0.5f;
  m_MonsterState = MS_NONE;
  m_fAsleep = 0;
  m_fDontBlink = 0;
  m_afCapability |= CAP_SQUAD;
  MonsterInit();
}

// The cries every houndeye precaches.
extern const char *const kHoundVoice[] = {
    "houndeye/he_alert1.wav", "houndeye/he_alert2.wav", "houndeye/he_alert3.wav", "houndeye/he_die1.wav",
    "houndeye/he_die2.wav",   "houndeye/he_die3.wav",   "houndeye/he_idle1.wav",  "houndeye/he_idle2.wav",
    "houndeye/he_idle3.wav",  "houndeye/he_hunt1.wav",  "houndeye/he_hunt2.wav",  "houndeye/he_hunt3.wav",
    "houndeye/he_pain1.wav",  "houndeye/he_pain3.wav",  "houndeye/he_pain4.wav",  "houndeye/he_pain5.wav"};

void CHoundeye::Precache() {
  g_engfuncs.precache_model(CreatureModel("models/houndeye.mdl"));
  PrecacheSounds();
  // The index goes into the message of BlastRing.
  m_iSpriteTexture = g_engfuncs.precache_model("sprites/shockwave.spr");
}

VT_REPLACEABLE void CHoundeye::PrecacheSounds() {
  static const char *const kAttack[] = {"houndeye/he_attack1.wav", "houndeye/he_attack3.wav", "houndeye/he_blast1.wav",
                                        "houndeye/he_blast2.wav", "houndeye/he_blast3.wav"};
  PrecacheSoundList(kHoundVoice);
  PrecacheSoundList(kAttack);
}

// --- voice ----------------------------------------------------------------------------

void CHoundeye::Voice(const char *sample) { EMIT_SOUND_DYN(edict(), CHAN_VOICE, sample, 1, ATTN_NORM, 0, 100); }

void CHoundeye::IdleSound() {
  static const char *const kIdle[] = {"houndeye/he_idle1.wav", "houndeye/he_idle2.wav", "houndeye/he_idle3.wav"};
  Voice(RandomSound(kIdle));
}

// The pack's alarm is its leader's.
void CHoundeye::AlertSound() {
  // A hound without a squad passes this test and cries for itself.
  if (InSquad() && !IsLeader()) return;
  static const char *const kAlert[] = {"houndeye/he_alert1.wav", "houndeye/he_alert2.wav", "houndeye/he_alert3.wav"};
  Voice(RandomSound(kAlert));
}

void CHoundeye::DeathSound() {
  static const char *const kDie[] = {"houndeye/he_die1.wav", "houndeye/he_die2.wav", "houndeye/he_die3.wav"};
  Voice(RandomSound(kDie));
}

void CHoundeye::PainSound() {
  static const char *const kPain[] = {"houndeye/he_pain3.wav", "houndeye/he_pain4.wav", "houndeye/he_pain5.wav"};
  Voice(RandomSound(kPain));
}

void CHoundeye::WarnSound() {
  static const char *const kHunt[] = {"houndeye/he_hunt1.wav", "houndeye/he_hunt2.wav", "houndeye/he_hunt3.wav"};
  Voice(RandomSound(kHunt));
}

// An answer of true keeps WarmUpSound silent.
VT_REPLACEABLE bool CHoundeye::WarmUpBites() { return false; }

void CHoundeye::WarmUpSound() {
  if (WarmUpBites()) return;
  static const char *const kWarm[] = {"houndeye/he_attack1.wav", "houndeye/he_attack3.wav", "houndeye/he_attack2.wav"};
  static_assert(kHoundWarmUps <= static_cast<int>(ARRAYSIZE(kWarm)));
  // Draws from the first kHoundWarmUps samples only; the assertion above keeps the index inside
  // the array.
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, kWarm[RANDOM_LONG(0, kHoundWarmUps - 1)], 0.7f, ATTN_NORM, 0, 100);
}


// --- senses ---------------------------------------------------------------------------

int CHoundeye::FValidateHintType(short hintType) {
  for (int hint : sHoundHints)
    if (hint == hintType) return 1;
  ALERT(at_aiconsole, "Couldn't validate hint type\n");
  return 0;
}

// One hound of a pack wanders to hint nodes at a time.
int CHoundeye::FCanActiveIdle() {
  if (!InSquad()) return 1;
  CSquadMonster *mates[MAX_SQUAD_MEMBERS];
  SquadMates(mates);
  // Empty places in the squad are null and skipped. A hint node other than -1 means that mate is
  // already on its way to one or using it.
  for (CSquadMonster *mate : mates)
    if (mate && mate != this && mate->m_iHintNode != -1) return 0;
  return 1;
}

int CHoundeye::CheckRangeAttack1(float dot, float distance) {
  // 192 is half the blast radius, so an enemy at the edge of this reach still takes about half the
  // damage. A biting hound has to come within 64.
  const float reach = (pev->spawnflags & kHoundBiteFlag) ? 64 : 192;
  // A dot of 0.3 allows about 72 degrees to either side, which is enough for a blast that goes out
  // all round.
  return distance <= reach && dot >= 0.3f;
}

void CHoundeye::SetYawSpeed() {
  switch (m_Activity) {
    case ACT_IDLE:
      pev->yaw_speed = 60;
      break;
    case ACT_CROUCHIDLE:
      // A crouched hound doesn't turn at all, so a sleeper stays as it lay down.
      pev->yaw_speed = 0;
      break;
    default:
      pev->yaw_speed = 90;
      break;
  }
}

// In a fight it idles angrily half the time.
void CHoundeye::SetActivity(Activity activity) {
  // Asking for the current activity again neither restarts its sequence nor tosses the coin below
  // once more.
  if (activity == m_Activity) return;
  if (m_MonsterState != MS_COMBAT || activity != ACT_IDLE || RANDOM_LONG(0, 1) != 1) {
    CSquadMonster::SetActivity(activity);
    return;
  }
  const int sequence = LookupSequence("madidle");
  // The activity is recorded as plain ACT_IDLE though "madidle" plays, so the next request for
  // ACT_IDLE ends at the first test and the angry idle runs on.
  m_Activity = m_IdealActivity = ACT_IDLE;
  if (sequence < 0) return;
  pev->sequence = sequence;
  pev->frame = 0;
  // Reads the rates of the sequence just set, so it has to come after pev->sequence.
  ResetSequenceInfo();
  SetYawSpeed();
}

void CHoundeye::PrescheduleThink() {
  // One chance in five at each think while it runs in combat.
  if (m_MonsterState == MS_COMBAT && m_Activity == ACT_RUN && RANDOM_FLOAT(0, 1) < 0.2f) WarnSound();
  // Set while the hound sleeps; without this test the closed eye would be opened again below.
  if (m_fDontBlink) return;
  if (pev->skin == kHoundEyeOpen) {
    // One chance in 128 at each think. The eye shuts at once and then opens over two thinks, from
    // 2 to 1 to 0.
    if (RANDOM_LONG(0, 127) == 0) pev->skin = kHoundEyeClosed;
  } else {
    --pev->skin;
  }
}

// --- the blast ------------------------------------------------------------------------

void CHoundeye::WriteBeamColor() {
  struct Colour {
    int hounds;
    unsigned char r, g, b;
  };
  static const Colour kPackColours[] = {{2, 101, 133, 221}, {3, 67, 85, 255}, {4, 62, 33, 211}, {5, 62, 33, 211}};
  // The colour of a lone hound. It also stays when the squad's count is not in the table, a case
  // that is reported on the AI console.
  Colour colour = {0, 188, 220, 255};
  if (InSquad()) {
    const int count = SquadCount();
    bool found = false;
    for (const Colour &c : kPackColours)
      if (c.hounds == count) colour = c, found = true;
    if (!found) ALERT(at_aiconsole, "Unsupported Houndeye SquadSize!\n");
  }
  // These three bytes are the colour fields of the message BlastRing has open, so exactly three
  // must be written, and nothing else.
  g_engfuncs.write_byte(colour.r);
  g_engfuncs.write_byte(colour.g);
  g_engfuncs.write_byte(colour.b);
}

void CHoundeye::BlastRing(float axisHeight) {
  const Vector centre = pev->origin + Vector(0, 0, 16);
  // The fields that follow have a fixed order and size for TE_BEAMCYLINDER; one left out or added
  // would make the client misread the rest.
  g_engfuncs.message_begin(MSG_PAS, SVC_TEMPENTITY, &pev->origin.x, nullptr);
  g_engfuncs.write_byte(TE_BEAMCYLINDER);
  WriteCoords(centre);
  WriteCoords(centre + Vector(0, 0, axisHeight));
  g_engfuncs.write_short(m_iSpriteTexture);
  g_engfuncs.write_byte(0);   // start frame
  g_engfuncs.write_byte(0);   // frame rate
  // In tenths of a second, so the ring lasts 0.2 s.
  g_engfuncs.write_byte(2);   // life
  g_engfuncs.write_byte(16);  // width
  g_engfuncs.write_byte(0);   // noise
  WriteBeamColor();
  g_engfuncs.write_byte(255);  // brightness
  g_engfuncs.write_byte(0);    // speed
  g_engfuncs.message_end();
}

// Every pack member adds 1.1 times the base damage; out of sight only a
// player (half) and breakable or pushable brushes (all) are hurt.
float CHoundeye::BlastDamage(CBaseEntity *victim) {
  float damage = gSkillData.sk_houndeye_dmg_blast;
  const int pack = SquadCount();
  // With a base of 10, a pack of four gives 10 + 10 * 1.1 * 3 = 43. A lone hound keeps the base.
  if (pack >= 2) damage += damage * 1.1f * static_cast<float>(pack - 1);
  // Fades evenly with the distance to the victim's centre: half is left at 192 units, nothing at
  // 384. A large victim can be found by the search with its centre farther off, and the result is
  // then negative; SonicAttack passes over it.
  damage -= (pev->origin - victim->Center()).Length() / kHoundBlastRadius * damage;
  if (FVisible(victim)) return damage;
  if (victim->IsPlayer()) return damage * 0.5f;
  if (FClassnameIs(victim->pev, "func_breakable") || FClassnameIs(victim->pev, "func_pushable")) return damage;
  return 0;
}

void CHoundeye::SonicAttack() {
  static const char *const kBlast[] = {"houndeye/he_blast1.wav", "houndeye/he_blast2.wav", "houndeye/he_blast3.wav"};
#ifdef VT_GNAWFIELD
  // A biting houndeye only cries out: no waves, no damage.
  if (pev->spawnflags & kHoundBiteFlag) {
    WarnSound();
    return;
  }
#endif
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, RandomSound(kBlast), 1, ATTN_NORM, 0, 100);
  // 1920 is the blast radius divided by the ring's life, 384 / 0.2, so the outer ring grows to the
  // edge of the damage. The second, at half that rate, gets half as far.
  BlastRing(1920);
  BlastRing(960);
  for (CBaseEntity *e = UTIL_FindEntityInSphere(nullptr, pev->origin, kHoundBlastRadius); e;
       e = UTIL_FindEntityInSphere(e, pev->origin, kHoundBlastRadius)) {
    // Houndeyes don't hurt each other, and this also keeps the attacker, which lies inside its own
    // sphere, from being hit.
    if (e->pev->takedamage == DAMAGE_NO || FClassnameIs(e->pev, "monster_houndeye")) continue;
    const float damage = BlastDamage(e);
    if (damage > 0) e->TakeDamage(pev, pev, damage, DMG_SONIC | DMG_ALWAYSGIB);
  }
}

void CHoundeye::HandleAnimEvent(MonsterEvent_t *event) {
  switch (event->event) {
    case HOUND_AE_WARN:
      WarnSound();
      break;
    case HOUND_AE_STARTATTACK:
      WarmUpSound();
      break;
    case HOUND_AE_THUMP:
      SonicAttack();
      break;
    case HOUND_AE_ANGERSOUND1:
      Voice("houndeye/he_pain3.wav");
      break;
    case HOUND_AE_ANGERSOUND2:
      Voice("houndeye/he_pain1.wav");
      break;
    case HOUND_AE_HOPBACK: {
      const float gravity = g_engfuncs.cvar_float("sv_gravity");
      pev->flags &= ~FL_ONGROUND;
      // The upward speed is what gravity takes back in half of 0.6 s: at a gravity of 800 it is
      // 240, which keeps the hound in the air for about 0.6 s. At 200 back it covers some 120
      // units, just within the 128 that GetSchedule checks for room.
      pev->velocity = gpGlobals->forward * -200 + Vector(0, 0, 0.6f * gravity * 0.5f);
      break;
    }
    case HOUND_AE_CLOSE_EYE:
      // Left out while blinking is off, because TASK_HOUND_CLOSE_EYE is then moving the skin
      // itself.
      if (!m_fDontBlink) pev->skin = kHoundEyeClosed;
      break;
    default:
      CSquadMonster::HandleAnimEvent(event);
      break;
  }
}

// --- tasks ----------------------------------------------------------------------------

void CHoundeye::StartTask(const Task_t *task) {
  // The default for tasks that go on in RunTask; cases that are done at once call TaskComplete,
  // which replaces it.
  m_iTaskStatus = TS_RUNNING;
  switch (task->iTask) {
    case TASK_HOUND_CLOSE_EYE:
      // Starts from the open eye so that RunTask can close it step by step, and stops the
      // blinking, which would otherwise step the skin back.
      pev->skin = kHoundEyeOpen;
      m_fDontBlink = 1;
      break;
    case TASK_HOUND_OPEN_EYE:
      m_fDontBlink = 0;
      TaskComplete();
      break;
    case TASK_HOUND_THREAT_DISPLAY:
      // Asking for the activity is all there is to start; RunTask ends the task when its sequence
      // has finished.
      m_IdealActivity = ACT_IDLE_ANGRY;
      break;
    case TASK_HOUND_FALL_ASLEEP:
      m_fAsleep = 1;
      TaskComplete();
      break;
    case TASK_HOUND_WAKE_UP:
      // From here on GetScheduleOfType gives what it is asked for again.
      m_fAsleep = 0;
      TaskComplete();
      break;
    case TASK_HOUND_HOP_BACK:
      m_IdealActivity = ACT_LEAP;
      break;
    case TASK_RANGE_ATTACK1:
      m_IdealActivity = ACT_RANGE_ATTACK1;
      break;
    case TASK_SPECIAL_ATTACK1:
      m_IdealActivity = ACT_SPECIAL_ATTACK1;
      break;
    case TASK_GUARD:
      m_IdealActivity = ACT_GUARD;
      break;
    default:
      CSquadMonster::StartTask(task);
      break;
  }
}

// The charge of the special attack: an implosion that shrinks as the
// sequence runs out.
void CHoundeye::RunSpecialAttack() {
  // The eye flickers through its three skins during the charge.
  pev->skin = RANDOM_LONG(0, 2);
  MakeIdealYaw(m_vecEnemyLKP);
  ChangeYaw(pev->yaw_speed);
  // Seconds left in the sequence, whose frames run to 255. At frame 155 with a combined rate of
  // 100 that is 1 second, which sends a radius of 150, a count of 6 and a life of 10 tenths.
  float life = (255 - pev->frame) / (pev->framerate * m_flFrameRate);
  // Written as a negated test so that a result that is not a number, 0 / 0 at the last frame, is
  // caught as well.
  if (!(life >= 0.1f)) life = 0.1f;  // also a frame rate of 0 (an endless or no life)
  if (life > 25) life = 25;             // what a byte carries below
  const Vector centre = pev->origin + Vector(0, 0, 16);
  g_engfuncs.message_begin(MSG_PAS, SVC_TEMPENTITY, &pev->origin.x, nullptr);
  g_engfuncs.write_byte(TE_IMPLOSION);
  WriteCoords(centre);
  g_engfuncs.write_byte(static_cast<int>(50 * life + 100));
  g_engfuncs.write_byte(UTIL_WholeNumber(pev->frame / 25));
  g_engfuncs.write_byte(static_cast<int>(life * 10));
  g_engfuncs.message_end();
  // Until the sequence ends each call only sends another implosion; the blast and the end of the
  // task come once, together.
  if (!m_fSequenceFinished) return;
  SonicAttack();
  TaskComplete();
}

void CHoundeye::RunTask(const Task_t *task) {
  switch (task->iTask) {
    case TASK_HOUND_CLOSE_EYE:
      // One skin a call: 0 to 1, then 1 to 2, where the task completes.
      if (pev->skin < kHoundEyeClosed) ++pev->skin;
      if (pev->skin >= kHoundEyeClosed) TaskComplete();
      break;
    case TASK_HOUND_HOP_BACK:
      if (m_fSequenceFinished) TaskComplete();
      break;
    case TASK_HOUND_THREAT_DISPLAY:
      // Keeps turning to where the enemy was last known to be, so the growl is aimed at it even
      // when it is out of sight.
      MakeIdealYaw(m_vecEnemyLKP);
      ChangeYaw(pev->yaw_speed);
      if (m_fSequenceFinished) TaskComplete();
      break;
    case TASK_SPECIAL_ATTACK1:
      RunSpecialAttack();
      break;
    default:
      CSquadMonster::RunTask(task);
      break;
  }
}

// --- schedules ------------------------------------------------------------------------

const Schedule_t *CHoundeye::ScheduleFromName(const char *name) {
  // Its own list is searched first; a name not found there is left to the squad monster.
  const Schedule_t *schedule =
      ScheduleInList(name, m_scheduleList, ARRAYSIZE(m_scheduleList), STRING(pev->classname));
  return schedule ? schedule : CSquadMonster::ScheduleFromName(name);
}

// Hurt, it hops back when there is room behind, else takes cover; a free
// attack slot lets it blast, else it growls.
const Schedule_t *CHoundeye::GetSchedule() {
  if (m_MonsterState != MS_COMBAT || !m_hEnemy.Get() || HasConditions(COND_ENEMY_DEAD))
    return CSquadMonster::GetSchedule();
  // Damage is looked at before the attack, so a hurt hound gives up a blast it could have made.
  if (HasConditions(kHoundDamage)) {
    // Four times in ten it tries the hop; otherwise, or when the way back is blocked, it takes
    // cover.
    if (RANDOM_FLOAT(0, 1) <= 0.4f) {
      UTIL_MakeVectors(pev->angles);
      TraceResult tr;
      // Sweeps a hull, not a line, 128 units straight back. Monsters block it too, so it won't hop
      // into a pack mate; only a fraction of 1 means the whole way is free.
      UTIL_TraceHull(pev->origin, pev->origin - gpGlobals->forward * 128, dont_ignore_monsters, head_hull, edict(),
                     &tr);
      if (tr.fraction == 1.0f) return GetScheduleOfType(SCHED_HOUND_HOP_RETREAT);
    }
    return GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
  }
  // OccupySlot claims a slot as well as testing for one, so it is asked only once the hound can
  // really attack.
  if (HasConditions(COND_CAN_RANGE_ATTACK1))
    return GetScheduleOfType(OccupySlot(kHoundAttackSlots) ? static_cast<int>(SCHEDULE_RANGE_ATTACK1)
                                                            : static_cast<int>(SCHED_HOUND_AGITATED));
  return CSquadMonster::GetSchedule();
}

// A sleeping hound wakes first, whatever it was asked to do: in a start for
// a loud sound or a new enemy.
const Schedule_t *CHoundeye::WakeSchedule() {
  // A sound decides before a new enemy does, so a quiet one gives a lazy waking even when both are
  // present. Damage alone also wakes it lazily.
  if (HasConditions(COND_HEAR_SOUND)) {
    CSound *sound = PBestSound();
    if (!sound) return &slHoundWakeLazy;
    // Sets the yaw for TASK_FACE_IDEAL in the urgent schedule; the lazy one has no such task.
    MakeIdealYaw(sound->m_vecPosition);
    return FLSoundVolume(sound) >= kHoundLoudSound ? &slHoundWakeUrgent : &slHoundWakeLazy;
  }
  return HasConditions(COND_NEW_ENEMY) ? &slHoundWakeUrgent : &slHoundWakeLazy;
}

bool CHoundeye::PlayerInView() {
  const edict_t *client = g_engfuncs.find_client_in_pvs(edict());
  // The engine answers with the world, entity 0, when no client is in view, so a test for null
  // alone would not do.
  return client && client != INDEXENT(0);
}

const Schedule_t *CHoundeye::GetScheduleOfType(int type) {
  // Comes before the switch so that no request, not even an attack or a retreat, gets past a
  // sleeping hound.
  if (m_fAsleep) return WakeSchedule();
  switch (type) {
    case SCHEDULE_IDLE_STAND:
      // One chance in 30 each time an idle schedule is chosen. The leader and lone hounds never
      // doze off here, so a pack keeps one awake.
      if (InSquad() && !IsLeader() && RANDOM_LONG(0, 29) == 0) return &slHoundSleep;
      break;
    case SCHEDULE_RANGE_ATTACK1:
      return &slHoundRangeAttack1;
    case SCHEDULE_SPECIAL_ATTACK1:
      return &slHoundSpecialAttack1;
    case SCHEDULE_GUARD:
      return &slHoundGuardPack;
    case SCHED_HOUND_AGITATED:
      return &slHoundAgitated;
    case SCHED_HOUND_HOP_RETREAT:
      return &slHoundHopRetreat;
    case SCHEDULE_FAIL:
      // Outside combat a failure is handled by the squad monster's own schedule.
      if (m_MonsterState != MS_COMBAT) break;
      return PlayerInView() ? &slHoundCombatFailPVS : &slHoundCombatFailNoPVS;
    default:
      break;
  }
  return CSquadMonster::GetScheduleOfType(type);
}
