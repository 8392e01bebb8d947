// Gnawfield's player: the plain suit, a suit without the suit's functions
// that a map or a gift hands out (bit 0x20 of the hide-HUD bits, saved and
// sent with them), the gifts the give function dresses, and the health kit a
// map may fill itself.
#include "gamerules.h"
#include "items.h"
#include "player.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"

namespace {

constexpr int kHidePlainSuit = 0x20;
constexpr int kPlainSuitPickup = 32;  // spawn flag of a plain "item_suit"
constexpr int kShortLogon = 1;
constexpr unsigned kSuitBit = 1u << 31;

}  // namespace

bool CBasePlayer::WearsPlainSuit() const { return (m_iHideHUD & kHidePlainSuit) != 0; }

// A suit that serves is kept; in single player a plain one gives way to any
// suit, a full one taking its logon with it.
int CBasePlayer::PutOnSuit(int spawnflags) {
  if (SuitServes()) return 0;
  if (spawnflags & kPlainSuitPickup) {
    m_iHideHUD |= kHidePlainSuit;
  } else {
    m_iHideHUD &= ~kHidePlainSuit;
    EMIT_SOUND_SUIT(edict(), (spawnflags & kShortLogon) ? "!HEV_A0" : "!HEV_AAx");
  }
  pev->weapons |= static_cast<int>(kSuitBit);
  return 1;
}

// A given pistol comes silenced in multiplayer, a given suit plain in single
// player.
void CBasePlayer::PrepareGivenItem(entvars_t *item) {
  if (IsMultiplayerGame()) {
    if (FClassnameIs(item, "weapon_9mmhandgun")) item->body = 1;
  } else if (FClassnameIs(item, "item_suit")) {
    item->spawnflags |= kPlainSuitPickup;
  }
}

float HealthKitAmount(CBaseEntity *kit) { return kit->pev->health != 0 ? kit->pev->health : gSkillData.sk_healthkit; }
