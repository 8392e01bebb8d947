// Scripts that take a monster over, the monster's way back out of them,
// scripted sentences and furniture.
#include "scripted.h"

#include <cstdlib>

#include "animation.h"
#include "player.h"
#include "util.h"

namespace {

constexpr int kNoInterpolation = 32;  // effect: the engine does not blend the jump
// How far, in units on the level plane, the root bone must be from the origin before the monster
// is moved to it.
constexpr float kBoneLeftOrigin = 8;

}  // namespace

// --- the handle a monster keeps to its script --------------------------------------

CCineMonster *CCineHandle::operator=(CCineMonster *cine) {
  // Returns the script itself rather than the handle, so an assignment can be used where a script
  // pointer is wanted.
  m_handle = cine;
  return cine;
}

// The cast does not check the entity's class. It holds because the assignment above accepts
// nothing but a CCineMonster.
CCineHandle::operator CCineMonster *() const {
  return static_cast<CCineMonster *>(static_cast<CBaseEntity *>(m_handle));
}

// --- scripted_sequence and aiscripted_sequence --------------------------------------

LINK_ENTITY_TO_CLASS(scripted_sequence, CCineMonster)

#ifdef VT_FRAMEWORK
TYPEDESCRIPTION CCineMonster::m_SaveData[] = {
    DEFINE_FIELD(CCineMonster, m_iState, ftInteger),
    DEFINE_FIELD(CCineMonster, m_iszIdle, ftString),
    DEFINE_FIELD(CCineMonster, m_iszPlay, ftString),
    DEFINE_FIELD(CCineMonster, m_iszEntity, ftString),
    DEFINE_FIELD(CCineMonster, m_iszAttack, ftString),
    DEFINE_FIELD(CCineMonster, m_iszMoveTarget, ftString),
    DEFINE_FIELD(CCineMonster, m_iszFireOnBegin, ftString),
    DEFINE_FIELD(CCineMonster, m_fMoveTo, ftInteger),
    DEFINE_FIELD(CCineMonster, m_fTurnType, ftInteger),
    DEFINE_FIELD(CCineMonster, m_fAction, ftInteger),
    DEFINE_FIELD(CCineMonster, m_flRadius, ftFloat),
    DEFINE_FIELD(CCineMonster, m_iDelay, ftInteger),
    DEFINE_FIELD(CCineMonster, m_startTime, ftTime),
    DEFINE_FIELD(CCineMonster, m_saved_movetype, ftInteger),
    DEFINE_FIELD(CCineMonster, m_saved_solid, ftInteger),
    DEFINE_FIELD(CCineMonster, m_saved_effects, ftInteger),
    DEFINE_FIELD(CCineMonster, m_iFinishSchedule, ftInteger),
    DEFINE_FIELD(CCineMonster, m_interruptable, ftBoolean),
    DEFINE_FIELD(CCineMonster, m_iRepeats, ftInteger),
    DEFINE_FIELD(CCineMonster, m_iRepeatsLeft, ftInteger),
    DEFINE_FIELD(CCineMonster, m_fRepeatFrame, ftFloat),
    DEFINE_FIELD(CCineMonster, m_iPriority, ftInteger),
};
#else
// The header declares this array with 13 elements, so a field added here needs that count raised
// too. m_startTime is ftTime because it is a moment on the game clock, not a length of time.
TYPEDESCRIPTION CCineMonster::m_SaveData[] = {
    DEFINE_FIELD(CCineMonster, m_iszIdle, ftString),
    DEFINE_FIELD(CCineMonster, m_iszPlay, ftString),
    DEFINE_FIELD(CCineMonster, m_iszEntity, ftString),
    DEFINE_FIELD(CCineMonster, m_fMoveTo, ftInteger),
    DEFINE_FIELD(CCineMonster, m_flRepeat, ftFloat),
    DEFINE_FIELD(CCineMonster, m_flRadius, ftFloat),
    DEFINE_FIELD(CCineMonster, m_iDelay, ftInteger),
    DEFINE_FIELD(CCineMonster, m_startTime, ftTime),
    DEFINE_FIELD(CCineMonster, m_saved_movetype, ftInteger),
    DEFINE_FIELD(CCineMonster, m_saved_solid, ftInteger),
    DEFINE_FIELD(CCineMonster, m_saved_effects, ftInteger),
    DEFINE_FIELD(CCineMonster, m_iFinishSchedule, ftInteger),
    DEFINE_FIELD(CCineMonster, m_interruptable, ftBoolean),
};
#endif

IMPLEMENT_SAVERESTORE(CCineMonster, CBaseMonster)

