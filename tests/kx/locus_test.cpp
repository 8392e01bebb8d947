// Values given as literals or as entities that calculate them for a locus,
// and the entities that capture, draw and stand for such values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kx_fixture.h"
#include "locus.h"
#include "movewith.h"

// Builds levels of calculating entities, asks them for positions, velocities and ratios through
// the CalcLocus functions, and compares the answers with values worked out by hand. A text is
// evaluated for a locus, the entity that "*locus" stands for; when an entity is used, its
// activator takes that part. The later tests use entities that keep such results, in themselves or
// in a mark or beam they create, and run frames until the created ones expire. The factories below
// must be in the fixture's map before a level starts.
extern "C" void calc_position(entvars_t *pev);
extern "C" void calc_ratio(entvars_t *pev);
extern "C" void calc_subvelocity(entvars_t *pev);
extern "C" void calc_velocity_path(entvars_t *pev);
extern "C" void calc_velocity_polar(entvars_t *pev);
extern "C" void locus_variable(entvars_t *pev);
extern "C" void locus_alias(entvars_t *pev);
extern "C" void locus_beam(entvars_t *pev);
extern "C" void mark(entvars_t *pev);
extern "C" void func_wall(entvars_t *pev);

namespace {

class KxLocusTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    // These go in after the base SetUp, because it assigns the map afresh; the lookup reads the
    // map only when a class is asked for.
    for (const auto &[name, factory] : std::vector<std::pair<const char *, void (*)(entvars_t *)>>{
             {"calc_position", calc_position}, {"calc_ratio", calc_ratio}, {"calc_subvelocity", calc_subvelocity},
             {"calc_velocity_path", calc_velocity_path}, {"calc_velocity_polar", calc_velocity_polar},
             {"locus_variable", locus_variable}, {"locus_alias", locus_alias}, {"locus_beam", locus_beam},
             {"mark", mark}, {"func_wall", func_wall}})
      factories[name] = factory;
  }

  // A calc_ratio of these keys, asked for its ratio.
  float Ratio(Keys keys) {
    // The keys are a copy, so the caller's row stays as it was and can still be printed when a
    // check fails.
    keys.insert(keys.begin(), {{"classname", "calc_ratio"}, {"targetname", "r"}});
    Start({keys});
    const float value = CalcLocus_Ratio(nullptr, "r");
    // The level is ended and cleared so that the next row can start its own, with no earlier "r"
    // left to be found. The value has been read by then.
    host.endLevel();
    host.clearLevel();
    return value;
  }
};

TEST_F(KxLocusTest, ValueTextsAreLiteralsRangesOrEntityNames) {
  Start({{{"classname", "info_landmark"}, {"targetname", "spot"}, {"origin", "1 2 3"}},
         {{"classname", "calc_position"}, {"targetname", "above"}, {"netname", "*locus"}, {"message", "0 0 8"}}});
  CBaseEntity *spot = Named("spot");
  // Missing components are zero, so "10 20" gives (10, 20, 0). A literal begins with a digit or a
  // minus: ".5" and "+1" are looked up as names, not found, and give zero with an alert. "above"
  // adds its offset to the locus: (1, 2, 3) + (0, 0, 8) = (1, 2, 11).
  struct Case {
    const char *text;
    Vector expected;
  } cases[] = {
      {"10 20 30", Vector(10, 20, 30)}, {"10 20", Vector(10, 20, 0)}, {"-5", Vector(-5, 0, 0)},
      {"spot", Vector(1, 2, 3)},        {"*locus", Vector(1, 2, 3)},  {"above", Vector(1, 2, 11)},
      {".5", Vector(0, 0, 0)},          {"+1", Vector(0, 0, 0)},
  };
  for (const Case &c : cases) EXPECT_EQ(CalcLocus_Position(spot, spot, c.text), c.expected) << c.text;
  EXPECT_TRUE(host.hasAlert("info_landmark \"spot\" has bad or missing calc_position value \".5\"\n"));
  // A range gives some value between its ends, so only the bounds can be checked, over several
  // draws.
  for (int i = 0; i < 20; ++i) {
    const Vector v = CalcLocus_Velocity(spot, spot, "0 0 0 .. 10 10 10");
    for (float component : {v.x, v.y, v.z}) {
      EXPECT_GE(component, 0);
      EXPECT_LE(component, 10);
    }
  }
  EXPECT_FLOAT_EQ(CalcLocus_Ratio(spot, "0.25"), 0.25f);
  EXPECT_FLOAT_EQ(CalcLocus_Ratio(spot, "nothing"), 0);
  EXPECT_TRUE(host.hasAlert("Bad or missing calc_ratio entity \"nothing\"\n"));
  // A text longer than the reader takes is cut, never overrun.
  const std::string longText = "7 " + std::string(400, '8');
  // Only x is compared: the run of eights belongs to y, whose value depends on where the text is
  // cut.
  EXPECT_EQ(CalcLocus_Position(spot, spot, longText.c_str()).x, 7);
}

