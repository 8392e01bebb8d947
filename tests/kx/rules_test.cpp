// The zombie modification's rules: the skill data it reads, the deathmatch
// values, the game's descriptions and the server frame around the rules.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "client.h"
#include "kx_fixture.h"
#include "movewith.h"
#include "rule_sets.h"
#include "skilldata.h"

// Checks how console variables turn into game values and rules objects, by starting levels on a
// simulated host and reading the library's globals afterwards. Variables and spawn functions that
// a level's start reads are set before Start or StartWithPlayer, because a later change would miss
// it. One table of names both fills the skill variables and says what each slot of gSkillData must
// hold. g_pGameRules, g_fGameOver and g_teamplay are globals shared by the whole process, so tests
// that set the game-over flag put it back to 0. Later tests drive frames and client commands to
// reach the server frame, the intermission and a vehicle kill.
extern "C" void weapon_egon(entvars_t *pev);
extern "C" void path_track(entvars_t *pev);
extern "C" void func_vehicle(entvars_t *pev);
extern "C" {
// A weapon is created by class name, so these spawn functions are entered in the fixture's
// factories under the same names before a player is given anything.
void weapon_crowbar(entvars_t *pev);
void weapon_9mmhandgun(entvars_t *pev);
void weapon_swort(entvars_t *pev);
void weapon_9mm41a(entvars_t *pev);
void weapon_autoshotgun(entvars_t *pev);
void weapon_minigun(entvars_t *pev);
void weapon_eagel(entvars_t *pev);
void weapon_uzi(entvars_t *pev);
void weapon_shockrifle(entvars_t *pev);
void weapon_ak47(entvars_t *pev);
}

