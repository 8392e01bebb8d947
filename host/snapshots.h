#pragma once
// What the host sends its clients every frame: the entities each may see,
// its own client data and its predicted weapons, delta-encoded against the
// last snapshot through the game's encoders.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "delta_records.h"
#include "engine_funcs.h"

namespace vt::host {

// The entity fields the host's entity delta description carries, in order.
const std::vector<std::string> &EntityDeltaFields();
constexpr size_t kEntityDeltaFieldCount = 45;

// The names of a delta's fields: one list, shared by every delta.
struct DeltaFieldNames {
  size_t size() const { return EntityDeltaFields().size(); }
  const std::string &operator[](size_t field) const { return EntityDeltaFields()[field]; }
};

}  // namespace vt::host

// One delta of an entity: the fields of the description and whether each
// is sent. The host marks the fields whose values differ; the game's
// encoder may then mark or unmark any of them.
struct delta_s {
  vt::host::DeltaFieldNames names;
  std::array<bool, vt::host::kEntityDeltaFieldCount> sent{};
};

namespace vt::host {

// A delta of two entity states: every field that differs is marked sent.
delta_s EntityDelta(const entity_state_s &from, const entity_state_s &to);

// Fills the engine slots of the snapshot services: the audible set, the
// encoder registry, the client being encoded and the delta fields.
void InstallSnapshotServices(enginefuncs_t &engine);

struct ClientSnapshot {
  int frame = 0;                          // the frame it was built in (runFrame count)
  std::vector<entity_state_s> entities;   // in entity order, each as AddToFullPack filled it
  clientdata_s client{};
  bool has_weapons = false;               // the client predicts its weapons
  weapon_data_s weapons[MAX_WEAPON_DATA]{};
  // For every entity sent: the encoder that ran and the delta it left,
  // against the entity's state of the previous snapshot (its baseline when
  // it was not sent then).
  std::vector<std::string> encoders;
  std::vector<delta_s> deltas;
};

}  // namespace vt::host
