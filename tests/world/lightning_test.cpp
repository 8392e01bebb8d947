// Lightning and beam entities on maps loaded by the host: how a lasting beam
// takes its ends when the level activates, what a striking beam sends and
// when, and what either burns.
#include <string>
#include <vector>

#include "effects.h"
#include "map_player_fixture.h"

extern "C" {
void env_beam(entvars_t *pev);
void env_lightning(entvars_t *pev);
void info_target(entvars_t *pev);
void func_wall(entvars_t *pev);
}

namespace {

// The classes the test maps name. SetUp links them before any Load, since loading spawns entities
// by classname.
const NamedFactory kLightningFactories[] = {
    {"env_beam", env_beam},
    {"env_lightning", env_lightning},
    {"info_target", info_target},
    {"func_wall", func_wall},
};

// Beam writes this path into the map and SpriteIndex looks it up, so both must use the same
// string.
constexpr const char *kLightningSprite = "sprites/laserbeam.spr";

// Ends named "a" and "b": a target at (0 0 64) and a wall model around (200 0 64).
std::string Ends(bool startIsModel, bool endIsModel) {
  // A wall gets the model "*1", whose box SetUp defines, and a target gets none. That difference
  // decides whether the beam treats an end as an entity or as a position.
  const auto end = [](const char *name, bool model, const char *origin) {
    return std::string("{ \"classname\" \"") + (model ? "func_wall" : "info_target") + "\" \"targetname\" \"" + name +
           "\" \"origin\" \"" + origin + "\"" + (model ? " \"model\" \"*1\"" : "") + " }\n";
  };
  return end("a", startIsModel, "0 0 64") + end("b", endIsModel, "200 0 64");
}

// The caller's keys go inside the braces after the fixed ones. The name "zap" is what Zap and the
// FireTargets calls look for.
std::string Beam(const std::string &keys) {
  return std::string(R"({ "classname" "env_beam" "targetname" "zap" "texture" ")") + kLightningSprite + "\" " + keys + " }\n";
}

// A test composes a map from Ends and Beam, loads it, runs frames and reads either the beam entity
// itself or the strikes it sent. NextLevel has to come between two loads, so that names and
// messages of one case do not show up in the next.
class LightningTest : public MapPlayerTest {
 protected:
  void SetUp() override {
    MapPlayerTest::SetUp();
    LinkFactories(kLightningFactories);
    host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
    host.worldBoxes.push_back({Vector(-1024, -1024, -64), Vector(1024, 1024, 0), CONTENTS_SOLID});
  }

  // The cast is unchecked, so the entity named "zap" must be a beam. If there is none, the result
  // is null.
  CBeam *Zap() { return static_cast<CBeam *>(NamedObject("zap")); }
  // Precaching a model a second time returns the index it already has.
  int SpriteIndex() { return g_engfuncs.precache_model(kLightningSprite); }
  int Index(const char *name) { return ENTINDEX(Named(name)); }

  std::vector<vt::host::DecodedMessage> Strikes() const {
    std::vector<vt::host::DecodedMessage> out;
    for (const auto &m : messages.messages) {
      // 23 is the engine's temporary entity message. The prefix test then keeps the beam kinds,
      // such as "beam points" and "beam ring", and drops other effects.
      if (m.type != 23) continue;
      auto d = messages.decode(m);
      if (d.name.rfind("beam", 0) == 0) out.push_back(d);
    }
    return out;
  }
};

}  // namespace

