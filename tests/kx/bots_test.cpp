// The zombie modification's bots: bot.cfg as it is read, bots made into
// slots and brought back after a map change, a kicked bot's slot, the bot
// camera, and the pure parts of a bot's steering and aim.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bot.h"
#include "bot_camera.h"
#include "client.h"
#include "clients.h"
#include "kx_fixture.h"
#include "save_game.h"
#include "weapons.h"

extern "C" void bot(entvars_t *pev);
extern "C" void entity_botcam(entvars_t *pev);
extern "C" void info_player_deathmatch(entvars_t *pev);
extern "C" void weapon_crowbar(entvars_t *pev);
extern "C" void weapon_9mmhandgun(entvars_t *pev);
extern "C" void weapon_357(entvars_t *pev);
extern "C" void weapon_gauss(entvars_t *pev);
extern "C" void weapon_9mmAR(entvars_t *pev);
extern "C" void weaponbox(entvars_t *pev);
extern "C" void func_button(entvars_t *pev);
extern "C" void func_door(entvars_t *pev);
extern "C" void func_ladder(entvars_t *pev);
extern "C" void func_healthcharger(entvars_t *pev);
extern "C" void func_recharge(entvars_t *pev);
extern "C" void monster_tripmine(entvars_t *pev);
extern "C" void beam(entvars_t *pev);
extern "C" void grenade(entvars_t *pev);

namespace {

// --- bot.cfg lines ---------------------------------------------------------------------

TEST(BotConfigLines, ReadAsTheServerReadsThem) {
  const std::string eighty(80, 'x');
  const std::string text = std::string("  addbot\tgina   Doc 2\r\n") +  // blanks, tab, CRLF
                           "#comment\n"                                   // kept as a line; ignored when run
                           "\n"                                           // empty
                           "pause 5\r"                                    // a lone CR
                           "botskill 4\n" +                               // not eaten by the lone CR
                           eighty + "\n" +                                // cut at 79
                           "last";                                        // ended by the text's end
  size_t pos = 0;
  std::vector<std::string> lines;
  while (pos < text.size()) {
    char line[kBotLineLength + 1];
    BotReadLine(text.data(), text.size(), &pos, line);
    lines.emplace_back(line);
  }
  const std::vector<std::string> expected = {"addbot gina Doc 2", "#comment", "", "pause 5", "botskill 4",
                                             std::string(79, 'x'), "last"};
  EXPECT_EQ(lines, expected);

  auto split = [](const char *line) {
    BotWords words;
    BotSplitLine(line, &words);
    return std::vector<std::string>(words.word, words.word + words.count);
  };
  EXPECT_EQ(split("addbot"), std::vector<std::string>({"addbot"}));
  EXPECT_EQ(split("addbot gina"), std::vector<std::string>({"addbot", "gina"}));
  EXPECT_EQ(split("addbot gina John Smith 3"), std::vector<std::string>({"addbot", "gina", "John", "Smith 3"}))
      << "the rest is the third";
}

TEST(BotNames, KeepPrintableCharactersWithoutQuotes) {
  auto clean = [](const char *name) {
    char out[32];
    BotCleanName(name, out, sizeof(out));
    return std::string(out);
  };
  EXPECT_EQ(clean("John Smith"), "JohnSmith");
  EXPECT_EQ(clean("\"Doc\"\t\x01%s\x7f"), "Doc%s");
  EXPECT_EQ(clean(std::string(40, 'n').c_str()), std::string(31, 'n'));
  EXPECT_EQ(BotSkillIndex(0), 0);
  EXPECT_EQ(BotSkillIndex(9), 4);
  EXPECT_EQ(BotSkillIndex(3), 2);
}

// --- steering and aim ------------------------------------------------------------------

TEST(BotSteering, TurnStepsTowardTheIdealYawTheShortWay) {
  struct Case {
    float yaw, ideal, speed, expectYaw, expectTurned;
  };
  const Case cases[] = {
      {0, 0.5f, 20, 0, 0.5f},       // within a degree: no change
      {10, 50, 20, 30, 20},         // both positive, up
      {50, 10, 20, 30, 20},         // both positive, down
      {170, -170, 20, -170, 20},    // across 180: the short way up, wrapped
      {10, -10, 30, -10, 20},       // across 0: down by the whole distance
      {-170, 170, 20, 170, 20},     // negative toward positive across 180
      {-10, -50, 20, -30, 20},      // both negative, down
  };
  for (const Case &c : cases) {
    float turned = 0;
    const float yaw = BotTurnStep(c.yaw, c.ideal, c.speed, &turned);
    EXPECT_NEAR(yaw, c.expectYaw, 1e-3) << c.yaw << " -> " << c.ideal;
    EXPECT_NEAR(turned, c.expectTurned, 1e-3) << c.yaw << " -> " << c.ideal;
  }
}

TEST(BotSteering, TurnsAlongAWallAwayFromWhereItCame) {
  // A wall ahead facing the bot (normal 180 while it heads 0): along it, to
  // either side; the side farther from the way back wins (a tie keeps the
  // second).
  EXPECT_NEAR(BotWallTurnYaw(180, 0, 0, 0), 90, 1e-3);
  // Heading 30 into a wall whose normal is 180: turning to 90 leaves the
  // reverse heading (210) farther than turning to -90 (270).
  EXPECT_NEAR(BotWallTurnYaw(180, 30, 0, 0), 90, 1e-3);
  EXPECT_NEAR(BotWallTurnYaw(180, -30, 0, 0), -90, 1e-3);
  // The random widening turns it further.
  EXPECT_NEAR(BotWallTurnYaw(180, -30, 10, 0), -100, 1e-3);
}

TEST(BotSteering, ItemAnglesDoNotWrapAround) {
  EXPECT_EQ(BotAngleDifference(1, 359), 358) << "an item at 359 is out of view of a bot facing 1";
  EXPECT_EQ(BotAngleDifference(-10, 30), 320);
  EXPECT_EQ(BotAngleDifference(30, 60.9f), 30);
}

TEST(BotAim, ErrorScalesWithDistance) {
  EXPECT_FLOAT_EQ(BotAimErrorScale(50), 0.1f);
  EXPECT_FLOAT_EQ(BotAimErrorScale(500), 0.5f);
  EXPECT_FLOAT_EQ(BotAimErrorScale(2000), 1.0f);
}

// --- bots in a deathmatch ----------------------------------------------------------------

class BotTest : public KxFixture {
 protected:
  explicit BotTest(int clients = 6) : KxFixture(clients) {}
  void SetUp() override {
    KxFixture::SetUp();
    factories["bot"] = bot;
    factories["entity_botcam"] = entity_botcam;
    factories["info_player_deathmatch"] = info_player_deathmatch;
    factories.insert({{"weapon_crowbar", weapon_crowbar}, {"weapon_9mmhandgun", weapon_9mmhandgun},
                      {"weapon_357", weapon_357}, {"weapon_gauss", weapon_gauss}, {"weapon_9mmAR", weapon_9mmAR},
                      {"weaponbox", weaponbox},
                      {"func_button", func_button}, {"func_door", func_door},
                      {"monster_tripmine", monster_tripmine}, {"beam", beam}, {"grenade", grenade}});
    BotResetForTests();
    vt::host::InstallClientCommands(console, host);
    console.set("deathmatch", "1");
    console.set("sv_maxspeed", "270");
  }
  void TearDown() override {
    BotResetForTests();
    KxFixture::TearDown();
  }
  // A deathmatch level: a floor, walls around, spawn spots.
  static std::vector<vt::host::MapEntity> ArenaMap() {
    std::vector<vt::host::MapEntity> map{{{{"classname", "worldspawn"}}}};
    for (const char *origin : {"0 0 40", "300 0 40", "-300 0 40", "0 300 40"})
      map.push_back({{{"classname", "info_player_deathmatch"}, {"origin", origin}}});
    return map;
  }
  void StartArena() {
    host.worldBoxes = {{Vector(-1024, -1024, -64), Vector(1024, 1024, 0)},
                       {Vector(-1088, -1088, -64), Vector(-1024, 1088, 256)},
                       {Vector(1024, -1088, -64), Vector(1088, 1088, 256)},
                       {Vector(-1088, -1088, -64), Vector(1088, -1024, 256)},
                       {Vector(-1088, 1024, -64), Vector(1088, 1088, 256)}};
    host.startLevel("kx_test", ArenaMap());
  }
  // The level change the rules asked for, carried out by the host between
  // frames: the arena again.
  void ChangeToArena() {
    vt::host::LevelChangeReport report;
    std::string error;
    ASSERT_TRUE(vt::host::ChangeLevel(host, ArenaMap(), &report, &error)) << error;
  }
  // One bot alone on a box level, standing at `origin` facing `yaw`, with
  // nothing to shoot at. It joins a level that has run for a while (a bot
  // leaves buttons alone for 5 s after its last press, and its first
  // life's press counts from 0) and has lived a second (its weapon drawn).
  CBot *LoneBot(const Vector &origin, float yaw) {
    Frames(60);
    BotCreate("gina", "Ann", "1");
    Frames(10);
    CBot *bot = Bot(0);
    if (!bot) return nullptr;
    UTIL_SetOrigin(bot->pev, origin);
    bot->pev->v_angle = bot->pev->angles = Vector(0, yaw, 0);
    bot->pev->ideal_yaw = yaw;
    bot->pev->velocity = Vector(0, 0, 0);
    bot->m_vecLastOrigin = origin;
    return bot;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      host.runFrame(0.1f);
      console.execute();
    }
  }
  // A bot of that skill alone in the arena, carrying that weapon only.
  CBot *ArenaBotWith(const char *skill, const char *weapon) {
    StartArena();
    BotCreate("gina", "Ann", skill);
    CBot *bot = Bot(0);
    if (!bot) return nullptr;
    bot->RemoveAllItems(0);
    bot->GiveNamedItem(weapon);
    return bot;
  }
  CBot *Bot(int slot) {
    CBaseEntity *player = bot_respawn[slot].player;
    return static_cast<CBot *>(player);
  }
  int FakeClients() {
    int count = 0;
    for (int slot = 1; slot <= host.globals().max_clients; ++slot) count += host.fakeClient(slot) ? 1 : 0;
    return count;
  }
  std::vector<std::string> Notices() {
    std::vector<std::string> texts;
    for (const vt::host::CapturedMessage &m : messages.messages) {
      if (m.name != "TextMsg") continue;
      texts.push_back(vt::host::DecodeUserMessage(m.name, m.payload.data(), m.payload.size()).text("message"));
    }
    return texts;
  }
};

