// Client snapshots and delta descriptions.
#include "snapshots.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>

#include "clients.h"
#include "host.h"

namespace vt::host {
namespace {

// Builds each connected client's snapshot for the frame: the entity states the game accepts for
// it, and for each a delta against the state that client was sent last. The host drives the work
// in sendSnapshots and calls into the game, while the functions installed by
// InstallSnapshotServices let the game call back; those carry no host argument, so they reach the
// running host through this accessor. EntityDelta first marks the fields that differ, and a
// registered encoder may then change the marks. Baselines must cover every entity index before any
// delta is made, so sendSnapshots creates them when their count is off.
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
// A row's position is the field's index everywhere: in EntityDeltaFields, in delta_s::sent and in
// what DeltaFindField returns. entityType is 0, origin[0] is 1 and angles[0] is 4. Origin and
// angles are split by axis so that each axis can be sent alone, while velocity, mins and maxs go
// whole.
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
  // The -1 that DeltaFindField gives for an unknown name is dropped here, so the game can pass a
  // lookup's result straight on.
  if (!delta || field < 0 || static_cast<size_t>(field) >= delta->sent.size()) return;
  delta->sent[static_cast<size_t>(field)] = send;
}
void DeltaSetFieldByIndex(delta_s *delta, int field) { DeltaMark(delta, field, true); }
void DeltaUnsetFieldByIndex(delta_s *delta, int field) { DeltaMark(delta, field, false); }

// Registering a name again replaces its encoder. The table is read at the start of sendSnapshots,
// so a change made during a frame's encoding counts from the next one.
void DeltaAddEncoder(const char *name, pfnDeltaEncoder encoder) {
  if (name && encoder) H().deltaEncoders[name] = encoder;
}

// Counts from zero, so slot 1 reads as 0; it is -1 once a client's entities are done.
int CurrentPlayer() { return H().currentPlayer; }

unsigned char gAudibleSet[1];
unsigned char *SetFatPas(const float *origin) {
  H().pasOrigin = Vector(origin);
  return gAudibleSet;
}

}  // namespace

const std::vector<std::string> &EntityDeltaFields() {
  // Built on first use and kept for the life of the program, so references to the names stay
  // valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const FieldOf &f : kFields) out.push_back(f.name);
    return out;
  }();
  return names;
}

// The header's constant sizes delta_s::sent and bounds the loop in EntityDelta. A row added
// without raising it stops the build instead of shifting or losing a field.
static_assert(sizeof(kFields) / sizeof(kFields[0]) == kEntityDeltaFieldCount);

// An entity that did not change (most of them, most frames) costs one
// comparison of its whole state.
delta_s EntityDelta(const entity_state_s &from, const entity_state_s &to) {
  delta_s delta;
  // This also compares members that have no row, such as number. If only those differ, the field
  // loop below runs and still leaves every mark false.
  if (std::memcmp(&from, &to, sizeof(from)) == 0) return delta;
  const auto *a = reinterpret_cast<const unsigned char *>(&from);
  const auto *b = reinterpret_cast<const unsigned char *>(&to);
  // Most fields are one word: compared as such, without a call.
  const auto differs = [](const unsigned char *x, const unsigned char *y, size_t size) {
    if (size != sizeof(uint32_t)) return std::memcmp(x, y, size) != 0;
    // Copying into locals avoids reading the bytes through a pointer of the wrong type. The test
    // is on bits, so 0.0 and -0.0 count as different.
    uint32_t u, v;
    std::memcpy(&u, x, sizeof(u));
    std::memcpy(&v, y, sizeof(v));
    return u != v;
  };
  for (size_t i = 0; i < kEntityDeltaFieldCount; ++i)
    delta.sent[i] = differs(a + kFields[i].offset, b + kFields[i].offset, kFields[i].size);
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
  // Every index gets an entry first, so free edicts, or a game without CreateBaseline, still leave
  // something to delta against, and the size check in sendSnapshots passes next time.
  baselines.assign(static_cast<size_t>(config_.max_entities), entity_state_s{});
  if (!game_.CreateBaseline) return;
  const int playerModel = engine_.model_index ? engine_.model_index("models/player.mdl") : 0;
  float mins[3] = {-16, -16, -36}, maxs[3] = {16, 16, 36};
  for (int i = 1; i < config_.max_entities; ++i) {
    edict_t *e = &edicts_[i];
    const bool player = i <= config_.max_clients;
    // With max_clients at 8, indices 1 to 8 are players and need no model here; from 9 on, an
    // entity without a model keeps the default state.
    if (e->free || (!player && !e->v.modelindex)) continue;
    baselines[static_cast<size_t>(i)].number = i;
    game_.CreateBaseline(player ? 1 : 0, i, &baselines[static_cast<size_t>(i)], e, playerModel, mins, maxs);
  }
}

