// The rules' answers about players.
#include "gamerules.h"

edict_t *CGameRules::GetPlayerSpawnSpot(CBasePlayer *player) { return nullptr; }
void CGameRules::ClientUserInfoChanged(CBasePlayer *player, char *infobuffer) {}
int CGameRules::CanHavePlayerItem(CBasePlayer *player, CBasePlayerItem *weapon) { return 0; }
int CGameRules::CanHaveAmmo(CBasePlayer *player, const char *name, int maxCarry) { return 0; }
int HLGetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) { return 0; }