TEST_F(BotTest, BotsMadeWithBuiltInSkinsWithoutRepeatsAndTheirSlotsFilled) {
  StartArena();
  for (int i = 0; i < 5; ++i) BotCreate(nullptr, nullptr, nullptr);
  EXPECT_EQ(FakeClients(), 5);
  std::vector<std::string> skins;
  for (int i = 0; i < 5; ++i) {
    const BotSlot &slot = bot_respawn[i];
    ASSERT_TRUE(slot.in_use) << i;
    skins.push_back(slot.skin);
    for (int j = 0; j < i; ++j) EXPECT_NE(skins[j], skins[i]) << "a skin given twice";
    CBaseEntity *player = slot.player;
    ASSERT_NE(player, nullptr) << i;
    EXPECT_EQ(std::string(STRING(player->pev->netname)), slot.name);
    EXPECT_EQ(player->pev->flags & kFakeClientFlag, kFakeClientFlag);
    EXPECT_EQ(std::string(slot.skill), "3");
  }
  // A sixth client takes the last slot; a seventh finds none and nothing
  // is made or held for it.
  BotCreate("Scientist", "Doc", "9");
  EXPECT_EQ(std::string(bot_respawn[5].skin), "scientist");
  EXPECT_EQ(std::string(bot_respawn[5].skill), "3") << "skill 9 is out of range";
  BotCreate("gina", "\"Ann\x01 Lee\"", "2");
  EXPECT_FALSE(bot_respawn[6].in_use) << "no client was free: the slot is not held";
  EXPECT_EQ(Notices().back(), "Max. Players reached.  Can't create bot!\n");
  BotCreate("../../etc", nullptr, nullptr);
  EXPECT_EQ(FakeClients(), 6);
}

// A server with room for a dozen players.
class BotCrowdTest : public BotTest {
 protected:
  BotCrowdTest() : BotTest(12) {}
};

// Bots made without a skin take each of the ten built-in skins once, in any
// order; the eleventh starts the round again.
TEST_F(BotCrowdTest, TheTenBuiltInSkinsGoRoundBeforeAnyComesAgain) {
  StartArena();
  std::set<std::string> skins;
  for (int i = 0; i < 10; ++i) {
    BotCreate(nullptr, nullptr, nullptr);
    ASSERT_TRUE(bot_respawn[i].in_use) << i;
    skins.insert(bot_respawn[i].skin);
  }
  EXPECT_EQ(skins.size(), 10u) << "each skin once";
  BotCreate(nullptr, nullptr, nullptr);
  ASSERT_TRUE(bot_respawn[10].in_use) << "an eleventh bot";
  EXPECT_EQ(skins.count(bot_respawn[10].skin), 1u) << bot_respawn[10].skin;
  EXPECT_EQ(FakeClients(), 11);
}

TEST_F(BotTest, AFullSlotTableAsksTheEngineForNoClient) {
  StartArena();
  for (BotSlot &slot : bot_respawn) slot.in_use = 1;
  BotCreate("gina", nullptr, nullptr);
  EXPECT_EQ(FakeClients(), 0) << "the fake client is asked for only once a slot is free";
  EXPECT_EQ(Notices().back(), "Can't create bot!\n");
}

