// Effect entities on maps loaded by the host, fired by name with players in
// the level: the bytes each sends, what players' screens receive, and how the
// shooters and the dispenser count down.
#include <cstring>
#include <string>
#include <vector>

#include "gib.h"
#include "map_player_fixture.h"

extern "C" {
void info_target(entvars_t *pev);
void env_bubbles(entvars_t *pev);
void gibshooter(entvars_t *pev);
void env_shooter(entvars_t *pev);
void env_blood(entvars_t *pev);
void env_shake(entvars_t *pev);
void env_fade(entvars_t *pev);
void env_message(entvars_t *pev);
void env_funnel(entvars_t *pev);
void env_beverage(entvars_t *pev);
void item_sodacan(entvars_t *pev);
void test_effect(entvars_t *pev);
}

namespace {

// Load makes entities from map text by class name, so the classes used there must be linked first.
// The item_sodacan entry is for the dispenser, which makes its cans during play; no map text here
// names one.
const NamedFactory kEffectEntityFactories[] = {
    {"info_target", info_target}, {"env_bubbles", env_bubbles},   {"gibshooter", gibshooter},
    {"env_shooter", env_shooter}, {"env_blood", env_blood},       {"env_shake", env_shake},
    {"env_fade", env_fade},       {"env_message", env_message},   {"env_funnel", env_funnel},
    {"env_beverage", env_beverage}, {"item_sodacan", item_sodacan}, {"test_effect", test_effect},
};

// A test loads map text in which the entity is named "fx", puts players in their slots, clears the
// recorded messages and fires "fx" by name. What went out is then read from the recorder. Tests
// that go through a table of cases end each pass with NextLevel before loading the next map.
class EffectEntityTest : public MapPlayerTest {
 protected:
  void SetUp() override {
    MapPlayerTest::SetUp();
    LinkFactories(kEffectEntityFactories);
    // The centre of this box is (32, 32, 64), which the bubble test expects as the place its
    // message is heard from.
    host.brushModels["*1"] = {Vector(0, 0, 0), Vector(64, 64, 128)};
    // The floor is a solid slab whose top is at z = 0. Players are placed with their origin at z =
    // 36 to stand on it, and the dispenser's cans come to rest on it.
    host.worldBoxes.push_back({Vector(-1024, -1024, -64), Vector(1024, 1024, 0), CONTENTS_SOLID});
  }

  void Fire(const char *name, CBaseEntity *activator = nullptr) {
    FireTargets(name, activator, nullptr, USE_TOGGLE, 0);
  }

  // This relies on a repeated precache of the same path giving back the index that the entity got
  // when it spawned.
  int ModelIndex(const char *path) { return g_engfuncs.precache_model(path); }
};

// Stands for a value known only once the level runs.
enum : int64_t { kSelf = -1000, kSprite = -1001 };

// Only the fields listed are compared, so a case names just those its keys decide. The sprite may
// be null when no field asks for kSprite.
struct SentCase {
  const char *entity;  // map keys after the class name; the entity is named "fx"
  const char *sprite;  // the sprite kSprite stands for
  const char *message;
  std::vector<std::pair<const char *, int64_t>> fields;
};

}  // namespace

