// The zombie modification's map effects on the client: particle systems as
// their messages and definition files make them, and as the transparent
// triangle pass runs and draws them; fog and its fade, shiny floors, keyed
// lights and the sky camera.
#include <cmath>

#include "client_fixture.h"
#include "particle_system.h"

namespace {

using Primitive = vt::host::ClientHost::ClientPrimitive;

// Feeds the client its map effect messages and definition files, and checks the state and the
// triangles that result. Particle tests start a system from a message, advance the clock with
// Frame and count or measure the quads the host recorded; parser tests build a system directly
// with Parse and read its types. Fog, shiny floors, keyed lights and the sky camera go through
// their messages in the same way. Fog, water level and shiny surfaces are global state, so they
// are put back after each test.
constexpr float kFrame = 0.125f;
constexpr int kEmitter = 5;
const char *const kParticleFile = "particles/test.txt";

// Places a switched-on emitter 100 units along +x from a viewer at the origin. The player and the
// emitter carry the same message number, 10, which is what makes the emitter count as current.
class MapEffectsTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    StartUp();
    host.localPlayer = 1;
    host.entity(1)->curstate.message_num = 10;
    cl_entity_s *emitter = host.entity(kEmitter);
    emitter->curstate.message_num = 10;
    // The emitter's on switch: tests set body to 0 to stop the spraying and back to 1 to resume
    // it.
    emitter->curstate.body = 1;
    emitter->curstate.origin = Vector(100, 0, 0);
    v_origin = Vector(0, 0, 0);
    g_iWaterLevel = 0;
    Frame(0);  // the particles' clock starts here
  }
  void TearDown() override {
    // These are globals that outlive the test, so fog or water left here would change what the
    // next one draws. The surfaces are deleted before the base class takes the client down.
    g_fStartDist = g_fEndDist = g_fFadeDuration = 0;
    g_iFinalEndDist = 0;
    g_iWaterLevel = 0;
    gHUD.DeleteShinySurfaces();
    ClientTest::TearDown();
  }

  // One transparent pass `step` seconds after the last; its draws only.
  void Frame(float step) {
    // The usual step of 0.125 is a power of two, so adding it repeatedly is exact and the tests
    // can say on which pass a limit is reached.
    host.clientTime += step;
    host.primitives.clear();
    host.fogs.clear();
    HUD_DrawTransparentTriangles();
  }
  // The system a "Particle" message for the emitter makes from the file.
  ParticleSystem *StartSystem(const std::string &definition) {
    // Gives back the head of the list, which is the new system only while it is the only one.
    // Tests that start several count the list instead of using the result.
    host.files.addFile(kParticleFile, definition);
    host.deliverMessage("Particle", Payload().Byte(kEmitter).String(kParticleFile).bytes);
    return g_pParticleSystems->m_pFirstSystem;
  }
  // A system built straight from a definition, as the message builds one.
  std::unique_ptr<ParticleSystem> Parse(const std::string &definition) {
    // Each call puts its definition under the same file name, so a definition has to be parsed
    // before the next one is added. The caller owns the system.
    host.files.addFile(kParticleFile, definition);
    return std::make_unique<ParticleSystem>(kEmitter, kParticleFile);
  }
  // The pointers lead into host.primitives and are good only until the next Frame clears it.
  std::vector<const Primitive *> Quads() const {
    std::vector<const Primitive *> quads;
    for (const Primitive &primitive : host.primitives)
      if (primitive.kind == 2) quads.push_back(&primitive);
    return quads;
  }
  // Counts contents lookups in the host's call log, so a test clears the log just before the pass
  // it measures.
  size_t ContentsQueries() const { return host.callsOf(57).size(); }
  static void ExpectNear(const Vector &actual, const Vector &expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4) << "component " << i;
  }
};

// A fountain glued to the emitter sprays a drop four times a second; each
// drop lives a second, fading out and growing from 2 to 4.
const char *const kFountain =
    "particles 50\n"
    "maintype fountain\n"
    "{ name fountain sprayrate 4 spraytype drop }\n"
    "{ name drop lifetime 1 sprite sprites/dot.spr startsize 2 endsize 4 startalpha 1 endalpha 0 startangle 0 }\n";

