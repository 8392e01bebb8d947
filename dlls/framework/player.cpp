// The framework's own steps of the player and the map entities that act on
// him, where their shared code asks its line: the suit's charge of its own
// full suit, the end of the death think through the framework's scheduling,
// the charger's light, the weapon strip's kept weapons and ammunition, the
// intermission spot's target found through aliases, and the spectator who
// sees what the player he follows sees.
#include "chargers.h"
#include "library_data.h"
#include "movers.h"
#include "player.h"
#include "player_map_entities.h"
#include "profile_hooks.h"
#include "util.h"

float CBasePlayer::ArmorPercent() const { return pev->armorvalue * 100 / g_LibraryData.full_armour; }

void CBasePlayer::EndDeathThink() { DontThink(); }

// The charge shows in a light style as a textured brush does: style n (32 or
// more) reads "a" while charged and "z" when empty, style -n the opposite on
// n.
void CWallCharger::ShowCharge(bool charged) { SwitchTextureStyle(m_iStyle, !charged); }

void CStripWeapons::Strip(CBasePlayer *player) {
  player->RemoveItems(pev->spawnflags, m_i9mm, m_i357, m_iBuck, m_iBolt, m_iARGren, m_iRock, m_iUranium, m_iSatchel,
                      m_iSnark, m_iTrip, m_iGren, m_iHornet);
}

edict_t *CInfoIntermission::FindAimTarget() {
  CBaseEntity *found = UTIL_FindEntityByTargetname(nullptr, STRING(pev->target));
  return found ? found->edict() : nullptr;
}

// A spectator sees what the player he follows sees.
bool SpectatorSeesFollowed() { return true; }
