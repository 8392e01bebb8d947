// ds_amd64's own version of a stock function: every player who spawns under
// the single-player rules wears the suit.
#include "player.h"
#include "rule_sets.h"

void CVeltaneRules::PlayerSpawn(CBasePlayer *player) { player->GiveNamedItem("item_suit"); }