TEST_F(BotTest, BotConfigAddsOneBotASecondAndPauses) {
  host.files.addFile("bot.cfg", "addbot\naddbot gina Gi 2\npause 5\n  max_bots\nmax_bots 32\naddbot\n");
  StartArena();
  const float start = host.globals().time;
  std::vector<float> made;
  int last = 0;
  for (int i = 0; i < 80; ++i) {  // before the quota's first look at 10 s
    const float now = host.globals().time;
    Frames(1);
    if (FakeClients() > last) made.push_back(now - start);
    last = FakeClients();
  }
  ASSERT_EQ(made.size(), 3u);
  EXPECT_NEAR(made[0], 0, 1e-3);  // within a frame of 0.1 s on the float clock
  EXPECT_NEAR(made[1], 1, 0.11);
  EXPECT_NEAR(made[2], 7, 0.21) << "the pause is read at 2 s and holds 5 s";
  EXPECT_EQ(max_bots, 5) << "clamped below the client count";
  EXPECT_EQ(std::string(bot_respawn[1].name), "Gi");
}

TEST_F(BotTest, AKickedBotGivesItsSlotBack) {
  StartArena();
  BotCreate("gina", "Ann Lee", nullptr);
  ASSERT_TRUE(bot_respawn[0].in_use);
  console.queue("kick \"AnnLee\"\n");
  console.execute();
  Frames(1);
  EXPECT_FALSE(bot_respawn[0].in_use);
  BotCreate("robo", nullptr, nullptr);
  EXPECT_TRUE(bot_respawn[0].in_use) << "the released slot is taken again";
  EXPECT_EQ(std::string(bot_respawn[0].skin), "robo");
}

// The map's time runs out with two bots in it: the rules' intermission ends
// in their level change, which the host carries out as a new map, its clock
// started anew; the game takes the clock going back for a new map and brings
// every bot back a few seconds in, one a second, with its name, skin and
// skill.
TEST_F(BotTest, AMapChangeBringsEveryBotBackOnePerSecond) {
  console.set("mp_timelimit", "1");
  StartArena();
  BotCreate("gina", "Ann", "1");
  BotCreate("robo", "Rob", "5");
  for (int i = 0; i < 2400 && !host.levelChange.pending; ++i) Frames(1);
  ASSERT_TRUE(host.levelChange.pending) << "the time limit and the intermission passed";
  EXPECT_EQ(bot_respawn[0].state, BotSlotState::kHeld) << "held for the next map";
  EXPECT_EQ(bot_respawn[1].state, BotSlotState::kHeld);
  ChangeToArena();
  EXPECT_FLOAT_EQ(host.globals().time, 1.0f) << "the next map's clock";
  EXPECT_EQ(FakeClients(), 0);
  std::vector<float> back;
  int last = 0;
  for (int i = 0; i < 90; ++i) {
    const float now = host.globals().time;
    Frames(1);
    if (FakeClients() > last) back.push_back(now);
    last = FakeClients();
  }
  ASSERT_EQ(back.size(), 2u);
  EXPECT_NEAR(back[0], 5, 0.11) << "four seconds into the map";
  EXPECT_NEAR(back[1] - back[0], 1, 0.11);
  const std::string names[2] = {bot_respawn[0].name, bot_respawn[1].name};
  EXPECT_EQ(names[0], "Ann");
  EXPECT_EQ(names[1], "Rob");
  EXPECT_EQ(std::string(bot_respawn[1].skin), "robo");
  EXPECT_EQ(std::string(bot_respawn[1].skill), "5");
}

TEST_F(BotTest, TheBotCameraShowsABotAndGivesThePlayerBack) {
  StartArena();
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "watcher", &reject)) << reject;
  BotCreate("gina", "Ann", nullptr);
  BotCreate("robo", "Rob", nullptr);
  CBasePlayer *watcher = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  watcher->pev->solid = SOLID_BBOX;  // his own, not the usual
  host.clientCommand(1, "botcam Ann");
  CBotCam *first = BotCameraOf(watcher);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(watcher->pev->effects & EF_NODRAW, EF_NODRAW);
  EXPECT_EQ(watcher->pev->takedamage, DAMAGE_NO);
  host.clientCommand(1, "botcam rob");
  CBotCam *second = BotCameraOf(watcher);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(static_cast<CBaseEntity *>(second->m_pBot), static_cast<CBaseEntity *>(bot_respawn[1].player));
  Frames(2);
  // The watched bot leaves: the camera ends on its next think.
  console.queue("kick Rob\n");
  console.execute();
  Frames(2);
  EXPECT_EQ(BotCameraOf(watcher), nullptr);
  EXPECT_EQ(watcher->pev->effects & EF_NODRAW, 0);
  EXPECT_EQ(watcher->pev->solid, SOLID_BBOX) << "his own solid comes back";
  EXPECT_EQ(watcher->pev->takedamage, DAMAGE_AIM);
  EXPECT_EQ(watcher->pev->flags & FL_FROZEN, 0);
}

// A player who spawns again leaves his bot camera.
TEST_F(BotTest, ASpawnEndsTheBotCamera) {
  StartArena();
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "watcher", &reject)) << reject;
  BotCreate("gina", "Ann", nullptr);
  CBasePlayer *watcher = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  host.clientCommand(1, "botcam Ann");
  ASSERT_NE(BotCameraOf(watcher), nullptr);
  watcher->Spawn();
  Frames(2);
  EXPECT_EQ(BotCameraOf(watcher), nullptr);
  EXPECT_EQ(watcher->pev->flags & FL_FROZEN, 0);
}

// The camera sits 16 units behind and 10 above the bot's eyes, or at a wall
// right behind it, never inside the wall.
TEST_F(BotTest, TheBotCameraStopsAtAWallBehindTheBot) {
  StartArena();
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "watcher", &reject)) << reject;
  CBot *bot = LoneBot(Vector(0, 0, 36), 0);
  ASSERT_NE(bot, nullptr);
  CBasePlayer *watcher = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  for (const bool wall : {false, true}) {
    SCOPED_TRACE(wall ? "a wall behind" : "open floor");
    if (wall) host.worldBoxes.push_back({Vector(-60, -100, 0), Vector(-8, 100, 200)});
    host.clientCommand(1, "botcam Ann");
    CBotCam *camera = BotCameraOf(watcher);
    ASSERT_NE(camera, nullptr);
    const Vector eyes = bot->pev->origin + bot->pev->view_ofs;
    if (wall) {
      EXPECT_NEAR(camera->pev->origin.x, -8, 0.1);
    } else {
      EXPECT_NEAR(camera->pev->origin.x, eyes.x - 16, 0.01);
      EXPECT_NEAR(camera->pev->origin.z, eyes.z + 10, 0.01);
    }
    host.clientCommand(1, "nobotcam");
  }
}

