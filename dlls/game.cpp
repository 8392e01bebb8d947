// Library start-up: console variables and the skill configuration.
#include "game.h"

#include <cstdio>
#include <cstring>

#include "game_entry.h"
#include "library_data.h"

// Registers the library's console variables with the engine at start-up and answers later
// questions about them. GameDLLInit looks up the engine's own variables, then walks the lists in
// g_LibraryData and hands one running counter through RegisterCvars, so that each variable gets a
// record of its own. The two query functions search the same data without touching the engine,
// while GetSkillCvar asks the engine by name for the current skill level.
cvar_t *g_psv_gravity;
cvar_t *g_psv_aim;
cvar_t *g_psv_allow_autoaim;
cvar_t *g_footsteps;
cvar_t *g_psv_developer;
cvar_t *g_enable_cheats;

skilldata_t gSkillData;

namespace {

// The records the engine keeps using after registration.
enum { MAX_LIBRARY_CVARS = 512 };
// The engine links registered records into its own list, so they need static storage and may not
// be moved or reused.
cvar_t gCvarRecords[MAX_LIBRARY_CVARS];

void LookUpEngineVariables() {
  g_psv_gravity = g_engfuncs.cvar_pointer("sv_gravity");
  g_psv_aim = g_engfuncs.cvar_pointer("sv_aim");
  g_psv_allow_autoaim = g_engfuncs.cvar_pointer("sv_allow_autoaim");
  g_footsteps = g_engfuncs.cvar_pointer("mp_footsteps");
  g_psv_developer = g_engfuncs.cvar_pointer("developer");
  g_enable_cheats = g_engfuncs.cvar_pointer("sv_cheats");
}

// A default the library lists under the variable's name wins over the one in the definition; the
// first match counts.
const char *DefaultOf(const GameLibraryData &data, const CvarDefinition &definition) {
  for (int i = 0; i < data.default_count; ++i)
    if (std::strcmp(data.defaults[i].name, definition.name) == 0) return data.defaults[i].default_text;
  return definition.default_text;
}

// Registers `count` variables into the next free records.
void RegisterCvars(const CvarDefinition *cvars, int count, const GameLibraryData &data, int &registered) {
  // `registered` goes on from call to call, so later lists never overwrite records in use; the
  // second condition keeps it inside the array.
  for (int i = 0; i < count && registered < MAX_LIBRARY_CVARS; ++i, ++registered) {
    const CvarDefinition &d = cvars[i];
    gCvarRecords[registered] = cvar_t{d.name, DefaultOf(data, d), d.flags, 0, nullptr};
    g_engfuncs.register_cvar(&gCvarRecords[registered]);
  }
}

}  // namespace

void GameDLLInit() {
  LookUpEngineVariables();

  const GameLibraryData &data = g_LibraryData;
  int registered = 0;
  RegisterCvars(data.leading_cvars, data.leading_cvar_count, data, registered);
  g_engfuncs.register_cvar(&sv_game_build_commit);
  g_engfuncs.register_cvar(&sv_game_build_branch);
  for (int i = 0; i < data.cvar_count; ++i) {
    RegisterCvars(&data.cvars[i], 1, data, registered);
    // Registering the main list one by one lets an insertion follow directly after the variable it
    // names.
    for (int k = 0; k < data.insertion_count; ++k) {
      const CvarInsertion &insertion = data.insertions[k];
      if (std::strcmp(insertion.after, data.cvars[i].name) == 0)
        RegisterCvars(insertion.cvars, insertion.count, data, registered);
    }
  }

  // The command is only queued here, so skill.cfg runs once the variables it sets exist.
  g_engfuncs.server_command("exec skill.cfg\n");
}

bool LibraryRegistersSkill(const char *base) {
  char name[64];
  // Level 1 stands for the whole set: for "sk_dmg" only "sk_dmg1" is looked for.
  std::snprintf(name, sizeof(name), "%s1", base);
  const GameLibraryData &data = g_LibraryData;
  const auto listed = [&name](const CvarDefinition *cvars, int count) {
    for (int i = 0; i < count; ++i)
      if (std::strcmp(cvars[i].name, name) == 0) return true;
    return false;
  };
  if (listed(data.cvars, data.cvar_count) || listed(data.leading_cvars, data.leading_cvar_count)) return true;
  for (int k = 0; k < data.insertion_count; ++k)
    if (listed(data.insertions[k].cvars, data.insertions[k].count)) return true;
  return false;
}

bool LibraryRegistersMessage(const char *name) {
  const GameLibraryData &data = g_LibraryData;
  for (int i = 0; i < data.unregistered_message_count; ++i)
    if (std::strcmp(data.unregistered_messages[i], name) == 0) return false;
  return true;
}

float GetSkillCvar(const char *base) {
  char name[64];
  // With "sk_dmg" at skill level 2 this reads "sk_dmg2". A value of zero or less is reported on
  // the console but still returned.
  std::snprintf(name, sizeof(name), "%s%d", base, gSkillData.iSkillLevel);
  const float value = g_engfuncs.cvar_float(name);
  if (value <= 0)
    g_engfuncs.alert(at_console, "\n\n** GetSkillCVar Got a zero for %s **\n\n", name);
  return value;
}