namespace {

// The skill variables in the order the framework reads them; the players'
// rifle bullets are read a second time for the monsters' MP5.
const char *const kSkillNames[] = {
    "sk_agrunt_health", "sk_agrunt_dmg_punch", "sk_apache_health", "sk_apache_blackop_health",
    "sk_zazezu_health", "sk_kate_health", "sk_barniel_health", "sk_zazezu_suit_health",
    "sk_bigmomma_health_factor", "sk_bigmomma_dmg_slash", "sk_bigmomma_dmg_blast", "sk_bigmomma_radius_blast",
    "sk_bullsquid_health", "sk_bullsquid_dmg_bite", "sk_bullsquid_dmg_whip", "sk_bullsquid_dmg_spit",
    "sk_gargantua_health", "sk_gargantua_dmg_slash", "sk_gargantua_dmg_fire", "sk_gargantua_dmg_stomp",
    "sk_hassassin_health", "sk_headcrab_health", "sk_headcrab_dmg_bite", "sk_hgrunt_health", "sk_hgrunt_kick",
    "sk_hgrunt_pellets", "sk_hgrunt_gspeed", "sk_hgrunt_blackop_health", "sk_hgrunt_blackop_kick",
    "sk_hgrunt_blackop_pellets", "sk_hgrunt_blackop_gspeed", "sk_houndeye_health", "sk_houndeye_dmg_blast",
    "sk_islave_health", "sk_islave_dmg_claw", "sk_islave_dmg_clawrake", "sk_islave_dmg_zap",
    "sk_ichthyosaur_health", "sk_ichthyosaur_shake", "sk_leech_health", "sk_leech_dmg_bite",
    "sk_controller_health", "sk_controller_dmgzap", "sk_controller_speedball", "sk_controller_dmgball",
    "sk_nihilanth_health", "sk_nihilanth_zap", "sk_scientist_health", "sk_scientist_suit_health",
    "sk_snark_health", "sk_snark_dmg_bite", "sk_snark_dmg_pop", "sk_zombie_health", "sk_zombie_dmg_one_slash",
    "sk_zombie_dmg_both_slash", "sk_zombie_gus_health", "sk_zombie_gus_dmg_one_slash",
    "sk_zombie_gus_dmg_both_slash", "sk_zombie_zazezu_health", "sk_zombie_zazezu_dmg_one_slash",
    "sk_zombie_zazezu_dmg_both_slash", "sk_zombie_soldier_health", "sk_zombie_soldier_dmg_one_slash",
    "sk_zombie_soldier_dmg_both_slash", "sk_turret_health", "sk_miniturret_health", "sk_sentry_health",
    "sk_plr_crowbar", "sk_plr_shock", "sk_plr_shockm", "sk_plr_swort", "sk_plr_9mm_bullet", "sk_plr_eagel_bullet",
    "sk_plr_357_bullet", "sk_plr_9mmAR_bullet", "sk_plr_minigun_bullet", "sk_plr_9mmAR_grenade",
    "sk_plr_9mm41a_bullet", "sk_plr_9mm41a_grenade", "sk_plr_buckshot", "sk_plr_xbow_bolt_client",
    "sk_plr_xbow_bolt_monster", "sk_plr_rpg", "sk_plr_gauss", "sk_plr_egon_narrow", "sk_plr_egon_wide",
    "sk_plr_hand_grenade", "sk_plr_satchel", "sk_plr_tripmine", "sk_12mm_bullet", "sk_plr_9mmAR_bullet",
    "sk_9mm_bullet", "sk_hornet_dmg", "sk_suitcharger", "sk_battery", "sk_healthcharger", "sk_healthkit",
    "sk_scientist_heal", "sk_monster_head", "sk_monster_chest", "sk_monster_stomach", "sk_monster_leg",
    "sk_monster_arm", "sk_player_head", "sk_player_chest", "sk_player_stomach", "sk_player_leg", "sk_player_arm",
};
// The repeated rifle name counts twice here, so 108 entries stand for 107 different variables.
constexpr int kSkillNameCount = sizeof(kSkillNames) / sizeof(kSkillNames[0]);
// A name added or dropped would shift each later comparison by one float, so the length is fixed
// at compile time.
static_assert(kSkillNameCount == 108, "the values the framework reads");

// The record's values in order, after its level.
const float *SkillValues() { return reinterpret_cast<const float *>(&gSkillData.iSkillLevel + 1); }

// Rules that count their thinks, in the frame they run in.
class CCountingRules : public CVeltaneRules {
 public:
  // The base class's Think is deliberately not called: only the calls are counted, and no time
  // limit or other rule can act during the test.
  void Think() override { ++thinks; }
  int thinks = 0;
};

// Shares the variable helpers between the tests below; a derived fixture that needs a second
// player passes its own client count.
class KxRulesTest : public KxFixture {
 protected:
  explicit KxRulesTest(int clients = 1) : KxFixture(clients) {}
  // A value per name that no other name has: one more than its first place.
  static int ValueOf(const char *name) {
    // The search stops at the first match, so a repeated name has one value at both its places.
    // For example sk_agrunt_health gives 1, and sk_plr_9mmAR_bullet gives 75 at index 74 and again
    // at index 90.
    for (int i = 0; i < kSkillNameCount; ++i)
      if (std::string(kSkillNames[i]) == name) return i + 1;
    // Zero is no listed name's value, so an unknown name cannot pass for a real one.
    return 0;
  }
  // Writes the variables of one skill level only, so a record read from another level's variables
  // would not match the expected values.
  void SetSkillVariables(int level) {
    for (const char *name : kSkillNames) {
      char cvar[64];
      // The level is appended as a digit: sk_agrunt_health at level 1 becomes sk_agrunt_health1.
      std::snprintf(cvar, sizeof(cvar), "%s%d", name, level);
      // A failed ASSERT returns from this helper alone, which is why it returns void; the test
      // that called it carries on.
      ASSERT_NE(console.find(cvar), nullptr) << cvar << " is registered";
      console.set(cvar, std::to_string(ValueOf(name)));
    }
  }
  int AlertsStartingWith(const std::string &prefix) const {
    // Only the first prefix.size() characters are compared, so an alert may end in a map name or a
    // number, and one shorter than the prefix does not match.
    return static_cast<int>(std::count_if(host.alerts().begin(), host.alerts().end(), [&](const vt::host::Alert &a) {
      return a.text.compare(0, prefix.size(), prefix) == 0;
    }));
  }
};

TEST_F(KxRulesTest, SkillDataReadsTheModificationsValuesInOrder) {
  struct Case {
    const char *skill;
    int level, kept;
  };
  // The level in the record is held within 1 to 3 while the global keeps the raw number: skill 0
  // reads the level 1 variables and 7 reads those of level 3.
  for (const Case c : {Case{"0", 1, 0}, Case{"2", 2, 2}, Case{"7", 3, 7}}) {
    SCOPED_TRACE(c.skill);
    console.set("skill", c.skill);
    // Both the skill and its variables must be in place before Start, which is when the record is
    // filled.
    SetSkillVariables(c.level);
    Start({});
    EXPECT_EQ(gSkillData.iSkillLevel, c.level);
    EXPECT_EQ(g_iSkillLevel, c.kept) << "the level as given";
    // The record is walked as a plain run of floats, so this checks the order of the members as
    // well as their values. Moving a member in the struct without moving its name in the table
    // fails here.
    for (int i = 0; i < kSkillNameCount; ++i)
      EXPECT_EQ(SkillValues()[i], ValueOf(kSkillNames[i])) << "value " << i << ": " << kSkillNames[i];
    // This member has no name in the table, so its value is a constant of the code: 7 here, and 10
    // in the deathmatch test.
    EXPECT_EQ(gSkillData.sk_plr_hornet, 7) << "no variable";
    // Both rifle members come from one variable, so both are 75.
    EXPECT_EQ(gSkillData.sk_9mmAR_bullet, ValueOf("sk_plr_9mmAR_bullet")) << "the monsters' MP5";
    EXPECT_EQ(gSkillData.sk_plr_swort, ValueOf("sk_plr_swort"));
    // The level is ended so that the next case starts a fresh one and reads the variables again.
    host.endLevel();
  }
}

TEST_F(KxRulesTest, DeathmatchSetsItsOwnValues) {
  console.set("skill", "1");
  // None of the values written here equals its deathmatch value in the table below; the crowbar's
  // variable is 68, for instance, and must end as 25. A match therefore proves that the deathmatch
  // rules replaced what was read.
  SetSkillVariables(1);
  console.set("deathmatch", "1");
  Start({});
  ASSERT_TRUE(g_pGameRules->IsDeathmatch());
  // Pointers to members name the fields directly, so this list does not depend on the record's
  // layout as the walk by index does.
  const struct {
    float skilldata_t::*member;
    float value;
  } expected[] = {
      {&skilldata_t::sk_suitcharger, 200},      {&skilldata_t::sk_plr_crowbar, 25},
      {&skilldata_t::sk_plr_swort, 50},         {&skilldata_t::sk_plr_9mm_bullet, 12},
      {&skilldata_t::sk_plr_eagel_bullet, 50},  {&skilldata_t::sk_plr_357_bullet, 50},
      {&skilldata_t::sk_plr_9mmAR_bullet, 20},  {&skilldata_t::sk_plr_shockm, 15},
      {&skilldata_t::sk_plr_shock, 10},         {&skilldata_t::sk_plr_minigun_bullet, 20},
      {&skilldata_t::sk_plr_9mmAR_grenade, 100}, {&skilldata_t::sk_plr_9mm41a_bullet, 20},
      {&skilldata_t::sk_plr_9mm41a_grenade, 150}, {&skilldata_t::sk_plr_buckshot, 20},
      {&skilldata_t::sk_plr_xbow_bolt_client, 20}, {&skilldata_t::sk_plr_rpg, 120},
      {&skilldata_t::sk_plr_egon_wide, 20},     {&skilldata_t::sk_plr_egon_narrow, 10},
      {&skilldata_t::sk_plr_hand_grenade, 100}, {&skilldata_t::sk_plr_satchel, 120},
      {&skilldata_t::sk_plr_tripmine, 150},     {&skilldata_t::sk_plr_hornet, 10},
  };
  for (int i = 0; i < static_cast<int>(sizeof(expected) / sizeof(expected[0])); ++i)
    EXPECT_EQ(gSkillData.*expected[i].member, expected[i].value) << "entry " << i;
  // In deathmatch the two rifle members part: the players' becomes 20, while the monsters' stays
  // at the 75 read from the shared variable.
  EXPECT_EQ(gSkillData.sk_9mmAR_bullet, ValueOf("sk_plr_9mmAR_bullet")) << "the monsters keep the variable's";
  EXPECT_EQ(gSkillData.sk_battery, ValueOf("sk_battery")) << "the rest as read";
}

TEST_F(KxRulesTest, TheGameDescribesItself) {
  // The engine may ask for the description before a level has started, so the call has to work
  // without a rules object made by Start.
  EXPECT_STREQ(host.game().GetGameDescription(), "Ashgrove Dynamic Lighting Editon Beta 4") << "before any rules";
  Start({});
  EXPECT_STREQ(host.game().GetGameDescription(), "Ashgrove Dynamic Lighting Editon Beta 4");
  host.endLevel();
  console.set("deathmatch", "1");
  console.set("mp_teamplay", "1");
  Start({});
  ASSERT_TRUE(g_pGameRules->IsTeamplay());
  EXPECT_STREQ(host.game().GetGameDescription(), "KX Teamplay");
  // The story game after it leaves the team flag as it was.
  host.endLevel();
  // mp_teamplay is still 1 at this point; turning deathmatch off is enough to get rules that are
  // not team play.
  console.set("deathmatch", "0");
  Start({});
  EXPECT_FALSE(g_pGameRules->IsTeamplay());
  // The flag alone does not tell whether team play is running. Code that needs to know has to ask
  // the rules object, which answers false here while the flag is still 1.
  EXPECT_EQ(g_teamplay, 1);
}

// The framework's buster wears the stronger suit's armour.
TEST_F(KxRulesTest, TheBusterGets200Armour) {
  console.set("deathmatch", "1");
  console.set("sv_busters", "1");
  // GiveNamedItem makes the weapon from its class name, so the spawn function has to be known
  // before the call.
  factories["weapon_egon"] = weapon_egon;
  StartWithPlayer();
  // Entity 0 is the world, so the first client is entity 1.
  auto *ann = static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1)));
  ann->GiveNamedItem("weapon_egon");
  EXPECT_EQ(ann->pev->armorvalue, 200);
  EXPECT_EQ(ann->pev->renderfx, 19) << "busting";
  // Switched off before the test ends, so that nothing run afterwards plays by the buster rules.
  console.set("sv_busters", "0");
}

