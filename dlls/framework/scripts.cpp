// The framework's scripts: one class for "scripted_sequence",
// "aiscripted_sequence" and "scripted_action", with move and turn targets,
// begin targets, names resolved with the activator, and the flag word a
// monster's CanPlaySequence reads; scripted sentences spoken through the
// player's suit when they name no speaker, on while they play.
#include "player.h"
#include "profile_hooks.h"
#include "schedule.h"
#include "scripted.h"

// One class for the three: the class name chooses what differs.
LINK_ENTITY_TO_CLASS(aiscripted_sequence, CCineMonster)
LINK_ENTITY_TO_CLASS(scripted_action, CCineMonster)

// Each run plays its repeats afresh, and the script is off until triggered.
void CCineMonster::RearmAfterSequence() {
  m_iRepeatsLeft = m_iRepeats;
  m_iState = STATE_OFF;
}

// A script with an idle loop takes its monster early; an unnamed one starts
// on its own. An "aiscripted_sequence", or a script that may override the
// monster's state, takes a monster in any state.
void CCineMonster::PrepareStart() {
  m_iState = STATE_OFF;
  if (!FStringNull(m_iszIdle)) {
    SetThink(&CCineMonster::InitIdleThink);
    SetNextThink(kSearchInterval);
  } else if (FStringNull(pev->targetname)) {
    SetThink(&CCineMonster::CineThink);
    SetNextThink(kSearchInterval);
  }
  if (FClassnameIs(pev, "aiscripted_sequence") || (pev->spawnflags & SF_SCRIPT_OVERRIDESTATE))
    m_iPriority |= SCRIPT_TAKE_ANY_STATE;
}

// A script with an idle loop takes its monster early and holds it until
// triggered.
void CCineMonster::InitIdleThink() {
  if (FindEntity()) {
    PossessEntity();
    m_startTime = gpGlobals->time + kWaitForTrigger;
    ALERT(at_aiconsole, "script \"%s\" using monster \"%s\"\n", STRING(pev->targetname), STRING(m_iszEntity));
    return;
  }
  CancelScript();
  ALERT(at_aiconsole, "script \"%s\" can't find monster \"%s\"\n", STRING(pev->targetname), STRING(m_iszEntity));
  SetNextThink(kSearchInterval);
}

CBaseEntity *CCineMonster::MoveTarget() {
  if (!m_moveTargetKnown) {
    m_moveTargetKnown = 1;
    m_hMoveTarget = FStringNull(m_iszMoveTarget)
                        ? static_cast<CBaseEntity *>(this)
                        : UTIL_FindEntityByTargetname(nullptr, STRING(m_iszMoveTarget), m_hActivator);
  }
  return m_hMoveTarget;
}

void CCineMonster::Use(CBaseEntity *activator, CBaseEntity *, USE_TYPE, float) {
  CBaseMonster *monster = HeldMonster();
  if (monster && monster->m_scriptState != SCRIPT_PLAYING) {
    m_startTime = gpGlobals->time + kStartSoon;
    return;
  }
  m_hActivator = activator;
  SetThink(&CCineMonster::CineThink);
  CineThink();
}

// Names resolve with the activator (through aliases and "*locus").
CBaseEntity *CCineMonster::NextNamed(CBaseEntity *after, const char *name) {
  return UTIL_FindEntityByTargetname(after, name, m_hActivator);
}

// One found by name may be busy: it is asked with the alert bit.
int CCineMonster::MayPlay(CBaseMonster *monster, int byName) {
  return monster->CanPlaySequence(byName ? (m_iPriority | SCRIPT_TAKE_ALERT) : m_iPriority);
}

int CCineMonster::Cancellable(entvars_t *entity) {
  return FClassnameIs(entity, "scripted_sequence") || FClassnameIs(entity, "scripted_action");
}

void CCineMonster::Stopped() { m_iState = STATE_OFF; }

// The monster starts afresh on its own schedules.
void CCineMonster::Released(CBaseMonster *monster) { monster->ClearSchedule(); }

void CCineMonster::PossessEntity() {
  CBaseMonster *monster = HeldMonster();
  if (!monster) return;
  if (CCineMonster *other = monster->m_pCine) {
    if (other != this) other->CancelScript();
  }
  monster->m_pCine = this;
  CBaseEntity *activator = m_hActivator;
  // The turn target and the move target, by name, else the script itself.
  CBaseEntity *turn = this;
  if (!FStringNull(m_iszAttack)) {
    const char *name = STRING(m_iszAttack);
    CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, name, activator);
    for (CBaseEntity *e = found ? nullptr : UTIL_FindEntityInSphere(nullptr, pev->origin, m_flRadius); e && !found;
         e = UTIL_FindEntityInSphere(e, pev->origin, m_flRadius))
      if (FClassnameIs(e->pev, name)) found = e;
    if (found) {
      turn = found;
    } else {
      ALERT(at_console, "%s %s has a missing \"turn target\": %s\n", STRING(pev->classname),
            STRING(pev->targetname), name);
    }
  }
  monster->m_hTargetEnt = turn;
  CBaseEntity *move = this;
  if (!FStringNull(m_iszMoveTarget)) {
    move = UTIL_FindEntityByTargetname(nullptr, STRING(m_iszMoveTarget), activator);
    if (!move) {
      ALERT(at_console, "%s %s has a missing \"move target\": %s\n", STRING(pev->classname),
            STRING(pev->targetname), STRING(m_iszMoveTarget));
      move = this;
    }
  }
  monster->m_pGoalEnt = move;
  m_hMoveTarget = move;
  m_moveTargetKnown = 1;
  m_saved_movetype = monster->pev->movetype;
  m_saved_solid = monster->pev->solid;
  m_saved_effects = monster->pev->effects;
  monster->pev->effects |= pev->effects;

  m_iState = STATE_ON;
  switch (m_fMoveTo) {
    case SCRIPT_MOVE_NO:
    case SCRIPT_MOVE_INSTANT:
    case SCRIPT_MOVE_FACE:
    case SCRIPT_MOVE_TURN_IN_PLACE:
      monster->m_scriptState = SCRIPT_WAIT;
      break;
    case SCRIPT_MOVE_WALK:
    case SCRIPT_MOVE_RUN:
      DelayStart(1);
      m_iState = STATE_TURN_ON;
      monster->m_scriptState = SCRIPT_WAIT;
      break;
    default:
      break;  // no schedule: the monster's choice lets it go
  }
  monster->m_IdealMonsterState = MS_SCRIPT;
}

