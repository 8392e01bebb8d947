// What each client is sent every frame: the entities it may see, its own
// client data and weapons, and the delta encoders' choices.
#include <cstring>

#include "delta_records.h"
#include "game_entry.h"
#include "player_fixture.h"

namespace {

// Fixture for tests that look at a client's outgoing data from two sides. Some call the game's
// exported functions directly with a local state to fill; others run a host frame and read what
// landed in host.snapshots, which is indexed by client slot. Every test calls Ready first, so a
// level and a connected client exist before entities are made or sent.
class NetworkedTest : public PlayerTest {
 protected:
  // The spawn spot is added before the client connects. The client takes slot 1, and its entity
  // number is 1 as well, which is why later checks use 1 for both.
  CBasePlayer *Ready() {
    StartLevel(0);
    AddSpot("info_player_start", "0 0 0");
    CBasePlayer *player = Connect(1, "ann");
    return player;
  }
  // A plain entity with a model, placed where the player may see it.
  edict_t *Thing(const char *model = "models/thing.mdl") {
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString("info_target");
    e->v.model = host.allocString(model);
    e->v.modelindex = 7;
    e->v.origin = Vector(100, 0, 0);
    return e;
  }
  // Searches one client's latest snapshot by entity number and gives null when the entity was left
  // out. The pointer leads into the snapshot itself, so use it before another frame is run.
  const entity_state_s *Sent(int slot, int number) {
    for (const auto &s : host.snapshots[static_cast<size_t>(slot)].entities)
      if (s.number == number) return &s;
    return nullptr;
  }
};

// Each row feeds one entity to AddToFullPack and compares the return value with the last column, 1
// for sent and 0 for left out. Rows differ from "plain" only in the fields that matter to them.
// For example, the three rows with flag 256 show that hostflags 4 drops the entity even when the
// client does not own it, while hostflags 1 drops it only when the client does.
TEST_F(NetworkedTest, EntitiesAClientMayNotHaveAreLeftOut) {
  CBasePlayer *player = Ready();
  edict_t *me = player->edict();
  const struct {
    const char *name;
    bool host_entity;
    int effects, flags, hostflags, group;
    bool visible, owned, sky;
    int sent;
  } cases[] = {
      {"plain", false, 0, 0, 0, 0, true, false, false, 1},
      {"hidden", false, EF_NODRAW, 0, 0, 0, true, false, false, 0},
      {"hidden host", true, EF_NODRAW, 0, 0, 0, true, false, false, 1},
      {"spectator", false, 0, FL_SPECTATOR, 0, 0, true, false, false, 0},
      {"out of sight", false, 0, 0, 0, 0, false, false, false, 0},
      {"sky camera out of sight", false, 0, 0, 0, 0, false, false, true, 1},
      {"skip marked, all", false, 0, 256, 4, 0, true, false, false, 0},
      {"skip marked, owned", false, 0, 256, 1, 0, true, true, false, 0},
      {"skip marked, not owned", false, 0, 256, 1, 0, true, false, false, 1},
      {"other group", false, 0, 0, 0, 2, true, false, false, 0},
  };
  for (const auto &c : cases) {
    // The host row has to test the client's own entity, so it reuses the player and gives it a
    // model; the other rows get a fresh entity.
    edict_t *e = c.host_entity ? me : Thing();
    if (c.host_entity) {
      e->v.model = host.allocString("models/player.mdl");
      e->v.modelindex = 3;
    }
    e->v.effects = c.effects;
    // The bits are added rather than assigned, so the player keeps the flags it already has when
    // it is the entity under test.
    e->v.flags |= c.flags;
    e->v.owner = c.owned ? me : nullptr;
    e->v.group_info = c.group;
    // Only the "other group" row sets groups: the entity gets 2 and the client 1, which share no
    // bit. In the other rows both stay 0.
    me->v.group_info = c.group ? 1 : 0;
    if (c.sky) e->v.classname = host.allocString("env_sky");
    // Answers false for the tested entity alone, and only in rows whose visible column is false;
    // any other entity counts as in sight.
    host.visibility = [&](const Vector &, const edict_t *t) { return t != e || c.visible; };
    unsigned char set = 0;
    entity_state_s state{};
    EXPECT_EQ(AddToFullPack(&state, host.indexOf(e), e, me, c.hostflags, c.host_entity, &set), c.sent) << c.name;
    EXPECT_EQ(host.groupMask, 0) << c.name << ": the trace group is left cleared";
    // The player must outlive the loop, so only the entities made for a row are freed.
    if (!c.host_entity) host.freeEntity(e);
    me->v.group_info = 0;
  }
  // No model: never sent.
  edict_t *bare = Thing("");
  entity_state_s state{};
  EXPECT_EQ(AddToFullPack(&state, host.indexOf(bare), bare, me, 0, 0, nullptr), 0);
}

TEST_F(NetworkedTest, EntityStateFlagsAndRounding) {
  CBasePlayer *player = Ready();
  edict_t *e = Thing();
  e->v.animtime = 1.23456f;
  entity_state_s state{};
  ASSERT_EQ(AddToFullPack(&state, host.indexOf(e), e, player->edict(), 0, 0, nullptr), 1);
  // The time is cut to thousandths, not rounded to the nearest: 1.23456 gives 1.234, where
  // rounding would give 1.235.
  EXPECT_FLOAT_EQ(state.animtime, 1.234f);
  EXPECT_EQ(state.eflags, 1) << "a still entity the game animates; no game object, so not living";

  e->v.velocity = Vector(0, 0, 5);
  AddToFullPack(&state, host.indexOf(e), e, player->edict(), 0, 0, nullptr);
  // The state still holds 1 from the call before, so a 0 here shows that the flags are written
  // anew for each call. A velocity on one axis is enough to end the still case.
  EXPECT_EQ(state.eflags, 0);

  // The player itself is a living creature.
  ASSERT_EQ(AddToFullPack(&state, 1, player->edict(), player->edict(), 0, 1, nullptr), 1);
  EXPECT_EQ(state.eflags, 2);
  EXPECT_EQ(state.health, 100);
  EXPECT_EQ(state.playerclass, 0);
}

// All fields are set before the single runFrame, because the snapshot is built during that frame.
// The checks then compare the entity states, the client data and the encoders' marks of slot 1
// with the values set here.
TEST_F(NetworkedTest, SnapshotsCarryThePlayerAndABeamFieldByField) {
  CBasePlayer *player = Ready();
  host.clientSlot(player->edict())->local_weapons = true;
  player->pev->flags |= FL_DUCKING;
  player->pev->velocity = Vector(1, 2, 3);
  player->pev->gait_sequence = 4;
  player->pev->friction = 0.5f;
  edict_t *beam = Thing("sprites/laserbeam.spr");
  beam->v.flags = 0x20000000;
  beam->v.rendermode = 1;  // entity to point
  beam->v.rendercolor = Vector(10, 20, 300.7f);
  beam->v.renderamt = 99.9f;
  beam->v.owner = player->edict();
  beam->v.angles = Vector(5, 6, 7);

  host.runFrame();
  ASSERT_EQ(host.snapshots.size(), 5u);
  const entity_state_s *me = Sent(1, 1);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->entity_type, 1);
  EXPECT_EQ(me->origin, player->pev->origin);
  EXPECT_EQ(me->velocity, Vector(1, 2, 3));
  EXPECT_EQ(me->usehull, 1);
  EXPECT_EQ(me->gaitsequence, 4);
  EXPECT_FLOAT_EQ(me->friction, 0.5f);
  EXPECT_EQ(me->modelindex, player->pev->modelindex);