// A deathmatch player without map equipment is handed the modification's
// loadout, every weapon of it a class the library has.
TEST_F(KxRulesTest, TheDeathmatchLoadoutHasEveryWeaponItNames) {
  console.set("deathmatch", "1");
  const std::pair<const char *, void (*)(entvars_t *)> loadout[] = {
      {"weapon_crowbar", weapon_crowbar},  {"weapon_swort", weapon_swort},
      {"weapon_9mmhandgun", weapon_9mmhandgun}, {"weapon_9mm41a", weapon_9mm41a},
      {"weapon_autoshotgun", weapon_autoshotgun}, {"weapon_minigun", weapon_minigun},
      {"weapon_eagel", weapon_eagel},      {"weapon_uzi", weapon_uzi},
      {"weapon_shockrifle", weapon_shockrifle}, {"weapon_ak47", weapon_ak47}};
  // All ten must be registered before the player spawns, since the loadout is handed out during
  // the spawn and not by a call in this test.
  for (const auto &weapon : loadout) factories[weapon.first] = weapon.second;
  StartWithPlayer();
  CBaseEntity *ann = CBaseEntity::Instance(INDEXENT(1));
  ASSERT_NE(ann, nullptr);
  // GiveNamedItem prints this alert when it cannot create the class it was asked for, so its
  // absence means that each name was found.
  EXPECT_FALSE(host.hasAlert("NULL Ent in GiveNamedItem!\n"));
  // Each weapon owns the bit of its id in pev->weapons, so id 16 is tested with 1u << 16. The id
  // is printed on failure to tell which of the ten is missing.
  for (int id : {1, 2, 16, 17, 18, 19, 20, 21, 23, 24}) EXPECT_TRUE(ann->pev->weapons & (1u << id)) << id;
}