// The points of a subject's box: a wall moved off its model's place, whose
// box lies to one side of its origin on every axis.
TEST_F(KxLocusTest, PositionsOnASubjectsBox) {
  host.brushModels["*1"] = {Vector(100, 200, 0), Vector(140, 210, 64)};
  std::vector<Keys> entities{{{"classname", "func_wall"}, {"targetname", "block"}, {"model", "*1"},
                              {"origin", "8 -16 32"}}};
  // One entity for each mode, named after it: impulse 2 is asked for as "point2".
  for (int mode : {0, 2, 3, 4, 9})
    entities.push_back({{"classname", "calc_position"}, {"targetname", "point" + std::to_string(mode)},
                        {"netname", "block"}, {"impulse", std::to_string(mode)}});
  Start(entities);
  CBaseEntity *block = Named("block");
  // The expected points below include this origin, so a wall placed elsewhere would make them
  // meaningless.
  ASSERT_EQ(block->pev->origin, Vector(8, -16, 32));
  struct Case {
    const char *name;
    Vector expected;
  } cases[] = {
      {"point0", Vector(8, -16, 32)},     // its origin
      {"point2", Vector(128, 189, 96)},   // the middle of its top
      {"point3", Vector(128, 189, 64)},   // its middle
      {"point4", Vector(128, 189, 32)},   // the middle of its bottom
  };
  for (const Case &c : cases) EXPECT_EQ(CalcLocus_Position(block, block, c.name), c.expected) << c.name;
  // The model's box moved by the origin: 100 + 8 = 108, 200 - 16 = 184 and 0 + 32 = 32 for the low
  // corner, and likewise (148, 194, 96) for the high one. The middle of the two is (128, 189, 64).
  const Vector low(108, 184, 32), high(148, 194, 96);
  for (int i = 0; i < 20; ++i) {
    const Vector inside = CalcLocus_Position(block, block, "point9");
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(inside[axis], low[axis]) << "axis " << axis;
      EXPECT_LE(inside[axis], high[axis]) << "axis " << axis;
    }
  }
}

TEST_F(KxLocusTest, RatioTransformsAndLimits) {
  // Impulse picks the transform: 1 takes the ratio from one, 2 negates it, 3 inverts it. The
  // message then multiplies, so 0.25 becomes 0.75 and then 1.5. With limits 0 and 1, no frags cuts
  // 1.5 to 1, while frags 1 and 2 bring it back into the range as 0.5. An unknown frags value such
  // as 7 cuts to the nearer limit, as none does: 0.2 becomes 0.5 in the range 0.5 to 1.
  struct Case {
    Keys keys;
    float expected;
  } cases[] = {
      {{{"target", "0.25"}, {"impulse", "1"}, {"netname", "0"}, {"message", "2"}}, 1.5f},
      {{{"target", "0.25"}, {"impulse", "1"}, {"message", "2"}, {"noise", "0"}, {"noise1", "1"}}, 1},
      {{{"target", "0.25"}, {"impulse", "1"}, {"message", "2"}, {"noise", "0"}, {"noise1", "1"}, {"frags", "1"}},
       0.5f},
      {{{"target", "0.25"}, {"impulse", "1"}, {"message", "2"}, {"noise", "0"}, {"noise1", "1"}, {"frags", "2"}},
       0.5f},
      {{{"target", "0.25"}, {"impulse", "1"}, {"message", "2"}, {"noise1", "1"}}, 1},
      {{{"target", "0.2"}, {"noise", "0.5"}, {"noise1", "1"}, {"frags", "2"}}, 0.7f},
      {{{"target", "0.2"}, {"noise", "0.5"}, {"noise1", "1"}, {"frags", "7"}}, 0.5f},
      {{{"target", "4"}, {"impulse", "3"}}, 0.25f},
      {{{"target", "-3"}, {"impulse", "2"}}, 3},
      // Bases without an inverse and ranges that hold nothing end with a value.
      {{{"target", "0"}, {"impulse", "3"}}, 0},
      {{{"target", "5"}, {"noise", "1"}, {"noise1", "1"}, {"frags", "1"}}, 1},
      {{{"target", "5"}, {"noise", "2"}, {"noise1", "1"}, {"frags", "2"}}, 1},
      {{{"target", "1e30"}, {"noise", "0"}, {"noise1", "1"}, {"frags", "2"}}, 1},
  };
  for (const Case &c : cases) {
    // The rows have no names, so their keys are joined to tell which one failed.
    std::string text;
    for (const auto &[key, value] : c.keys) text += key + "=" + value + " ";
    const float value = Ratio(c.keys);
    EXPECT_TRUE(std::isfinite(value)) << text;
    EXPECT_NEAR(value, c.expected, 1e-5f) << text;
  }
}

