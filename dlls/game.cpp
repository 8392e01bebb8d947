// Library start-up: console variables and the skill configuration.
#include "game.h"

#include <cstdio>

#include "game_entry.h"
#include "library_data.h"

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
cvar_t gCvarRecords[MAX_LIBRARY_CVARS];

void LookUpEngineVariables() {
  g_psv_gravity = g_engfuncs.cvar_pointer("sv_gravity");
  g_psv_aim = g_engfuncs.cvar_pointer("sv_aim");
  g_psv_allow_autoaim = g_engfuncs.cvar_pointer("sv_allow_autoaim");
  g_footsteps = g_engfuncs.cvar_pointer("mp_footsteps");
  g_psv_developer = g_engfuncs.cvar_pointer("developer");
  g_enable_cheats = g_engfuncs.cvar_pointer("sv_cheats");
}

}  // namespace

void GameDLLInit() {
  LookUpEngineVariables();

  g_engfuncs.register_cvar(&sv_game_build_commit);
  g_engfuncs.register_cvar(&sv_game_build_branch);

  const int count = g_LibraryData.cvar_count < MAX_LIBRARY_CVARS ? g_LibraryData.cvar_count : MAX_LIBRARY_CVARS;
  for (int i = 0; i < count; ++i) {
    const CvarDefinition &d = g_LibraryData.cvars[i];
    gCvarRecords[i] = cvar_t{d.name, d.default_text, d.flags, 0, nullptr};
    g_engfuncs.register_cvar(&gCvarRecords[i]);
  }

  g_engfuncs.server_command("exec skill.cfg\n");
}

float GetSkillCvar(const char *base) {
  char name[64];
  std::snprintf(name, sizeof(name), "%s%d", base, gSkillData.iSkillLevel);
  const float value = g_engfuncs.cvar_float(name);
  if (value <= 0)
    g_engfuncs.alert(at_console, "\n\n** GetSkillCVar Got a zero for %s **\n\n", name);
  return value;
}
