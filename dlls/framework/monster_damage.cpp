// The framework's creatures where the shared damage model asks its line: a
// map sets how a creature treats players, a player's hit provokes or alerts
// by the map's reaction, a creature may throw
// gibs of its own model, and human gibs are told from alien ones by blood
// colour (machines and creatures of no class have none).
#include "animation.h"
#include "basemonster.h"
#include "framework_calls.h"
#include "gib.h"
#include "util.h"

namespace {
enum { MEM_SUSPICIOUS = 0x4 };
enum { REACT_PROVOKE = 2, REACT_SUSPECT = 3 };
constexpr int kBloodColorYellow = 195;
}  // namespace

// A map may have a creature provoked by a player's first hit (2), or only
// suspicious of a hit from behind while it has no enemy (3).
void CBaseMonster::ReactToPlayerHit(entvars_t *attacker) {
  if (!(attacker->flags & FL_CLIENT)) return;
  if (m_iPlayerReact == REACT_PROVOKE) {
    Remember(MEM_PROVOKED);
  } else if (m_iPlayerReact == REACT_SUSPECT && !m_hEnemy) {
    if (HasMemory(MEM_SUSPICIOUS) || UTIL_IsFacing(attacker, pev->origin))
      Remember(MEM_PROVOKED);
    else
      Remember(MEM_SUSPICIOUS);
  }
}

// A map may set how the monster treats players whatever the classes say.
bool CBaseMonster::MapSetsRelationship(int otherClass, int *relationship) {
  if (otherClass != CLASS_PLAYER || m_iPlayerReact == PLAYER_REACT_TABLE) return false;
  switch (m_iPlayerReact) {
    case PLAYER_REACT_IGNORE: *relationship = R_NONE; break;
    case PLAYER_REACT_HATE: *relationship = R_HATE; break;
    default: *relationship = HasMemory(MEM_PROVOKED) ? R_HATE : R_NONE; break;
  }
  return true;
}

// A creature's own gib model is thrown with human numbering.
bool CBaseMonster::ThrowsOwnGibs() {
  const int custom = HasCustomGibs();
  if (!custom) return false;
  if (g_engfuncs.cvar_float("violence_hgibs") != 0) {
    CGib::SpawnHeadGib(pev, STRING(custom));
    CGib::SpawnRandomGibs(pev, 4, 1, STRING(custom));
  }
  return true;
}

int CBaseMonster::HasHumanGibs() {
  const int c = Classify();
  return c != CLASS_NONE && c != CLASS_MACHINE && m_bloodColor == BLOOD_COLOR_RED;
}

int CBaseMonster::HasAlienGibs() {
  const int c = Classify();
  return c != CLASS_NONE && c != CLASS_MACHINE && m_bloodColor == kBloodColorYellow;
}

// The first gib asks the engine for the model: without its data that one gib
// stays, still, where it was made. The bodies are drawn from the sub-models
// of the model's first body part.
bool CGib::ReadyRandomGibs(const char *model, int count, int, CGib **first, int *subModels) {
  if (count == 0) return false;
  CGib *gib = NewGib(model);
  if (!gib) return false;
  void *data = g_engfuncs.model_header(gib->edict());
  if (!data || count < 0) return false;
  *first = gib;
  *subModels = GetBodyPartModelCount(data, 0);
  return true;
}