TEST_F(LightningTest, LastingBeamTakesItsEndsWhenTheLevelActivatesThePointEndLeading) {
  // A beam of type BEAM_ENTPOINT ties just its end to an entity. When the start is the wall, as in
  // the third case, the two ends therefore change places: the beam starts at x 200 and ends at
  // "a".
  const struct {
    bool startModel, endModel;
    int type;
    const char *startEntity, *endEntity;  // null: a position
    Vector start, end;
  } kCases[] = {
      {false, false, BEAM_POINTS, nullptr, nullptr, Vector(0, 0, 64), Vector(200, 0, 64)},
      {false, true, BEAM_ENTPOINT, nullptr, "b", Vector(0, 0, 64), Vector(200, 0, 64)},
      {true, false, BEAM_ENTPOINT, nullptr, "a", Vector(200, 0, 64), Vector(0, 0, 64)},
      {true, true, BEAM_ENTS, "a", "b", Vector(0, 0, 64), Vector(200, 0, 64)},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.type);
    Load(Ends(c.startModel, c.endModel) +
         Beam(R"("LightningStart" "a" "LightningEnd" "b" "BoltWidth" "20" "NoiseAmplitude" "5" "TextureScroll" "35" )"
              R"("framestart" "3" "spawnflags" "384")"));
    CBeam *beam = Zap();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetType(), c.type);
    EXPECT_EQ(beam->GetStartPos(), c.start);
    EXPECT_EQ(beam->GetEndPos(), c.end);
    if (c.startEntity) { EXPECT_EQ(beam->GetStartEntity(), Index(c.startEntity)); }
    if (c.endEntity) { EXPECT_EQ(beam->GetEndEntity(), Index(c.endEntity)); }
    EXPECT_EQ(beam->GetWidth(), 20);
    EXPECT_EQ(beam->GetNoise(), 5);
    EXPECT_EQ(beam->GetScrollRate(), 35);
    EXPECT_EQ(beam->GetFrame(), 3);
    // The map sets 384 = 128 + 256, which asks for shading at both ends.
    EXPECT_EQ(beam->GetFlags(), BEAM_FSHADEIN);  // the start's shade wins
    EXPECT_EQ(beam->GetTexture(), SpriteIndex());
    EXPECT_TRUE(beam->pev->flags & FL_CUSTOMENTITY);
    NextLevel();
  }
}

TEST_F(LightningTest, LastingBeamWithAnEndNoEntityHasTakesTheWorld) {
  // An end without a model counts as a position. The world needs a model index here, or the beam
  // would not be of type BEAM_ENTS.
  host.edict(0)->v.modelindex = 1;  // the world's own model
  Load(Ends(true, false) + Beam(R"("LightningStart" "a" "LightningEnd" "nowhere")"));
  CBeam *beam = Zap();
  EXPECT_EQ(beam->GetType(), BEAM_ENTS);
  EXPECT_EQ(beam->GetStartEntity(), Index("a"));
  EXPECT_EQ(beam->GetEndEntity(), 0);
}

TEST_F(LightningTest, NamedLastingBeamBurnsWhatStandsBetweenItsEndsOnlyWhileOn) {
  Load(Ends(false, false) + Beam(R"("LightningStart" "a" "LightningEnd" "b" "damage" "50")"));
  // Halfway along the beam. A standing player reaches from 36 below the origin to 36 above, so
  // from 0 to 72, and the beam at height 64 passes through.
  CBasePlayer *player = StandingPlayer(1, Vector(100, 0, 36));
  CBeam *beam = Zap();
  EXPECT_TRUE(beam->pev->effects & EF_NODRAW);
  Frames(5);
  EXPECT_EQ(player->pev->health, 100) << "off until used";

  FireTargets("zap", nullptr, nullptr, USE_ON, 0);
  EXPECT_FALSE(beam->pev->effects & EF_NODRAW);
  Frames(10);  // 50 a second
  // One second at 50 a second leaves about 50. The margin of 6 allows for one tenth-second burn of
  // 5 more or less.
  EXPECT_NEAR(player->pev->health, 50, 6);
  // The baseline for the frames after switching off, in which no more health may be lost.
  const float burnt = player->pev->health;

  FireTargets("zap", nullptr, nullptr, USE_ON, 0);  // on already: nothing
  FireTargets("zap", nullptr, nullptr, USE_OFF, 0);
  Frames(10);
  EXPECT_EQ(player->pev->health, burnt);
  EXPECT_TRUE(beam->pev->effects & EF_NODRAW);
}

