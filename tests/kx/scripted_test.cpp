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
extern "C" void env_render(entvars_t *pev);
extern "C" void render_fader(entvars_t *pev);
extern "C" void func_wall(entvars_t *pev);
extern "C" void ambient_generic(entvars_t *pev);
extern "C" void trigger_sound(entvars_t *pev);
extern "C" void env_state(entvars_t *pev);
extern "C" void game_text(entvars_t *pev);
extern "C" void game_counter(entvars_t *pev);
extern "C" void game_zone_player(entvars_t *pev);
extern "C" void game_player_equip(entvars_t *pev);
extern "C" void env_explosion(entvars_t *pev);
extern "C" void light(entvars_t *pev);
extern "C" void trigger_lightstyle(entvars_t *pev);
extern "C" void lightfader(entvars_t *pev);
extern "C" void func_mortar_field(entvars_t *pev);
extern "C" void func_friction(entvars_t *pev);

namespace {

class KxScriptedTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    for (const auto &[name, factory] : std::vector<std::pair<const char *, void (*)(entvars_t *)>>{
             {"trigger_changelevel", trigger_changelevel}, {"trigger_camera", trigger_camera},
             {"ambient_fmodstream", ambient_fmodstream}, {"trigger_mp3audio", trigger_mp3audio},
             {"info_target", info_target}, {"env_render", env_render}, {"render_fader", render_fader},
             {"func_wall", func_wall}, {"ambient_generic", ambient_generic}, {"trigger_sound", trigger_sound},
             {"env_state", env_state}, {"game_text", game_text}, {"game_counter", game_counter},
             {"game_zone_player", game_zone_player}, {"game_player_equip", game_player_equip},
             {"env_explosion", env_explosion}, {"light", light}, {"trigger_lightstyle", trigger_lightstyle},
             {"lightfader", lightfader}, {"func_mortar_field", func_mortar_field},
             {"func_friction", func_friction}})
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

// A fade of two seconds in steps of half a second: the wall takes the new
// mode at once, steps its amount down, lands on the final amount on time,
// fires the target then and, with flag 0x20, is removed 0.1 s later.
TEST_F(KxScriptedTest, ARenderFaderReachesItsAmountOnTimeInVisibleSteps) {
  StartWithPlayer({{{"classname", "func_wall"}, {"targetname", "wall"}, {"model", "*1"}},
                   {{"classname", "env_render"}, {"targetname", "fade"}, {"target", "wall"}, {"frags", "2"},
                    {"armorvalue", "0.5"}, {"renderamt", "0"}, {"rendermode", "2"}, {"netname", "done"},
                    {"m_fScale", "2"}, {"spawnflags", "32"}},
                   Recorder("done")});
  CBaseEntity *wall = Named("wall");
  Named("fade")->Use(Player(), nullptr, USE_ON, 0);
  EXPECT_EQ(wall->pev->rendermode, 2);
  EXPECT_EQ(wall->pev->renderamt, 255);
  std::vector<float> amounts;
  float scaleAtEnd = 0;
  for (int i = 0; i < 19; ++i) {  // to 1.9 s
    host.runFrame(0.1f);
    amounts.push_back(wall->pev->renderamt);
  }
  EXPECT_GT(amounts[9], 255 * 0.25f);  // about half way after 1 s
  EXPECT_LT(amounts[9], 255 * 0.75f);
  EXPECT_EQ(amounts[6], amounts[5]);       // in steps of half a second
  EXPECT_EQ(amounts[8], amounts[7]);
  EXPECT_GT(amounts[18], 0);
  EXPECT_TRUE(UsedNames().empty());
  for (int i = 0; i < 6 && UsedNames().empty(); ++i) {
    host.runFrame(0.1f);
    scaleAtEnd = wall->pev->scale;
  }
  EXPECT_EQ(wall->pev->renderamt, 0);  // exactly, by 2.5 s
  EXPECT_NEAR(scaleAtEnd, 2, 0.001f);  // from 1 to the new scale
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].activator, wall);
  host.runFrame(0.1f);
  host.runFrame(0.1f);
  EXPECT_EQ(Named("wall"), nullptr);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "render_fader"), nullptr);
}

