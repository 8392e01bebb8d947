// The rules interface: the choice of a rule set, the skill data and the
// answers shared by every rule set.
#include "gamerules.h"

#include <strings.h>

#include <cstring>

#include "game.h"
#include "library_data.h"
#include "rule_sets.h"
#include "util.h"

CGameRules *g_pGameRules = nullptr;
int g_teamplay = 0;
int g_iSkillLevel = 0;

namespace {

struct SkillValue {
  const char *base;  // null: a fixed value
  float skilldata_t::*member;
};

const SkillValue kSkillValues[] = {
#define VT_SKILL_ROW(member, base) {base, &skilldata_t::member},
    VT_SKILL_VALUES(VT_SKILL_ROW)
#undef VT_SKILL_ROW
};
static_assert(sizeof(kSkillValues) / sizeof(kSkillValues[0]) == VT_SKILL_VALUE_COUNT, "one row per value of the record");

// The player's hornets do the same damage at every level.
constexpr float kPlayerHornetDamage = 7.0f;

}  // namespace

void CGameRules::RefreshSkillData() {
  g_iSkillLevel = UTIL_WholeNumber(g_engfuncs.cvar_float("skill"));
  int level = g_iSkillLevel;
  if (level < 1) level = 1;
  if (level > 3) level = 3;
  gSkillData.iSkillLevel = level;
  ALERT(at_console, "\nGAME SKILL LEVEL:%d\n", level);

  const GameLibraryData &library = g_LibraryData;
  for (const SkillValue &row : kSkillValues) {
    // A value whose variable the library does not register (another
    // library's creature or weapon) is 0 and is not read.
    if (row.base && !LibraryRegistersSkill(row.base))
      gSkillData.*row.member = 0;
    else
      gSkillData.*row.member = row.base ? GetSkillCvar(row.base) : kPlayerHornetDamage;
    for (int i = 0; i < library.skill_insertion_count && row.base; ++i) {
      const SkillInsertion &own = library.skill_insertions[i];
      if (std::strcmp(own.after, row.base) == 0) *own.value = GetSkillCvar(own.base);
    }
  }
}

const char *CGameRules::GetGameDescription() { return g_LibraryData.game_description; }

CGameRules *InstallGameRules() {
  g_engfuncs.server_command("exec game.cfg\n");
  g_engfuncs.server_execute();

  if (gpGlobals->deathmatch == 0) {
    if (kStoryGameClearsTeamplay) g_teamplay = 0;
    return new CVeltaneRules;
  }
  if (g_engfuncs.cvar_float("mp_teamplay") > 0) {
    g_teamplay = 1;
    return new CVeltaneTeamplay;
  }
  g_teamplay = 0;
#ifndef VT_QUILLARY  // Quillary's levels never get the busting rules
  if (g_engfuncs.cvar_float("sv_busters") > 0) return new CMultiplayBusters;
#endif
  return new CVeltaneMultiplay;
}

bool UTIL_TeamsMatch(const char *team1, const char *team2) {
  if (!g_pGameRules || !g_pGameRules->IsTeamplay()) return true;
  if (!team1 || !team2 || !*team1 || !*team2) return false;
  return strcasecmp(team1, team2) == 0;
}

int UTIL_GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) {
  return g_pGameRules ? g_pGameRules->GetNextBestWeapon(player, current) : 0;
}