// A deathmatch player arrives in a teleport splash with the suit and, where
// the map gives no equipment, armour; each joining client makes the server
// run the map's own configuration again.
class KxDeathmatchSpawnTest : public KxRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KxDeathmatchSpawnTest, SplashSuitArmourAndTheMapsConfiguration) {
  {
    const bool equipped = GetParam();
    console.set("deathmatch", "1");
    std::vector<Keys> entities;
    if (equipped) entities.push_back({{"classname", "game_player_equip"}});
    // Only an entity of this class name has to exist for the rules to find, so a bare point entity
    // stands for the real equipment class.
    factories["game_player_equip"] = [](entvars_t *pev) { GetClassPtr(reinterpret_cast<CPointEntity *>(pev)); };
    // Cleared just before the start, so the single splash counted below can only come from this
    // player's arrival.
    messages.clear();
    StartWithPlayer(entities);
    CBaseEntity *ann = CBaseEntity::Instance(INDEXENT(1));
    ASSERT_NE(ann, nullptr);
    EXPECT_TRUE(ann->pev->weapons & (1u << 31)) << "the suit";
    // Map equipment replaces the default armour altogether: 0 with it, 50 without.
    EXPECT_EQ(ann->pev->armorvalue, equipped ? 0 : 50);
    const auto splashes = messages.decodedNamed("teleport");
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_EQ(splashes[0].number("z"), ann->pev->origin.z);
    // The configuration file does not exist here, so each attempt to run it leaves one failure
    // line in the log. Queued commands are executed first, otherwise an attempt still waiting
    // would not be counted.
    const auto runs = [&] {
      console.execute();
      return std::count(console.log().begin(), console.log().end(), "couldn't exec maps/kx_test.cfg");
    };
    // The level's own start may have run the configuration already, so only the increase from here
    // on is compared.
    const auto before = runs();
    RunFrame();  // the first update brings the message of the day
    EXPECT_EQ(runs(), before + 1);
    host.disconnectClient(1);
    std::string reject;
    // The new client takes the slot just freed; the configuration has to run for a joining client
    // even when the slot was used before.
    ASSERT_TRUE(host.connectClient(1, "bo", &reject)) << reject;
    RunFrame();
    EXPECT_EQ(runs(), before + 2) << "again for the next client";
  }
}
INSTANTIATE_TEST_SUITE_P(WithAndWithoutEquipment, KxDeathmatchSpawnTest, ::testing::Bool());