TEST_F(EffectEntityTest, EachEffectSendsItsMessageWithTheBytesItsKeysGive) {
  // The blood cases cover the conversions. Color 0 is sent as 70 and color 1 as 195. Spawn flag 2
  // chooses the stream, and without it a sprite is sent whose scale is a tenth of the amount, 100
  // giving 10. The stream's amount loses its fraction, 150.9 becoming 150, and stops at 255, the
  // most a byte holds.
  const SentCase kCases[] = {
      {R"("classname" "env_funnel" "origin" "16 32 48" "spawnflags" "1")", "sprites/flare6.spr", "large funnel",
       {{"x", 16}, {"y", 32}, {"z", 48}, {"sprite", kSprite}, {"flag", 1}}},
      {R"("classname" "env_funnel" "origin" "-8 0 0")", "sprites/flare6.spr", "large funnel",
       {{"x", -8}, {"flag", 0}}},
      {R"("classname" "env_blood" "origin" "0 0 64" "color" "0" "spawnflags" "2" "amount" "150.9")", nullptr,
       "blood stream", {{"x", 0}, {"z", 64}, {"dirx", 1}, {"color", 70}, {"amount", 150}}},
      {R"("classname" "env_blood" "origin" "0 0 64" "color" "1" "spawnflags" "2" "amount" "400")", nullptr,
       "blood stream", {{"color", 195}, {"amount", 255}}},
      {R"("classname" "env_blood" "origin" "0 0 64" "color" "1" "amount" "100")", nullptr, "blood sprite",
       {{"color", 195}, {"scale", 10}}},
      {R"("classname" "env_message" "message" "CHAPTER1")", nullptr, "HudText", {}},
  };
  for (const SentCase &c : kCases) {
    SCOPED_TRACE(c.entity);
    Load(std::string("{ ") + c.entity + R"( "targetname" "fx" })");
    CBasePlayer *player = StandingPlayer(1, Vector(0, 0, 36));
    // The recorder is emptied once the player is in, so messages from joining are not counted with
    // the effect's own.
    messages.clear();
    Fire("fx", player);
    const auto sent = Sent(c.message);
    ASSERT_EQ(sent.size(), 1u);
    for (const auto &[field, value] : c.fields) {
      const int64_t expected = value == kSprite ? ModelIndex(c.sprite) : value;
      EXPECT_EQ(sent[0].integer(field), expected) << field << " of " << sent[0].describe();
    }
    EXPECT_TRUE(messages.protocolErrors.empty());
    NextLevel();
  }
}

TEST_F(EffectEntityTest, BubblesCarryTheirCurrentInTheirColourAndFizzAtTheirFrequency) {
  // The interval is 2.5 s less a tenth of the frequency, and never under 0.5 s: 19 gives 0.6 and
  // 20 gives 0.5, while 90 is held at 0.5. A negative frequency lengthens it, -5 giving 3.0.
  const struct {
    const char *frequency;
    float interval;
  } kCases[] = {{"19", 0.6f}, {"20", 0.5f}, {"90", 0.5f}, {"0", 2.5f}, {"-5", 3.0f}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.frequency);
    Load(std::string(R"({ "classname" "env_bubbles" "model" "*1" "targetname" "fx" "current" "-300" "density" "7" )") +
         R"("spawnflags" "1" "frequency" ")" + c.frequency + R"(" })");
    edict_t *bubbles = Named("fx");
    ASSERT_NE(bubbles, nullptr);
    // The current is packed into the colour. Its size 300 is 1 * 256 + 44, so x holds 1 and y
    // holds 44, and z is 1 because the current is negative.
    EXPECT_EQ(bubbles->v.rendercolor, Vector(1, 44, 1));
    EXPECT_EQ(bubbles->v.rendermode, 2);
    Frames(30);
    EXPECT_TRUE(Sent("fizz").empty()) << "starts off";

    Fire("fx");
    Frames(1);
    auto fizz = Sent("fizz");
    ASSERT_EQ(fizz.size(), 1u);
    EXPECT_EQ(fizz[0].integer("entity"), ENTINDEX(bubbles));
    EXPECT_EQ(fizz[0].integer("sprite"), ModelIndex("sprites/bubble.spr"));
    EXPECT_EQ(fizz[0].integer("density"), 7);
    // The fizz has to be the latest message recorded, as its destination and origin are read from
    // the end of the list.
    EXPECT_EQ(messages.messages.back().destination, MSG_PAS);
    const Vector heard = messages.messages.back().origin;
    EXPECT_NEAR(heard.x, 32, 1) << heard.y << " " << heard.z;
    EXPECT_NEAR(heard.z, 64, 1);
    EXPECT_NEAR(bubbles->v.nextthink - gpGlobals->time, c.interval, 1e-4f);

    // Each firing toggles the bubbles. The recorder is cleared after this one, so any fizz found
    // later was sent while they should be off.
    Fire("fx");  // off again
    messages.clear();
    Frames(40);
    EXPECT_TRUE(Sent("fizz").empty());
    NextLevel();
  }
}

