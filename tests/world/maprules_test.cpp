// Map rule entities on maps loaded by the host, fired as a map's buttons and
// relays fire them, with real players connected.
#include <cstring>
#include <string>
#include <vector>

#include "player_map_fixture.h"
#include "weapons.h"

extern "C" {
void game_score(entvars_t *pev);
void game_end(entvars_t *pev);
void game_text(entvars_t *pev);
void game_team_master(entvars_t *pev);
void game_team_set(entvars_t *pev);
void game_zone_player(entvars_t *pev);
void game_player_hurt(entvars_t *pev);
void game_counter(entvars_t *pev);
void game_counter_set(entvars_t *pev);
void game_player_equip(entvars_t *pev);
void game_player_team(entvars_t *pev);
void weapon_glock(entvars_t *pev);
void ammo_9mmclip(entvars_t *pev);
void multisource(entvars_t *pev);
void info_target(entvars_t *pev);
}

namespace {

// Besides the rules this holds what they work with: the items game_player_equip creates by
// classname and the multisource that serves as a master.
const NamedFactory kRuleFactories[] = {
    {"game_score", game_score},
    {"game_end", game_end},
    {"game_text", game_text},
    {"game_team_master", game_team_master},
    {"game_team_set", game_team_set},
    {"game_zone_player", game_zone_player},
    {"game_player_hurt", game_player_hurt},
    {"game_counter", game_counter},
    {"game_counter_set", game_counter_set},
    {"game_player_equip", game_player_equip},
    {"game_player_team", game_player_team},
    {"weapon_glock", weapon_glock},
    {"ammo_9mmclip", ammo_9mmclip},
    {"multisource", multisource},
    {"info_target", info_target},
};

// Tests load a map as text, connect players and fire entities by name. Listeners write each use
// they get into ToggleFixture::gUses, a log shared by the whole test, so its size is a running
// total until a test clears it.
class MapRulesTest : public PlayerMapTest {
 protected:
  void SetUp() override {
    PlayerMapTest::SetUp();
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kRuleFactories, name); };
    // The box of the zone entity: 64 units to each side of its origin and 128 high.
    host.brushModels["*1"] = {Vector(-64, -64, 0), Vector(64, 64, 128)};
  }

  // The activator is passed as the caller too. The zone test relies on this when it expects ann as
  // the caller.
  static void Fire(const char *name, CBaseEntity *activator, USE_TYPE type = USE_TOGGLE, float value = 0) {
    FireTargets(name, activator, activator, type, value);
  }

  // With several messages, client ends up with the receiver of the last one. It is left alone when
  // none was sent.
  std::vector<vt::host::DecodedMessage> TextMessages(int *client = nullptr) const {
    std::vector<vt::host::DecodedMessage> out;
    for (const auto &m : messages.messages) {
      auto d = messages.decode(m);
      if (d.name != "text message") continue;
      if (client) *client = m.client;
      out.push_back(d);
    }
    return out;
  }
};

TEST_F(MapRulesTest, ScoreCountsOnlyPlayersAndKeepsTotalsAboveZeroUnlessAllowed) {
  Load(R"(
{ "classname" "game_score" "targetname" "win" "points" "3" }
{ "classname" "game_score" "targetname" "lose" "points" "-5" }
{ "classname" "game_score" "targetname" "owe" "points" "-5" "spawnflags" "1" }
)");
  CBasePlayer *ann = Connect(1, "ann");
  // A bare entity on a slot of its own, which lets a rule run with an activator that is not a
  // player.
  CBaseEntity *plain = GetClassPtr(reinterpret_cast<CBaseEntity *>(&host.createEntity()->v));  // no player

  // The score runs on from step to step: 3, still 3 for the non-player, then 3 - 5 held at 0, then
  // -5 where spawnflag 1 allows it, then -5 + 3 = -2. A null activator stands for ann.
  const struct {
    const char *name;
    CBaseEntity *activator;
    float frags;
  } kSteps[] = {
      {"win", nullptr, 3}, {"win", plain, 3}, {"lose", nullptr, 0}, {"owe", nullptr, -5}, {"win", nullptr, -2},
  };
  for (const auto &s : kSteps) {
    Fire(s.name, s.activator ? s.activator : ann);
    EXPECT_EQ(ann->pev->frags, s.frags) << s.name;
  }
}