void CCineMonster::KeyValue(KeyValueData *kvd) {
  struct TextKey {
    const char *key;
    string_t CCineMonster::*field;
  };
  // Pairs a map key with the member it fills, so a new text key needs one more row and no new
  // branch.
  static const TextKey kTextKeys[] = {{"m_iszIdle", &CCineMonster::m_iszIdle},
                                      {"m_iszPlay", &CCineMonster::m_iszPlay},
                                      {"m_iszEntity", &CCineMonster::m_iszEntity},
#ifdef VT_FRAMEWORK
                                      {"m_iszAttack", &CCineMonster::m_iszAttack},
                                      {"m_iszMoveTarget", &CCineMonster::m_iszMoveTarget},
                                      {"m_iszFireOnBegin", &CCineMonster::m_iszFireOnBegin},
#endif
  };
  for (const TextKey &k : kTextKeys) {
    if (!FStrEq(kvd->szKeyName, k.key)) continue;
    this->*k.field = ALLOC_STRING(kvd->szValue);
    // Tells the caller that the key was taken.
    kvd->fHandled = 1;
    return;
  }
  if (FStrEq(kvd->szKeyName, "m_fMoveTo")) {
    m_fMoveTo = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iFinishSchedule")) {
    m_iFinishSchedule = UTIL_TextToInt(kvd->szValue);
#ifdef VT_FRAMEWORK
  } else if (FStrEq(kvd->szKeyName, "m_fTurnType")) {
    m_fTurnType = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_fAction")) {
    m_fAction = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iRepeats")) {
    // The count left starts equal to the full count.
    m_iRepeats = m_iRepeatsLeft = UTIL_TextToInt(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_fRepeatFrame")) {
    m_fRepeatFrame = UTIL_TextToFloat(kvd->szValue);
  } else if (FStrEq(kvd->szKeyName, "m_iPriority")) {
    m_iPriority = UTIL_TextToInt(kvd->szValue);
#else
  } else if (FStrEq(kvd->szKeyName, "m_flRepeat")) {
    m_flRepeat = UTIL_TextToFloat(kvd->szValue);
#endif
  } else if (FStrEq(kvd->szKeyName, "m_flRadius")) {
    m_flRadius = UTIL_TextToFloat(kvd->szValue);
  } else {
    // The base class decides for itself whether the key was handled, so this returns before the
    // line below could overwrite its answer.
    CBaseMonster::KeyValue(kvd);
    return;
  }
  kvd->fHandled = 1;
}


// On a script, m_hTargetEnt is the monster it holds; on a held monster, the same field points back
// at the script. The result is null when nothing is held or when the held entity is no monster, so
// callers must test it.
CBaseMonster *CCineMonster::HeldMonster() const {
  CBaseEntity *held = m_hTargetEnt;
  return held ? held->MyMonsterPointer() : nullptr;
}


// A script that can't be interrupted masks both damage conditions, so being hurt does not break
// the monster's scripted schedule. CanInterrupt is also 0 while no monster is held, and the mask
// applies then too.
int CCineMonster::IgnoreConditions() { return CanInterrupt() ? 0 : COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE; }

// Removal is left to the next think, so the entity still exists when the caller gets control back.
void CCineMonster::Die() {
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(0);
}

// The search step. On success the monster is possessed and no further think is set here. On
// failure the script cancels and looks again after kSearchInterval, so a monster that appears
// later is still found.
void CCineMonster::CineThink() {
  if (FindEntity()) {
    PossessEntity();
    ALERT(at_aiconsole, "script \"%s\" using monster \"%s\"\n", STRING(pev->targetname), STRING(m_iszEntity));
    return;
  }
  // FindEntity has already cleared this script's own target, so for this script there is nothing
  // to release. For a named script the call also reaches the others of that name, and those let go
  // of the monsters they hold.
  CancelScript();
  ALERT(at_aiconsole, "script \"%s\" can't find monster \"%s\"\n", STRING(pev->targetname), STRING(m_iszEntity));
  SetNextThink(kSearchInterval);
}

// A monster by target name first, then one of that class near the script.
int CCineMonster::FindEntity() {
  m_hTargetEnt = nullptr;
  const char *name = STRING(m_iszEntity);
  for (CBaseEntity *e = NextNamed(nullptr, name); e; e = NextNamed(e, name)) {
    // Other entities may share the target name, so non-monsters are passed over and the search
    // goes on.
    if (!(e->pev->flags & FL_MONSTER)) continue;
    CBaseMonster *monster = e->MyMonsterPointer();
    if (!monster) continue;
    // The 1 marks a find by name, for which MayPlay asks with SS_INTERRUPT_BY_NAME.
    if (MayPlay(monster, 1)) {
      m_hTargetEnt = monster;
      return 1;
    }
    ALERT(at_console, "Found %s, but can't play!\n", name);
  }
  // The same m_iszEntity text is now read as a class name, within m_flRadius of the script. This
  // pass passes 0 to MayPlay, which asks with SS_INTERRUPT_IDLE.
  for (CBaseEntity *e = UTIL_FindEntityInSphere(nullptr, pev->origin, m_flRadius); e;
       e = UTIL_FindEntityInSphere(e, pev->origin, m_flRadius)) {
    if (!FClassnameIs(e->pev, name) || !(e->pev->flags & FL_MONSTER)) continue;
    CBaseMonster *monster = e->MyMonsterPointer();
    if (monster && MayPlay(monster, 0)) {
      m_hTargetEnt = monster;
      return 1;
    }
  }
  return 0;
}

// Links monster and script both ways and keeps what CineCleanup needs to undo the script. The
// three saved values must be read before the script's effects are merged in, or the monster would
// keep those effects after its release.
void CCineMonster::TakeOver(CBaseMonster *monster) {
  monster->m_pGoalEnt = this;
  monster->m_pCine = this;
  monster->m_hTargetEnt = this;
  m_saved_movetype = monster->pev->movetype;
  m_saved_solid = monster->pev->solid;
  m_saved_effects = monster->pev->effects;
  monster->pev->effects |= pev->effects;
}

void CCineMonster::Spawn() {
  // A script is a point in the map and must not block anything.
  pev->solid = SOLID_NOT;
  PrepareStart();
  m_interruptable = !(pev->spawnflags & SF_SCRIPT_NOINTERRUPT);
}

// What each line's scripts do of their own: their start, use and search, how
// they take the monster over, and how same-named scripts start together (the
// monsters still on their way are counted; the last to arrive starts them all).

// A script without a name starts on its own; one with an idle loop takes
// its monster early and holds it until triggered.
VT_REPLACEABLE void CCineMonster::PrepareStart() {
  // Three cases follow. An unnamed script searches after a second; a named one with an idle loop
  // does the same but holds its monster; a named one without an idle loop sets no think and looks
  // for its monster when used.
  if (FStringNull(pev->targetname) || !FStringNull(m_iszIdle)) {
    SetThink(&CCineMonster::CineThink);
    SetNextThink(kSearchInterval);
    // The start time lies a million seconds ahead, over eleven days, so the idle loop runs until
    // Use brings the time forward.
    if (!FStringNull(pev->targetname)) m_startTime = gpGlobals->time + kWaitForTrigger;
  }
}

// With no monster held, a use starts the search at once. With one waiting, it moves the start time
// close: used at time 30, the script starts at 30.05. A use during the play changes nothing.
VT_REPLACEABLE void CCineMonster::Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {
  CBaseMonster *monster = HeldMonster();
  if (!monster) {
    SetThink(&CCineMonster::CineThink);
    SetNextThink(0);
    return;
  }
  if (monster->m_scriptState != SCRIPT_PLAYING) m_startTime = gpGlobals->time + kStartSoon;
}

VT_REPLACEABLE CBaseEntity *CCineMonster::NextNamed(CBaseEntity *after, const char *name) {
  return UTIL_FindEntityByTargetname(after, name);
}

// The test is on the exact class name, so an aiscripted_sequence does not pass and
// ScriptEntityCancel leaves it alone, although its class derives from this one.
VT_REPLACEABLE int CCineMonster::Cancellable(entvars_t *entity) { return FClassnameIs(entity, "scripted_sequence"); }
VT_REPLACEABLE void CCineMonster::Stopped() {}
VT_REPLACEABLE void CCineMonster::Released(CBaseMonster *) {}

namespace {

// Puts the monster on the mark at once, facing the script's way; it waits
// there for the trigger.
void AppearOnMark(CCineMonster &script, CBaseMonster &monster) {
  // The origin goes through the engine call rather than a plain assignment, so the monster is also
  // linked into the world at its new place.
  UTIL_SetOrigin(monster.pev, script.pev->origin);
  // Both the wanted yaw and the actual yaw are set. With angles alone, the monster would turn back
  // toward its old ideal yaw.
  monster.pev->ideal_yaw = script.pev->angles.y;
  // Any turn or movement left from before would carry the monster off the mark.
  monster.pev->avelocity = Vector(0, 0, 0);
  monster.pev->velocity = Vector(0, 0, 0);
  monster.pev->effects |= kNoInterpolation;
  monster.pev->angles.y = script.pev->angles.y;
  monster.m_scriptState = SCRIPT_WAIT;
  script.m_startTime = gpGlobals->time + CCineMonster::kWaitForTrigger;
}

}  // namespace

// Takes the monster chosen by FindEntity, sets how it gets to the mark, then asks its AI for the
// script state. The idle loop comes last, when the monster already belongs to the script.
VT_REPLACEABLE void CCineMonster::PossessEntity() {
  CBaseMonster *monster = HeldMonster();
  if (!monster) return;
  TakeOver(monster);
  switch (m_fMoveTo) {
    case SCRIPT_MOVE_NO:
      monster->m_scriptState = SCRIPT_WAIT;
      break;
    case SCRIPT_MOVE_WALK:
      monster->m_scriptState = SCRIPT_WALK_TO_MARK;
      // Counts this monster as still on its way, which holds back all scripts of the same name
      // until it arrives.
      DelayStart(1);
      break;
    case SCRIPT_MOVE_RUN:
      monster->m_scriptState = SCRIPT_RUN_TO_MARK;
      DelayStart(1);
      break;
    case SCRIPT_MOVE_INSTANT:
      AppearOnMark(*this, *monster);
      break;
    // Other values, SCRIPT_MOVE_FACE among them, leave m_scriptState as it was; the monster is
    // still taken over.
    default:
      break;
  }
  monster->m_IdealMonsterState = MS_SCRIPT;
  if (!FStringNull(m_iszIdle)) {
    StartSequence(monster, m_iszIdle, 0);
    // When the idle and the play animation are the same, it is held on its first frame, so it is
    // not already running before the trigger. This must follow StartSequence, which sets the
    // animation up anew.
    if (FStrEq(STRING(m_iszIdle), STRING(m_iszPlay))) monster->pev->framerate = 0;
  }
}

// Raises or lowers the count of walkers on the whole group. Two scripts of one name that both walk
// their monsters each end with a count of 2. The first arrival makes both 1, the second makes both
// 0 and sets both start times 0.05 seconds ahead, so they play together.
VT_REPLACEABLE void CCineMonster::DelayStart(int raise) {
  auto adjust = [raise](CCineMonster *script) {
    if (raise) {
      ++script->m_iDelay;
      return;
    }
    --script->m_iDelay;
    // Testing for zero or less means a count lowered once too often still starts the script.
    if (script->m_iDelay <= 0) script->m_startTime = gpGlobals->time + kStartSoon;
  };
  // An unnamed script waits for its own monster only.
  if (FStringNull(pev->targetname)) {
    adjust(this);
    return;
  }
  const char *name = STRING(pev->targetname);
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name); e; e = UTIL_FindEntityByTargetname(e, name)) {
    // Anything may carry the same target name, and the class name check is what makes the cast
    // valid.
    if (FClassnameIs(e->pev, "scripted_sequence")) adjust(static_cast<CCineMonster *>(e));
  }
}

