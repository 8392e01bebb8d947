// Networked state: what each client sees of the entities, of itself and of
// its weapons.
#include "delta_records.h"
#include "game_entry.h"
#include "player.h"
#include "util.h"
#include "weapons.h"

namespace {

// The trace group operation that keeps entities sharing a bit with the mask.
constexpr int kGroupOpAnd = 0;
constexpr float kWeaponTimeFloor = -0.001f;

float AtLeastFloor(float value) { return value < kWeaponTimeFloor ? kWeaponTimeFloor : value; }

CBasePlayer *PlayerOfClient(const edict_t *e) {
  if (!e || !e->private_data) return nullptr;
  return static_cast<CBasePlayer *>(static_cast<CBaseEntity *>(e->private_data));
}

// The predicted weapon in hand and the ammunition the client shows with it.
void WriteWeaponState(CBasePlayer *player, clientdata_s *cd) {
  cd->m_flNextAttack = player->m_flNextAttack;
  cd->fuser2 = player->m_flAmmoBurnTime;
  cd->fuser3 = player->m_flChargeStartTime;
  cd->vuser1[0] = static_cast<float>(player->ammo_9mm);
  cd->vuser1[1] = static_cast<float>(player->ammo_357);
  cd->vuser1[2] = static_cast<float>(player->ammo_argrens);
  cd->ammo_nails = player->ammo_bolts;
  cd->ammo_shells = player->ammo_buckshot;
  cd->ammo_rockets = player->ammo_rockets;
  cd->ammo_cells = player->ammo_uranium;
  cd->vuser2[0] = static_cast<float>(player->ammo_hornets);

  CBasePlayerWeapon *weapon = player->m_pActiveItem ? player->m_pActiveItem->GetWeaponPtr() : nullptr;
  if (!weapon || !weapon->UseDecrement()) return;
  ItemInfo info{};
  weapon->GetItemInfo(&info);
  cd->m_iId = info.id;
  const int primary = weapon->m_iPrimaryAmmoType;
  const int secondary = weapon->m_iSecondaryAmmoType;
  cd->vuser3[2] = static_cast<float>(secondary);
  cd->vuser4[0] = static_cast<float>(primary);
  cd->vuser4[1] = static_cast<float>(player->AmmoInventory(primary));
  cd->vuser4[2] = static_cast<float>(player->AmmoInventory(secondary));
}

}  // namespace

void SetupVisibility(edict_t *view, edict_t *client, unsigned char **pvs, unsigned char **pas) {}
void UpdateClientData(const edict_t *e, int send_weapons, struct clientdata_s *cd) {
  CBasePlayer *player = PlayerOfClient(e);
  if (!player || !cd) return;
  if (send_weapons) WriteWeaponState(player, cd);
}
int AddToFullPack(struct entity_state_s *state, int e, edict_t *ent, edict_t *host, int hostflags,
                  int player, unsigned char *set) {
  return 0;
}
void CreateBaseline(int player, int eindex, struct entity_state_s *baseline, edict_t *entity,
                    int player_model_index, float *player_mins, float *player_maxs) {}
void RegisterEncoders() {}
int GetWeaponData(edict_t *client, struct weapon_data_s *info) {
  std::memset(info, 0, sizeof(weapon_data_s) * MAX_WEAPON_DATA);
  CBasePlayer *player = PlayerOfClient(client);
  if (!player) return 1;
  for (CBasePlayerItem *list : player->m_rgpPlayerItems) {
    for (CBasePlayerItem *item = list; item; item = item->m_pNext) {
      CBasePlayerWeapon *weapon = item->GetWeaponPtr();
      if (!weapon || !weapon->UseDecrement()) continue;
      ItemInfo ii{};
      weapon->GetItemInfo(&ii);
      // The array holds 32 entries: any other id has no place in it.
      if (ii.id < 0 || ii.id >= MAX_WEAPON_DATA) continue;
      weapon_data_s &data = info[ii.id];
      data.m_iId = ii.id;
      data.m_iClip = weapon->m_iClip;
      data.m_flNextPrimaryAttack = AtLeastFloor(weapon->m_flNextPrimaryAttack);
      data.m_flNextSecondaryAttack = AtLeastFloor(weapon->m_flNextSecondaryAttack);
      data.m_flTimeWeaponIdle = AtLeastFloor(weapon->m_flTimeWeaponIdle);
      data.m_fInReload = weapon->m_fReloading;
      data.m_fInSpecialReload = weapon->m_fInSpecialReload;
      data.iuser1 = weapon->m_chargeReady;
      data.iuser2 = weapon->m_fInAttack;
      data.iuser3 = weapon->m_fireState;
      data.fuser1 = AtLeastFloor(weapon->pev->weapon_timer);
      data.fuser2 = weapon->m_flStartThrow;
      data.fuser3 = weapon->m_flReleaseThrow;
    }
  }
  return 1;
}

void CmdStart(const edict_t *client, const struct usercmd_s *cmd, unsigned int random_seed) {
  CBasePlayer *player = PlayerOfClient(client);
  if (!player) return;
  if (player->pev->group_info) UTIL_SetGroupTrace(player->pev->group_info, kGroupOpAnd);
  player->m_iRandomSeed = static_cast<int>(random_seed);
}

void CmdEnd(const edict_t *client) {
  CBasePlayer *player = PlayerOfClient(client);
  if (player && player->pev->group_info) UTIL_UnsetGroupTrace();
}
int ConnectionlessPacket(const struct netadr_s *from, const char *args, char *response,
                         int *response_size) {
  return 0;
}

// Player movement hulls: standing, ducked and point.
int GetHullBounds(int hull, float *mins, float *maxs) {
  static const Vector kMins[3] = {{-16, -16, -36}, {-16, -16, -18}, {0, 0, 0}};
  static const Vector kMaxs[3] = {{16, 16, 36}, {16, 16, 18}, {0, 0, 0}};
  if (hull < 0 || hull > 2) return 0;
  std::memcpy(mins, &kMins[hull], sizeof(Vector));
  std::memcpy(maxs, &kMaxs[hull], sizeof(Vector));
  return 1;
}

void CreateInstancedBaselines() {}
int InconsistentFile(const edict_t *player, const char *filename, char *disconnect_message) { return 0; }
int AllowLagCompensation() { return 1; }