TEST_F(MapRulesTest, CounterFiresAtItsLimitAndStartsAgainWhenAsked) {
  Load(R"(
{ "classname" "game_counter" "targetname" "count" "frags" "0" "health" "3" "target" "done" "spawnflags" "2" }
{ "classname" "game_counter" "targetname" "once" "frags" "1" "health" "0" "target" "done" "spawnflags" "1" }
{ "classname" "game_counter_set" "targetname" "preset" "frags" "2" "target" "count" }
)");
  CUseRecorder *done = Listener("done");
  CBasePlayer *ann = Connect(1, "ann");
  // On and toggle add one, off takes one away and a set use stores its value cut to a whole
  // number, 2.9 to 2. "count" starts at 0 with a limit of 3, and spawnflag 2 puts it back to 0
  // when it fires. The fired column is the total so far.
  const struct {
    const char *name;
    USE_TYPE type;
    float value;
    float count;  // frags of "count" afterwards
    size_t fired;
  } kSteps[] = {
      {"count", USE_ON, 0, 1, 0},    {"count", USE_TOGGLE, 0, 2, 0}, {"count", USE_ON, 0, 0, 1},  // hit: back to 0
      {"count", USE_OFF, 0, -1, 1},  {"count", USE_SET, 2.9f, 2, 1}, {"count", USE_ON, 0, 0, 2},
      {"preset", USE_TOGGLE, 0, 2, 2},                                                            // sets it to 2
      {"count", USE_ON, 0, 0, 3},
  };
  for (const auto &s : kSteps) {
    Fire(s.name, ann, s.type, s.value);
    EXPECT_EQ(Named("count")->v.frags, s.count) << s.name << " " << s.type;
    EXPECT_EQ(ToggleFixture::gUses.size(), s.fired) << s.name << " " << s.type;
  }
  for (const UseRecord &use : ToggleFixture::gUses) {
    EXPECT_EQ(use.used, done);
    EXPECT_EQ(use.type, USE_TOGGLE);
  }
  // Counting down works as well: 1 - 1 reaches the limit of 0, which makes the fourth use.
  // Spawnflag 1 then removes the counter.
  Fire("once", ann, USE_OFF);
  EXPECT_EQ(ToggleFixture::gUses.size(), 4u);
  EXPECT_TRUE(Removed("once"));
}

TEST_F(MapRulesTest, TextGoesToTheActivatorOrEveryoneAndIsCutToWhatAClientTakes) {
  // Longer than the 511 characters that are expected to arrive.
  const std::string longText(600, 'x');
  Load(R"(
{ "classname" "game_text" "targetname" "one" "message" "Hello" "channel" "3" "x" "-1" "y" "0.25" "effect" "2"
  "color" "255 128 0 200" "color2" "1 2 3" "fadein" "0.5" "fadeout" "1" "holdtime" "2" "fxtime" "0.25" }
{ "classname" "game_text" "targetname" "all" "message" ")" + longText + R"(" "spawnflags" "1" }
)");
  CBasePlayer *ann = Connect(1, "ann");
  Connect(2, "bob");
  // Connecting players may send messages of its own, so the record starts empty here.
  messages.clear();

  Fire("one", ann);
  // No client has this number, so a missing message can't pass for one sent to slot 1.
  int client = -1;
  auto sent = TextMessages(&client);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(client, 1);
  const auto &t = sent[0];
  EXPECT_TRUE(t.complete && t.unread == 0) << t.describe();
  EXPECT_EQ(t.integer("channel"), 3);
  // Positions are sent as fixed point with 8192 to the unit: -1 becomes -8192 and 0.25 becomes
  // 2048. The times below use 256 to the second, so 0.5 s is 128 and 2 s is 512.
  EXPECT_EQ(t.integer("x"), -8192);
  EXPECT_EQ(t.integer("y"), 2048);
  EXPECT_EQ(t.integer("effect"), 2);
  EXPECT_EQ(t.integer("r1"), 255);
  EXPECT_EQ(t.integer("g1"), 128);
  EXPECT_EQ(t.integer("b1"), 0);
  EXPECT_EQ(t.integer("a1"), 200);
  EXPECT_EQ(t.integer("b2"), 3);
  // "color2" has three numbers in the map, and the absent fourth reads as 0.
  EXPECT_EQ(t.integer("a2"), 0);
  EXPECT_EQ(t.integer("fadein"), 128);
  EXPECT_EQ(t.integer("holdtime"), 512);
  EXPECT_EQ(t.integer("fxtime"), 64);
  EXPECT_EQ(t.text("text"), "Hello");

  // A monster using it shows nobody anything.
  messages.clear();
  Fire("one", GetClassPtr(reinterpret_cast<CBaseEntity *>(&host.createEntity()->v)));
  EXPECT_TRUE(TextMessages().empty());

  // Spawnflag 1 sends to everyone and needs no activator. Two players are connected, so two
  // messages are expected.
  Fire("all", nullptr);
  sent = TextMessages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].text("text"), std::string(511, 'x'));
}