// The stock line's own: a script that may override the monster's state by
// its flag, and the AI script class.
#ifndef VT_FRAMEWORK
LINK_ENTITY_TO_CLASS(aiscripted_sequence, CCineAI)

int CCineMonster::FCanOverrideState() { return (pev->spawnflags & SF_SCRIPT_OVERRIDESTATE) != 0; }

// One found by name may be busy; one found near the script must be idle.
int CCineMonster::MayPlay(CBaseMonster *monster, int byName) {
  // The answer is the monster's own. The script passes on whether it may override the monster's
  // state and how the monster was found.
  return monster->CanPlaySequence(FCanOverrideState(), byName ? SS_INTERRUPT_BY_NAME : SS_INTERRUPT_IDLE);
}

void CCineAI::PossessEntity() {
  CBaseMonster *monster = HeldMonster();
  if (!monster) return;
  // Asked again with SS_INTERRUPT_AI, and before TakeOver, so a monster that refuses keeps its
  // state and gets no link to the script.
  if (!monster->CanPlaySequence(FCanOverrideState(), SS_INTERRUPT_AI)) {
    ALERT(at_aiconsole, "(AI)Can't possess entity %s\n", STRING(monster->pev->classname));
    return;
  }
  TakeOver(monster);
  switch (m_fMoveTo) {
    case SCRIPT_MOVE_NO:
    case SCRIPT_MOVE_FACE:
      monster->m_scriptState = SCRIPT_WAIT;
      break;
    case SCRIPT_MOVE_WALK:
      // Unlike the base class, walking and running raise no count here, so scripts of this class
      // do not hold each other back.
      monster->m_scriptState = SCRIPT_WALK_TO_MARK;
      break;
    case SCRIPT_MOVE_RUN:
      monster->m_scriptState = SCRIPT_RUN_TO_MARK;
      break;
    case SCRIPT_MOVE_INSTANT:
      AppearOnMark(*this, *monster);
      // The monster may have been put down above the floor, so its old ground contact no longer
      // counts.
      monster->pev->flags &= ~FL_ONGROUND;
      break;
    default:
      ALERT(at_aiconsole, "aiscript:  invalid Move To Position value!\n");
      break;
  }
  ALERT(at_aiconsole, "\"%s\" found and used\n", STRING(monster->pev->targetname));
  monster->m_IdealMonsterState = MS_SCRIPT;
  // A monster already in the script state would see no change of state to react to, so it is given
  // the script schedule directly.
  if (monster->m_MonsterState == MS_SCRIPT) monster->ChangeSchedule(monster->GetScheduleOfType(SCHEDULE_SCRIPT));
}