// The "bot" variable an operator sets is carried out on the next frame and
// emptied: a bot added, a setting changed.
TEST_F(BotTest, TheBotVariableIsCarriedOutAndEmptied) {
  StartArena();
  Frames(1);
  console.defineEngineVariable("bot", "addbot robo Rob 3");  // as the operator sets it
  Frames(1);
  EXPECT_EQ(FakeClients(), 1);
  ASSERT_NE(Bot(0), nullptr);
  EXPECT_EQ(std::string(bot_respawn[0].skill), "3");
  EXPECT_STREQ(console.stringValue("bot"), "");
  console.set("bot", "botdontshoot 1");
  Frames(1);
  EXPECT_EQ(f_botdontshoot, 1);
  console.set("bot", "botskill 4");
  Frames(1);
  EXPECT_EQ(f_botskill, 4);
  EXPECT_EQ(FakeClients(), 1);
}

// A player who hurts a bot with a voice from near by hears its pain line at
// most every 5 s; from afar never. A guard bot whose human enemy died taunts
// him now and then.
TEST_F(BotTest, BotsCryOutInPainAndTauntTheirVictims) {
  host.seedRandom(7);
  StartArena();
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "lead", &reject)) << reject;
  Frames(1);
  BotCreate("hgrunt", "Sarge", nullptr);
  CBot *bot = Bot(0);
  ASSERT_NE(bot, nullptr);
  CBasePlayer *lead = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  const std::set<std::string> soldierPain = {"hgrunt/gr_pain1.wav", "hgrunt/gr_pain2.wav", "hgrunt/gr_pain3.wav",
                                             "hgrunt/gr_pain4.wav", "hgrunt/gr_pain5.wav"};
  auto linesAt = [&](int entity, const std::set<std::string> &lines) {
    int n = 0;
    for (const auto &s : messages.sounds)
      n += s.entity == entity && s.channel == CHAN_VOICE && lines.count(s.sample) != 0;
    return n;
  };
  auto hits = [&](const Vector &from, int count) {
    UTIL_SetOrigin(lead->pev, from);
    for (int i = 0; i < count; ++i) {
      bot->pev->health = 100;
      bot->m_pEnemy = nullptr;
      bot->TakeDamage(lead->pev, lead->pev, 1, DMG_BULLET);
    }
  };
  f_botdontshoot = 1;
  Frames(51);  // a bot cries out from 5 s after its spawn on
  UTIL_SetOrigin(bot->pev, Vector(0, 0, 36));
  messages.sounds.clear();
  hits(Vector(500, 0, 36), 40);
  EXPECT_EQ(linesAt(1, soldierPain), 0) << "from afar";
  hits(Vector(200, 0, 36), 40);
  EXPECT_EQ(linesAt(1, soldierPain), 1) << "near, once in 5 s";
  bot->m_flNextPainLine = gpGlobals->time;
  hits(Vector(200, 0, 36), 40);
  EXPECT_EQ(linesAt(1, soldierPain), 2);

  BotCreate("zazezu", "Guard", nullptr);
  CBot *guard = Bot(1);
  ASSERT_NE(guard, nullptr);
  const std::set<std::string> guardTaunts = {"zazezu/ba_another.wav", "zazezu/ba_endline.wav",
                                             "zazezu/ba_gotone.wav", "zazezu/ba_seethat.wav", "zazezu/ba_tomb.wav"};
  lead->pev->deadflag = DEAD_DEAD;
  lead->pev->health = 0;
  int tries = 0;
  messages.sounds.clear();
  for (; tries < 200 && linesAt(1, guardTaunts) == 0; ++tries) {
    guard->m_pEnemy = lead;
    guard->BotFindEnemy();
    EXPECT_EQ(static_cast<CBaseEntity *>(guard->m_pEnemy), nullptr);
  }
  EXPECT_EQ(linesAt(1, guardTaunts), 1);
  EXPECT_GT(tries, 1) << "now and then, not every time";
  EXPECT_EQ(linesAt(1, soldierPain), 0);
}

// The aim's error grows with the skill number: none sideways at skill 1, up
// to 5, 9, 16 and 20 units sideways (9, 15, 20 and 27 up) at skills 2 to 5,
// at full size beyond 1000 units.
TEST_F(BotTest, AimErrorGrowsWithTheSkill) {
  struct Case {
    const char *skill;
    float x, z;  // the error's half-widths sideways and up
  };
  const Case cases[] = {{"1", 0, 0}, {"2", 5, 9}, {"3", 9, 15}, {"4", 16, 20}, {"5", 20, 27}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.skill);
    host.seedRandom(7);
    CBot *bot = ArenaBotWith(c.skill, "weapon_crowbar");
    ASSERT_NE(bot, nullptr);
    UTIL_SetOrigin(bot->pev, Vector(-900, 0, 36));
    CBaseEntity *target = CBaseEntity::Create("weapon_357", Vector(900, 0, 36), Vector(0, 0, 0), nullptr);
    ASSERT_NE(target, nullptr);
    target->pev->view_ofs = Vector(0, 0, 28);
    const Vector aimed = target->Center() + target->pev->view_ofs;
    float widest[3] = {0, 0, 0};
    for (int draw = 0; draw < 400; ++draw) {
      const Vector error = bot->BotBodyTarget(target) - aimed;
      if (c.x == 0) {
        EXPECT_EQ(error.x, 0);
        EXPECT_EQ(error.y, 0);
        EXPECT_LE(error.z, 28 * 0.1f + 0.01f);
        EXPECT_GE(error.z, -28 * 0.5f - 0.01f);
        continue;
      }
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(error[axis], std::trunc(error[axis])) << "whole units";
        widest[axis] = std::max(widest[axis], std::fabs(error[axis]));
      }
    }
    if (c.x > 0) {  // truncated: a draw of the full width is all but impossible
      EXPECT_EQ(widest[0], c.x - 1);
      EXPECT_EQ(widest[1], c.x - 1);
      EXPECT_EQ(widest[2], c.z - 1);
    }
    host.endLevel();
    host.clearLevel();
    BotResetForTests();
  }
}

