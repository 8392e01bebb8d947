// Networked state: what each client sees of the entities, of itself and of
// its weapons.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "delta_records.h"
#include "game_entry.h"
#include "player.h"
#include "arsenal.h"
#include "profile_hooks.h"
#include "util.h"
#include "weapons.h"

namespace {

// The trace group operation that keeps entities sharing a bit with the mask.
constexpr int kGroupOpAnd = 0;
#ifndef VT_OLDER_BASE
constexpr float kWeaponTimeFloor = -0.001f;

// A timer at -3.2 becomes -0.001 and one at 0.4 stays. Timers that ran out long ago therefore all
// read as one steady value instead of changing with every update.
float AtLeastFloor(float value) { return value < kWeaponTimeFloor ? kWeaponTimeFloor : value; }
#endif

// Only a slot that holds a player is read as one.
CBasePlayer *PlayerOfClient(const edict_t *e) {
  // An edict without private data has no game object behind it. The downcast is valid only after
  // IsPlayer has answered yes.
  if (!e || !e->private_data) return nullptr;
  auto *entity = static_cast<CBaseEntity *>(e->private_data);
  return entity->IsPlayer() ? static_cast<CBasePlayer *>(entity) : nullptr;
}

enum { FL_SKIP_LOCAL_HOST = 256, EF_SKY_CAMERA = 0x20000000 };
enum { FL_NO_PVS = 0x100000 };
enum { ENTITY_NORMAL = 1, ENTITY_BEAM = 2 };
enum { EFLAG_SLERP = 1, EFLAG_LIVING = 2 };
// Separate bits, tested with & in AddToFullPack, so one call may carry both.
enum { HOSTFLAG_SKIP_OWNED = 1, HOSTFLAG_SKIP_ALL_MARKED = 4 };
enum { OBS_IN_EYE = 4 };
constexpr float kDuckedEyeDrop = 18;

// A null edict becomes 0, which is also the world's index, so readers cannot tell "none" from the
// world.
int IndexOf(const edict_t *e) { return e ? g_engfuncs.index_of_edict(e) : 0; }

bool IsSkyCamera(const edict_t *e) { return std::strcmp(STRING(e->v.classname), "env_sky") == 0; }

#ifndef VT_OLDER_BASE
// The predicted weapon in hand and the ammunition the client shows with it.
// The older revision predicts nothing and never writes these.
void WriteWeaponState(CBasePlayer *player, clientdata_s *cd) {
  // The general-purpose fields from here on are an agreement with the client's prediction, which
  // must read each value from the same place. Moving one means changing both sides.
  cd->m_flNextAttack = player->m_flNextAttack;
  cd->fuser2 = player->m_flAmmoBurnTime;
  // The full-charge time on the weapon clock, which both sides count down; the
  // charge's start is a time of each side's own clock and is not handed over.
  cd->fuser3 = player->m_flAmmoChargeTime;
  cd->vuser1[0] = static_cast<float>(player->ammo_9mm);
  cd->vuser1[1] = static_cast<float>(player->ammo_357);
  cd->vuser1[2] = static_cast<float>(player->ammo_argrens);
  // Ammunition without a field of its own travels under another name: bolts as nails, buckshot as
  // shells, uranium as cells.
  cd->ammo_nails = player->ammo_bolts;
  cd->ammo_shells = player->ammo_buckshot;
  cd->ammo_rockets = player->ammo_rockets;
  cd->ammo_cells = player->ammo_uranium;
  cd->vuser2[0] = static_cast<float>(player->ammo_hornets);

  CBasePlayerWeapon *weapon = player->m_pActiveItem ? player->m_pActiveItem->GetWeaponPtr() : nullptr;
  // Only weapons whose timers count down are predicted. For any other the ammunition above is
  // still sent, but the weapon fields keep what the caller put there.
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
  // The id alone does not prove the class, and the cast to CRpg is valid only for that class, so
  // the classname is checked as well.
  if (info.id == WeaponId(WEAPON_RPG) && FClassnameIs(weapon->pev, "weapon_rpg")) {
    const auto *launcher = static_cast<const CRpg *>(weapon);
    cd->vuser2[1] = static_cast<float>(launcher->m_fSpotActive);
    cd->vuser2[2] = static_cast<float>(launcher->m_cActiveRockets);
  }
}
#endif

}  // namespace