// Differs from the base class in returning 1 when an empty sequence ends the script; the base
// returns 0.
int CCineAI::StartSequence(CBaseMonster *target, string_t sequenceName, int completeOnEmpty) {
  if (FStringNull(sequenceName) && completeOnEmpty) {
    SequenceDone(target);
    return 1;
  }
  return PlaySequence(target, sequenceName, "%s: unknown aiscripted sequence \"%s\"\n");
}

// Here the script's m_iFinishSchedule key picks what the monster does next, where the base class
// sends it to idle.
void CCineAI::FixScriptMonsterSchedule(CBaseMonster *monster) { FinishSchedule(monster); }
#endif

// An unknown name is reported and falls back to sequence 0, and the result is still 1. The format
// must take two strings: the monster's target name, then the sequence name.
int CCineMonster::PlaySequence(CBaseMonster *target, string_t sequenceName, const char *unknownFormat) {
  target->pev->sequence = target->LookupSequence(STRING(sequenceName));
  if (target->pev->sequence == ACTIVITY_NOT_AVAILABLE) {
    ALERT(at_error, unknownFormat, STRING(target->pev->targetname), STRING(sequenceName));
    target->pev->sequence = 0;
  }
  target->pev->frame = 0;
  // Reads its values from the chosen sequence, so pev->sequence must be settled first.
  target->ResetSequenceInfo();
  return 1;
}

// An empty name with completeOnEmpty set counts as a sequence already finished: the script ends at
// once and the monster is released. Without completeOnEmpty, the empty name goes on to the lookup.
int CCineMonster::StartSequence(CBaseMonster *target, string_t sequenceName, int completeOnEmpty) {
  if (FStringNull(sequenceName) && completeOnEmpty) {
    SequenceDone(target);
    return 0;
  }
  return PlaySequence(target, sequenceName, "%s: unknown scripted sequence \"%s\"\n");
}

// A stock script plays once per trigger and keeps no state of its own.
VT_REPLACEABLE void CCineMonster::RearmAfterSequence() {}