TEST_F(MapRulesTest, EndFinishesADeathmatchAndMastersGateTheRules) {
  Load(R"(
{ "classname" "multisource" "targetname" "gate" }
{ "classname" "game_end" "targetname" "gated_end" "master" "gate" }
{ "classname" "game_end" "targetname" "end" }
)",
       1);
  CBasePlayer *ann = Connect(1, "ann");
  // The gated end is fired first, while the flag is still 0. After the plain end it would be 1
  // whatever the gate had decided.
  Fire("gated_end", ann);
  EXPECT_EQ(g_fGameOver, 0);
  Fire("end", ann);
  EXPECT_EQ(g_fGameOver, 1);
}

TEST_F(MapRulesTest, EquipGivesEveryItemItsCountOnTouchOrUse) {
  Load(R"(
{ "classname" "game_player_equip" "targetname" "kit" "weapon_glock" "1" "ammo_9mmclip" "2" "ammo_9mmclip#1" "1" }
{ "classname" "game_player_equip" "targetname" "locker" "ammo_9mmclip" "0" "spawnflags" "1" }
{ "classname" "game_player_equip" "targetname" "crowd" "info_target" "100000" "spawnflags" "1" }
)");
  // This registers the pistol and its ammo type. Without it the lookup of "9mm" below has no entry
  // to find.
  UTIL_PrecacheOtherWeapon("weapon_glock");
  CBasePlayer *ann = Connect(1, "ann");
  const int index = ann->GetAmmoIndex("9mm");
  CBaseEntity *kit = CBaseEntity::Instance(Named("kit"));
  ASSERT_NE(kit, nullptr);
  kit->Touch(ann);
  EXPECT_TRUE(ann->pev->weapons & (1 << WEAPON_GLOCK));
  // An unknown ammo name has no valid index, so the test stops here before using it on the array.
  ASSERT_GT(index, 0);
  const int afterKit = ann->m_rgAmmo[index];
  // The suffix in "ammo_9mmclip#1" lets a map name the same item twice, so the kit gives 2 + 1 = 3
  // clips of 17 rounds, 51 in all.
  EXPECT_EQ(afterKit, 3 * 17) << "the pistol's own rounds go into its clip";

  // Use only: a touch gives nothing, a use gives one clip (a count below 1 is 1).
  CBaseEntity *locker = CBaseEntity::Instance(Named("locker"));
  locker->Touch(ann);
  EXPECT_EQ(ann->m_rgAmmo[index], afterKit);
  Fire("locker", ann);
  EXPECT_EQ(ann->m_rgAmmo[index], afterKit + 17);

  // A count beyond 255 gives 255: a mapper's huge count would otherwise make
  // one use create entities until the level has no room.
  Fire("crowd", ann);
  int targets = 0;
  // The map itself holds no info_target, so each one found was created by the crowd entity.
  for (CBaseEntity *e = nullptr; (e = UTIL_FindEntityByClassname(e, "info_target")) != nullptr;) ++targets;
  EXPECT_EQ(targets, 255);

  // The item and ammo tables are static and outlive the test. They are cleared together with the
  // index counter, because a counter that disagreed with the tables would give the next
  // registration a wrong slot.
  std::memset(CBasePlayerItem::ItemInfoArray, 0, sizeof(CBasePlayerItem::ItemInfoArray));
  std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
  giAmmoIndex = 0;
}