// The frame runs the rules' think twice (the bots' steps lie between), and
// outside the intermission counts itself and runs the assist pass.
TEST_F(KxRulesTest, TheFrameRunsTheRulesTwiceAndCountsOnlyFramesOfPlay) {
  Start({});
  // Allocated with new because the global owns its rules and they are released with delete, as the
  // next line does with the old ones.
  auto *rules = new CCountingRules;
  delete g_pGameRules;
  g_pGameRules = rules;
  for (const int over : {0, 1}) {
    SCOPED_TRACE(over);
    g_fGameOver = over;
    const unsigned frames = g_ulFrameCount;
    rules->thinks = 0;
    // The variable and the global are made to differ, so the copy shows: the global becomes 1 in
    // play and stays 0 in the intermission.
    console.set("mp_teamplay", "1");
    gpGlobals->teamplay = 0;
    host.game().StartFrame();
    EXPECT_EQ(rules->thinks, 2);
    EXPECT_EQ(g_ulFrameCount, frames + (over ? 0u : 1u));
    EXPECT_EQ(gpGlobals->teamplay, over ? 0 : 1) << "the team-play global is copied outside the intermission";
  }
  // The flag outlives this test, and a later one would otherwise begin in an intermission.
  g_fGameOver = 0;
}

// The intermission's end asks for the next map of the cycle once, although
// the rules think twice a frame and the engine changes the level later.
TEST_F(KxRulesTest, TheIntermissionAsksForTheNextMapOnce) {
  // The map files are empty because no level is loaded from them; only the name that is asked for
  // matters.
  for (const char *map : {"dm_a", "dm_b"}) host.files.addFile(std::string("maps/") + map + ".bsp", "");
  host.files.addFile("kx-cycle.txt", "dm_a\ndm_b\n");
  console.set("mapcyclefile", "kx-cycle.txt");
  console.set("mp_chattime", "0");
  console.set("deathmatch", "1");
  StartWithPlayer();
  ASSERT_TRUE(g_pGameRules->IsDeathmatch());
  // The cast is valid only for deathmatch rules, which the assertion above has made sure of.
  static_cast<CVeltaneMultiplay *>(g_pGameRules)->GoToIntermission();
  ASSERT_EQ(g_fGameOver, 1);
  RunFrame();
  // The player presses jump once the intermission is running, before the wait for the level change
  // begins.
  usercmd_s cmd{};
  cmd.buttons = IN_JUMP;
  cmd.msec = 10;
  host.runCommand(1, cmd);
  // The bound of 15 frames makes rules that never ask fail at the assertion below instead of
  // looping for ever.
  for (int i = 0; i < 15 && !host.levelChange.pending; ++i) RunFrame();  // the chat time is at least 1 s
  ASSERT_TRUE(host.levelChange.pending);
  // Three frames are six more thinks, each a chance to ask again. A second request would move on
  // to dm_b or print a second alert, and the two checks below would catch either.
  for (int i = 0; i < 3; ++i) RunFrame();  // the engine has not changed the level yet
  EXPECT_EQ(host.levelChange.map, "dm_a") << "the cycle's first map, not skipped";
  EXPECT_EQ(AlertsStartingWith("CHANGE LEVEL: "), 1);
  g_fGameOver = 0;
}