TEST_F(MapEffectsTest, FountainSpraysAtItsRateAndDropsFadeOverTheirLife) {
  StartSystem(kFountain);
  // The fountain sprays once its age passes each next spray time (0.25 s,
  // then a quarter second after each spray); a drop dies once older than 1 s.
  std::vector<size_t> drawn;
  // Passes come at multiples of 0.125 s. The first spray is due at 0.25 but needs an age beyond
  // it, so it happens on pass 3 at 0.375. The next are due at 0.625 and 1.0 and come on passes 6
  // and 9.
  for (int frame = 1; frame <= 15; ++frame) {
    Frame(kFrame);
    drawn.push_back(Quads().size());
    if (frame != 7) continue;
    // The first drop, half way through its life.
    const Primitive *oldest = nullptr;
    // Alpha only falls during a drop's life, so the faintest quad is the oldest. On pass 7 it is
    // 0.875 - 0.375 = 0.5 s old.
    for (const Primitive *quad : Quads())
      if (!oldest || quad->colour[3] < oldest->colour[3]) oldest = quad;
    ASSERT_NE(oldest, nullptr);
    EXPECT_FLOAT_EQ(oldest->colour[3], 0.5f);
    EXPECT_EQ(oldest->renderMode, 5) << "additive unless the file says";
    ASSERT_EQ(oldest->vertices.size(), 4u);
    ExpectNear(oldest->vertices[1].position, Vector(100, 0, 3));  // half way from size 2 to 4, on the emitter
    ExpectNear(oldest->vertices[0].position, Vector(100, 3, 0));
    EXPECT_EQ(oldest->vertices[2].s, 1);
  }
  // From pass 12 on the count holds at 3, because a drop expires on the same pass that sprays a
  // new one.
  EXPECT_EQ(drawn, (std::vector<size_t>{0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3}));
}

TEST_F(MapEffectsTest, EmitterSwitchedOffStopsSprayingAndAStaleEmitterFreezes) {
  ParticleSystem *system = StartSystem(kFountain);
  for (int frame = 1; frame <= 6; ++frame) Frame(kFrame);
  ASSERT_EQ(Quads().size(), 2u);

  cl_entity_s *emitter = host.entity(kEmitter);
  // One behind the player's 10, which makes the emitter stale: its particles are drawn but neither
  // age nor spray.
  emitter->curstate.message_num = 9;  // not in the last update
  // A copy, since the next Frame empties the host's list.
  const std::vector<Primitive> before = host.primitives;
  Frame(kFrame);
  ASSERT_EQ(host.primitives.size(), before.size()) << "still drawn";
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(host.primitives[i].colour[3], before[i].colour[3]) << "nothing aged";

  emitter->curstate.message_num = 10;
  emitter->curstate.body = 0;
  std::vector<size_t> drawn;
  // Counting goes on at 7 because the frozen pass used up no particle time.
  for (int frame = 7; frame <= 16; ++frame) {
    Frame(kFrame);
    drawn.push_back(Quads().size());
  }
  // The drops were sprayed on passes 3 and 6 and each is gone nine passes later, on 12 and 15.
  EXPECT_EQ(drawn, (std::vector<size_t>{2, 2, 2, 2, 2, 1, 1, 1, 0, 0})) << "the drops live out their lives";
  // Switching off removes the fountain particle itself, so the pool is empty once the drops have
  // died.
  EXPECT_EQ(system->m_pMainParticle, nullptr);
  EXPECT_EQ(system->ActiveCount(), 0);

  // Switching on makes a new main particle, and three passes are again enough for its first drop.
  emitter->curstate.body = 1;
  for (int frame = 0; frame < 3; ++frame) Frame(kFrame);
  EXPECT_EQ(Quads().size(), 1u) << "a new fountain sprays again";
}

TEST_F(MapEffectsTest, FullPoolSkipsFurtherSprays) {
  ParticleSystem *system = StartSystem(
      "particles 3 maintype jet { name jet sprayrate 100 spraytype spark } "
      "{ name spark lifetime 10 sprite sprites/dot.spr startsize 1 }");
  // Twenty passes are 2.5 s, well within the sparks' life of 10 s. The pool of 3 therefore stays
  // full with the jet and two sparks.
  for (int frame = 0; frame < 20; ++frame) Frame(kFrame);
  EXPECT_EQ(system->ActiveCount(), 3);
  EXPECT_EQ(Quads().size(), 2u) << "the jet itself has no sprite";
}

