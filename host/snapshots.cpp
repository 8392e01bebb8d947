// Client snapshots and delta descriptions.
#include "snapshots.h"

#include <cstring>

#include "host.h"

namespace vt::host {
namespace {

Host &H() { return *Host::current(); }

constexpr int kHostFlagLocalWeapons = 1;
constexpr int kEntityTypeBeam = 2;

struct FieldOf {
  const char *name;
  size_t offset;
  size_t size;
};

#define VT_FIELD(name, member) {name, offsetof(entity_state_s, member), sizeof(entity_state_s::member)}
#define VT_ELEMENT(name, member, i) \
  {name, offsetof(entity_state_s, member) + (i) * sizeof(float), sizeof(float)}
const FieldOf kFields[] = {
    VT_FIELD("entityType", entity_type), VT_ELEMENT("origin[0]", origin, 0), VT_ELEMENT("origin[1]", origin, 1),
    VT_ELEMENT("origin[2]", origin, 2), VT_ELEMENT("angles[0]", angles, 0), VT_ELEMENT("angles[1]", angles, 1),
    VT_ELEMENT("angles[2]", angles, 2), VT_FIELD("modelindex", modelindex), VT_FIELD("sequence", sequence),
    VT_FIELD("frame", frame), VT_FIELD("colormap", colormap), VT_FIELD("skin", skin), VT_FIELD("solid", solid),
    VT_FIELD("effects", effects), VT_FIELD("scale", scale), VT_FIELD("eflags", eflags),
    VT_FIELD("rendermode", rendermode), VT_FIELD("renderamt", renderamt), VT_FIELD("rendercolor", rendercolor),
    VT_FIELD("renderfx", renderfx), VT_FIELD("movetype", movetype), VT_FIELD("animtime", animtime),
    VT_FIELD("framerate", framerate), VT_FIELD("body", body), VT_FIELD("controller", controller),
    VT_FIELD("blending", blending), VT_FIELD("velocity", velocity), VT_FIELD("mins", mins), VT_FIELD("maxs", maxs),
    VT_FIELD("aiment", aiment), VT_FIELD("owner", owner), VT_FIELD("friction", friction),
    VT_FIELD("gravity", gravity), VT_FIELD("playerclass", playerclass), VT_FIELD("health", health),
    VT_FIELD("spectator", spectator), VT_FIELD("weaponmodel", weaponmodel),
    VT_FIELD("gaitsequence", gaitsequence), VT_FIELD("basevelocity", basevelocity),
    VT_FIELD("usehull", usehull), VT_FIELD("onground", onground), VT_FIELD("startpos", startpos),
    VT_FIELD("endpos", endpos), VT_FIELD("impacttime", impacttime), VT_FIELD("starttime", starttime),
};
#undef VT_FIELD
#undef VT_ELEMENT

int DeltaFindField(delta_s *delta, const char *field) {
  if (!delta || !field) return -1;
  for (size_t i = 0; i < delta->names.size(); ++i)
    if (delta->names[i] == field) return static_cast<int>(i);
  return -1;
}

// An index from the game is checked against the description it names.
void DeltaMark(delta_s *delta, int field, bool send) {
  if (!delta || field < 0 || static_cast<size_t>(field) >= delta->sent.size()) return;
  delta->sent[static_cast<size_t>(field)] = send;
}
void DeltaSetFieldByIndex(delta_s *delta, int field) { DeltaMark(delta, field, true); }
void DeltaUnsetFieldByIndex(delta_s *delta, int field) { DeltaMark(delta, field, false); }

void DeltaAddEncoder(const char *name, pfnDeltaEncoder encoder) {
  if (name && encoder) H().deltaEncoders[name] = encoder;
}

int CurrentPlayer() { return H().currentPlayer; }

unsigned char gAudibleSet[1];
unsigned char *SetFatPas(const float *origin) {
  H().pasOrigin = Vector(origin);
  return gAudibleSet;
}

}  // namespace

const std::vector<std::string> &EntityDeltaFields() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const FieldOf &f : kFields) out.push_back(f.name);
    return out;
  }();
  return names;
}