namespace {

// The encoders of the three kinds of entity, looked up once a frame.
struct Encoders {
  // The order must match the numbers KindOf returns: 0 entity, 1 player, 2 custom.
  const char *name[3] = {"Entity_Encode", "Player_Encode", "Custom_Encode"};
  // Null where the game registered none; the marks from EntityDelta then stand as they are.
  pfnDeltaEncoder encode[3] = {};
  explicit Encoders(const std::map<std::string, pfnDeltaEncoder> &registered) {
    for (int k = 0; k < 3; ++k) {
      const auto found = registered.find(name[k]);
      if (found != registered.end()) encode[k] = found->second;
    }
  }
  // The beam test comes first, so a player index whose state is a beam still takes the custom
  // encoder.
  static int KindOf(const entity_state_s &state, bool player) {
    return state.entity_type == kEntityTypeBeam ? 2 : player ? 1 : 0;
  }
};

// The states a client was sent last, looked up in entity order: walked
// alongside when they lie in ascending entity numbers (as a game numbers
// them), searched (the last one of the number) when they do not.
class PreviousStates {
 public:
  PreviousStates(const std::vector<entity_state_s> &states, bool ascending) : states_(states), ascending_(ascending) {}
  // In ascending mode the cursor only moves forward, so numbers must be asked for in rising order.
  // With states 1, 4, 9, find(4) stops at 4, find(5) moves on to 9 and returns null, and find(9)
  // then returns it.
  const entity_state_s *find(int number) {
    if (!ascending_) {
      for (size_t k = states_.size(); k-- > 0;)
        if (states_[k].number == number) return &states_[k];
      return nullptr;
    }
    while (next_ < states_.size() && states_[next_].number < number) ++next_;
    return next_ < states_.size() && states_[next_].number == number ? &states_[next_] : nullptr;
  }

 private:
  // Refers to the client's last snapshot itself, so no lookup may follow the swap at the end of
  // that client's turn.
  const std::vector<entity_state_s> &states_;
  bool ascending_;
  size_t next_ = 0;
};

}  // namespace

// Each client's snapshot is built into the buffers of the one before last,
// so a frame allocates nothing once the lists have grown; each entity's
// previous state is found by walking the last snapshot alongside, as both
// are in entity order.
void Host::sendSnapshots() {
  if (!game_.AddToFullPack) return;
  if (snapshots.size() != clients_.size()) snapshots.resize(clients_.size());
  if (spareSnapshots_.size() != clients_.size()) {
    spareSnapshots_.resize(clients_.size());
    snapshotsAscending_.assign(clients_.size(), true);
  }
  if (baselines.size() != static_cast<size_t>(config_.max_entities)) createBaselines();
  const Encoders encoders(deltaEncoders);
  for (int slot = 1; slot <= config_.max_clients; ++slot) {
    if (!clientConnected(slot) || clients_[static_cast<size_t>(slot)].fake) continue;  // no network behind it
    edict_t *client = &edicts_[slot];
    ClientSlot &info = clients_[static_cast<size_t>(slot)];
    ClientSnapshot &last = snapshots[static_cast<size_t>(slot)];
    ClientSnapshot &next = spareSnapshots_[static_cast<size_t>(slot)];
    next.frame = frameCount;
    next.entities.clear();
    next.encoders.clear();
    next.deltas.clear();

    unsigned char *pvs = nullptr, *pas = nullptr;
    // A view entity of 0, one out of range or a freed one all become null, and the game then gets
    // no view entity.
    edict_t *view = info.view_entity > 0 && info.view_entity < config_.max_entities ? &edicts_[info.view_entity] : nullptr;
    if (view && view->free) view = nullptr;
    if (game_.SetupVisibility) game_.SetupVisibility(view, client, &pvs, &pas);
    const int hostFlags = info.local_weapons ? kHostFlagLocalWeapons : 0;
    // Set before AddToFullPack and the encoders run, as they may ask for the current player.
    currentPlayer = slot - 1;
    PreviousStates previous(last.entities, snapshotsAscending_[static_cast<size_t>(slot)]);
    bool ascending = true;
    for (int i = 1; i < config_.max_entities; ++i) {
      edict_t *e = &edicts_[i];
      if (e->free) continue;
      const int isPlayer = i <= config_.max_clients ? 1 : 0;
      if (isPlayer && ClientLeft(*this, i)) continue;  // no client, nothing to send
      // Filled in place and taken off again if the game refuses the entity. The reference is good
      // only for this pass, since the next emplace_back may move the list.
      entity_state_s &state = next.entities.emplace_back();
      if (!game_.AddToFullPack(&state, i, e, client, hostFlags, isPlayer, pvs)) {
        next.entities.pop_back();
        continue;
      }

      const size_t sent = next.entities.size();
      // Equal numbers also clear the flag, as the walk would find the first of them and the search
      // finds the last.
      ascending = ascending && (sent < 2 || next.entities[sent - 2].number < state.number);
      const entity_state_s *from = previous.find(i);
      // An entity that was not in the last snapshot, such as one just come into view, is compared
      // with its baseline.
      if (!from) from = &baselines[static_cast<size_t>(i)];
      const int kind = Encoders::KindOf(state, isPlayer != 0);
      delta_s &delta = next.deltas.emplace_back(EntityDelta(*from, state));
      if (encoders.encode[kind])
        encoders.encode[kind](&delta, reinterpret_cast<const unsigned char *>(from),
                              reinterpret_cast<const unsigned char *>(&state));
      // Added for each entity kept, registered encoder or not, so entities, deltas and encoders
      // share one index.
      next.encoders.emplace_back(encoders.name[kind]);
    }
    currentPlayer = -1;

    // Starts from the last client data, so whatever the game leaves unwritten carries over.
    next.client = last.client;
    if (game_.UpdateClientData) game_.UpdateClientData(client, info.local_weapons ? 1 : 0, &next.client);
    next.has_weapons = info.local_weapons;
    // The buffer still holds weapons of an older snapshot, which would otherwise show through.
    std::fill(std::begin(next.weapons), std::end(next.weapons), weapon_data_s{});
    if (info.local_weapons && game_.GetWeaponData) game_.GetWeaponData(client, next.weapons);
    // The new snapshot becomes the last one, and the old one's buffers become the spare for the
    // next frame.
    std::swap(last, next);
    snapshotsAscending_[static_cast<size_t>(slot)] = ascending;
  }
}

}  // namespace vt::host