TEST_F(MapEffectsTest, DrawConditionTakesTheContentsOncePerParticleAndItsOverlays) {
  // A box of water around the origin, into which the emitter is moved so that the drawcondition
  // holds.
  host.worldBoxes.push_back({Vector(-50, -50, -50), Vector(50, 50, 50), -3});
  host.entity(kEmitter)->curstate.origin = Vector(0, 0, 0);
  StartSystem(
      "maintype fish { name fish lifetime 100 sprite sprites/dot.spr startsize 4 drawcondition water "
      "overlaytype glow } { name glow sprite sprites/glow.spr startsize 4 drawcondition water }");
  // Cleared before each measured pass, so that only that pass's lookups are counted.
  host.calls.clear();
  Frame(kFrame);
  // The overlay is drawn on the fish's quad and on its own.
  EXPECT_EQ(Quads().size(), 3u);
  // Three quads but two lookups: the overlay drawn on the fish uses the contents already found for
  // the fish.
  EXPECT_EQ(ContentsQueries(), 2u);

  host.calls.clear();
  // The fish follows its emitter out of the water, while the overlay keeps the place where it was
  // made.
  host.entity(kEmitter)->curstate.origin = Vector(200, 0, 0);
  Frame(kFrame);
  EXPECT_EQ(Quads().size(), 1u) << "the fish left the water; its overlay stayed where it was made";
  EXPECT_EQ(ContentsQueries(), 2u);
}

// A frame run past the sprite's last frame, and an angle past a whole turn,
// come round keeping their fraction: the next frames step on from there.
TEST_F(MapEffectsTest, FramesAndAnglesComeRoundKeepingTheirFraction) {
  host.spriteFrames["sprites/dot.spr"] = 4;
  // The large size makes the turn measurable: one degree moves a corner 100 units out by about
  // 1.75 units.
  StartSystem(
      "maintype spin { name spin lifetime 100 sprite sprites/dot.spr startsize 100 framerate 6 "
      "startangle 359.5 angledelta 6 }");
  // 0.75 frames and 0.75 degrees a pass.
  std::vector<int> frames;
  for (int pass = 1; pass <= 11; ++pass) {
    Frame(kFrame);
    ASSERT_EQ(Quads().size(), 1u);
    frames.push_back(Quads()[0]->frame);
    // On pass 2 the angle has just passed a whole turn, so this is where a lost fraction would
    // show.
    if (pass != 2) continue;
    // 359.5 + 1.5 is 1 degree round: the quad is turned by it.
    const float turn = 1.0f * static_cast<float>(M_PI) / 180;
    ExpectNear(Quads()[0]->vertices[1].position, Vector(100, 100 * std::sin(turn), 100 * std::cos(turn)));
  }
  // 4.5 comes round to 0.5, so 1.25 two passes on.
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 3, 0, 1, 2, 2, 3, 0}));
}