TEST_F(KxScriptedTest, ARenderChangeTakesALocusRatioFiresForTheFirstTargetOnlyAndAGoneTargetEndsItsFade) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "lamp"}},
                   {{"classname", "info_target"}, {"targetname", "lamp"}},
                   {{"classname", "info_target"}, {"targetname", "ghost"}},
                   {{"classname", "env_render"}, {"targetname", "half"}, {"target", "lamp"}, {"renderamt", "200"},
                    {"message", "0.5"}, {"netname", "done"}},
                   {{"classname", "env_render"}, {"targetname", "keep"}, {"target", "lamp"}, {"renderamt", "10"},
                    {"message", "0.5"}, {"spawnflags", "2"}},
                   {{"classname", "env_render"}, {"targetname", "slow"}, {"target", "ghost"}, {"renderamt", "10"},
                    {"frags", "5"}, {"netname", "done"}},
                   Recorder("done")});
  Named("half")->Use(Player(), nullptr, USE_ON, 0);
  for (CBaseEntity *lamp = UTIL_FindEntityByTargetname(nullptr, "lamp"); lamp;
       lamp = UTIL_FindEntityByTargetname(lamp, "lamp"))
    EXPECT_EQ(lamp->pev->renderamt, 100);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"done"});
  Named("keep")->Use(Player(), nullptr, USE_ON, 0);
  EXPECT_EQ(Named("lamp")->pev->renderamt, 100);

  Named("slow")->Use(Player(), nullptr, USE_ON, 0);
  host.runFrame(0.1f);
  UTIL_Remove(Named("ghost"));
  for (int i = 0; i < 5; ++i) host.runFrame(0.1f);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "render_fader"), nullptr);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"done"});
}

// From another entity the sound plays on the chosen channel once the
// ambient thinks; a play-from name that finds nothing plays at its own place
// and says so.
TEST_F(KxScriptedTest, AnAmbientSoundPlaysFromItsTargetOnItsChannel) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "radio"}, {"origin", "300 0 0"}},
                   {{"classname", "ambient_generic"}, {"targetname", "music"}, {"message", "ambience/a.wav"},
                    {"target", "radio"}, {"channel", "5"}, {"health", "10"}},
                   {{"classname", "ambient_generic"}, {"targetname", "lost"}, {"message", "ambience/b.wav"},
                    {"target", "nobody"}, {"health", "10"}}});
  EXPECT_TRUE(host.hasAlert("WARNING: ambient_generic \"lost\" can't find \"nobody\", its entity to play from.\n"));
  auto played = [&](const char *sample) -> const vt::host::CapturedSound * {
    for (const auto &sound : messages.sounds)
      if (sound.sample == sample) return &sound;
    return nullptr;
  };
  ASSERT_NE(played("ambience/b.wav"), nullptr);
  EXPECT_TRUE(played("ambience/b.wav")->ambient);
  EXPECT_EQ(played("ambience/a.wav"), nullptr);  // not before its first think
  host.runFrame(0.1f);
  host.runFrame(0.1f);
  const vt::host::CapturedSound *a = played("ambience/a.wav");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->ambient);
  EXPECT_EQ(a->entity, Named("radio")->entindex());
  EXPECT_EQ(a->channel, 5);
  messages.sounds.clear();
  Named("music")->Use(Player(), nullptr, USE_OFF, 0);
  a = played("ambience/a.wav");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->flags & SND_STOP, SND_STOP);
  EXPECT_EQ(a->pitch, PITCH_NORM);
}

