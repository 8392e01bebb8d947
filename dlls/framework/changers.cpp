// Entities that change something when triggered: another entity's target or
// any of its keys, a console variable (and back), or a server command run.
// Text from the map reaches the console only as one quoted value of an
// existing variable, or as the command a trigger_command was placed to run.
#include <cctype>
#include <cstring>

#include "basemonster.h"
#include "movewith.h"
#include "triggers.h"
#include "util.h"

namespace {

// A console line: a name, a blank, a quoted value and a line break.
constexpr size_t kCommandLine = 256;
// A trigger_command's text with its line break.
constexpr size_t kCommandText = 512;
enum { SF_CVAR_ACTIVE = 0x80000 };

// Only a registered variable under a plain name may be set: a name with a
// blank or a separator would turn the line into other commands.
bool IsSettableVariable(const char *name) {
  constexpr size_t kMaxVariableName = 64;
  if (!*name || std::strlen(name) > kMaxVariableName) return false;
  for (const char *c = name; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '.') return false;
  return g_engfuncs.cvar_pointer(name) != nullptr;
}

// "name "value"\n", cut to fit; characters that would end the quoted value or
// the command are dropped.
void SetVariableLine(char (&line)[kCommandLine], const char *name, const char *value) {
  UTIL_CopyText(line, sizeof(line), name);
  size_t used = UTIL_AppendText(line, sizeof(line), " \"");
  const size_t room = sizeof(line) - 3;  // the closing quote, the line break, the terminator
  for (const char *c = value; *c && used < room; ++c) {
    if (*c == '"' || *c == ';' || *c == '\n' || *c == '\r') continue;
    line[used++] = *c;
  }
  line[used] = '\0';
  UTIL_AppendText(line, sizeof(line), "\"\n");
}

}  // namespace

// --- trigger_changetarget ---------------------------------------------------------

void CTriggerChangeTarget::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target), activator);
  if (!target) return;
  if (!FStrEq(STRING(m_iszNewTarget), "*locus"))
    target->pev->target = m_iszNewTarget;
  else if (activator)
    target->pev->target = activator->pev->targetname;
  else
    ALERT(at_error, "trigger_changetarget \"%s\" requires a locus!\n", STRING(pev->targetname));
  // A monster on its way to the old target must look for the new one.
  if (CBaseMonster *monster = target->MyMonsterPointer()) monster->m_pGoalEnt = nullptr;
}

// --- trigger_changevalue ----------------------------------------------------------

// Hands one key to another entity's own key handler, as if the map held it.
class CTriggerChangeValue : public CBaseDelay {
 public:
  string_t m_iszNewValue;

  static TYPEDESCRIPTION m_SaveData[];

  void KeyValue(KeyValueData *kvd) override;
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(trigger_changevalue, CTriggerChangeValue)

TYPEDESCRIPTION CTriggerChangeValue::m_SaveData[] = {
    DEFINE_FIELD(CTriggerChangeValue, m_iszNewValue, ftString),
};
IMPLEMENT_SAVERESTORE(CTriggerChangeValue, CBaseDelay)

void CTriggerChangeValue::KeyValue(KeyValueData *kvd) {
  if (!FStrEq(kvd->szKeyName, "m_iszNewValue")) return CBaseDelay::KeyValue(kvd);
  m_iszNewValue = ALLOC_STRING(kvd->szValue);
  kvd->fHandled = 1;
}

void CTriggerChangeValue::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target), activator);
  if (!target) return;
  KeyValueData kvd{STRING(target->pev->classname), STRING(pev->netname), STRING(m_iszNewValue), 0};
  target->KeyValue(&kvd);
}

// --- trigger_changecvar -----------------------------------------------------------

// Sets a console variable, and puts the old value back when used again or
// when its time is up.
class CTriggerChangeCVar : public CBaseEntity {
 public:
  char m_szStoredString[256];

  static TYPEDESCRIPTION m_SaveData[];

  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  int ObjectCaps() override { return 0; }
  void Think() override;
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;

 private:
  void SetVariable(const char *value);
};

LINK_ENTITY_TO_CLASS(trigger_changecvar, CTriggerChangeCVar)

TYPEDESCRIPTION CTriggerChangeCVar::m_SaveData[] = {
    DEFINE_ARRAY(CTriggerChangeCVar, m_szStoredString, ftCharacter, 256),
};
IMPLEMENT_SAVERESTORE(CTriggerChangeCVar, CBaseEntity)

void CTriggerChangeCVar::SetVariable(const char *value) {
  char line[kCommandLine];
  SetVariableLine(line, STRING(pev->netname), value);
  g_engfuncs.server_command(line);
}

void CTriggerChangeCVar::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (FStringNull(pev->netname)) return;
  if (!IsSettableVariable(STRING(pev->netname))) {
    ALERT(at_error, "trigger_changecvar \"%s\": \"%s\" is not a console variable it may set\n",
          STRING(pev->targetname), STRING(pev->netname));
    return;
  }
  const bool changed = (pev->spawnflags & SF_CVAR_ACTIVE) != 0;
  if (!ShouldToggle(type, changed)) return;
  if (changed) {
    pev->spawnflags &= ~SF_CVAR_ACTIVE;
    SetVariable(m_szStoredString);
    return;
  }
  const char *old = g_engfuncs.cvar_string(STRING(pev->netname));
  UTIL_CopyText(m_szStoredString, sizeof(m_szStoredString), old ? old : "");
  pev->spawnflags |= SF_CVAR_ACTIVE;
  if (pev->armorvalue >= 0) SetNextThink(pev->armorvalue);
  SetVariable(STRING(pev->message));
}

void CTriggerChangeCVar::Think() {
  if (!(pev->spawnflags & SF_CVAR_ACTIVE)) return;
  SetVariable(m_szStoredString);
  pev->spawnflags &= ~SF_CVAR_ACTIVE;
}

// --- trigger_command --------------------------------------------------------------

// Runs the map's own server command. A command longer than the line is not
// run at all: a cut command could do something else.
class CTriggerCommand : public CBaseEntity {
 public:
  int ObjectCaps() override { return 0; }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(trigger_command, CTriggerCommand)

void CTriggerCommand::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (FStringNull(pev->netname)) return;
  char command[kCommandText];
  const char *text = STRING(pev->netname);
  if (std::strlen(text) + 2 > sizeof(command)) {
    ALERT(at_error, "trigger_command \"%s\": command too long, not run\n", STRING(pev->targetname));
    return;
  }
  UTIL_CopyText(command, sizeof(command), text);
  UTIL_AppendText(command, sizeof(command), "\n");
  g_engfuncs.server_command(command);
}