TEST_F(MapEffectsTest, DefinitionKeysAsTable) {
  // A member pointer names the field that a setting must fill, so one loop can check them all.
  struct RangeCase {
    const char *setting;
    RandomRange ParticleType::*field;
    float low, high;
  } const ranges[] = {
      {"startsize 5", &ParticleType::m_StartSize, 5, 5},
      {"StartSize 1.5..2.5", &ParticleType::m_StartSize, 1.5f, 2.5f},
      {"startangle 0..360", &ParticleType::m_StartAngle, 0, 360},
      {"sizedelta -10..10", &ParticleType::m_SizeDelta, -10, 10},
      {"lifetime 3", &ParticleType::m_Life, 3, 3},
      {"endalpha 0", &ParticleType::m_EndAlpha, 0, 0},
      {"endred 0.25", &ParticleType::m_EndRed, 0.25f, 0.25f},
      {"startgreen 0.5", &ParticleType::m_StartGreen, 0.5f, 0.5f},
      {"endblue 0", &ParticleType::m_EndBlue, 0, 0},
      {"endframe 7", &ParticleType::m_EndFrame, 7, 7},
      {"framerate 10", &ParticleType::m_FrameRate, 10, 10},
      {"angledelta 90", &ParticleType::m_AngleDelta, 90, 90},
      {"sprayforce 50..60", &ParticleType::m_SprayForce, 50, 60},
      {"spraypitch -90", &ParticleType::m_SprayPitch, -90, -90},
      {"sprayyaw 0..359", &ParticleType::m_SprayYaw, 0, 359},
      {"gravity -800", &ParticleType::m_Gravity, -800, -800},
      {"windstrength 20", &ParticleType::m_WindStrength, 20, 20},
      {"windyaw 45", &ParticleType::m_WindYaw, 45, 45},
      {"drag 2", &ParticleType::m_Drag, 2, 2},
      {"bouncefriction 0.5", &ParticleType::m_BounceFriction, 0.5f, 0.5f},
  };
  for (const RangeCase &c : ranges) {
    const auto system = Parse(std::string("{ name t ") + c.setting + " }");
    // The block says t and the lookup says T: type names, like the key StartSize above, ignore
    // case.
    const ParticleType *type = system->GetType("T");
    ASSERT_NE(type, nullptr) << c.setting;
    const RandomRange &range = type->*c.field;
    // A single number sets both ends of the range, and low..high sets them apart.
    EXPECT_EQ(range.m_fMin, c.low) << c.setting;
    EXPECT_EQ(range.m_fMax, c.high) << c.setting;
    EXPECT_TRUE(range.m_bDefined) << c.setting;
  }

  struct WordCase {
    const char *setting;
    int ParticleType::*field;
    int value;
  } const words[] = {
      {"rendermode texture", &ParticleType::m_iRenderMode, 2},
      {"rendermode Solid", &ParticleType::m_iRenderMode, 4},
      {"rendermode color", &ParticleType::m_iRenderMode, 1},
      {"rendermode glow", &ParticleType::m_iRenderMode, 5},
      {"drawcondition water", &ParticleType::m_iDrawCond, -3},
      {"drawcondition empty", &ParticleType::m_iDrawCond, -1},
      {"drawcondition special", &ParticleType::m_iDrawCond, -20},
      {"drawcondition special3", &ParticleType::m_iDrawCond, -22},
      {"drawcondition lava", &ParticleType::m_iDrawCond, 0},
  };
  // The contents words give negative numbers. A plain special is -20 and special3 is two further
  // down at -22, while a word without a condition of its own leaves 0.
  for (const WordCase &c : words) {
    const auto system = Parse(std::string("{ name t ") + c.setting + " }");
    EXPECT_EQ(system->GetType("t")->*c.field, c.value) << c.setting;
  }

  struct BounceCase {
    const char *setting;
    bool bouncing;
  } const bounces[] = {{"bounce 0.5", true}, {"bounce 0", false}, {"bounce 0..1", true},
                       {"bouncefriction 1", false}};
  // Bouncing follows the upper end of the bounce range, so 0..1 counts although it starts at 0.
  // The friction setting alone does not switch it on.
  for (const BounceCase &c : bounces)
    EXPECT_EQ(Parse(std::string("{ name t ") + c.setting + " }")->GetType("t")->m_bBouncing, c.bouncing)
        << c.setting;

  // The unknown key stands before the sprite, so the sprite is read only if the parser skips
  // exactly the key and its value. The other checks pin down the defaults of a type that sets
  // nothing else.
  const auto plain = Parse("{ name t unknownkey 5 sprite sprites/dot.spr }");
  const ParticleType *type = plain->GetType("t");
  EXPECT_TRUE(type->m_bIsDefined);
  EXPECT_NE(type->m_hSprite, 0) << "an unknown key's value is skipped as a word";
  EXPECT_EQ(type->m_iRenderMode, 5);
  EXPECT_EQ(type->m_StartAngle.m_fMin, 45);
  EXPECT_TRUE(type->m_StartAlpha.m_bDefined);
  EXPECT_FALSE(type->m_EndSize.m_bDefined);
  EXPECT_EQ(plain->PoolSize(), kDefaultParticles);
}