// A stock spectator sees from where he is.
VT_REPLACEABLE bool SpectatorSeesFollowed() { return false; }

void SetupVisibility(edict_t *view, edict_t *client, unsigned char **pvs, unsigned char **pas) {
  // Both result pointers are written without further tests, so a missing one ends the call here.
  if (!client || !pvs || !pas) return;
  // The engine may name another entity to see from; otherwise the client's own eyes are used.
  edict_t *viewer = view ? view : client;
  // The viewer changes only if the profile allows it, the client is a player and his observed
  // target still exists. If any of these fails, the earlier choice stands.
  if (client->v.observer_target && SpectatorSeesFollowed())
    if (CBasePlayer *observer = PlayerOfClient(client))
      if (CBaseEntity *target = observer->m_hObservedTarget) viewer = target->edict();
  // Null sets tell the engine to leave nothing out for lack of visibility, so such a client is
  // offered entities from the whole map.
  if (client->v.flags & FL_NO_PVS) {
    *pvs = nullptr;
    *pas = nullptr;
    return;
  }
  Vector point;
  if (viewer->v.effects & EF_SKY_CAMERA) {
    // An entity with the effect bit that is not an env_sky leaves the caller's pointers as they
    // came in.
    if (!IsSkyCamera(viewer)) return;
    point = viewer->v.origin;
  } else {
    point = viewer->v.origin + viewer->v.view_ofs;
    // For an origin at height 100 and an eye offset of 12, a ducking viewer sees from 94 instead
    // of 112.
    if (viewer->v.flags & FL_DUCKING) point.z -= kDuckedEyeDrop;
  }
  *pvs = g_engfuncs.set_fat_pvs(&point.x);
  *pas = g_engfuncs.set_fat_pas(&point.x);
}

void UpdateClientData(const edict_t *e, int send_weapons, struct clientdata_s *cd) {
  if (!e || !e->private_data || !cd) return;
  const entvars_t *own = &e->v;
  // Two views are kept from here on: `source` is whose state is shown and `own` is the client
  // himself. They differ only for a spectator looking through another's eyes.
  const edict_t *source = e;
  if (own->observer_mode == OBS_IN_EYE) {
    CBasePlayer *observer = PlayerOfClient(e);
    CBaseEntity *target = observer ? static_cast<CBaseEntity *>(observer->m_hObservedTarget) : nullptr;
    // If the watched target has gone, the client falls back to his own state.
    if (target) source = target->edict();
  }
  const entvars_t *v = &source->v;

  cd->origin = v->origin;
  cd->velocity = v->velocity;
  // The name is turned into a model index, and 0 stands for no view model.
  cd->viewmodel = v->viewmodel ? g_engfuncs.model_index(STRING(v->viewmodel)) : 0;
  cd->punchangle = v->punchangle;
  cd->flags = v->flags;
  cd->waterlevel = v->waterlevel;
  cd->watertype = v->watertype;
  cd->view_ofs = v->view_ofs;
  cd->health = v->health;
  cd->bInDuck = v->in_duck;
  cd->weapons = v->weapons;
  cd->flTimeStepSound = v->step_time;
  cd->flDuckTime = v->duck_time;
  cd->flSwimTime = v->swim_time;
  cd->waterjumptime = UTIL_WholeNumber(v->teleport_time);
  cd->maxspeed = v->client_max_speed;
  cd->fov = v->fov;
  cd->weaponanim = v->weapon_anim;
  cd->pushmsec = v->push_time;
  // Taken from the client and not from the source, or a spectator would be told the observer mode
  // of the player he is watching.
  cd->iuser1 = own->observer_mode;
  cd->iuser2 = own->observer_target;
  const char *physics = g_engfuncs.physics_info_string(e);
  // Cuts the string to the field and always ends it, and a null from the engine becomes an empty
  // string.
  std::snprintf(cd->physinfo, sizeof(cd->physinfo), "%s", physics ? physics : "");

#ifndef VT_OLDER_BASE
  // Looked up from the source, so a spectator in a player's eyes receives that player's weapon and
  // ammunition.
  CBasePlayer *player = PlayerOfClient(source);
  if (send_weapons && player) WriteWeaponState(player, cd);
#endif
}