delta_s EntityDelta(const entity_state_s &from, const entity_state_s &to) {
  delta_s delta;
  delta.names = EntityDeltaFields();
  const auto *a = reinterpret_cast<const unsigned char *>(&from);
  const auto *b = reinterpret_cast<const unsigned char *>(&to);
  for (const FieldOf &f : kFields) delta.sent.push_back(std::memcmp(a + f.offset, b + f.offset, f.size) != 0);
  return delta;
}

void InstallSnapshotServices(enginefuncs_t &engine) {
  engine.set_fat_pas = SetFatPas;
  engine.delta_add_encoder = DeltaAddEncoder;
  engine.current_player = CurrentPlayer;
  engine.delta_find_field = DeltaFindField;
  engine.delta_set_field_by_index = DeltaSetFieldByIndex;
  engine.delta_unset_field_by_index = DeltaUnsetFieldByIndex;
}

void Host::createBaselines() {
  baselines.assign(static_cast<size_t>(config_.max_entities), entity_state_s{});
  if (!game_.CreateBaseline) return;
  const int playerModel = engine_.model_index ? engine_.model_index("models/player.mdl") : 0;
  float mins[3] = {-16, -16, -36}, maxs[3] = {16, 16, 36};
  for (int i = 1; i < config_.max_entities; ++i) {
    edict_t *e = &edicts_[i];
    const bool player = i <= config_.max_clients;
    if (e->free || (!player && !e->v.modelindex)) continue;
    baselines[static_cast<size_t>(i)].number = i;
    game_.CreateBaseline(player ? 1 : 0, i, &baselines[static_cast<size_t>(i)], e, playerModel, mins, maxs);
  }
}

void Host::sendSnapshots() {
  if (!game_.AddToFullPack) return;
  if (snapshots.size() != clients_.size()) snapshots.resize(clients_.size());
  if (baselines.size() != static_cast<size_t>(config_.max_entities)) createBaselines();
  for (int slot = 1; slot <= config_.max_clients; ++slot) {
    if (!clientConnected(slot)) continue;
    edict_t *client = &edicts_[slot];
    ClientSlot &info = clients_[static_cast<size_t>(slot)];
    ClientSnapshot &last = snapshots[static_cast<size_t>(slot)];
    ClientSnapshot next;
    next.frame = frameCount;

    unsigned char *pvs = nullptr, *pas = nullptr;
    if (game_.SetupVisibility) game_.SetupVisibility(nullptr, client, &pvs, &pas);
    const int hostFlags = info.local_weapons ? kHostFlagLocalWeapons : 0;
    currentPlayer = slot - 1;
    for (int i = 1; i < config_.max_entities; ++i) {
      edict_t *e = &edicts_[i];
      if (e->free) continue;
      const int isPlayer = i <= config_.max_clients ? 1 : 0;
      entity_state_s state{};
      if (!game_.AddToFullPack(&state, i, e, client, hostFlags, isPlayer, pvs)) continue;

      const entity_state_s *from = &baselines[static_cast<size_t>(i)];
      for (const entity_state_s &old : last.entities)
        if (old.number == i) from = &old;
      const char *name = state.entity_type == kEntityTypeBeam ? "Custom_Encode"
                         : isPlayer                           ? "Player_Encode"
                                                              : "Entity_Encode";
      delta_s delta = EntityDelta(*from, state);
      auto encoder = deltaEncoders.find(name);
      if (encoder != deltaEncoders.end())
        encoder->second(&delta, reinterpret_cast<const unsigned char *>(from),
                        reinterpret_cast<const unsigned char *>(&state));
      next.entities.push_back(state);
      next.encoders.push_back(name);
      next.deltas.push_back(std::move(delta));
    }
    currentPlayer = -1;

    next.client = last.client;
    if (game_.UpdateClientData) game_.UpdateClientData(client, info.local_weapons ? 1 : 0, &next.client);
    next.has_weapons = info.local_weapons;
    if (info.local_weapons && game_.GetWeaponData) game_.GetWeaponData(client, next.weapons);
    last = std::move(next);
  }
}

}  // namespace vt::host