// What a bot sees ahead on a box map: a wall it turns at, a step it jumps,
// a gap it ducks under. Each row is the arena with one more box ahead of a
// bot at the origin facing +x.
TEST_F(BotTest, ReadsWallsStepsAndGapsAhead) {
  struct Case {
    const char *what;
    Vector mins, maxs;
    bool blocked, jump, duck;
  };
  const Case cases[] = {
      {"open floor", Vector(600, 600, 0), Vector(601, 601, 1), false, true, false},
      {"a wall", Vector(20, -200, 0), Vector(60, 200, 300), true, false, false},
      {"a step", Vector(20, -200, 0), Vector(200, 200, 30), false, true, false},  // below both traces: it stops him, he jumps
      {"a gap", Vector(20, -200, 40), Vector(200, 200, 300), true, false, true},
  };
  for (const Case &c : cases) {
    StartArena();
    host.worldBoxes.push_back({c.mins, c.maxs});
    BotCreate("gina", "Ann", nullptr);
    CBot *bot = Bot(0);
    ASSERT_NE(bot, nullptr) << c.what;
    UTIL_SetOrigin(bot->pev, Vector(0, 0, 36));
    bot->pev->v_angle = bot->pev->angles = Vector(0, 0, 0);
    TraceResult tr;
    EXPECT_EQ(bot->BotCantMoveForward(&tr), c.blocked) << c.what;
    EXPECT_EQ(bot->BotCanJumpUp(), c.jump) << c.what;
    EXPECT_EQ(bot->BotCanDuckUnder(), c.duck) << c.what;
    if (c.blocked) {
      // It turns along the wall, not back or into it.
      bot->BotTurnAtWall(&tr);
      EXPECT_NEAR(std::fabs(bot->pev->ideal_yaw), 90, 20.01) << c.what;
    }
    host.endLevel();
    host.clearLevel();
    BotResetForTests();
  }
}

// A bot walking east along a wall on its left that ends at x = 200. Where
// the wall ends it turns left 45 to 60 degrees, stopping a moment, when the
// wall was beside it for half a second or more and its draw of 1 to 100 is at
// most 20; a shorter wall or a higher draw leaves it going straight on.
TEST_F(BotTest, TurnsIntoAnOpeningOnItsLeftOneTimeInFive) {
  const struct {
    const char *what;
    float wallFrom;  // x where the wall starts; the bot starts at 0
    int draw;
    bool turns;
  } cases[] = {
      {"a long wall, a draw of 20", -200, 20, true},
      {"a long wall, a draw of 21", -200, 21, false},
      {"a short wall, a draw of 1", 150, 1, false},
  };
  for (const auto &c : cases) {
    host.seedRandom(7);
    StartArena();
    host.worldBoxes.push_back({Vector(c.wallFrom, 20, 0), Vector(200, 60, 300)});
    CBot *bot = LoneBot(Vector(0, 0, 36), 0);
    ASSERT_NE(bot, nullptr) << c.what;
    bool drawn = false;
    for (int frame = 0; frame < 30 && !drawn; ++frame) {
      // The frame whose think first finds no wall on the left.
      if (bot->pev->origin.x > 200 && bot->m_flPauseUntil <= gpGlobals->time) {
        ASSERT_NE(bot->m_flWallLeftSince, 0) << c.what;
        const float alongside = gpGlobals->time + 0.1f - bot->m_flWallLeftSince;
        EXPECT_EQ(alongside >= 0.5f, c.wallFrom < 0) << c.what << ": " << alongside << " s along the wall";
        host.scriptedLongs = {c.draw};
        drawn = true;
      }
      Frames(1);
    }
    ASSERT_TRUE(drawn) << c.what << ": the bot did not pass the wall's end, at x " << bot->pev->origin.x;
    EXPECT_TRUE(host.scriptedLongs.empty()) << c.what;
    EXPECT_EQ(bot->m_flWallLeftSince, 0) << c.what;
    if (c.turns) {
      EXPECT_GE(bot->pev->ideal_yaw, 45) << c.what;
      EXPECT_LE(bot->pev->ideal_yaw, 60) << c.what;
      EXPECT_FLOAT_EQ(bot->m_flMoveSpeed, 0) << c.what;
      EXPECT_GT(bot->m_flWallIgnoreUntil, gpGlobals->time) << c.what << ": walls ahead wait for the turn";
    } else {
      EXPECT_NEAR(bot->pev->ideal_yaw, 0, 1e-3) << c.what;
      EXPECT_LT(bot->m_flWallIgnoreUntil, gpGlobals->time) << c.what;
    }
    host.endLevel();
    host.clearLevel();
    BotResetForTests();
  }
}

// A bot at a button presses it, turns round while the lift it stands on
// rises, and steps off at the top where the floor goes on: a lift in a shaft
// between a lower floor and an upper one to the south, its button on the
// north wall. The scene lies far from the map's origin, where brush entities
// have theirs.
TEST_F(BotTest, PressesTheButtonRidesTheLiftAndStepsOffAtTheTop) {
  host.seedRandom(7);
  const Vector at(1200, 900, 0);
  host.worldBoxes = {{at + Vector(-512, -512, -64), at + Vector(512, 512, 0)},   // the lower floor
                     {at + Vector(-512, 60, 0), at + Vector(512, 92, 300)},      // the north wall
                     {at + Vector(-512, -512, 0), at + Vector(512, -41, 136)}};  // the upper floor, south
  host.brushModels["*1"] = {at + Vector(-40, -40, 0), at + Vector(40, 50, 8)};   // the lift
  host.brushModels["*2"] = {at + Vector(-8, 52, 64), at + Vector(8, 60, 80)};    // its button, at eye height
  Start({{{"classname", "info_player_deathmatch"}, {"origin", "1500 1200 40"}},
         {{"classname", "func_door"}, {"model", "*1"}, {"targetname", "lift"}, {"angles", "0 -1 0"},
          {"speed", "100"}, {"lip", "-122"}, {"wait", "-1"}},
         {{"classname", "func_button"}, {"model", "*2"}, {"target", "lift"}, {"angles", "0 90 0"}}});
  CBot *bot = LoneBot(at + Vector(0, 34, 8 + 36), 90);
  ASSERT_NE(bot, nullptr);
  bool rode = false, off = false;
  for (int frame = 0; frame < 80 && !off; ++frame) {
    Frames(1);
    rode = rode || bot->pev->origin.z > 100;
    off = bot->pev->origin.z > 136 + 30 && bot->pev->origin.y < at.y - 41 - 16;
  }
  EXPECT_TRUE(rode) << "the lift did not carry the bot up";
  EXPECT_TRUE(off) << "the bot did not step off onto the upper floor: at " << bot->pev->origin.x << " "
                   << bot->pev->origin.y << " " << bot->pev->origin.z;
}

// A bot at the bottom of a pool swims up looking ahead and climbs out where
// the pool's edge gives it a floor: a pit of water 256 deep in a floor.
TEST_F(BotTest, SurfacesFromUnderWaterAndClimbsOut) {
  host.seedRandom(7);
  host.worldBoxes = {{Vector(-512, -512, -320), Vector(512, 512, -256)},  // the pool's bottom
                     {Vector(-512, -512, -256), Vector(-128, 512, 0)},   // the floor around it
                     {Vector(128, -512, -256), Vector(512, 512, 0)},
                     {Vector(-128, -512, -256), Vector(128, -128, 0)},
                     {Vector(-128, 128, -256), Vector(128, 512, 0)}};
  vt::host::WorldBox water{Vector(-128, -128, -256), Vector(128, 128, -12)};
  water.contents = -3;
  host.worldBoxes.push_back(water);
  Start({{{"classname", "info_player_deathmatch"}, {"origin", "300 300 40"}}});
  CBot *bot = LoneBot(Vector(0, 0, -256 + 37), 0);
  ASSERT_NE(bot, nullptr);
  int surfaced = -1, out = -1;
  for (int frame = 0; frame < 150 && out < 0; ++frame) {
    Frames(1);
    if (surfaced < 0 && bot->pev->waterlevel < 3) surfaced = frame;
    if (bot->pev->waterlevel == 0 && bot->pev->origin.z > 0) out = frame;
  }
  EXPECT_GE(surfaced, 0) << "still under water at " << bot->pev->origin.z;
  EXPECT_GE(out, 0) << "not out of the pool: at " << bot->pev->origin.x << " " << bot->pev->origin.y << " "
                    << bot->pev->origin.z;
}