TEST_F(MapEffectsTest, DefinitionFileTypesAreFilledInWhereverTheyWereNamed) {
  auto system = Parse("particles 7");
  EXPECT_EQ(system->PoolSize(), 7);
  EXPECT_EQ(system->m_pFirstType, nullptr);

  // Fire, spark and halo are named before or without their blocks. A reference makes an empty type
  // that a later block fills, so pointers taken earlier stay valid and the differently cased names
  // make no duplicates.
  system = Parse("maintype Fire { name b spraytype spark overlaytype halo } { name fire lifetime 2 } "
                 "{ name SPARK lifetime 3 }");
  ParticleType *fire = system->GetType("fire");
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(system->m_pMainType, fire) << "filled in place";
  EXPECT_EQ(fire->m_Life.m_fMax, 2);
  EXPECT_TRUE(fire->m_bIsDefined);
  const ParticleType *b = system->GetType("b");
  ASSERT_NE(b->m_pSprayType, nullptr);
  EXPECT_EQ(b->m_pSprayType, system->GetType("spark"));
  EXPECT_EQ(b->m_pSprayType->m_Life.m_fMax, 3);
  ASSERT_NE(b->m_pOverlayType, nullptr);
  EXPECT_FALSE(b->m_pOverlayType->m_bIsDefined) << "no block defines the halo";
  // Fire, b, spark and halo: each is counted once, the undefined halo included.
  EXPECT_EQ(system->m_iTypeCount, 4);

  host.printed.clear();
  // The second block gives its lifetime ahead of its name, so settings read before the name must
  // still end up in the named type.
  system = Parse("{ name twice lifetime 1 startsize 3 } { lifetime 5 name Twice }");
  ASSERT_EQ(host.printed.size(), 1u);
  EXPECT_EQ(host.printed[0], "Warning: Particle type Twice is defined more than once!\n");
  EXPECT_EQ(system->GetType("twice")->m_Life.m_fMax, 5);
  EXPECT_EQ(system->GetType("twice")->m_StartSize.m_fMax, 0) << "the second block replaces the first";
  EXPECT_EQ(system->m_iTypeCount, 1);

  host.printed.clear();
  // Built directly, as Parse would add the file first.
  system = std::make_unique<ParticleSystem>(kEmitter, "particles/missing.txt");
  ASSERT_EQ(host.printed.size(), 1u);
  EXPECT_EQ(host.printed[0],
            "Couldn't open particle file particles/missing.txt. Using default particle settings.\n");
  EXPECT_EQ(system->PoolSize(), kDefaultParticles);
  EXPECT_EQ(system->m_pFirstType, nullptr);
}

TEST_F(MapEffectsTest, DefinitionFromOutsideStaysWithinItsBounds) {
  // Pool sizes are limited at both ends. A value that is not a number compares false with
  // everything, so it needs its own way to 0.
  EXPECT_EQ(Parse("particles 1e12")->PoolSize(), kMaxParticlesPerSystem);
  EXPECT_EQ(Parse("particles -4")->PoolSize(), 0);
  EXPECT_EQ(Parse("particles nan")->PoolSize(), 0);

  std::string many;
  // Each block names two types, its own and the one it sprays, so 600 are asked for and the limit
  // is met half way through references as well as blocks.
  for (int i = 0; i < 300; ++i) many += "{ name t" + std::to_string(i) + " spraytype s" + std::to_string(i) + " }";
  EXPECT_EQ(Parse(many)->m_iTypeCount, kMaxParticleTypes);

  const auto named = Parse("{ name " + std::string(40, 'n') + " }");
  // Names are cut to 29 characters, so the copied name still ends in a terminator.
  EXPECT_EQ(std::string(named->m_pFirstType->m_szName), std::string(29, 'n'));

  // Files that end early stop where they end.
  for (const char *cut : {"particles", "maintype", "{ name", "{ name t lifetime", "{ name t startsize 4"}) {
    const auto system = Parse(cut);
    EXPECT_EQ(system->PoolSize(), kDefaultParticles) << cut;
  }
  // A block that is never closed keeps the settings read so far.
  EXPECT_EQ(Parse("{ name t startsize 4")->GetType("t")->m_StartSize.m_fMax, 4);

  // A type that overlays itself makes a bounded chain, not one as deep as the pool.
  ParticleSystem *system = StartSystem(
      "particles 100 maintype m { name m overlaytype m sprite sprites/dot.spr startsize 1 lifetime 5 "
      "startframe 1e30 startangle 1e30 windyaw -1e30 }");
  Frame(kFrame);
  EXPECT_EQ(system->ActiveCount(), kMaxOverlayLayers);
}