int AddToFullPack(struct entity_state_s *state, int e, edict_t *ent, edict_t *host, int hostflags,
                  int player, unsigned char *set) {
  // Returning 0 leaves the entity out of this client's update, and 1 sends it. Until the last test
  // below has passed, the state is not touched.
  if (!state || !ent || !host) return 0;
  const bool isHost = ent == host;
  // The host's own entity is exempt from this and the visibility and spectator tests, since a
  // client must receive himself even when nobody else may see him.
  if ((ent->v.effects & EF_NODRAW) && !isHost) return 0;
  // Without a model there is nothing to draw; this holds even for the host.
  if (!ent->v.modelindex || !STRING(ent->v.model)[0]) return 0;
  if ((ent->v.flags & FL_SPECTATOR) && !isHost) return 0;
  // The sky camera is sent wherever it stands, because it usually lies outside the set computed
  // for the player's eyes.
  if (!isHost && !g_engfuncs.check_visibility(ent, set) && !IsSkyCamera(ent)) return 0;
  // A marked entity is withheld from everyone under the second host flag, but only from its owner
  // under the first, so other clients still receive it.
  if ((ent->v.flags & FL_SKIP_LOCAL_HOST) &&
      ((hostflags & HOSTFLAG_SKIP_ALL_MARKED) || ((hostflags & HOSTFLAG_SKIP_OWNED) && ent->v.owner == host)))
    return 0;
  if (host->v.group_info) {
    UTIL_SetGroupTrace(host->v.group_info, kGroupOpAnd);
    // Two groups are apart only when both are set and share no bit. With a host of 1, an entity of
    // 2 is dropped, while 3 or 0 is still sent.
    const bool apart = ent->v.group_info && !(ent->v.group_info & host->v.group_info);
    // Undone before the possible return, so the group trace does not leak into the next entity.
    UTIL_UnsetGroupTrace();
    if (apart) return 0;
  }

  // Clears what was left by earlier use, so fields skipped below, such as health for a non-player,
  // read 0 and the eflags start empty.
  std::memset(state, 0, sizeof(*state));
  const entvars_t &v = ent->v;
  state->entity_type = (v.flags & FL_CUSTOMENTITY) ? ENTITY_BEAM : ENTITY_NORMAL;
  state->number = e;
  state->origin = v.origin;
  state->angles = v.angles;
  state->modelindex = v.modelindex;
  state->sequence = v.sequence;
  state->frame = v.frame;
  state->colormap = v.colormap;
  state->skin = static_cast<int16_t>(v.skin);
  state->solid = static_cast<int16_t>(v.solid);
  state->effects = v.effects;
  state->scale = v.scale;
  // Asks the client to smooth animated things that are standing still. Players and anything with a
  // velocity are excluded.
  if (!player && v.animtime != 0 && v.velocity == Vector(0, 0, 0)) state->eflags |= EFLAG_SLERP;
  state->rendermode = v.rendermode;
  state->renderamt = UTIL_WholeNumber(v.renderamt);
  state->rendercolor[0] = static_cast<uint8_t>(UTIL_WholeNumber(v.rendercolor.x));
  state->rendercolor[1] = static_cast<uint8_t>(UTIL_WholeNumber(v.rendercolor.y));
  state->rendercolor[2] = static_cast<uint8_t>(UTIL_WholeNumber(v.rendercolor.z));
  state->renderfx = v.renderfx;
  state->movetype = v.movetype;
  // Reduced to whole milliseconds, so differences too small to matter do not make the field count
  // as changed.
  state->animtime = static_cast<float>(UTIL_WholeNumber(v.animtime * 1000.0f)) / 1000.0f;
  state->framerate = v.framerate;
  state->body = v.body;
  for (int i = 0; i < 4; ++i) state->controller[i] = v.controller[i];
  state->blending[0] = v.blending[0];
  state->blending[1] = v.blending[1];
  state->velocity = v.velocity;
  state->mins = v.mins;
  state->maxs = v.maxs;
  state->aiment = IndexOf(v.aiment);
  const int owner = IndexOf(v.owner);
  // Only clients are passed on as owners. On a server for 16, owner 5 stays 5, while a monster at
  // index 40 becomes 0.
  state->owner = owner >= 1 && owner <= gpGlobals->max_clients ? owner : 0;
  if (player) {
    state->friction = v.friction;
    state->gravity = v.gravity;
    state->health = UTIL_WholeNumber(v.health);
    // Holds the flag's bit and not 1, so test it for nonzero.
    state->spectator = v.flags & FL_SPECTATOR;
    state->weaponmodel = v.weaponmodel ? g_engfuncs.model_index(STRING(v.weaponmodel)) : 0;
    state->gaitsequence = v.gait_sequence;
    state->basevelocity = v.basevelocity;
    // Matches the hull numbers of GetHullBounds: 0 standing, 1 ducked.
    state->usehull = (v.flags & FL_DUCKING) ? 1 : 0;
  } else {
    state->playerclass = v.class_marker;
  }
  state->onground = IndexOf(v.groundentity);
  state->startpos = v.start_position;
  state->endpos = v.end_position;
  state->impacttime = v.impact_time;
  state->starttime = v.start_time;

  CBaseEntity *object = ObjectOf(ent);
  const int kind = object ? object->Classify() : 0;
  // An object that classifies as neither nothing nor a machine counts as living. An edict without
  // a game object never does.
  if (object && kind != CLASS_NONE && kind != CLASS_MACHINE)
    state->eflags |= EFLAG_LIVING;
  else
    state->eflags &= ~EFLAG_LIVING;
  return 1;
}