// Ends the run in a fixed order: the monster is cleaned up, gets its next schedule, and then the
// script's targets fire. By then the monster is free, so a script among those targets can take it.
void CCineMonster::SequenceDone(CBaseMonster *monster) {
  RearmAfterSequence();
  if (!(pev->spawnflags & SF_SCRIPT_REPEATABLE)) {
    SetThink(&CBaseEntity::SUB_Remove);
    // The short delay keeps the script alive for the rest of this call, since CineCleanup still
    // reads its saved values and flags.
    SetNextThink(0.1f);
  }
  monster->CineCleanup();
  FixScriptMonsterSchedule(monster);
  SUB_UseTargets(nullptr, USE_TOGGLE, 0);
}

// The monster goes back to idling on its own schedules.
VT_REPLACEABLE void CCineMonster::FixScriptMonsterSchedule(CBaseMonster *monster) {
  // CineCleanup, which runs just before, sets MS_DEAD for a monster whose health ran out during
  // the script. Without this test it would go back to idling.
  if (monster->m_IdealMonsterState != MS_DEAD) monster->m_IdealMonsterState = MS_IDLE;
  monster->ClearSchedule();
}

// The schedule the script's key chooses for the monster it lets go.
void CCineMonster::FinishSchedule(CBaseMonster *monster) {
  switch (m_iFinishSchedule) {
    case 0:
      // With the schedule cleared, the monster's AI has to pick a new one itself.
      monster->ClearSchedule();
      break;
    case 1:
      monster->ChangeSchedule(monster->GetScheduleOfType(SCHEDULE_AMBUSH));
      break;
    default:
      ALERT(at_aiconsole, "FixScriptMonsterSchedule - no case!\n");
      monster->ClearSchedule();
      break;
  }
}

void CCineMonster::AllowInterrupt(int allow) {
  // The map's no-interrupt flag wins: with it set, m_interruptable stays 0 from Spawn on, whatever
  // is asked here.
  if (!(pev->spawnflags & SF_SCRIPT_NOINTERRUPT)) m_interruptable = allow;
}

// True when the script allows it and holds a monster that has not begun to die.
int CCineMonster::CanInterrupt() {
  if (!m_interruptable) return 0;
  CBaseMonster *monster = HeldMonster();
  return monster && monster->pev->deadflag == DEAD_NO;
}

// Frees the monster held by one script. A null slot, another class or a script without a monster
// is passed over, so callers can hand in whatever a name search finds.
void ScriptEntityCancel(edict_t *e) {
  if (!e || !CCineMonster::Cancellable(&e->v)) return;
  CCineMonster *script = static_cast<CCineMonster *>(CBaseEntity::Instance(e));
  if (!script) return;
  script->Stopped();
  CBaseMonster *monster = script->HeldMonster();
  if (!monster) return;
  // The ideal state counts too, since a monster just taken may not have changed its current state
  // yet. One that is in neither has left the script already and is not touched.
  if (monster->m_MonsterState == MS_SCRIPT || monster->m_IdealMonsterState == MS_SCRIPT) {
    // Set before the cleanup, so the monster no longer reads as waiting, walking or playing.
    monster->m_scriptState = SCRIPT_CLEANUP;
    monster->CineCleanup();
    script->Released(monster);
  }
}

// Cancels this script and, when it has a name, every script of that name.
void CCineMonster::CancelScript() {
  ALERT(at_aiconsole, "Cancelling script: %s\n", STRING(m_iszPlay));
  // An unnamed script has no group to look up, so it cancels itself alone.
  if (FStringNull(pev->targetname)) {
    ScriptEntityCancel(edict());
    return;
  }
  const char *name = STRING(pev->targetname);
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name); e; e = UTIL_FindEntityByTargetname(e, name))
    ScriptEntityCancel(e->edict());
}

// The events of the script's two sequences are made ready before they play;
// then the script joins its parent and the lists as every entity does.
void CCineMonster::Activate() {
  PrecacheSequences();
  CBaseMonster::Activate();
}

// The monster the script will take, so the events of its two sequences are
// ready before they play.
void CCineMonster::PrecacheSequences() {
  const char *name = STRING(m_iszEntity);
  CBaseMonster *monster = nullptr;
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name); e && !monster;
       e = UTIL_FindEntityByTargetname(e, name))
    monster = e->MyMonsterPointer();
  // Runs when no monster bore the target name. The radius is not considered here, because the
  // monster is used for its model and not taken.
  for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, name); e && !monster;
       e = UTIL_FindEntityByClassname(e, name))
    monster = e->MyMonsterPointer();
  if (!monster) return;
  // The sequence events are read from the model, so without a loaded one there is nothing to
  // prepare.
  void *model = g_engfuncs.model_header(monster->edict());
  if (!model) return;
  if (!FStringNull(m_iszIdle)) SequencePrecache(model, STRING(m_iszIdle));
  if (!FStringNull(m_iszPlay)) SequencePrecache(model, STRING(m_iszPlay));
}

// --- the monster's way out of a script ----------------------------------------------

// The monster's solid type and effects are as they were before the script.
VT_REPLACEABLE void CBaseMonster::LeaveScriptState(CCineMonster &script) {
  pev->solid = script.m_saved_solid;
  pev->effects = script.m_saved_effects;
}