TEST_F(MapEffectsTest, SystemsTogetherKeepWithinTheLiveParticleBudget) {
  const int systems = kMaxLiveParticles / kMaxParticlesPerSystem;
  // Each asks for far more than one system may have and is cut to kMaxParticlesPerSystem, so
  // together they fill the budget exactly and not even one more particle fits.
  for (int i = 0; i < systems; ++i) StartSystem("particles 1e9");
  ASSERT_EQ(g_pParticleSystems->ParticleCount(), kMaxLiveParticles);
  host.printed.clear();
  StartSystem("particles 1");
  EXPECT_EQ(g_pParticleSystems->ParticleCount(), kMaxLiveParticles);
  ASSERT_EQ(host.printed.size(), 1u);
  EXPECT_EQ(host.printed[0], std::string("Too many particles: ") + kParticleFile + " is not shown.\n");

  gHUD.m_particle.VidInit();
  EXPECT_EQ(g_pParticleSystems->m_pFirstSystem, nullptr) << "a new map starts without systems";

  // Systems without particles are walked every frame too: they count.
  host.printed.clear();
  // An empty system is charged kMinSystemCost, so only the budget divided by that cost fit. The
  // five beyond it are refused with one message each.
  for (int i = 0; i < kMaxLiveParticles / kMinSystemCost + 5; ++i) StartSystem("particles 0");
  int kept = 0;
  for (const ParticleSystem *s = g_pParticleSystems->m_pFirstSystem; s; s = s->m_pNextSystem) ++kept;
  EXPECT_EQ(kept, kMaxLiveParticles / kMinSystemCost);
  EXPECT_EQ(host.printed.size(), 5u);
  // Leaves no systems behind for the tests that follow.
  gHUD.m_particle.VidInit();
}

// --- fog, shine, lights, sky ------------------------------------------------------------

std::vector<uint8_t> FogMessage(int duration, int start, int end) {
  return Payload().Byte(10).Byte(20).Byte(30).Short(duration).Short(start).Short(end).bytes;
}

TEST_F(MapEffectsTest, FogFadesBetweenItsEndAndFarAway) {
  struct Case {
    int duration;
    std::vector<float> ends;  // at 0, 2, 4 and 6 seconds of redraws
  } const cases[] = {
      {4, {30000, 15400, 800, 800}},
      {-4, {800, 15400, 30000, 30000}},
      {0, {800, 800, 800, 800}},
  };
  for (const Case &c : cases) {
    // Sets the HUD's time to 10 before the message arrives, since the fade is measured from there.
    FrameWithSuit(10);
    host.deliverMessage("SetFog", FogMessage(c.duration, 100, 800));
    std::vector<float> ends = {g_fEndDist};
    for (float time : {12.0f, 14.0f, 16.0f}) {
      FrameWithSuit(time);
      ends.push_back(g_fEndDist);
    }
    // A positive duration draws the fog in from 30000 and a negative one sends it back out. Half
    // way through, both are at (30000 + 800) / 2 = 15400. After the 4 seconds the value stays, and
    // a duration of 0 applies at once.
    EXPECT_EQ(ends, c.ends) << "duration " << c.duration;
  }
  EXPECT_EQ(g_fStartDist, 100);

  // The fades above ran their own frames, so the list is emptied to look at this one call.
  host.fogs.clear();
  RenderFog();
  ASSERT_EQ(host.fogs.size(), 1u);
  EXPECT_EQ(host.fogs[0].colour, Vector(10, 20, 30));
  EXPECT_EQ(host.fogs[0].on, 1);
  EXPECT_EQ(host.fogs[0].end, 800);

  Frame(0);
  ASSERT_EQ(host.fogs.size(), 1u);
  EXPECT_EQ(host.fogs[0].colour, Vector(0, 0, 0)) << "transparent objects are fogged black";
  EXPECT_EQ(host.fogs[0].on, 1);
  EXPECT_FLOAT_EQ(host.fogDensity, 0.0005f);

  // Under water, or with no start distance, the fog is off.
  for (int water : {2, 0}) {
    g_iWaterLevel = water;
    if (water == 0) host.deliverMessage("SetFog", FogMessage(0, 0, 800));
    host.fogs.clear();
    RenderFog();
    EXPECT_TRUE(host.fogs.empty());
    Frame(0);
    ASSERT_EQ(host.fogs.size(), 1u);
    EXPECT_EQ(host.fogs[0].on, 0);
    // With the fog off the message's colour is passed on; black is used only while it is on.
    EXPECT_EQ(host.fogs[0].colour, Vector(10, 20, 30));
  }
  host.deliverMessage("ResetHUD", {});
  EXPECT_EQ(g_fEndDist, 0);
}