class KxDeathmatchTest : public KxRulesTest {
 protected:
  // One client drives and the other is run over.
  KxDeathmatchTest() : KxRulesTest(2) {}
};

// A player the vehicle kills is its driver's frag, not a point off for the
// vehicle: the driver takes the wheel with the use key on its roof.
TEST_F(KxDeathmatchTest, AVehiclesKillIsItsDriversFrag) {
  console.set("deathmatch", "1");
  factories["path_track"] = path_track;
  factories["func_vehicle"] = func_vehicle;
  // The floor's top lies at z = 0, the height of the track points.
  host.worldBoxes.push_back({Vector(-2000, -2000, -64), Vector(2000, 2000, 0)});
  host.brushModels["*3"] = {Vector(-64, -32, -8), Vector(64, 32, 24)};
  StartWithPlayer({{{"classname", "path_track"}, {"targetname", "start"}, {"origin", "0 0 0"}, {"target", "ahead"}},
                   {{"classname", "path_track"}, {"targetname", "ahead"}, {"origin", "200 0 0"}},
                   {{"classname", "func_vehicle"}, {"targetname", "car"}, {"model", "*3"}, {"target", "start"},
                    {"length", "128"}, {"width", "64"}, {"height", "8"}, {"dmg", "10"}}});
  std::string reject;
  ASSERT_TRUE(host.connectClient(2, "bob", &reject)) << reject;
  for (int frame = 0; frame < 10; ++frame) RunFrame();  // the car finds its track
  auto *driver = static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(1)));
  auto *bob = static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(2)));
  CBaseEntity *car = Named("car");
  // The roof is at 32, the model's top of 24 raised by the height of 8, and a standing player's
  // origin is 36 above his feet, which gives 68.
  UTIL_SetOrigin(driver->pev, Vector(0, 0, 32 + 36));
  // Setting an origin does not land a player, so the ground flag is set by hand and his speed is
  // cleared.
  driver->pev->flags |= FL_ONGROUND;
  driver->pev->velocity = Vector(0, 0, 0);
  RunFrame();
  usercmd_s cmd{};
  cmd.msec = 100;
  cmd.buttons = IN_USE;
  host.runFrame(0.1f);
  host.runCommand(1, cmd);
  // Without a driver the kill would prove nothing about who is credited, so the test stops here if
  // the use key did not work.
  ASSERT_EQ(VehicleDriver(car), driver);

  const float carFrags = car->pev->frags;
  // The car is both inflictor and attacker, so the driver is named nowhere in the call; the frag
  // can reach him only through the vehicle's link to its driver.
  bob->TakeDamage(car->pev, car->pev, 1000, DMG_CRUSH);
  EXPECT_FALSE(bob->IsAlive());
  EXPECT_FLOAT_EQ(driver->pev->frags, 1);
  EXPECT_FLOAT_EQ(car->pev->frags, carFrags);
}

}  // namespace