// Fills the starting state against which an entity's first changes are measured. The closer it is
// to what will really be sent, the less has to travel.
void CreateBaseline(int player, int eindex, struct entity_state_s *baseline, edict_t *entity,
                    int player_model_index, float *player_mins, float *player_maxs) {
  if (!baseline || !entity) return;
  const entvars_t &v = entity->v;
  baseline->origin = v.origin;
  baseline->angles = v.angles;
  baseline->frame = v.frame;
  baseline->skin = static_cast<int16_t>(v.skin);
  // Keeps the low eight bits, so 261 would be stored as 5.
  baseline->rendermode = v.rendermode & 0xFF;
  baseline->renderamt = UTIL_WholeNumber(v.renderamt) & 0xFF;
  baseline->rendercolor[0] = static_cast<uint8_t>(UTIL_WholeNumber(v.rendercolor.x));
  baseline->rendercolor[1] = static_cast<uint8_t>(UTIL_WholeNumber(v.rendercolor.y));
  baseline->rendercolor[2] = static_cast<uint8_t>(UTIL_WholeNumber(v.rendercolor.z));
  baseline->renderfx = v.renderfx & 0xFF;
  // A player slot may still be empty at this point, so its model, hull and movement come from the
  // arguments and fixed defaults, not from the entity.
  if (player) {
    if (player_mins) baseline->mins = Vector(player_mins);
    if (player_maxs) baseline->maxs = Vector(player_maxs);
    // A player's colours are looked up by his slot, which is his entity index.
    baseline->colormap = eindex;
    baseline->modelindex = player_model_index;
    baseline->friction = 1.0f;
    baseline->movetype = MOVETYPE_WALK;
    baseline->scale = v.scale;
    baseline->solid = SOLID_SLIDEBOX;
    baseline->framerate = 1.0f;
    baseline->gravity = 1.0f;
  } else {
    baseline->mins = v.mins;
    baseline->maxs = v.maxs;
    baseline->colormap = 0;
    baseline->modelindex = v.modelindex;
    baseline->movetype = v.movetype;
    baseline->scale = v.scale;
    baseline->solid = static_cast<int16_t>(v.solid);
    baseline->framerate = v.framerate;
    baseline->gravity = v.gravity;
  }
}

namespace {

// Field indexes of one encoder, looked up once per process.
struct DeltaFields {
  // Set at the first attempt even if a name is missing. Such a field keeps a negative index, which
  // Mark skips, and is not searched for again.
  bool found = false;
  int origin[3] = {-1, -1, -1};
  int angles[3] = {-1, -1, -1};
  int skin = -1, sequence = -1, animtime = -1;