// In team play a player who uses a bot of his team has it follow him: he
// walks off across the arena and the bot keeps near him.
TEST_F(BotTest, FollowsATeamMateWhoUsesIt) {
  host.seedRandom(7);
  console.set("mp_teamplay", "1");
  console.set("mp_teamlist", "gina;robo");  // both wear gina: one team
  StartArena();
  std::string reject;
  ASSERT_TRUE(host.connectClient(1, "lead", &reject, "loopback", {{"model", "gina"}})) << reject;
  usercmd_s cmd{};
  cmd.msec = 100;
  for (int frame = 0; frame < 10; ++frame) {  // he joins and draws his weapon
    Frames(1);
    host.runCommand(1, cmd);
  }
  CBot *bot = LoneBot(Vector(-540, -600, 36), 180);
  ASSERT_NE(bot, nullptr);
  CBasePlayer *lead = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  UTIL_SetOrigin(lead->pev, Vector(-600, -600, 36));
  lead->pev->velocity = Vector(0, 0, 0);
  cmd.buttons = IN_USE;  // at the bot before him
  Frames(1);
  host.runCommand(1, cmd);
  cmd.buttons = 0;
  cmd.view_angles[1] = 90;  // then north across the arena
  cmd.forward_move = 270;
  for (int frame = 0; frame < 40; ++frame) {
    Frames(1);
    host.runCommand(1, cmd);
  }
  EXPECT_EQ(static_cast<CBaseEntity *>(bot->m_pFollowUser), lead);
  EXPECT_GT(lead->pev->origin.y, 200) << "the player walked off";
  EXPECT_LT((lead->pev->origin - bot->pev->origin).Length(), 250) << "the bot stayed behind";
}

// A trip mine on the corridor's north wall, its beam across the way: from
// afar the bot shoots it; near, it turns away from it (to the heading
// mirrored about its own) without a shot.
TEST_F(BotTest, ShootsATripMineFromAfarAndTurnsFromANearOne) {
  struct Case {
    float mineX;
    bool shot;
  };
  for (const Case &c : {Case{420, true}, Case{200, false}}) {
    host.seedRandom(7);
    host.worldBoxes = {{Vector(-1024, -1024, -64), Vector(1024, 1024, 0)},
                       {Vector(-1024, 116, 0), Vector(1024, 180, 256)}};  // the north wall
    const std::string mineAt = std::to_string(c.mineX) + " 108 36";
    Start({{{"classname", "info_player_deathmatch"}, {"origin", "-800 -800 40"}},
           {{"classname", "monster_tripmine"}, {"origin", mineAt}, {"angles", "0 -90 0"}, {"spawnflags", "1"}}});
    CBot *bot = LoneBot(Vector(0, 0, 36), 0);
    ASSERT_NE(bot, nullptr) << c.mineX;
    CBaseEntity *mine = UTIL_FindEntityByClassname(nullptr, "monster_tripmine");
    ASSERT_NE(mine, nullptr) << c.mineX;
    EHANDLE held;
    held = mine;
    bool fired = false;
    float firstYaw = 0;
    for (int frame = 0; frame < 8; ++frame) {
      Frames(1);
      fired = fired || (bot->m_iButtons & kBotAttack) != 0;
      if (frame == 1) firstYaw = bot->pev->v_angle.y;
    }
    EXPECT_EQ(fired, c.shot) << c.mineX;
    EXPECT_EQ(static_cast<CBaseEntity *>(held) == nullptr, c.shot) << c.mineX;
    EXPECT_GT(bot->pev->health, 0) << c.mineX;
    if (!c.shot) {
      EXPECT_LT(firstYaw, -10) << "turned away from the mine";
    }
    host.endLevel();
    host.clearLevel();
    BotResetForTests();
  }
}

// Modes of the think: a bot on a ladder looks up and climbs, and turns
// round when the climb stalls; at a health charger it holds use for ten
// seconds, standing.
TEST_F(BotTest, ClimbsLaddersAndHoldsChargers) {
  StartArena();
  BotCreate("gina", "Ann", nullptr);
  CBot *bot = Bot(0);
  ASSERT_NE(bot, nullptr);
  bot->pev->ideal_yaw = bot->pev->v_angle.y;
  bot->pev->movetype = MOVETYPE_FLY;  // on a ladder
  bot->BotThink();
  EXPECT_FLOAT_EQ(bot->pev->v_angle.x, -60);
  EXPECT_EQ(bot->m_LadderDir, BotLadder::kUp);
  EXPECT_NE(bot->m_iButtons & kBotForward, 0);
  UTIL_SetOrigin(bot->pev, bot->m_vecLastOrigin);  // the climb did not get on
  bot->pev->movetype = MOVETYPE_FLY;
  bot->BotThink();
  EXPECT_FLOAT_EQ(bot->pev->v_angle.x, 60) << "a stalled climb goes down";
  EXPECT_EQ(bot->m_LadderDir, BotLadder::kDown);

  bot->pev->movetype = MOVETYPE_WALK;
  bot->m_fUsingHealthCharger = 1;
  bot->m_flHealthChargerStart = gpGlobals->time;
  f_botdontshoot = 1;
  bot->BotThink();
  EXPECT_EQ(bot->m_iButtons, kBotUse);
  EXPECT_FLOAT_EQ(bot->m_flMoveSpeed, 0);
  bot->m_flHealthChargerStart = gpGlobals->time - 10;
  bot->BotThink();
  EXPECT_EQ(bot->m_fUsingHealthCharger, 0) << "ten seconds are enough";
}

// The item search picks a weapon ahead and passes one just out of view.
TEST_F(BotTest, LooksForItemsAheadOnly) {
  StartArena();
  BotCreate("gina", "Ann", nullptr);
  CBot *bot = Bot(0);
  ASSERT_NE(bot, nullptr);
  bot->RemoveAllItems(0);
  UTIL_SetOrigin(bot->pev, Vector(0, 0, 36));
  bot->pev->v_angle = Vector(0, 1, 0);
  // At yaw 359 from the eyes: 358 degrees from the bot's view, out of view.
  CBaseEntity *aside = CBaseEntity::Create("weapon_357", Vector(200, -3.5f, 64), Vector(0, 0, 0), nullptr);
  ASSERT_NE(aside, nullptr);
  bot->BotFindItem();
  EXPECT_EQ(static_cast<CBaseEntity *>(bot->m_pPickup), nullptr);
  CBaseEntity *ahead = CBaseEntity::Create("weapon_357", Vector(200, 20, 64), Vector(0, 0, 0), nullptr);
  bot->BotFindItem();
  EXPECT_EQ(static_cast<CBaseEntity *>(bot->m_pPickup), ahead);
  EXPECT_NEAR(bot->pev->ideal_yaw, UTIL_VecToYaw(ahead->pev->origin - bot->pev->origin), 0.01);
}