// The players stand 100 and 600 units from the shake, whose radius is 200. Spawn flag 1 drops the
// distance check, so the far player is shaken as well.
TEST_F(EffectEntityTest, ShakeReachesOnlyPlayersInItsRadiusUnlessEveryoneIsShaken) {
  for (const char *flags : {"0", "1"}) {
    SCOPED_TRACE(flags);
    Load(std::string(R"({ "classname" "env_shake" "targetname" "fx" "origin" "0 0 0" "amplitude" "4" )") +
         R"("frequency" "2.5" "duration" "1.5" "radius" "200" "spawnflags" ")" + flags + R"(" })");
    StandingPlayer(1, Vector(100, 0, 36));
    StandingPlayer(2, Vector(600, 0, 36));
    messages.clear();
    Fire("fx");
    ASSERT_EQ(messages.screenShakes[1].size(), 1u);
    EXPECT_FLOAT_EQ(messages.screenShakes[1][0].amplitude, 4);
    EXPECT_FLOAT_EQ(messages.screenShakes[1][0].frequency, 2.5f);
    EXPECT_FLOAT_EQ(messages.screenShakes[1][0].duration, 1.5f);
    // Counting the key leaves the map as it is, whereas indexing it with 2 would add an empty
    // entry for that player.
    EXPECT_EQ(messages.screenShakes.count(2), flags[0] == '1' ? 1u : 0u);
    NextLevel();
  }
}

TEST_F(EffectEntityTest, FadeGoesToEveryPlayerOrOnlyItsActivatorAndFiresItsTarget) {
  // Spawn flag 1 turns off the low bit that is otherwise sent, flag 2 is sent on as it is, and
  // flag 4 limits the fade to the activator. So 0 goes out as 1, and 3 as 2.
  const struct {
    int spawnflags;
    int wireFlags;
    bool second;
  } kCases[] = {{0, 1, true}, {1, 0, true}, {2, 3, true}, {3, 2, true}, {4, 1, false}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.spawnflags);
    // The list of uses is static and keeps what earlier passes recorded. The count of one below
    // holds only if it starts empty.
    ToggleFixture::gUses.clear();
    Load(R"({ "classname" "env_fade" "targetname" "fx" "duration" "2" "holdtime" "0.5" "rendercolor" "10 20 30" )"
         R"("renderamt" "200.7" "target" "after" "spawnflags" ")" +
         std::to_string(c.spawnflags) + R"(" })");
    CUseRecorder *after = GetClassPtr(reinterpret_cast<CUseRecorder *>(&host.createEntity()->v));
    after->pev->targetname = host.allocString("after");
    CBasePlayer *first = StandingPlayer(1, Vector(0, 0, 36));
    StandingPlayer(2, Vector(300, 0, 36));
    messages.clear();
    Fire("fx", first);
    ASSERT_EQ(messages.screenFades[1].size(), 1u);
    const vt::host::ScreenFadeRecord &fade = messages.screenFades[1][0];
    EXPECT_EQ(fade.flags, c.wireFlags);
    EXPECT_FLOAT_EQ(fade.duration, 2);
    EXPECT_FLOAT_EQ(fade.holdTime, 0.5f);
    EXPECT_EQ(fade.r, 10);
    EXPECT_EQ(fade.g, 20);
    EXPECT_EQ(fade.b, 30);
    EXPECT_EQ(fade.a, 200);
    EXPECT_EQ(messages.screenFades.count(2), c.second ? 1u : 0u);
    ASSERT_EQ(ToggleFixture::gUses.size(), 1u);
    // The target is fired with the fade itself as activator, not with the player who set the fade
    // off.
    EXPECT_EQ(ToggleFixture::gUses[0].activator->pev, &Named("fx")->v);
    NextLevel();
  }
}