// Scripts that share a name start together once every monster has arrived;
// each fires the begin targets of the script whose monster arrived last.
void CCineMonster::DelayStart(int raise) {
  const char *name = STRING(pev->targetname);
  auto adjust = [this, raise](CCineMonster *script) {
    if (raise) {
      ++script->m_iDelay;
      return;
    }
    if (--script->m_iDelay > 0) return;
    script->m_iState = STATE_ON;
    if (!FStringNull(m_iszFireOnBegin)) FireTargets(STRING(m_iszFireOnBegin), this, this, USE_TOGGLE, 0);
    script->m_startTime = gpGlobals->time + kStartSoon;
  };
  if (FStringNull(pev->targetname)) {
    adjust(this);
    return;
  }
  for (CBaseEntity *e = UTIL_FindEntityByTargetname(nullptr, name); e; e = UTIL_FindEntityByTargetname(e, name)) {
    if (FClassnameIs(e->pev, "scripted_sequence") || FClassnameIs(e->pev, "scripted_action"))
      adjust(static_cast<CCineMonster *>(e));
  }
}

// Without a speaker the sentence goes to the player's suit.
int CScriptedSentence::PlayThroughSuit() {
  if (!FStringNull(m_iszEntity)) return -1;
  auto *player = static_cast<CBasePlayer *>(UTIL_FindEntityByClassname(nullptr, "player"));
  if (!player) {
    ALERT(at_console, "ScriptedSentence: can't find \"player\" to play HEV sentence!?\n");
    return 0;
  }
  const char *name = STRING(m_iszSentence);
  player->SetSuitUpdate(name, name[0] != '!', 0);
  m_playing = 1;
  return 1;
}

void CScriptedSentence::MarkPlaying() { m_playing = 1; }

// The activator names the speaker through "*locus".
void CScriptedSentence::KeepActivator(CBaseEntity *activator) { m_hActivator = activator; }

// On while it plays, then ready again once the refire delay has passed.
void CScriptedSentence::WaitToRefire() {
  SetThink(&CScriptedSentence::DurationThink);
  SetNextThink(m_flDuration);
}

void CScriptedSentence::DurationThink() {
  m_playing = 0;
  SetThink(&CScriptedSentence::DelayThink);
  SetNextThink(m_flRepeat);
}

// Names resolve with the activator (through aliases and "*locus").
CBaseEntity *CScriptedSentence::NextNamed(CBaseEntity *after, const char *name) {
  return UTIL_FindEntityByTargetname(after, name, m_hActivator);
}

// The monster idles again, on the schedule the script's key chooses.
void CCineMonster::FixScriptMonsterSchedule(CBaseMonster *monster) {
  if (monster->m_IdealMonsterState != MS_DEAD) monster->m_IdealMonsterState = MS_IDLE;
  FinishSchedule(monster);
}

// Solid type and effects stay as the script left them; a script may end in
// its monster's death.
void CBaseMonster::LeaveScriptState(CCineMonster &script) {
  if (script.pev->spawnflags & SF_SCRIPT_DIE_AT_END) pev->deadflag = DEAD_DYING;
}

// Whether a script may take the monster, by the script's flag word.
int CBaseMonster::CanPlaySequence(int flags) {
  if (CCineMonster *running = m_pCine) {
    if (flags & SCRIPT_TAKE_SCRIPTED) return 1;
    ALERT(at_console, "CANTPLAY: Already playing %s \"%s\"!\n", STRING(running->pev->classname),
          STRING(running->pev->targetname));
    return 0;
  }
  if (!IsAlive() || m_MonsterState == MS_PRONE) {
    ALERT(at_console, "CANTPLAY: Dead/Barnacled!\n");
    return 0;
  }
  if ((flags & SCRIPT_TAKE_ANY_STATE) || m_MonsterState < MS_COMBAT || m_IdealMonsterState == MS_IDLE ||
      (m_MonsterState == MS_ALERT && (flags & SCRIPT_TAKE_ALERT)))
    return 1;
  ALERT(at_console, "CANTPLAY: non-interruptable state.\n");
  return 0;
}

// A monster placed on the mark at once, or turned where it stands, is planted
// there and ends the script through the framework's own task.
namespace {
const Task_t tlTeleportToScript[] = {
    {TASK_PLANT_ON_SCRIPT, 0}, {TASK_WAIT_FOR_SCRIPT, 0}, {TASK_PLAY_SCRIPT, 0}, {TASK_END_SCRIPT, 0}};
}  // namespace

const Schedule_t slTeleportToScript = {tlTeleportToScript, static_cast<int32_t>(ARRAYSIZE(tlTeleportToScript)),
                                       COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE, 0, "TeleportToScript"};

const Schedule_t *PlacedScriptSchedule(int moveTo) {
  return moveTo == SCRIPT_MOVE_INSTANT || moveTo == SCRIPT_MOVE_TURN_IN_PLACE ? &slTeleportToScript : nullptr;
}