// Undoes TakeOver and puts the monster back under its own AI. Returns 0 when it was dying and has
// been made a corpse, 1 otherwise. It also works without a script, giving the monster plain
// walking defaults.
int CBaseMonster::CineCleanup() {
  CCineMonster *script = m_pCine;
  if (script) {
    // The script forgets the monster first, so HeldMonster gives null from here on. The local
    // pointer stays usable after m_pCine is cleared below.
    script->m_hTargetEnt = nullptr;
    pev->movetype = script->m_saved_movetype;
    LeaveScriptState(*script);
  } else {
    pev->movetype = MOVETYPE_STEP;
    pev->solid = SOLID_SLIDEBOX;
  }
  m_pCine = nullptr;
  m_hTargetEnt = nullptr;
  m_pGoalEnt = nullptr;

  if (pev->deadflag == DEAD_DYING) {
    LeaveCorpseOfScript(script && (script->pev->spawnflags & SF_SCRIPT_LEAVECORPSE));
    return 0;
  }

  // The position is corrected only for a script with a play animation, as that may have carried
  // the body away from its origin. SF_SCRIPT_NORESET leaves the origin where it is.
  if (script && !FStringNull(script->m_iszPlay)) {
    if (!(script->pev->spawnflags & SF_SCRIPT_NORESET)) StandWhereTheAnimationEnded();
    m_Activity = ACT_RESET;  // the next activity is applied afresh
  }

  // An enemy from before the script is dropped, so the monster has to notice it afresh.
  pev->enemy = nullptr;
  if (pev->health > 0) {
    m_IdealMonsterState = MS_IDLE;
  } else {
    // Died in the script: the death trigger still fires.
    m_IdealMonsterState = MS_DEAD;
    // FCheckAITrigger sees the monster as dying and hurt. The dead flag goes back to DEAD_NO right
    // after, and MS_DEAD as the ideal state is what leads on to the death.
    SetConditions(COND_LIGHT_DAMAGE);
    pev->deadflag = DEAD_DYING;
    FCheckAITrigger();
    pev->deadflag = DEAD_NO;
  }
  pev->spawnflags &= ~SF_MONSTER_WAIT_FOR_SCRIPT;
  return 1;
}

// Turns a monster that died in its script into a body, in the pose it had: no animation, no
// movement, not solid.
void CBaseMonster::LeaveCorpseOfScript(bool keepCorpse) {
  pev->health = 0;
  pev->framerate = 0;
  pev->solid = SOLID_NOT;
  SetState(MS_DEAD);
  pev->deadflag = DEAD_DEAD;
  // The box is flattened to 2 units above its bottom. With mins.z 0 and maxs.z 72, the top comes
  // down from 72 to 2.
  UTIL_SetSize(pev, pev->mins, Vector(pev->maxs.x, pev->maxs.y, pev->mins.z + 2));
  if (keepCorpse) {
    // Without think, touch or use, the body stays as it lies; otherwise it fades out.
    SetThink(nullptr);
    SetTouch(nullptr);
    SetUse(nullptr);
  } else {
    SUB_StartFadeOut();
  }
  pev->framerate = 0;
  pev->movetype = MOVETYPE_NONE;
  pev->effects |= kNoInterpolation;
}

// Moves the monster to where its animation left it: the root bone's place
// when it wandered off, settled onto the floor below.
void CBaseMonster::StandWhereTheAnimationEnded() {
  Vector bone, boneAngles;
  // Bone 0 is the root, which shows where the animation has drawn the body while the origin stayed
  // behind.
  GetBonePosition(0, bone, boneAngles);
  const Vector oldOrigin = pev->origin;
  // Small shifts are ignored. A bone 5 units from the origin leaves the monster in place, one 40
  // units away moves it there. Height does not count in the distance.
  if ((oldOrigin - bone).Length2D() < kBoneLeftOrigin) bone = oldOrigin;
  pev->origin.x = bone.x;
  pev->origin.y = bone.y;
  // Lifted by one unit so that the drop to the floor does not begin inside it.
  pev->origin.z += 1;
  pev->flags |= FL_ONGROUND;
  const int dropped = g_engfuncs.drop_to_floor(edict());
  // A negative result means the spot is inside something solid, so the whole move is undone. Zero
  // means no floor was found within reach: the monster takes the bone's height and, no longer
  // marked as on the ground, can fall.
  if (dropped < 0) {
    pev->origin = oldOrigin;
  } else if (dropped == 0) {
    pev->origin.z = bone.z;
    pev->flags &= ~FL_ONGROUND;
  }
  // The origin was changed field by field above, so the engine is given the final value to link
  // the monster there.
  UTIL_SetOrigin(pev, pev->origin);
  pev->effects |= kNoInterpolation;
}

// Lets the monster break out of its script. One that is dying is sent to the dead state and gets
// 0; otherwise the script, with the others of its name, is cancelled. Having no script still gives
// 1.
int CBaseMonster::ExitScriptedSequence() {
  if (pev->deadflag == DEAD_DYING) {
    m_IdealMonsterState = MS_DEAD;
    return 0;
  }
  CCineMonster *script = m_pCine;
  if (script) script->CancelScript();
  return 1;
}

// --- scripted_sentence ---------------------------------------------------------------

namespace {

enum {
  SF_SENTENCE_ONCE = 0x1,
  SF_SENTENCE_FOLLOWERS = 0x2,
  SF_SENTENCE_INTERRUPT = 0x4,
  SF_SENTENCE_CONCURRENT = 0x8,
};

// Added to the refire delay when no speaker is found, so the search does not run every frame even
// with a refire of 0.
constexpr float kSentenceRetry = 0.5f;
// Used in place of the sentence's own radius when the listener is the player.
constexpr float kListenerPlayerRadius = 4096;
// Attenuations by the map's key: small radius, medium, large, everywhere.
const float kSentenceAttenuations[] = {2.0f, 1.25f, 0.8f, 0.0f};

}  // namespace

