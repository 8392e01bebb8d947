// Networked state: what each client sees of the entities, of itself and of
// its weapons.
#include "game_entry.h"

void SetupVisibility(edict_t *view, edict_t *client, unsigned char **pvs, unsigned char **pas) {}
void UpdateClientData(const edict_t *e, int send_weapons, struct clientdata_s *cd) {}
int AddToFullPack(struct entity_state_s *state, int e, edict_t *ent, edict_t *host, int hostflags,
                  int player, unsigned char *set) {
  return 0;
}
void CreateBaseline(int player, int eindex, struct entity_state_s *baseline, edict_t *entity,
                    int player_model_index, float *player_mins, float *player_maxs) {}
void RegisterEncoders() {}
int GetWeaponData(edict_t *player, struct weapon_data_s *info) { return 1; }
void CmdStart(const edict_t *player, const struct usercmd_s *cmd, unsigned int random_seed) {}
void CmdEnd(const edict_t *player) {}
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