// One room message per change of room; a closed master changes nothing; the
// targets fire at once whatever "delay" says.
TEST_F(KxScriptedTest, ASoundTriggerSetsTheRoomOfThePlayerWhoEntersOncePerChange) {
  host.brushModels["*2"] = {Vector(1000, -64, -64), Vector(1128, 64, 64)};
  host.brushModels["*3"] = {Vector(2000, -64, -64), Vector(2128, 64, 64)};
  StartWithPlayer({{{"classname", "trigger_sound"}, {"model", "*2"}, {"roomtype", "7"}, {"target", "entered"},
                    {"delay", "5"}},
                   {{"classname", "trigger_sound"}, {"model", "*3"}, {"roomtype", "9"}, {"master", "shut"}},
                   {{"classname", "env_state"}, {"targetname", "shut"}},
                   Recorder("entered")});
  auto rooms = [&] {
    std::vector<int> types;
    for (const auto &m : messages.messages)
      if (m.type == 37 && m.payload.size() == 2) types.push_back(m.payload[0] | (m.payload[1] << 8));
    return types;
  };
  CBaseEntity *player = Player();
  for (const Vector &at : {Vector(1064, 0, 0), Vector(1070, 0, 0), Vector(2064, 0, 0)}) {
    UTIL_SetOrigin(player->pev, at);
    host.touchTriggers(player->edict());
  }
  EXPECT_EQ(rooms(), std::vector<int>{7});
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"entered"});
}

// The text fires its target once it has faded out, for who used it, and
// with flag 2 goes 0.1 s later; without a target flag 2 removes it at once.
TEST_F(KxScriptedTest, AGameTextFiresItsTargetWhenItsTextHasFadedOut) {
  StartWithPlayer({{{"classname", "game_text"}, {"targetname", "txt"}, {"message", "hello %s"}, {"target", "after"},
                    {"holdtime", "2"}, {"fadein", "0.5"}, {"fadeout", "1"}, {"spawnflags", "2"}},
                   {{"classname", "game_text"}, {"targetname", "once"}, {"message", "bye"}, {"spawnflags", "2"}},
                   Recorder("after")});
  const float start = host.globals().time;
  Named("txt")->Use(Player(), nullptr, USE_TOGGLE, 0);
  Named("once")->Use(Player(), nullptr, USE_TOGGLE, 0);
  float firedAt = 0;
  for (int i = 0; i < 40 && firedAt == 0; ++i) {
    host.runFrame(0.1f);
    if (!CKxRecorder::sUses.empty()) firedAt = host.globals().time;
  }
  EXPECT_NEAR(firedAt - start, 3.5f, 0.11f);
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].activator, Player());
  EXPECT_EQ(Named("once"), nullptr);
  host.runFrame(0.1f);
  host.runFrame(0.1f);
  EXPECT_EQ(Named("txt"), nullptr);
}

// A use without an activator passes a closed master; unknown keys reach the
// entity base, so "style" is no item; a zone off the origin is tested by boxes.
TEST_F(KxScriptedTest, MapRulesLetAUseWithoutActivatorPastTheirMasterAndPassUnknownKeysOn) {
  host.brushModels["*2"] = {Vector(-32, -32, -32), Vector(32, 32, 32)};
  StartWithPlayer({{{"classname", "env_state"}, {"targetname", "shut"}},
                   {{"classname", "game_counter"}, {"targetname", "count"}, {"master", "shut"}, {"health", "1"},
                    {"target", "counted"}},
                   {{"classname", "game_player_equip"}, {"targetname", "kit"}, {"style", "5"}},
                   {{"classname", "game_zone_player"}, {"targetname", "zone"}, {"model", "*2"}, {"origin", "500 0 0"},
                    {"intarget", "inside"}, {"outtarget", "outside"}},
                   Recorder("counted"), Recorder("inside"), Recorder("outside")});
  Named("count")->Use(Player(), nullptr, USE_ON, 0);
  EXPECT_TRUE(UsedNames().empty());
  Named("count")->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"counted"});
  EXPECT_EQ(Named("kit")->m_iStyle, 5);

  CKxRecorder::sUses.clear();
  UTIL_SetOrigin(Player()->pev, Vector(500, 0, 0));
  Named("zone")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  UTIL_SetOrigin(Player()->pev, Vector(0, 0, 0));
  Named("zone")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"inside", "outside"}));
}