  const entity_state_s *sentBeam = Sent(1, host.indexOf(beam));
  ASSERT_NE(sentBeam, nullptr);
  EXPECT_EQ(sentBeam->entity_type, 2);
  EXPECT_EQ(sentBeam->owner, 1) << "owned by a client";
  // Fractions are dropped, so 99.9 becomes 99. Colours also keep just their low eight bits: 300.7
  // becomes 300, and 300 & 0xFF is 44.
  EXPECT_EQ(sentBeam->renderamt, 99);
  EXPECT_EQ(sentBeam->rendercolor[0], 10);
  EXPECT_EQ(sentBeam->rendercolor[1], 20);
  EXPECT_EQ(sentBeam->rendercolor[2], 300 & 0xFF);
  EXPECT_EQ(sentBeam->angles, Vector(5, 6, 7));
  EXPECT_EQ(sentBeam->friction, 0) << "player fields stay empty for others";

  const auto &snap = host.snapshots[1];
  EXPECT_EQ(snap.client.origin, player->pev->origin);
  EXPECT_EQ(snap.client.health, 100);
  EXPECT_EQ(snap.client.flags, player->pev->flags);
  EXPECT_TRUE(snap.has_weapons);

  // The encoders' choices: the local player's origin never travels in its
  // entity delta; a kind-1 beam sends its start point, not its end point.
  for (size_t i = 0; i < snap.entities.size(); ++i) {
    // Entities, deltas and encoder names are parallel arrays, so one index describes one entity in
    // all three.
    const delta_s &d = snap.deltas[i];
    // Looks a field up by name. A name the delta does not hold also reads as not sent.
    auto sent = [&](const char *field) {
      for (size_t f = 0; f < d.names.size(); ++f)
        if (d.names[f] == field) return static_cast<bool>(d.sent[f]);
      return false;
    };
    if (snap.entities[i].number == 1) {
      EXPECT_EQ(snap.encoders[i], "Player_Encode");
      EXPECT_FALSE(sent("origin[0]"));
      EXPECT_TRUE(sent("velocity"));
    }
    if (snap.entities[i].number == host.indexOf(beam)) {
      EXPECT_EQ(snap.encoders[i], "Custom_Encode");
      EXPECT_TRUE(sent("origin[0]"));
      EXPECT_FALSE(sent("angles[0]"));
      EXPECT_FALSE(sent("skin"));
    }
  }
}

