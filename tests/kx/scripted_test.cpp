// What a framework map scripts for the player: the level change with its
// lower-cased map and alias landmarks, the camera that looks through another
// entity, and the music that plays on one player's client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx_fixture.h"

extern "C" void trigger_changelevel(entvars_t *pev);
extern "C" void trigger_camera(entvars_t *pev);
extern "C" void ambient_fmodstream(entvars_t *pev);
extern "C" void trigger_mp3audio(entvars_t *pev);
extern "C" void info_target(entvars_t *pev);

namespace {

class KxScriptedTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    for (const auto &[name, factory] : std::vector<std::pair<const char *, void (*)(entvars_t *)>>{
             {"trigger_changelevel", trigger_changelevel}, {"trigger_camera", trigger_camera},
             {"ambient_fmodstream", ambient_fmodstream}, {"trigger_mp3audio", trigger_mp3audio},
             {"info_target", info_target}})
      factories[name] = factory;
    host.brushModels["*1"] = {Vector(-256, -256, -256), Vector(256, 256, 256)};
  }

  CBaseEntity *Player() { return UTIL_PlayerByIndex(1); }
  int ViewOf(int slot) { return host.clientSlot(host.edict(slot))->view_entity; }
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto &[client, text] : messages.clientCommands) out.push_back(std::to_string(client) + ":" + text);
    return out;
  }
};

// The map key is lower-cased, the landmark found through an alias, and a
// multiplayer game changes level too; a monster's touch changes nothing.
TEST_F(KxScriptedTest, ALevelChangeTakesItsLandmarkThroughAnAliasUnderEveryRuleSet) {
  for (const char *deathmatch : {"0", "1"}) {
    console.set("deathmatch", deathmatch);
    host.levelChange = {};
    StartWithPlayer({{{"classname", "info_landmark"}, {"targetname", "real"}, {"origin", "64 0 0"}},
                     {{"classname", "info_alias"}, {"targetname", "lm"}, {"target", "real"}},
                     {{"classname", "trigger_changelevel"}, {"model", "*1"}, {"map", "C2A2"}, {"landmark", "*lm"}},
                     {{"classname", "info_target"}, {"targetname", "crab"}}});
    CBaseEntity *crab = Named("crab");
    crab->pev->flags |= FL_MONSTER;
    crab->pev->solid = SOLID_BBOX;
    UTIL_SetOrigin(crab->pev, Vector(0, 0, 0));
    host.touchTriggers(crab->edict());
    EXPECT_FALSE(host.levelChange.pending) << deathmatch;

    UTIL_SetOrigin(Player()->pev, Vector(0, 0, 36));
    host.touchTriggers(Player()->edict());
    EXPECT_TRUE(host.levelChange.pending) << deathmatch;
    EXPECT_EQ(host.levelChange.map, "c2a2");
    EXPECT_FALSE(host.hasAlert("Can't find landmark *lm\n"));
    EXPECT_EQ(host.globals().landmark_offset, Vector(64, 0, 0));
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
  }
}

// The player looks through the named entity while the camera keeps its time;
// a name that finds nothing leaves the view alone but still takes control.
TEST_F(KxScriptedTest, ACameraShowsItsViewEntityAndHandsTheViewBackAfterItsWait) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "look"}, {"origin", "100 0 0"}},
                   {{"classname", "info_target"}, {"targetname", "train"}, {"origin", "0 100 0"}},
                   {{"classname", "trigger_camera"}, {"targetname", "cam"}, {"target", "look"}, {"wait", "1"},
                    {"m_iszViewEntity", "train"}},
                   {{"classname", "trigger_camera"}, {"targetname", "blind"}, {"target", "look"}, {"wait", "1"},
                    {"m_iszViewEntity", "nothing"}, {"spawnflags", "4"}}});
  CBaseEntity *player = Player();
  Named("cam")->Use(player, player, USE_ON, 0);
  EXPECT_EQ(ViewOf(1), Named("train")->entindex());
  Named("cam")->Use(player, player, USE_ON, 0);  // already on
  EXPECT_EQ(ViewOf(1), Named("train")->entindex());
  for (int i = 0; i < 12; ++i) host.runFrame(0.1f);
  EXPECT_EQ(ViewOf(1), 0);

  Named("blind")->Use(player, player, USE_ON, 0);
  EXPECT_EQ(ViewOf(1), 0);
  EXPECT_NE(player->pev->flags & FL_FROZEN, 0);
  for (int i = 0; i < 12; ++i) host.runFrame(0.1f);
  EXPECT_EQ(player->pev->flags & FL_FROZEN, 0);
}

TEST_F(KxScriptedTest, MusicTogglesOnTheUsersClientAndOnlyForPlayers) {
  StartWithPlayer({{{"classname", "ambient_fmodstream"}, {"targetname", "song"}, {"message", "media/intro.mp3"}},
                   {{"classname", "trigger_mp3audio"}, {"targetname", "once"}, {"message", "media/a b.mp3"},
                    {"spawnflags", "1"}}});
  Named("song")->Use(nullptr, nullptr, USE_ON, 0);
  Named("song")->Use(Named("once"), nullptr, USE_ON, 0);
  EXPECT_TRUE(Commands().empty());
  Named("song")->Use(Player(), nullptr, USE_OFF, 0);
  Named("song")->Use(Player(), nullptr, USE_OFF, 0);
  Named("once")->Use(Player(), nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"1:playaudio media/intro.mp3\n", "1:stopaudio\n",
                                                 "1:playaudio media/a b.mp3\n"}));
  RunFrame();
  EXPECT_EQ(Named("once"), nullptr);
}

// A name that would leave the game folder, run further commands on the client
// or not fit the command is refused; a percent sign is only a character.
TEST_F(KxScriptedTest, AMusicFileNameStaysInsideTheGameFolderAndIsNeverAFormat) {
  const std::string tooLong(300, 'm');
  const std::vector<std::string> refused = {"../../etc/passwd", "/etc/passwd", "media/../../x.mp3",
                                            "c:\\music.mp3",   "a.mp3;quit",  "a.mp3\nquit",
                                            "a\"b.mp3",        tooLong,       ""};
  std::vector<Keys> entities;
  for (size_t i = 0; i < refused.size(); ++i)
    entities.push_back({{"classname", "ambient_fmodstream"}, {"targetname", "bad" + std::to_string(i)},
                        {"message", refused[i]}});
  entities.push_back({{"classname", "ambient_fmodstream"}, {"targetname", "pct"}, {"message", "100%s..mp3"}});
  StartWithPlayer(entities);
  for (size_t i = 0; i < refused.size(); ++i) Named(("bad" + std::to_string(i)).c_str())->Use(Player(), nullptr, USE_ON, 0);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(host.hasAlert("ambient_fmodstream \"bad0\": music file refused\n"));
  Named("pct")->Use(Player(), nullptr, USE_ON, 0);
  EXPECT_EQ(Commands(), std::vector<std::string>{"1:playaudio 100%s..mp3\n"});
}

}  // namespace