// With a target the blast goes off at the spot it names, worked out for each use.
TEST_F(KxScriptedTest, AnExplosionWithATargetGoesOffAtThatSpot) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "spot"}, {"origin", "300 40 20"}},
                   {{"classname", "env_explosion"}, {"targetname", "boom"}, {"target", "spot"}, {"iMagnitude", "50"},
                    {"spawnflags", "3"}},
                   {{"classname", "env_explosion"}, {"targetname", "here"}, {"target", "-100 20 10"},
                    {"iMagnitude", "50"}, {"spawnflags", "3"}}});
  Named("boom")->Use(Player(), nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Named("boom")->pev->origin, Vector(300, 40, 20));
  Named("spot")->pev->origin = Vector(-50, 0, 5);
  Named("boom")->Use(Player(), nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Named("boom")->pev->origin, Vector(-50, 0, 5));
  Named("here")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Named("here")->pev->origin, Vector(-100, 20, 10));
}

// From "m" to "a" over two seconds: "l" at the first step, the pattern at the
// end, and the fader gone; with a wait and no fade the light's own style comes
// back after the wait.
TEST_F(KxScriptedTest, ALightStyleTriggerFadesItsLightsAndPutsThemBackAfterItsWait) {
  StartWithPlayer({{{"classname", "light"}, {"targetname", "lamp"}, {"style", "33"}},
                   {{"classname", "light"}, {"targetname", "lamp2"}, {"style", "34"}, {"pattern", "abc"}},
                   {{"classname", "trigger_lightstyle"}, {"targetname", "dim"}, {"target", "lamp"},
                    {"pattern", "a"}, {"m_iFade", "2"}, {"m_iWait", "-1"}},
                   {{"classname", "trigger_lightstyle"}, {"targetname", "flash"}, {"target", "lamp2"},
                    {"pattern", "z"}, {"m_iWait", "1"}}});
  EXPECT_EQ(messages.lightStyles[33], "m");
  Named("dim")->Use(Player(), nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(messages.lightStyles[33], "m");
  host.runFrame(0.1f);
  EXPECT_EQ(messages.lightStyles[33], "l");
  std::vector<std::string> shown;
  for (int i = 0; i < 21; ++i) {
    host.runFrame(0.1f);
    shown.push_back(messages.lightStyles[33]);
  }
  EXPECT_EQ(shown.back(), "a");
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i], shown[i - 1]);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "lightfader"), nullptr);

  Named("flash")->Use(Player(), nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(messages.lightStyles[34], "z");
  for (int i = 0; i < 12; ++i) host.runFrame(0.1f);
  EXPECT_EQ(messages.lightStyles[34], "abc");
  host.runFrame(0.1f);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "lightfader"), nullptr);
}

// An explosion, a mortar field and a friction volume take the keys every
// entity takes: a light-style trigger aimed at them sets their style, and
// each moves with the parent it names.
TEST_F(KxScriptedTest, ExplosionsMortarFieldsAndFrictionTakeTheKeysEveryEntityTakes) {
  const char *const kClasses[] = {"env_explosion", "func_mortar_field", "func_friction"};
  std::vector<Keys> entities{{{"classname", "info_target"}, {"targetname", "carrier"}},
                             {{"classname", "trigger_lightstyle"}, {"targetname", "flash"}, {"target", "lit"},
                              {"pattern", "z"}, {"m_iWait", "-1"}}};
  for (int i = 0; i < 3; ++i)
    entities.push_back({{"classname", kClasses[i]}, {"targetname", "lit"}, {"model", "*1"},
                        {"style", std::to_string(40 + i)}, {"movewith", "carrier"}});
  StartWithPlayer(entities);
  Named("flash")->Use(Player(), nullptr, USE_TOGGLE, 0);
  CBaseEntity *carrier = Named("carrier");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(messages.lightStyles[40 + i], "z") << kClasses[i];
    CBaseEntity *entity = UTIL_FindEntityByClassname(nullptr, kClasses[i]);
    ASSERT_NE(entity, nullptr) << kClasses[i];
    EXPECT_EQ(entity->m_pMoveWith, carrier) << kClasses[i];
  }
}

}  // namespace