LINK_ENTITY_TO_CLASS(scripted_sentence, CScriptedSentence)

TYPEDESCRIPTION CScriptedSentence::m_SaveData[] = {
    DEFINE_FIELD(CScriptedSentence, m_iszSentence, ftString),
    DEFINE_FIELD(CScriptedSentence, m_iszEntity, ftString),
    DEFINE_FIELD(CScriptedSentence, m_flRadius, ftFloat),
    DEFINE_FIELD(CScriptedSentence, m_flDuration, ftFloat),
    DEFINE_FIELD(CScriptedSentence, m_flRepeat, ftFloat),
    DEFINE_FIELD(CScriptedSentence, m_flAttenuation, ftFloat),
    DEFINE_FIELD(CScriptedSentence, m_flVolume, ftFloat),
    DEFINE_FIELD(CScriptedSentence, m_active, ftBoolean),
#ifdef VT_FRAMEWORK
    DEFINE_FIELD(CScriptedSentence, m_playing, ftBoolean),
#endif
    DEFINE_FIELD(CScriptedSentence, m_iszListener, ftString),
};

IMPLEMENT_SAVERESTORE(CScriptedSentence, CBaseToggle)

void CScriptedSentence::KeyValue(KeyValueData *kvd) {
  struct TextKey {
    const char *key;
    string_t CScriptedSentence::*field;
  };
  // A pointer to a member is tied to the member's type, so the float keys need a table of their
  // own.
  struct NumberKey {
    const char *key;
    float CScriptedSentence::*field;
  };
  static const TextKey kTextKeys[] = {{"sentence", &CScriptedSentence::m_iszSentence},
                                      {"entity", &CScriptedSentence::m_iszEntity},
                                      {"listener", &CScriptedSentence::m_iszListener}};
  static const NumberKey kNumberKeys[] = {{"duration", &CScriptedSentence::m_flDuration},
                                          {"radius", &CScriptedSentence::m_flRadius},
                                          {"refire", &CScriptedSentence::m_flRepeat}};
  // Assumed handled for all branches; the last one takes it back before asking the base class.
  kvd->fHandled = 1;
  for (const TextKey &k : kTextKeys) {
    if (FStrEq(kvd->szKeyName, k.key)) {
      this->*k.field = ALLOC_STRING(kvd->szValue);
      return;
    }
  }
  for (const NumberKey &k : kNumberKeys) {
    if (FStrEq(kvd->szKeyName, k.key)) {
      this->*k.field = UTIL_TextToFloat(kvd->szValue);
      return;
    }
  }
  if (FStrEq(kvd->szKeyName, "attenuation")) {
    pev->impulse = UTIL_TextToInt(kvd->szValue);  // converted at spawn
  } else if (FStrEq(kvd->szKeyName, "volume")) {
    // The map gives volume on a scale of ten: 10 becomes 1.0 and 5 becomes 0.5.
    m_flVolume = UTIL_TextToFloat(kvd->szValue) * 0.1f;
  } else {
    kvd->fHandled = 0;
    CBaseToggle::KeyValue(kvd);
  }
}

void CScriptedSentence::Spawn() {
  pev->solid = SOLID_NOT;
  m_active = 1;
  // A sentence without a name can't be triggered, so it begins looking for a speaker by itself
  // after a second.
  if (FStringNull(pev->targetname)) {
    SetThink(&CScriptedSentence::FindThink);
    SetNextThink(1.0f);
  }
  const int attenuation = pev->impulse;
  const int known = static_cast<int>(sizeof(kSentenceAttenuations) / sizeof(kSentenceAttenuations[0]));
  // The key is an index into the table: 1 gives 1.25, while 7 or a negative number falls back to
  // 2.0, the small radius.
  m_flAttenuation = attenuation >= 0 && attenuation < known ? kSentenceAttenuations[attenuation] : 2.0f;
  // The field merely carried the key from KeyValue to here.
  pev->impulse = 0;
  // A volume that was left out or set to zero plays at full strength.
  if (m_flVolume <= 0) m_flVolume = 1.0f;
}

// The stock sentence finds its speaker by name alone.
VT_REPLACEABLE void CScriptedSentence::KeepActivator(CBaseEntity *) {}

void CScriptedSentence::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  // While a sentence waits to refire, uses are dropped and not kept for later.
  if (!m_active) return;
  KeepActivator(activator);
  SetThink(&CScriptedSentence::FindThink);
  SetNextThink(0);
}

// Plays through the suit or finds a speaker, then goes inactive until DelayThink. A suit result of
// 0 ends the think here, a positive one skips the search, a negative one asks for a speaker.
void CScriptedSentence::FindThink() {
  const int suit = PlayThroughSuit();
  if (suit == 0) return;
  if (suit < 0) {
    CBaseToggle *speaker = FindEntity();
    if (!speaker) {
      // The think function stays FindThink, so this is a retry: with a refire of 5, it looks again
      // after 5.5 seconds. The sentence stays active, and a use can bring the search forward.
      AbsoluteNextThink(gpGlobals->time + m_flRepeat + kSentenceRetry);
      return;
    }
    MarkPlaying();
    StartSentence(speaker);
  }
  if (pev->spawnflags & SF_SENTENCE_ONCE) UTIL_Remove(this);
  WaitToRefire();
  m_active = 0;
}

