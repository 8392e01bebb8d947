// What the framework's layout adds to the classes prediction meets (its
// entity base, the monster's script check, the player's blood), as the
// client's build of the framework's weapons needs them: only the framework's
// client profile compiles this. As the rest of the client's classes, nothing
// here runs the server's work.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "player.h"
#include "util.h"
#include "weapons.h"

namespace {
// A key's number, held within an int whatever the text says.
int WholeNumber(const char *text) {
  const long long value = std::strtoll(text, nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
}  // namespace

// The framework's entity base as prediction meets it: no passes, no parents,
// no lists; a think is never run on the client.
void CBaseEntity::SetNextThink(float, int) {}
void CBaseEntity::AbsoluteNextThink(float, int) {}
void CBaseEntity::ThinkCorrection() {}
void CBaseEntity::Activate() {}
int CBaseEntity::ObjectCaps() { return m_pMoveWith ? m_pMoveWith->ObjectCaps() & FCAP_ACROSS_TRANSITION : FCAP_ACROSS_TRANSITION; }
// No client object receives keys; the base's own are read as on the server,
// the parent's name without the engine's string table.
void CBaseEntity::KeyValue(KeyValueData *kvd) {
  int *member = FStrEq(kvd->szKeyName, "skill") ? &m_iLFlags : FStrEq(kvd->szKeyName, "style") ? &m_iStyle : nullptr;
  kvd->fHandled = member != nullptr;
  if (member) *member = WholeNumber(kvd->szValue);
}
STATE CBaseToggle::GetState() { return STATE_ON; }
void CBasePlayerWeapon::UpdateItemInfo() {}

int CBaseMonster::CanPlaySequence(int) { return 0; }

int CBasePlayer::BloodColor() { return DONT_BLEED; }