// Brush entities stand where their boxes are, far from the map's origin: a
// bot looks for a ladder, a charger or a button ahead of it, holds off
// turning at walls near one, and takes up a charger or button it faces
// within 40 units.
TEST_F(BotTest, FindsLaddersChargersAndButtonsWhereTheyStand) {
  factories.insert({{"func_ladder", func_ladder}, {"func_healthcharger", func_healthcharger},
                    {"func_recharge", func_recharge}});
  struct Case {
    const char *classname;
    float ahead;  // from the bot's origin to the box's centre, along its view
    bool takenUp;
  };
  const Case cases[] = {
      {"func_ladder", 80, false},        {"func_healthcharger", 80, false}, {"func_healthcharger", 30, true},
      {"func_recharge", 80, false},      {"func_recharge", 30, true},       {"func_button", 80, false},
      {"func_button", 30, true},
  };
  const Vector at(700, 600, 36);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.classname) + " at " + std::to_string(c.ahead));
    host.worldBoxes = {{Vector(-1024, -1024, -64), Vector(1024, 1024, 0)}};
    const Vector centre = at + Vector(c.ahead, 0, 28);  // at eye height
    host.brushModels["*1"] = {centre - Vector(4, 16, 16), centre + Vector(4, 16, 16)};
    Start({{{"classname", "info_player_deathmatch"}, {"origin", "-800 -800 40"}},
           {{"classname", c.classname}, {"model", "*1"}, {"targetname", "it"}}});
    CBot *bot = LoneBot(at, 0);
    ASSERT_NE(bot, nullptr);
    bot->pev->health = 50;
    bot->pev->armorvalue = 0;
    bot->pev->weapons |= static_cast<int>(1u << 31);  // the suit
    bot->BotFindItem();
    EXPECT_EQ(static_cast<CBaseEntity *>(bot->m_pPickup), Named("it"));
    EXPECT_FLOAT_EQ(bot->m_flWallIgnoreUntil, gpGlobals->time + 5);
    EXPECT_EQ(bot->m_fUsingHealthCharger + bot->m_fUsingSuitCharger + bot->m_fUsingButton, c.takenUp ? 1 : 0);
    host.disconnectClient(bot->entindex());  // its client slot for the next row's bot
    host.endLevel();
    host.clearLevel();
    BotResetForTests();
  }
}

// An ammunition pick-up the bots do not know is told to developers once per
// class, also after the engine has reused the text of a class told before.
TEST_F(BotTest, TellsAnUnknownAmmunitionClassOncePerClass) {
  static int run = 0;  // the classes told stay told for the process
  ++run;
  const std::string first = "ammo_first" + std::to_string(run), second = "ammo_other" + std::to_string(run);
  ASSERT_EQ(first.size(), second.size());
  StartArena();
  CBot *bot = LoneBot(Vector(0, 0, 36), 0);
  ASSERT_NE(bot, nullptr);
  auto unknown = [&](const std::string &classname) {
    CBaseEntity *item = CBaseEntity::Create("weapon_357", Vector(200, 0, 40), Vector(0, 0, 0), nullptr);
    item->pev->classname = host.allocString(classname.c_str());
    return item;
  };
  auto told = [&](const std::string &classname) {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == "unknown ammo: " + classname + "\n";
    return n;
  };
  CBaseEntity *item = unknown(first);
  bot->BotFindItem();
  bot->BotFindItem();
  EXPECT_EQ(told(first), 1);
  // The level's texts are freed and the memory holds another text.
  std::strcpy(const_cast<char *>(STRING(item->pev->classname)), second.c_str());
  UTIL_Remove(item);
  unknown(second);
  bot->BotFindItem();
  EXPECT_EQ(told(second), 1);
}

// The weapon a bot fires by distance, skill and ammunition, and when it may
// fire again.
TEST_F(BotTest, ChoosesItsWeaponByTheTableRows) {
  CBot *bot = ArenaBotWith("4", "weapon_crowbar");
  ASSERT_NE(bot, nullptr);
  const Vector near = bot->GetGunPosition() + Vector(30, 0, 0);
  const Vector far = bot->GetGunPosition() + Vector(300, 0, 0);
  struct Row {
    int skillIndex, choice;
    Vector target;
    bool fires;
  };
  const Row rows[] = {
      {3, 0, near, false},  // skill 4: the crowbar is no automatic choice
      {2, 0, near, true},   // skill 3 swings it within 40 units
      {2, 0, far, false},   // but not from afar
      {3, 1, far, true},    // forced, at any distance
  };
  for (const Row &row : rows) {
    bot->m_iSkillIndex = row.skillIndex;
    bot->m_iButtons = 0;
    bot->m_flNextInventory = 0;
    EXPECT_EQ(bot->BotFireWeapon(row.target, row.choice, 1), row.fires) << row.skillIndex << " " << row.choice;
    EXPECT_EQ((bot->m_iButtons & kBotAttack) != 0, row.fires);
  }

  // The 357 beyond the crowbar's reach, its next shot 0.75 s plus the
  // skill's delay on.
  bot->GiveNamedItem("weapon_357");
  bot->GiveAmmo(12, "357", 36);
  bot->m_iSkillIndex = 0;
  bot->m_flNextInventory = 0;
  bot->m_iButtons = 0;
  const float now = gpGlobals->time;
  ASSERT_TRUE(bot->BotFireWeapon(far, 0, 1));
  EXPECT_EQ(std::string(STRING(bot->m_pActiveItem->pev->classname)), "weapon_357");
  EXPECT_GE(bot->m_flNextShotTime, now + 0.75f);
  EXPECT_LE(bot->m_flNextShotTime, now + 1.0f + 1e-4f);
}