// The stock sentence always has a speaker, and waits out its length and its
// refire delay as one.
VT_REPLACEABLE int CScriptedSentence::PlayThroughSuit() { return -1; }
VT_REPLACEABLE void CScriptedSentence::MarkPlaying() {}

VT_REPLACEABLE void CScriptedSentence::WaitToRefire() {
  SetThink(&CScriptedSentence::DelayThink);
  // A sentence of 3 seconds with a refire of 5 can play again 8 seconds after it began.
  AbsoluteNextThink(gpGlobals->time + m_flDuration + m_flRepeat);
}

VT_REPLACEABLE CBaseEntity *CScriptedSentence::NextNamed(CBaseEntity *after, const char *name) {
  return UTIL_FindEntityByTargetname(after, name);
}

// Makes the sentence ready again. An unnamed one searches again 0.1 seconds later and so keeps
// repeating; a named one sets no time and waits for its next use.
void CScriptedSentence::DelayThink() {
  m_active = 1;
  if (FStringNull(pev->targetname)) SetNextThink(0.1f);
  SetThink(&CScriptedSentence::FindThink);
}

int CScriptedSentence::AcceptableSpeaker(CBaseToggle *speaker) {
  if (!speaker) return 0;
  CBaseMonster *monster = speaker->MyMonsterPointer();
  // Speakers need not be monsters; for the others, the flags below do not apply.
  if (!monster) return speaker->IsAllowedToSpeak();
  if (pev->spawnflags & SF_SENTENCE_FOLLOWERS) {
    // A monster that follows the player has the player as its target. With the followers flag, a
    // monster with no target or another one is refused.
    CBaseEntity *leader = monster->m_hTargetEnt;
    if (!leader || !leader->IsPlayer()) return 0;
  }
  return monster->CanPlaySentence((pev->spawnflags & SF_SENTENCE_INTERRUPT) != 0);
}

// Tries the name first, then monsters of that class within the radius, and returns the first that
// may speak. The search is made anew for each attempt, so the speaker can differ from one time to
// the next.
CBaseToggle *CScriptedSentence::FindEntity() {
  const char *name = STRING(m_iszEntity);
  for (CBaseEntity *e = NextNamed(nullptr, name); e; e = NextNamed(e, name)) {
    CBaseToggle *speaker = static_cast<CBaseToggle *>(e->MyTogglePointer());
    if (AcceptableSpeaker(speaker)) return speaker;
  }
  for (CBaseEntity *e = UTIL_FindEntityInSphere(nullptr, pev->origin, m_flRadius); e;
       e = UTIL_FindEntityInSphere(e, pev->origin, m_flRadius)) {
    if (!FClassnameIs(e->pev, name) || !(e->pev->flags & FL_MONSTER)) continue;
    CBaseToggle *speaker = static_cast<CBaseToggle *>(e->MyTogglePointer());
    if (AcceptableSpeaker(speaker)) return speaker;
  }
  return nullptr;
}

int CScriptedSentence::StartSentence(CBaseToggle *speaker) {
  if (!speaker) {
    ALERT(at_aiconsole, "Not Playing sentence %s\n", STRING(m_iszSentence));
    return 0;
  }
  // Stays null when no listener is named or none is found, and the sentence is played all the
  // same.
  CBaseEntity *listener = nullptr;
  if (!FStringNull(m_iszListener)) {
    const char *name = STRING(m_iszListener);
    const float radius = FStrEq(name, "player") ? kListenerPlayerRadius : m_flRadius;
    // The search is centred on the speaker, not on this entity, which may stand far from the
    // scene.
    listener = UTIL_FindEntityGeneric(name, speaker->pev->origin, radius);
  }
  const int concurrent = !(pev->spawnflags & SF_SENTENCE_CONCURRENT);
  speaker->PlayScriptedSentence(STRING(m_iszSentence), m_flDuration, m_flVolume, m_flAttenuation, concurrent,
                                listener);
  ALERT(at_aiconsole, "Playing sentence %s (%.1f)\n", STRING(m_iszSentence), m_flDuration);
  // Targets fire as the sentence begins, not when it ends.
  SUB_UseTargets(nullptr, USE_TOGGLE, 0);
  return 1;
}

// --- monster_furniture ---------------------------------------------------------------

LINK_ENTITY_TO_CLASS(monster_furniture, CFurniture)

void CFurniture::Spawn() { SpawnAs(SOLID_BBOX); }

void CFurniture::SpawnAs(int solid) {
  // The engine needs a model precached before it can be set on an entity.
  g_engfuncs.precache_model(STRING(pev->model));
  g_engfuncs.set_model(edict(), STRING(pev->model));
  pev->movetype = MOVETYPE_NONE;
  pev->solid = solid;
  // So much health that ordinary damage hardly counts.
  pev->health = 80000;
  pev->takedamage = DAMAGE_AIM;
  pev->effects = 0;
  pev->yaw_speed = 0;
  pev->sequence = 0;
  pev->frame = 0;
  ResetSequenceInfo();
  pev->frame = 0;
  // Comes last, after the model, health and solid type it works with are in place.
  MonsterInit();
}