TEST_F(NetworkedTest, EncoderRulesAsATable) {
  Ready();
  // Builds the delta between the two states, lets the named encoder change its marks, and returns
  // the marks for origin[0] and angles[0]. A missing field gives -1, which matches no row, so it
  // cannot pass for an unsent one.
  const auto encode = [&](const char *name, const entity_state_s &from, const entity_state_s &to) {
    delta_s d = vt::host::EntityDelta(from, to);
    host.deltaEncoders.at(name)(&d, reinterpret_cast<const unsigned char *>(&from),
                                reinterpret_cast<const unsigned char *>(&to));
    auto at = [&](const char *field) {
      for (size_t f = 0; f < d.names.size(); ++f)
        if (d.names[f] == field) return static_cast<int>(d.sent[f]);
      return -1;
    };
    return std::make_pair(at("origin[0]"), at("angles[0]"));
  };
  entity_state_s from{}, to{};
  // Client numbers in currentPlayer count from 0 while entity numbers count from 1, so entity 5
  // belongs to client 4. That is why the row with current_player 4 loses its origin and the rows
  // with 0 do not count as the client's own entity.
  to.number = 5;
  // Origin and angles both differ from the zeroed from state, so both start out marked as changed.
  // A 0 in the table therefore means that the encoder took the mark away.
  to.origin = Vector(1, 1, 1);
  to.angles = Vector(2, 2, 2);
  const struct {
    const char *encoder;
    int current_player;  // the client being encoded
    float impact, start;
    int movetype, aiment, from_aiment, rendermode;
    int origin_sent, angles_sent;
  } cases[] = {
      {"Entity_Encode", 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {"Entity_Encode", 4, 0, 0, 0, 0, 0, 0, 0, 1},   // the client's own entity
      {"Entity_Encode", 0, 1, 1, 0, 0, 0, 0, 0, 0},   // a predicted projectile
      {"Player_Encode", 0, 1, 1, 0, 0, 0, 0, 1, 1},   // players ignore impact times
      {"Entity_Encode", 0, 0, 0, 12, 3, 3, 0, 0, 1},  // following an entity
      {"Custom_Encode", 0, 0, 0, 0, 0, 0, 0, 1, 1},   // beam kind 0: both points
      {"Custom_Encode", 0, 0, 0, 0, 0, 0, 1, 1, 0},   // kind 1: start point only
      {"Custom_Encode", 0, 0, 0, 0, 0, 0, 2, 0, 0},   // kind 2: neither
  };
  for (const auto &c : cases) {
    host.currentPlayer = c.current_player;
    to.impacttime = c.impact;
    to.starttime = c.start;
    to.movetype = c.movetype;
    to.aiment = c.aiment;
    // The following row uses 3 on both sides, so its attachment is unchanged and the origin is
    // dropped. A changed attachment is checked separately after the loop.
    from.aiment = c.from_aiment;
    to.rendermode = c.rendermode;
    EXPECT_EQ(encode(c.encoder, from, to), std::make_pair(c.origin_sent, c.angles_sent))
        << c.encoder << " " << c.current_player << " " << c.movetype << " " << c.rendermode;
  }
  host.currentPlayer = -1;
  // An attachment that changed sends the origin even when it did not move.
  from = to = entity_state_s{};
  to.aiment = 2;
  EXPECT_EQ(encode("Entity_Encode", from, to).first, 1);
}

TEST_F(NetworkedTest, VisibilityHullsAndConsistency) {
  CBasePlayer *player = Ready();
  unsigned char *pvs = nullptr, *pas = nullptr;
  player->pev->origin = Vector(0, 0, 100);
  player->pev->view_ofs = Vector(0, 0, 28);
  SetupVisibility(nullptr, player->edict(), &pvs, &pas);
  // The visibility origin is the eye position: 100 + 28 = 128. Ducking lowers it by 18 to 110,
  // though origin and view_ofs stay the same.
  EXPECT_EQ(host.pvsOrigin, Vector(0, 0, 128));
  player->pev->flags |= FL_DUCKING;
  SetupVisibility(nullptr, player->edict(), &pvs, &pas);
  EXPECT_EQ(host.pvsOrigin, Vector(0, 0, 110));

  // The nines let the checks tell written bounds from untouched ones. Hull 1 writes 18, and the
  // refused hull 3 must leave that 18 in place.
  float mins[3] = {9, 9, 9}, maxs[3] = {9, 9, 9};
  EXPECT_EQ(GetHullBounds(1, mins, maxs), 1);
  EXPECT_EQ(maxs[2], 18);
  EXPECT_EQ(GetHullBounds(3, mins, maxs), 0);
  EXPECT_EQ(maxs[2], 18) << "untouched";

  char message[256] = "";
  EXPECT_EQ(InconsistentFile(player->edict(), "models/a.mdl", message), 0);
  // The variable is defined only after the first call, so the same file is accepted without it and
  // reported once it is 1.
  console.defineEngineVariable("mp_consistency", "1");
  EXPECT_EQ(InconsistentFile(player->edict(), "models/a.mdl", message), 1);
  EXPECT_STREQ(message, "Server is enforcing file consistency for models/a.mdl\n");
}

TEST_F(NetworkedTest, WeaponDataSkipsIdsOutsideTheArray) {
  CBasePlayer *player = Ready();
  weapon_data_s data[MAX_WEAPON_DATA];
  // Filling the array with nonzero bytes proves that the zero ids below were written by the call
  // and were not there beforehand.
  std::memset(data, 0x7F, sizeof(data));
  EXPECT_EQ(GetWeaponData(player->edict(), data), 1);
  for (const auto &w : data) EXPECT_EQ(w.m_iId, 0);
  // A slot that holds no player is not read as one.
  edict_t *thing = AddSpot("info_player_start", "5 5 5");
  EXPECT_EQ(GetWeaponData(thing, data), 1);
  clientdata_s cd{};
  UpdateClientData(thing, 1, &cd);
  EXPECT_EQ(cd.m_iId, 0);
}

// Each entity's delta is against what the client was sent last: an entity
// that did not change sends nothing, one that was left out of the last
// snapshot is sent against its baseline again, and each client keeps its own.
TEST_F(NetworkedTest, DeltasAreAgainstWhatTheClientWasSentLast) {
  Ready();
  Connect(2, "bob");
  edict_t *still = Thing();
  edict_t *moving = Thing();
  edict_t *blinking = Thing();
  // Baselines are taken with all three entities at x = 100. Moving the blinking one to 300 has to
  // come afterwards, or it would match its baseline and the first frame would send no origin.
  host.createBaselines();
  blinking->v.origin.x = 300;  // away from its baseline
  // Keeps two kinds of silence apart: 0 means the entity was in the snapshot without its origin,
  // -1 that it was not in the snapshot at all.
  auto originSent = [&](int slot, const edict_t *e) -> int {
    const auto &snap = host.snapshots[static_cast<size_t>(slot)];
    for (size_t i = 0; i < snap.entities.size(); ++i)
      if (snap.entities[i].number == host.indexOf(e)) return snap.deltas[i].sent[1];  // origin[0]
    return -1;  // not sent
  };
  // Each row is one frame, and the order matters because a row is judged against those before it.
  // The moving entity goes from 100 to 150 and sends once, in the second frame. The blinking one
  // stays at 300 throughout, yet sends in the first and third frames, since its absence in the
  // second puts it back on its baseline of 100.
  struct Frame {
    float moving_x;
    bool blinking_hidden;
    int still, moving, blinking;  // origin[0] sent (1), not (0), entity left out (-1)
  } frames[] = {
      {100, false, 0, 0, 1},   // the first snapshot: against the baselines
      {150, true, 0, 1, -1},   // moved; left out
      {150, false, 0, 0, 1},   // unchanged since last sent; back, so against its baseline again
      {150, false, 0, 0, 0},
  };
  for (const Frame &f : frames) {
    moving->v.origin.x = f.moving_x;
    blinking->v.effects = f.blinking_hidden ? EF_NODRAW : 0;
    host.runFrame();
    // Both clients must show the same results. With one shared record, serving client 1 would
    // already mark the move to 150 as sent and client 2 would miss it.
    for (int slot : {1, 2}) {
      EXPECT_EQ(originSent(slot, still), f.still) << "frame " << host.frameCount << " client " << slot;
      EXPECT_EQ(originSent(slot, moving), f.moving) << "frame " << host.frameCount << " client " << slot;
      EXPECT_EQ(originSent(slot, blinking), f.blinking) << "frame " << host.frameCount << " client " << slot;
    }
  }
}

}  // namespace