// The machine gun's grenade: when the gun is chosen, and on its own one time
// in ten at middle range; the last grenade goes too. Without a grenade, or
// held to the primary fire, it shoots bullets (on its own only closer than 250
// units).
TEST_F(BotTest, TheMachineGunLaunchesGrenadesToTheLastOne) {
  CBot *bot = ArenaBotWith("1", "weapon_9mmAR");
  ASSERT_NE(bot, nullptr);
  const int bullets = bot->GetAmmoIndex("9mm"), grenades = bot->GetAmmoIndex("ARgrenades");
  ASSERT_GE(bullets, 0);
  ASSERT_GE(grenades, 0);
  struct Row {
    int grenades, choice, primaryOnly;
    float distance;
    int draw;     // the bot's one-in-a-hundred draw
    int button;   // 0: it does not fire
  };
  const Row rows[] = {
      {1, 4, 0, 400, 50, kBotAttack2}, {3, 4, 0, 400, 50, kBotAttack2}, {0, 4, 0, 400, 50, kBotAttack},
      {1, 4, 1, 400, 50, kBotAttack},  {1, 0, 1, 400, 10, kBotAttack2}, {1, 0, 1, 400, 11, 0},
      {0, 0, 1, 400, 10, 0},           {1, 0, 1, 200, 10, kBotAttack},
      // Bullets on its own up to 250 units, not from there on.
      {0, 0, 1, 249, 50, kBotAttack},  {0, 0, 1, 250, 50, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "grenades " << row.grenades << " choice " << row.choice << " primary only "
                                    << row.primaryOnly << " at " << row.distance << " draw " << row.draw);
    bot->m_rgAmmo[bullets] = 50;
    bot->m_rgAmmo[grenades] = row.grenades;
    bot->m_flNextInventory = 0;
    bot->m_iButtons = 0;
    host.scriptedLongs = {row.draw};
    EXPECT_EQ(bot->BotFireWeapon(bot->GetGunPosition() + Vector(row.distance, 0, 0), row.choice, row.primaryOnly),
              row.button != 0);
    EXPECT_EQ(bot->m_iButtons & (kBotAttack | kBotAttack2), row.button);
    if (row.button) { EXPECT_EQ(std::string(STRING(bot->m_pActiveItem->pev->classname)), "weapon_9mmAR"); }
  }
}

TEST_F(BotTest, AGaussChargeIsHeldHalfASecondThenReleased) {
  CBot *bot = ArenaBotWith("1", "weapon_gauss");
  ASSERT_NE(bot, nullptr);
  bot->GiveAmmo(20, "uranium", 100);
  const Vector target = bot->GetGunPosition() + Vector(500, 0, 0);
  const float start = gpGlobals->time;
  host.scriptedLongs = {5};  // the row's draw: a charge
  ASSERT_TRUE(bot->BotFireWeapon(target, 0, 1));
  EXPECT_NE(bot->m_iButtons & kBotAttack2, 0);
  EXPECT_FLOAT_EQ(bot->m_flGaussChargeEnd, start + 0.5f);
  gpGlobals->time = start + 0.4f;
  bot->m_iButtons = 0;
  ASSERT_TRUE(bot->BotFireWeapon(target, 0, 1));
  EXPECT_NE(bot->m_iButtons & kBotAttack2, 0) << "still charging";
  gpGlobals->time = start + 0.5f;
  bot->m_iButtons = 0;
  ASSERT_TRUE(bot->BotFireWeapon(target, 0, 1));
  EXPECT_EQ(bot->m_iButtons, 0) << "released";
  EXPECT_LT(bot->m_flGaussChargeEnd, 0);
  EXPECT_GE(bot->m_flNextShotTime, start + 1.7f) << "1 s and the secondary delay of skill 1";
}

// An enemy behind the bot is not seen; one before it is, and the bot aims at
// it. A player who left is no one's enemy.
TEST_F(BotTest, FindsEnemiesInItsViewOnly) {
  StartArena();
  BotCreate("gina", "Ann", "1");
  BotCreate("robo", "Rob", "1");
  CBot *ann = Bot(0);
  CBot *rob = Bot(1);
  ASSERT_TRUE(ann && rob);
  auto place = [](CBot *bot, const Vector &origin, float yaw) {
    UTIL_SetOrigin(bot->pev, origin);
    bot->pev->v_angle = bot->pev->angles = Vector(0, yaw, 0);
  };
  place(ann, Vector(0, 0, 36), 0);
  place(rob, Vector(-300, 0, 36), 0);
  EXPECT_EQ(ann->BotFindEnemy(), nullptr) << "behind";
  place(rob, Vector(300, 0, 36), 180);
  EXPECT_EQ(ann->BotFindEnemy(), rob);
  ann->m_pEnemy = rob;
  console.queue("kick Rob\n");
  console.execute();
  EXPECT_EQ(ann->BotFindEnemy(), nullptr) << "a player who left";
}

// Bots on a walled floor in deathmatch: they move, meet, fight and respawn.
TEST_F(BotTest, BotsWanderTheArenaAndFight) {
  StartArena();
  for (int i = 0; i < 4; ++i) BotCreate(nullptr, nullptr, nullptr);
  Frames(1200);
  int moved = 0, scored = 0;
  for (int i = 0; i < 4; ++i) {
    CBot *bot = Bot(i);
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(std::isfinite(bot->pev->origin.x));
    EXPECT_GT(bot->pev->origin.z, 0) << "on the floor";
    moved += bot->pev->origin.Length() > 1 ? 1 : 0;
    scored += bot->pev->frags != 0 ? 1 : 0;
  }
  EXPECT_GT(moved, 0);
  EXPECT_GT(scored, 0) << "two minutes without a kill";
}

// Eight bots in deathmatch for 30 minutes of game time at fixed seeds, the
// level changing every few minutes: nothing breaks, no slot or client leaks,
// every bot comes back after each change and every bot dies and respawns.
class BotSoakTest : public BotTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  BotSoakTest() : BotTest(9) {}
};

TEST_P(BotSoakTest, EightBotsPlayHalfAnHourWithMapChanges) {
  host.seedRandom(GetParam());
  console.set("mp_timelimit", "4");
  host.files.addFile("bot.cfg", "max_bots 8\nbotskill 2\n");
  StartArena();
  std::map<std::string, int> respawns;
  std::map<std::string, bool> dead;
  int changes = 0;
  const int frames = 30 * 60 * 10;
  for (int frame = 0; frame < frames; ++frame) {
    Frames(1);
    if (host.levelChange.pending) {
      ChangeToArena();
      ++changes;
    }
    ASSERT_LE(FakeClients(), 8) << "at frame " << frame;
    for (int i = 1; i <= host.globals().max_clients; ++i) {
      if (!host.fakeClient(i)) continue;
      const entvars_t &v = host.edict(i)->v;
      const std::string name = host.string(v.netname);
      const bool now = v.deadflag != DEAD_NO;
      if (dead[name] && !now) ++respawns[name];
      dead[name] = now;
    }
  }
  EXPECT_GE(changes, 4);
  Frames(150);  // the last change's bots come back, one a second
  EXPECT_EQ(FakeClients(), 8);
  int held = 0;
  for (const BotSlot &slot : bot_respawn) held += slot.in_use;
  EXPECT_EQ(held, 8) << "a slot leaked";
  EXPECT_EQ(respawns.size(), 8u);
  for (const auto &[name, count] : respawns) EXPECT_GT(count, 0) << name << " never came back";
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, BotSoakTest, ::testing::Values(1u, 20261217u));

}  // namespace