  // Encoders run for every entity in every update, so the search by name happens only once. The
  // indexes belong to one encoder's field list and must not be used with another's.
  void Find(delta_s *delta, bool custom) {
    if (found) return;
    found = true;
    static const char *const kOrigin[] = {"origin[0]", "origin[1]", "origin[2]"};
    static const char *const kAngles[] = {"angles[0]", "angles[1]", "angles[2]"};
    for (int i = 0; i < 3; ++i) {
      origin[i] = g_engfuncs.delta_find_field(delta, kOrigin[i]);
      angles[i] = g_engfuncs.delta_find_field(delta, kAngles[i]);
    }
    if (custom) {
      skin = g_engfuncs.delta_find_field(delta, "skin");
      sequence = g_engfuncs.delta_find_field(delta, "sequence");
      animtime = g_engfuncs.delta_find_field(delta, "animtime");
    }
  }
};

// The engine has already compared the two states when an encoder runs. This overrides its verdict
// for one field, forcing it in or leaving it out.
void Mark(delta_s *delta, int field, bool send) {
  if (field < 0) return;
  if (send)
    g_engfuncs.delta_set_field_by_index(delta, field);
  else
    g_engfuncs.delta_unset_field_by_index(delta, field);
}
void MarkAll(delta_s *delta, const int (&fields)[3], bool send) {
  for (int field : fields) Mark(delta, field, send);
}

// One cache for each registered encoder, because the same field name may have a different index in
// each list.
DeltaFields gEntityFields, gPlayerFields, gCustomFields;

void EncodeEntityOrPlayer(DeltaFields &fields, delta_s *delta, const entity_state_s *from,
                          const entity_state_s *to, bool checkImpact) {
  fields.Find(delta, false);
  // Entity numbers start at 1 and player numbers at 0, so entity 1 is player 0. A client's own
  // origin already reaches him through UpdateClientData.
  if (to->number - 1 == g_engfuncs.current_player()) MarkAll(delta, fields.origin, false);
  // With both times set, the client can work out the position from the start and end points, so
  // origin and angles need not be sent.
  if (checkImpact && to->impacttime != 0 && to->starttime != 0) {
    MarkAll(delta, fields.origin, false);
    MarkAll(delta, fields.angles, false);
  }
  // A follower is placed at the entity it is attached to, so its origin is left out. When the
  // attachment changes otherwise, say from 5 to 0, the origin is forced in, even if a test above
  // had dropped it.
  if (to->movetype == MOVETYPE_FOLLOW && to->aiment != 0)
    MarkAll(delta, fields.origin, false);
  else if (to->aiment != from->aiment)
    MarkAll(delta, fields.origin, true);
}

}  // namespace

void Entity_Encode(delta_s *delta, const unsigned char *from, const unsigned char *to) {
  EncodeEntityOrPlayer(gEntityFields, delta, reinterpret_cast<const entity_state_s *>(from),
                       reinterpret_cast<const entity_state_s *>(to), true);
}

void Player_Encode(delta_s *delta, const unsigned char *from, const unsigned char *to) {
  EncodeEntityOrPlayer(gPlayerFields, delta, reinterpret_cast<const entity_state_s *>(from),
                       reinterpret_cast<const entity_state_s *>(to), false);
}

void Custom_Encode(delta_s *delta, const unsigned char *fromBytes, const unsigned char *toBytes) {
  const auto *from = reinterpret_cast<const entity_state_s *>(fromBytes);
  const auto *to = reinterpret_cast<const entity_state_s *>(toBytes);
  gCustomFields.Find(delta, true);
  // The low four bits tell the kind of beam, and the rest is masked off: 0x12 is kind 2.
  const int kind = to->rendermode & 0x0F;
  // Together the three tests leave kind 0 its origin and angles, kind 1 its origin, skin and
  // sequence, kind 2 only skin and sequence, and higher kinds none of them.
  if (kind >= 2) MarkAll(delta, gCustomFields.origin, false);
  if (kind != 0) MarkAll(delta, gCustomFields.angles, false);
  if (kind != 1 && kind != 2) {
    Mark(delta, gCustomFields.skin, false);
    Mark(delta, gCustomFields.sequence, false);
  }
  // Animation time is sent only when its whole number changes; movement within the same whole
  // number is held back.
  if (UTIL_WholeNumber(to->animtime) == UTIL_WholeNumber(from->animtime)) Mark(delta, gCustomFields.animtime, false);
}