TEST_F(EffectEntityTest, MessageShowsItsTextToItsPlayerPlaysItsSoundAndGoesWhenShownOnce) {
  // The volume is given in tenths, 5 meaning 0.5, and both 0 and a missing key mean full volume.
  // Attenuation keys 1, 2 and 3 pick 1.25, 0.8 and 0, and another value such as 9 picks 2.0. Spawn
  // flag 1 removes the entity after it has been shown, and flag 2 shows the text to all clients.
  const struct {
    const char *keys;
    float volume, attenuation;
    int shownTo;  // 1 the activator's client only, 2 both
    bool once;
  } kCases[] = {
      {R"("messagevolume" "10" "messageattenuation" "1")", 1.0f, 1.25f, 1, false},
      {R"("messagevolume" "0" "messageattenuation" "2" "spawnflags" "1")", 1.0f, 0.8f, 1, true},
      {R"("messagevolume" "5" "messageattenuation" "3" "spawnflags" "2")", 0.5f, 0.0f, 2, false},
      {R"("messageattenuation" "9")", 1.0f, 2.0f, 1, false},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.keys);
    Load(std::string(R"({ "classname" "env_message" "targetname" "fx" "message" "GAMETITLE" )") +
         R"("messagesound" "misc/talk.wav" )" + c.keys + " }");
    StandingPlayer(1, Vector(0, 0, 36));
    CBasePlayer *second = StandingPlayer(2, Vector(100, 0, 36));
    messages.clear();
    // The activator is deliberately the player in slot 2, so a message that went to slot 1
    // regardless would be caught.
    Fire("fx", second);
    std::vector<int> shownTo;
    for (const auto &m : messages.messages)
      if (m.name == "HudText") shownTo.push_back(m.client);
    const std::vector<int> expected = c.shownTo == 2 ? std::vector<int>{1, 2} : std::vector<int>{2};
    EXPECT_EQ(shownTo, expected);
    EXPECT_EQ(Sent("HudText").at(0).text("text"), "GAMETITLE");
    ASSERT_EQ(messages.sounds.size(), 1u);
    EXPECT_EQ(messages.sounds[0].sample, "misc/talk.wav");
    EXPECT_EQ(messages.sounds[0].channel, CHAN_BODY);
    EXPECT_FLOAT_EQ(messages.sounds[0].volume, c.volume);
    EXPECT_FLOAT_EQ(messages.sounds[0].attenuation, c.attenuation);
    EXPECT_TRUE(host.unprecachedSounds.empty());
    // The removal is not expected at once: one frame is run to let the entity go before its name
    // is looked up.
    host.runFrame(0.1f);
    EXPECT_EQ(Named("fx") == nullptr, c.once);
    NextLevel();
  }
}

TEST_F(EffectEntityTest, MessageWithoutAPlayerShowsNothingAndAnOverlongTextIsCutToOneMessage) {
  const std::string longName(600, 'T');
  Load(R"({ "classname" "env_message" "targetname" "fx" "message" ")" + longName + R"(" })");
  messages.clear();
  Fire("fx");  // nobody in slot 1
  EXPECT_TRUE(Sent("HudText").empty());

  // There is still no activator, but now slot 1 is filled, and the message falls back to the
  // player there.
  StandingPlayer(1, Vector(0, 0, 36));
  Fire("fx");
  const auto shown = Sent("HudText");
  ASSERT_EQ(shown.size(), 1u);
  // The 191 characters and their closing zero make 192 bytes, the most that one user message may
  // carry.
  EXPECT_EQ(shown[0].text("text"), longName.substr(0, 191));
  // The text after the check is evaluated only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(messages.protocolErrors.empty()) << messages.protocolErrors.front();
}

TEST_F(EffectEntityTest, GibShootersShootTheirCountThenGoOrWaitToShootAgain) {
  // A count of 0 still shoots one gib, so the entity never fires without effect. Spawn flag 1
  // keeps the shooter and restores its count, while the others are freed after their last shot.
  const struct {
    const char *keys;
    int gibs;
    bool repeatable;
  } kCases[] = {{R"("m_iGibs" "3")", 3, false}, {R"("m_iGibs" "0")", 1, false},
                {R"("m_iGibs" "2" "spawnflags" "1")", 2, true}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.keys);
    Load(std::string(R"({ "classname" "env_shooter" "targetname" "fx" "origin" "0 0 100" "shootmodel" )") +
         R"("models/chunk.mdl" "shootsounds" "7" "m_flVelocity" "200" "m_flGibLife" "2" "delay" "0.2" "angles" "0 90 0" )" +
         c.keys + " }");
    edict_t *shooter = Named("fx");
    Fire("fx");
    Frames(1);
    const auto first = OfClass("gib");
    ASSERT_EQ(first.size(), 1u);
    // A yaw of 90 degrees points along +y, so nearly the whole speed of 200 is found in that
    // component.
    EXPECT_NEAR(first[0]->v.velocity.y, 200, 1) << "shot along its angles";
    const CGib *gib = static_cast<CGib *>(CBaseEntity::Instance(first[0]));
    EXPECT_EQ(gib->m_gibMaterial, GIB_MATERIAL_NONE);  // "shootsounds" beyond the table
    EXPECT_EQ(gib->m_gibBloodColor, DONT_BLEED);
    // Its landing check would come later than its life: it ends with its life.
    EXPECT_NEAR(first[0]->v.nextthink - gpGlobals->time, 2, 0.11f);
    EXPECT_EQ(gib->m_gibLifeTime, 0);
    Frames(11);
    EXPECT_EQ(static_cast<int>(OfClass("gib").size()), c.gibs);
    EXPECT_EQ(shooter->free, !c.repeatable);
    if (c.repeatable) {
      Fire("fx");
      Frames(12);
      // The gibs of the first round are still lying about and are counted again, hence twice the
      // number.
      EXPECT_EQ(static_cast<int>(OfClass("gib").size()), 2 * c.gibs) << "refilled";
    }
    NextLevel();
  }
}