TEST_F(LightningTest, StrikeSendsItsEndsByKindAndTheSameTailForEveryCode) {
  const struct {
    bool startModel, endModel;
    int spawnflags;
    const char *effect;  // null: nothing is sent
    // Entity indexes are not known until the map is loaded, so -'a' and -'b' stand for the ends
    // and are resolved in the loop. Real coordinates here are never negative.
    std::vector<std::pair<const char *, int64_t>> ends;
  } kCases[] = {
      {false, false, 1, "beam points", {{"x", 0}, {"z", 64}, {"endx", 200}, {"endz", 64}}},
      {true, false, 1, "beam entity point", {{"entity", -'a'}, {"endx", 200}}},
      {false, true, 1, "beam entity point", {{"entity", -'b'}, {"endx", 0}}},
      {true, true, 1, "beam entities", {{"start", -'a'}, {"end", -'b'}}},
      {true, true, 9, "beam ring", {{"start", -'a'}, {"end", -'b'}}},
      {true, false, 9, nullptr, {}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::to_string(c.startModel) + std::to_string(c.endModel) + " " + std::to_string(c.spawnflags));
    Load(Ends(c.startModel, c.endModel) +
         Beam(R"("LightningStart" "a" "LightningEnd" "b" "life" "0.55" "StrikeTime" "2" "BoltWidth" "30" )"
              R"("NoiseAmplitude" "40" "TextureScroll" "9" "framestart" "2" "framerate" "12.7" )"
              R"("rendercolor" "250 120 60.9" "renderamt" "200" "spawnflags" ")" +
              std::to_string(c.spawnflags) + "\""));
    messages.clear();
    // 1.1 s covers the strike at 1 s. The next would come life plus restrike later, at 1 + 0.55 +
    // 2 = 3.55 s, so exactly one is expected.
    Frames(11);  // the first strike comes a second after spawn
    const auto strikes = Strikes();
    if (!c.effect) {
      // A ring needs an entity at both ends. With a position at one of them nothing is sent, not
      // even another kind of beam.
      EXPECT_TRUE(strikes.empty());
      NextLevel();
      continue;
    }
    ASSERT_EQ(strikes.size(), 1u);
    const auto &s = strikes[0];
    EXPECT_EQ(s.name, c.effect);
    for (const auto &[field, value] : c.ends) {
      const int64_t expected = value < 0 ? Index(value == -'a' ? "a" : "b") : value;
      EXPECT_EQ(s.integer(field), expected) << field << ": " << s.describe();
    }
    // Fractions are cut, not rounded: a life of 0.55 s is sent as 5 tenths, a framerate of 12.7 as
    // 12 and a blue of 60.9 as 60.
    const std::pair<const char *, int64_t> kTail[] = {
        {"sprite", SpriteIndex()}, {"startframe", 2}, {"framerate", 12}, {"life", 5},   {"width", 30},
        {"noise", 40},             {"r", 250},        {"g", 120},        {"b", 60},      {"brightness", 200},
        {"scroll", 9}};
    for (const auto &[field, value] : kTail) EXPECT_EQ(s.integer(field), value) << field;
    // No bytes may be left over, which would mean that the message is longer than its kind allows.
    EXPECT_EQ(s.unread, 0u);
    NextLevel();
  }
}

TEST_F(LightningTest, StrikesComeAtLifePlusRestrikeAndARingWithoutLifeStrikesOnce) {
  // Life 0.5 plus restrike 1.5 gives a strike every 2 s. With no restrike they come every 0.5 s
  // from 1 to 9.5 s, which makes 18.
  const struct {
    const char *keys;
    int strikesIn98Frames;
  } kCases[] = {
      {R"("life" "0.5" "StrikeTime" "1.5" "spawnflags" "1")", 5},  // at 1, 3, 5, 7, 9
      {R"("life" "0.5" "StrikeTime" "0" "spawnflags" "5")", 18},  // exactly life apart
      {R"("life" "0" "spawnflags" "9")", 1},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.keys);
    Load(Ends(true, true) + Beam(std::string(R"("LightningStart" "a" "LightningEnd" "b" )") + c.keys));
    messages.clear();
    // 9.8 s lies between two strike times in both repeating cases, so a small drift of the clock
    // does not change the count.
    Frames(98);
    EXPECT_EQ(static_cast<int>(Strikes().size()), c.strikesIn98Frames);
    NextLevel();
  }
}