TEST_F(MapRulesTest, HurtHealsOrHarmsPlayersAndTeamMasterPassesAnyTeamOnlyWhileNoneIsSet) {
  Load(R"(
{ "classname" "game_player_hurt" "targetname" "hurt" "dmg" "30" "target" "after" }
{ "classname" "game_player_hurt" "targetname" "heal" "dmg" "-20" "spawnflags" "1" }
{ "classname" "game_team_master" "targetname" "team" "teamindex" "0" "spawnflags" "2" "triggerstate" "1" "target" "matched" }
{ "classname" "game_team_set" "targetname" "clear" "target" "team" "spawnflags" "2" }
)");
  CUseRecorder *after = Listener("after");
  CUseRecorder *matched = Listener("matched");
  CBasePlayer *ann = Connect(1, "ann");
  // 100 - 30 leaves 70, and a damage of -20 then brings it to 90. Spawnflag 1 makes the healing
  // entity remove itself after its use.
  Fire("hurt", ann);
  EXPECT_EQ(ann->pev->health, 70);
  ASSERT_EQ(ToggleFixture::gUses.size(), 1u);
  EXPECT_EQ(ToggleFixture::gUses[0].used, after);
  Fire("heal", ann);
  EXPECT_EQ(ann->pev->health, 90);
  EXPECT_TRUE(Removed("heal"));

  // Emptied so that the sizes below count the team master's uses alone.
  ToggleFixture::gUses.clear();
  Fire("team", nullptr);
  EXPECT_TRUE(ToggleFixture::gUses.empty());  // a team is set: nobody without one matches
  Fire("clear", ann);                         // a set use with -1
  Fire("team", nullptr);
  ASSERT_EQ(ToggleFixture::gUses.size(), 1u);  // no team: everyone passes
  EXPECT_EQ(ToggleFixture::gUses[0].used, matched);
  EXPECT_EQ(ToggleFixture::gUses[0].type, USE_ON);
  // Outside team play the player's team is none, so setting it sets none.
  Fire("team", ann, USE_SET, 1);
  // The one use logged before plus this one makes 2. If the set use had stored a real team, this
  // call without an activator would not pass.
  Fire("team", nullptr);
  EXPECT_EQ(ToggleFixture::gUses.size(), 2u);
}

TEST_F(MapRulesTest, ZoneCountsThePlayersInsideAndOutside) {
  Load(R"(
{ "classname" "game_zone_player" "targetname" "zone" "model" "*1" "intarget" "in" "outtarget" "out"
  "incount" "incount" "outcount" "outcount" }
)");
  Listener("in");
  Listener("out");
  CUseRecorder *inCount = Listener("incount");
  CUseRecorder *outCount = Listener("outcount");
  CBasePlayer *ann = Connect(1, "ann");
  CBasePlayer *bob = Connect(2, "bob");
  CBasePlayer *cid = Connect(3, "cid");
  // The zone reaches 64 units from the origin, so ann is inside and the other two, at 500 and 600,
  // are well outside.
  UTIL_SetOrigin(ann->pev, Vector(0, 0, 36));
  UTIL_SetOrigin(bob->pev, Vector(500, 0, 36));
  UTIL_SetOrigin(cid->pev, Vector(600, 0, 36));

  Fire("zone", ann);
  std::vector<std::string> seen;
  for (const UseRecord &u : ToggleFixture::gUses) {
    const std::string name = STRING(u.used->pev->targetname);
    // The count targets get a set use that carries the number, activated by whoever fired the
    // zone. The in and out targets get one use for each player, with that player as the activator.
    if (u.used == inCount || u.used == outCount) {
      EXPECT_EQ(u.type, USE_SET);
      EXPECT_EQ(u.activator, ann);
      seen.push_back(name + "=" + std::to_string(static_cast<int>(u.value)));
    } else {
      EXPECT_EQ(u.caller, ann);
      seen.push_back(name + ":" + STRING(u.activator->pev->netname));
    }
  }
  // The order is part of the check: players by slot first, then the two counts.
  EXPECT_EQ(seen, (std::vector<std::string>{"in:ann", "out:bob", "out:cid", "incount=1", "outcount=2"}));
}

}  // namespace