TEST_F(EffectEntityTest, HumanGibShooterCountsItsShotsDownWithViolenceOffAndReportsAOnePartModel) {
  // With human gibs turned off nothing is made, but each shot is still counted. The shooter must
  // therefore run out and be removed just as if it had fired.
  console.set("violence_hgibs", "0");
  Load(R"({ "classname" "gibshooter" "targetname" "fx" "m_iGibs" "2" })");
  edict_t *shooter = Named("fx");
  EXPECT_EQ(shooter->v.body, 1);  // the host's model has one part
  Fire("fx");
  Frames(5);
  EXPECT_TRUE(OfClass("gib").empty());
  EXPECT_TRUE(shooter->free);
  NextLevel();

  console.set("violence_hgibs", "1");
  Load(R"({ "classname" "gibshooter" "targetname" "fx" "m_iGibs" "1" })");
  Fire("fx");
  Frames(2);
  ASSERT_EQ(OfClass("gib").size(), 1u);
  // The shooter normally picks a part of the model at random and leaves out the first. With one
  // part there is nothing to pick from, so it reports this and the gib keeps part 0.
  EXPECT_TRUE(host.hasAlert("GibShooter Body is <= 1!\n"));
  EXPECT_EQ(OfClass("gib")[0]->v.body, 0) << "the only part there is";
}

// The dispenser's health is its stock. Ten of the twelve rounds yield a can and the last two must
// yield nothing. The player waits 300 units away so that a can is not taken before it has been
// checked.
TEST_F(EffectEntityTest, DispenserGivesOneCanAtATimeUntilItsTenAreGone) {
  Load(R"({ "classname" "env_beverage" "targetname" "fx" "origin" "0 0 40" "skin" "6" })");
  edict_t *dispenser = Named("fx");
  EXPECT_EQ(dispenser->v.health, 10);
  CBasePlayer *player = StandingPlayer(1, Vector(300, 0, 36));
  player->pev->health = 50;
  int taken = 0;
  for (int round = 0; round < 12; ++round) {
    Fire("fx");
    Fire("fx");  // a can is waiting: nothing more
    const auto cans = OfClass("item_sodacan");
    if (round >= 10) {
      EXPECT_TRUE(cans.empty()) << round;
      continue;
    }
    ASSERT_EQ(cans.size(), 1u) << round;
    // Skin 6 in the map stands for a random choice, so the can may show any skin from 0 to 5.
    EXPECT_GE(cans[0]->v.skin, 0);
    EXPECT_LE(cans[0]->v.skin, 5);
    Frames(6);  // lands and can be taken
    EXPECT_EQ(cans[0]->v.solid, SOLID_TRIGGER);
    // The player is put on top of the can and then given a movement command, because the can is
    // taken through the touch that this movement brings about.
    UTIL_SetOrigin(player->pev, cans[0]->v.origin);
    usercmd_s cmd{};
    cmd.msec = 100;
    host.runCommand(1, cmd);
    host.runFrame(0.1f);
    // The list holds pointers to edicts, and a freed edict can still be read for its flag. That is
    // how a can that was taken is counted.
    taken += cans[0]->free;
  }
  EXPECT_EQ(taken, 10);
  // Each can restores one point: 50 + 10 = 60.
  EXPECT_EQ(player->pev->health, 60);
  EXPECT_EQ(dispenser->v.health, 0);
}

TEST_F(EffectEntityTest, TestEffectGrowsItsBeamsForThreeSecondsThenClearsThem) {
  Load(R"({ "classname" "test_effect" "targetname" "fx" "origin" "0 0 64" })");
  Fire("fx");
  Frames(10);
  auto beams = OfClass("beam");
  // One beam is added each frame. The first has been brightening the longest, so it must outshine
  // the tenth.
  EXPECT_EQ(beams.size(), 10u);
  EXPECT_GT(beams[0]->v.renderamt, beams[9]->v.renderamt);
  Frames(30);
  // The beams are looked up afresh because the earlier list points at edicts that have since been
  // freed.
  EXPECT_TRUE(OfClass("beam").empty());
}