TEST_F(LightningTest, NamedStrikingBeamWaitsForItsUseAndWithoutToggleIsUsedOnce) {
  for (const int toggle : {0, 2}) {
    SCOPED_TRACE(toggle);
    Load(Ends(true, true) + Beam(R"("LightningStart" "a" "LightningEnd" "b" "life" "1" "StrikeTime" "1" )"
                                 R"("spawnflags" ")" + std::to_string(toggle) + "\""));
    // Two seconds of silence. A beam that started by itself would have struck after one.
    Frames(20);
    EXPECT_TRUE(Strikes().empty());
    FireTargets("zap", nullptr, nullptr, USE_TOGGLE, 0);
    Frames(1);
    EXPECT_EQ(Strikes().size(), 1u);
    FireTargets("zap", nullptr, nullptr, USE_TOGGLE, 0);  // stops it only when it toggles
    // Life plus restrike is 2 s, so 3 s hold one more strike if the beam still runs. Without the
    // toggle flag that makes two, and a second use that started it afresh would add a third.
    Frames(30);
    EXPECT_EQ(Strikes().size(), toggle ? 1u : 2u);
    NextLevel();
  }
}

TEST_F(LightningTest, BoltFromANamedPointReachesAWallWithinItsRadiusAndAnUnknownStartIsReported) {
  // A cell around the point, walls 40 units off on every side.
  host.worldBoxes.push_back({Vector(-64, -64, 104), Vector(64, 64, 128), CONTENTS_SOLID});
  host.worldBoxes.push_back({Vector(40, -64, 0), Vector(64, 64, 128), CONTENTS_SOLID});
  host.worldBoxes.push_back({Vector(-64, -64, 0), Vector(-40, 64, 128), CONTENTS_SOLID});
  host.worldBoxes.push_back({Vector(-64, 40, 0), Vector(64, 64, 128), CONTENTS_SOLID});
  host.worldBoxes.push_back({Vector(-64, -64, 0), Vector(64, -40, 128), CONTENTS_SOLID});
  // No end is named, so the bolt looks for a surface itself. The farthest corner of the cell is
  // about 85 units from the point, so a line of 100 units hits something in whatever direction it
  // goes.
  Load(Ends(false, false) + Beam(R"("LightningStart" "a" "Radius" "100" "life" "1" "StrikeTime" "1" "spawnflags" "1")"));
  Frames(11);
  const auto bolts = Strikes();
  ASSERT_EQ(bolts.size(), 1u);
  EXPECT_EQ(bolts[0].name, "beam points");
  EXPECT_EQ(Vector(bolts[0].number("x"), bolts[0].number("y"), bolts[0].number("z")), Vector(0, 0, 64));
  const Vector end(bolts[0].number("endx"), bolts[0].number("endy"), bolts[0].number("endz"));
  // A tenth of the radius is the shortest bolt accepted. The half unit in the upper bound leaves
  // room for the rounding of sent coordinates.
  EXPECT_GE((end - Vector(0, 0, 64)).Length(), 10);
  EXPECT_LE((end - Vector(0, 0, 64)).Length(), 100.5f);
  NextLevel();

  // Nothing in this map is called "ghost", so the name can't be resolved when the strike falls
  // due.
  Load(Beam(R"("LightningStart" "ghost" "life" "1" "spawnflags" "1")"));
  Frames(11);
  EXPECT_TRUE(host.hasAlert("env_beam: unknown entity \"ghost\"\n"));
  EXPECT_TRUE(Strikes().empty());
}

TEST_F(LightningTest, BeamWithoutASpriteRemovesItself) {
  Load(R"({ "classname" "env_lightning" "targetname" "zap" "life" "1" })");
  // The map gives no texture. The beam is looked for after a frame, which gives a removal put off
  // until then the time to happen.
  Frames(1);
  EXPECT_EQ(Named("zap"), nullptr);
}