TEST_F(KxLocusTest, VelocitiesFromPathsSubjectsAndAngles) {
  Start({{{"classname", "info_landmark"}, {"targetname", "top"}, {"origin", "0 0 200"}},
         {{"classname", "calc_velocity_path"}, {"targetname", "path"}, {"target", "0 0 0"}, {"netname", "top"},
          {"health", "1"}, {"noise", "50"}},
         {{"classname", "calc_velocity_path"}, {"targetname", "still"}, {"target", "top"}, {"netname", "top"},
          {"health", "2"}},
         {{"classname", "calc_subvelocity"}, {"targetname", "down"}, {"netname", "*locus"}, {"spawnflags", "3"}},
         {{"classname", "calc_velocity_polar"}, {"targetname", "polar"}, {"netname", "0 0 10"}, {"noise", "3"},
          {"spawnflags", "1"}}});
  CBaseEntity *top = Named("top");
  // The path from (0, 0, 0) to (0, 0, 200) counts only by its direction; the length of the result
  // is the 50 in noise.
  EXPECT_EQ(CalcLocus_Velocity(top, top, "path"), Vector(0, 0, 50));
  EXPECT_EQ(CalcLocus_Velocity(top, top, "still"), Vector(0, 0, 0));  // no length to divide by
  top->pev->velocity = Vector(0, 0, 40);
  // The speed of 40 is dropped and the direction turned round: (0, 0, 40) gives (0, 0, 1) and then
  // (0, 0, -1).
  EXPECT_EQ(CalcLocus_Velocity(top, top, "down"), Vector(0, 0, -1));
  top->pev->velocity = Vector(0, 0, 0);
  const Vector down = CalcLocus_Velocity(top, top, "down");
  EXPECT_EQ(down, Vector(0, 0, -1));  // a still subject is taken as pointing up
  // Only the length is compared, within a small tolerance, because the direction comes out of
  // angle arithmetic.
  EXPECT_NEAR(CalcLocus_Velocity(top, top, "polar").Length(), 3, 1e-4f);
}

// Without a name the variable keeps the last values itself; with one each
// use leaves a mark that holds them until its time is up.
TEST_F(KxLocusTest, VariablesCaptureValuesForTheirReceivers) {
  Start({{{"classname", "locus_variable"}, {"targetname", "var"}, {"m_iszPosition", "*locus"},
          {"m_iszRatio", "0.5"}, {"m_iszFireOnSpawn", "seen"}},
         {{"classname", "locus_variable"}, {"targetname", "marker"}, {"m_iszPosition", "*locus"},
          {"m_iszTargetName", "spot"}, {"m_iszVelocity", "1 2 3"}, {"m_fDuration", "2"}, {"m_iszFireOnSpawn", "seen"}},
         {{"classname", "info_landmark"}, {"targetname", "a"}, {"origin", "5 0 0"}},
         {{"classname", "info_landmark"}, {"targetname", "b"}, {"origin", "0 7 0"}},
         Recorder("seen")});
  CBaseEntity *var = Named("var");
  var->Use(Named("a"), Named("a"), USE_TOGGLE, 0);
  var->Use(Named("b"), Named("b"), USE_TOGGLE, 0);
  // The second use has overwritten the first: "*locus" was entity a, then b.
  EXPECT_EQ(var->pev->origin, Vector(0, 7, 0));
  // The ratio was captured at the use, so it can be read without a locus.
  EXPECT_FLOAT_EQ(var->CalcRatio(nullptr), 0.5f);
  ASSERT_EQ(CKxRecorder::sUses.size(), 2u);
  // With no mark made, the variable itself is the activator of what it fires; for the marker below
  // it is the new mark.
  EXPECT_EQ(CKxRecorder::sUses[1].activator, var);

  Named("marker")->Use(Named("a"), nullptr, USE_TOGGLE, 0);
  CBaseEntity *spot = Named("spot");
  ASSERT_NE(spot, nullptr);
  EXPECT_STREQ(STRING(spot->pev->classname), "mark");
  EXPECT_EQ(spot->CalcPosition(nullptr), Vector(5, 0, 0));
  EXPECT_EQ(spot->CalcVelocity(nullptr), Vector(1, 2, 3));
  EXPECT_EQ(CKxRecorder::sUses.back().activator, spot);
  // 25 frames of 0.1 s pass the mark's duration of 2 s.
  for (int i = 0; i < 25; ++i) host.runFrame(0.1f);
  EXPECT_EQ(Named("spot"), nullptr);
}