void RegisterEncoders() {
  // The engine's delta description selects an encoder by these strings, so they must match it
  // exactly whatever the functions are called.
  g_engfuncs.delta_add_encoder("Entity_Encode", Entity_Encode);
  g_engfuncs.delta_add_encoder("Custom_Encode", Custom_Encode);
  g_engfuncs.delta_add_encoder("Player_Encode", Player_Encode);
}
int GetWeaponData(edict_t *client, struct weapon_data_s *info) {
  // Cleared before anything else, so ids the player does not carry read as zero and not as a
  // leftover from an earlier call. The caller must supply room for MAX_WEAPON_DATA entries.
  std::memset(info, 0, sizeof(weapon_data_s) * MAX_WEAPON_DATA);
#ifndef VT_OLDER_BASE  // the older revision hands nothing over to prediction
  CBasePlayer *player = PlayerOfClient(client);
  if (!player) return 1;
  // Each inventory slot holds a linked list of items, so both loops are needed to reach every
  // weapon carried.
  for (CBasePlayerItem *list : player->m_rgpPlayerItems) {
    for (CBasePlayerItem *item = list; item; item = item->m_pNext) {
      CBasePlayerWeapon *weapon = item->GetWeaponPtr();
      if (!weapon || !weapon->UseDecrement()) continue;
      ItemInfo ii{};
      weapon->GetItemInfo(&ii);
      // The array holds 32 entries: any other id has no place in it.
      if (ii.id < 0 || ii.id >= MAX_WEAPON_DATA) continue;
      // The weapon's id is its place in the array, not the order of the inventory, so the client
      // can find an entry directly.
      weapon_data_s &data = info[ii.id];
      data.m_iId = ii.id;
      data.m_iClip = weapon->m_iClip;
      // The timers are floored so that an idle weapon's entry stops changing once they have run
      // out.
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
#endif
  return 1;
}

void CmdStart(const edict_t *client, const struct usercmd_s *cmd, unsigned int random_seed) {
  CBasePlayer *player = PlayerOfClient(client);
  if (!player) return;
  // Opened here and closed by CmdEnd, so that all traces during this one command respect the
  // player's group. The two calls must stay paired.
  if (player->pev->group_info) UTIL_SetGroupTrace(player->pev->group_info, kGroupOpAnd);
  // The client predicts with the same seed, which lets both sides arrive at the same random
  // results for one command.
  player->m_iRandomSeed = static_cast<int>(random_seed);
}

void CmdEnd(const edict_t *client) {
  CBasePlayer *player = PlayerOfClient(client);
  if (player && player->pev->group_info) UTIL_UnsetGroupTrace();
}
int ConnectionlessPacket(const struct netadr_s *from, const char *args, char *response,
                         int *response_size) {
  // Size 0 tells the engine that there is no reply to send.
  if (response_size) *response_size = 0;
  return 0;
}

// Player movement hulls: standing, ducked and point.
int GetHullBounds(int hull, float *mins, float *maxs) {
  // Indexed by hull number together with kMaxs. Measured from the centre, standing runs from -36
  // to 36, 72 units in all, and ducked is half of that.
  static const Vector kMins[3] = {{-16, -16, -36}, {-16, -16, -18}, {0, 0, 0}};
  static const Vector kMaxs[3] = {{16, 16, 36}, {16, 16, 18}, {0, 0, 0}};
  // For an unknown hull the caller's arrays stay untouched, so the result must be checked before
  // they are read.
  if (hull < 0 || hull > 2) return 0;
  std::memcpy(mins, &kMins[hull], sizeof(Vector));
  std::memcpy(maxs, &kMaxs[hull], sizeof(Vector));
  return 1;
}

void CreateInstancedBaselines() {}
int InconsistentFile(const edict_t *player, const char *filename, char *disconnect_message) {
  // 0 lets the player stay despite the differing file; only a setting of exactly 1 has him
  // disconnected with the message below.
  if (g_engfuncs.cvar_float("mp_consistency") != 1) return 0;
  // The engine's message buffer holds 256 bytes.
  if (disconnect_message)
    std::snprintf(disconnect_message, 256, "Server is enforcing file consistency for %s\n", filename ? filename : "");
  return 1;
}
int AllowLagCompensation() { return 1; }