// Scale and brightness bytes, then the x range, the y range and the height as shorts in eighths of
// a unit, so 64 * 8 arrives as 64.
std::vector<uint8_t> ShineMessage(int scale, const std::string &sprite) {
  return Payload().Byte(scale).Byte(255).Short(0).Short(64 * 8).Short(0).Short(32 * 8).Short(10 * 8).String(sprite)
      .bytes;
}

TEST_F(MapEffectsTest, ShinyFloorIsSeenOnlyFromAbove) {
  host.deliverMessage("AddShine", ShineMessage(2, "sprites/shine.spr"));
  struct Case {
    float eye;
    bool seen;
  } const cases[] = {{7, false}, {10, true}, {15, true}};
  // The floor is at height 10. An eye exactly level with it still counts as above.
  for (const Case &c : cases) {
    v_origin = Vector(0, 0, c.eye);
    Frame(0);
    EXPECT_EQ(Quads().size(), c.seen ? 1u : 0u) << c.eye;
  }
  // Taken from the last case, with the eye at 15. The reference leads into the host's list and
  // must not be used after the next Frame.
  const Primitive &quad = *Quads()[0];
  EXPECT_EQ(quad.renderMode, 5);
  EXPECT_EQ(quad.cullFace, 1);
  EXPECT_EQ(quad.colour[3], 1);
  ASSERT_EQ(quad.vertices.size(), 4u);
  // 5 above the floor (d = 10) at scale 2 the texture moves 1/20 per unit.
  EXPECT_EQ(quad.vertices[2].position, Vector(64, 32, 10.02f));
  EXPECT_FLOAT_EQ(quad.vertices[2].s, -3.2f);
  EXPECT_FLOAT_EQ(quad.vertices[2].t, -1.6f);

  // As a signed byte 254 is -2, the same strength the other way. The newest surface is drawn
  // first, so it is quad 0.
  host.deliverMessage("AddShine", ShineMessage(254, "sprites/shine.spr"));
  Frame(0);
  ASSERT_EQ(Quads().size(), 2u);
  EXPECT_FLOAT_EQ(Quads()[0]->vertices[2].s, 3.2f) << "a scale byte above 127 turns the texture round";

  // Two surfaces exist already, so this goes two past the limit and the extra ones must be
  // dropped.
  for (int i = 0; i < MAX_SHINY_SURFACES; ++i) host.deliverMessage("AddShine", ShineMessage(2, "sprites/shine.spr"));
  int kept = 0;
  for (const CShinySurface *surface = gHUD.m_shinySurfaces; surface; surface = surface->m_next) ++kept;
  EXPECT_EQ(kept, MAX_SHINY_SURFACES);
  host.deliverMessage("InitHUD", {});
  EXPECT_EQ(gHUD.m_shinySurfaces, nullptr);
}

TEST_F(MapEffectsTest, KeyedLightsAndTheSkyCamera) {
  host.clientTime = 20;
  host.deliverMessage("KeyedDLight",
                      Payload().Byte(3).Byte(1).Coords(Vector(8, 16, 24)).Byte(200).Byte(255).Byte(128).Byte(0).bytes);
  const dlight_s &light = host.dlights[3];
  EXPECT_EQ(light.origin, Vector(8, 16, 24));
  EXPECT_EQ(light.radius, 200);
  EXPECT_EQ(light.color[1], 128);
  // A keyed light has no lifetime of its own; it is set to end a million seconds on and stays
  // until a message with the same key ends it.
  EXPECT_EQ(light.die, 20 + 1000000);

  host.clientTime = 25;
  // Switching off sets the end to the present time, 25. The payload stops after the flag, so
  // reading further would run past its end.
  host.deliverMessage("KeyedDLight", Payload().Byte(3).Byte(0).bytes);
  EXPECT_EQ(host.dlights[3].die, 25) << "off reads only the key and the flag";

  host.deliverMessage("SetSky", Payload().Byte(1).Coords(Vector(-64, 32, 512)).bytes);
  EXPECT_EQ(gHUD.m_skyMode, 1);
  EXPECT_EQ(gHUD.m_skyPosition, Vector(-64, 32, 512));
  // A new HUD start must drop the sky camera, or the next map would inherit it.
  host.deliverMessage("InitHUD", {});
  EXPECT_EQ(gHUD.m_skyMode, 0);
}

}  // namespace