// A locus alias stands for its user once the firing that used it is over.
TEST_F(KxLocusTest, LocusAliasTakesItsActivatorAfterTheFiring) {
  Start({{{"classname", "locus_alias"}, {"targetname", "who"}, {"netname", "first"}},
         {{"classname", "info_landmark"}, {"targetname", "first"}},
         {{"classname", "info_landmark"}, {"targetname", "second"}}});
  CBaseEntity *second = Named("second");
  // Before any use the alias stands for the entity in its netname.
  EXPECT_EQ(Resolve("*who"), std::vector<std::string>{"first"});
  Named("who")->Use(second, second, USE_TOGGLE, 0);
  EXPECT_EQ(Resolve("*who"), std::vector<std::string>{"first"});  // the firing is not over
  // Use was called directly, so the pending change has to be applied by hand. FireTargets below
  // needs no such call: the new entity is in place when it returns.
  UTIL_FlushAliases();
  EXPECT_EQ(Resolve("*who"), std::vector<std::string>{"second"});
  FireTargets("who", Named("first"), nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Resolve("*who"), std::vector<std::string>{"first"});
}

TEST_F(KxLocusTest, BeamsBetweenComputedPoints) {
  Start({{{"classname", "locus_beam"}, {"targetname", "draw"}, {"impulse", "3"}, {"m_iszSprite", "sprites/laserbeam.spr"},
          {"m_iszStart", "*locus"}, {"m_iszEnd", "0 0 64"}, {"m_iWidth", "12"}, {"m_iszTargetName", "ray"},
          {"m_fDuration", "1"}, {"rendercolor", "255 128 0"}, {"renderamt", "200"}, {"spawnflags", "640"},
          {"target", "seen"}},
         {{"classname", "info_landmark"}, {"targetname", "a"}, {"origin", "5 0 0"}},
         {{"classname", "locus_beam"}, {"targetname", "between"}, {"impulse", "0"},
          {"m_iszSprite", "sprites/laserbeam.spr"}, {"m_iszStart", "a"}, {"m_iszEnd", "missing"}},
         Recorder("seen")});
  Named("draw")->Use(Named("a"), nullptr, USE_TOGGLE, 0);
  CBaseEntity *ray = Named("ray");
  ASSERT_NE(ray, nullptr);
  EXPECT_EQ(ray->pev->origin, Vector(5, 0, 0));
  // The beam keeps its end point in its angles. Here the end text is an offset from the start: (5,
  // 0, 0) + (0, 0, 64) = (5, 0, 64).
  EXPECT_EQ(ray->pev->angles, Vector(5, 0, 64));
  // The mask leaves out the low four bits, which hold the beam's type. The spawnflags 640 are 512
  // + 128, two flags that arrive as these two bits.
  EXPECT_EQ(ray->pev->rendermode & 0xF0, 0x40 | 0x20);
  EXPECT_EQ(ray->pev->rendercolor, Vector(255, 128, 0));
  EXPECT_EQ(ray->pev->scale, 12);
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].activator, ray);
  // A count is compared because this beam has no target name to look for.
  const int before = host.entitiesInUse();
  Named("between")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(host.entitiesInUse(), before);  // an end is missing: no beam
  // 15 frames of 0.1 s pass the ray's duration of 1 s.
  for (int i = 0; i < 15; ++i) host.runFrame(0.1f);
  EXPECT_EQ(Named("ray"), nullptr);
}

}  // namespace
