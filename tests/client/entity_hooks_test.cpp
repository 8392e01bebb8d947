// The entity, temporary-entity and demo hooks as the engine calls them.
#include <cstring>

#include "client_fixture.h"
#include "studio.h"

namespace {

enum {
  FTENT_GRAVITY = 0x2,
  FTENT_COLLIDEWORLD = 0x20,
  FTENT_FADEOUT = 0x80,
  FTENT_ROTATE = 0x4,
  FTENT_SPARKSHOWER = 0x20000
};

class EntityHooksTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    StartUp();
    vt::host::WorldBox floor;
    floor.mins = Vector(-500, -500, -100);
    floor.maxs = Vector(500, 500, 0);
    host.worldBoxes.push_back(floor);
  }
  void TearDown() override {
    g_iUser1 = g_iUser2 = g_iUser3 = 0;
    ClientTest::TearDown();
  }
  size_t ActiveCount() const {
    size_t n = 0;
    for (TEMPENTITY *te = host.activeTempEntities; te; te = te->next) ++n;
    return n;
  }
};

TEST_F(EntityHooksTest, ShellBouncesThenLiesFlatUntilItsLifeEnds) {
  TEMPENTITY *shell = host.newTempEntity(Vector(0, 0, 30), 0);
  shell->flags = FTENT_GRAVITY | FTENT_ROTATE | FTENT_COLLIDEWORLD;
  shell->bounceFactor = 0.5f;
  shell->hitSound = 1;
  shell->die = 2;
  shell->entity.baseline.origin = Vector(0, 0, -400);  // falling fast: it bounces
  shell->entity.angles = Vector(30, 40, 50);

  host.runTempEntities(0.1, 0.1);
  ASSERT_EQ(host.tempEntityHitSounds.size(), 1u);
  EXPECT_FLOAT_EQ(host.tempEntityHitSounds[0].second, 0.25f) << "half the bounce factor under gravity";
  EXPECT_NEAR(shell->entity.origin.z, 0, 1e-3);
  EXPECT_GT(shell->entity.baseline.origin.z, 0) << "reflected upward";
  EXPECT_EQ(host.visibleTempEntities.size(), 1u);

  // Falling slowly onto the floor it stops and lies flat.
  shell->entity.origin = Vector(0, 0, 5);
  shell->entity.baseline.origin = Vector(0, 0, -60);
  host.runTempEntities(0.1, 0.2);
  EXPECT_EQ(shell->flags & (FTENT_GRAVITY | FTENT_ROTATE | FTENT_COLLIDEWORLD), 0);
  EXPECT_EQ(shell->entity.baseline.origin, Vector(0, 0, 0));
  EXPECT_FLOAT_EQ(shell->entity.angles.x, 0);
  EXPECT_FLOAT_EQ(shell->entity.angles.z, 0);

  host.runTempEntities(0.1, 1.9);
  EXPECT_EQ(ActiveCount(), 1u);
  host.runTempEntities(0.1, 2.1);
  EXPECT_EQ(ActiveCount(), 0u) << "its life over, it went back to the free list";
  EXPECT_EQ(host.freeTempEntities, shell);
}

// Under gravity a shell comes to rest only on ground (a surface facing up)
// and only when it falls no faster than three frames of gravity (240 units a
// second at 800 and 0.1 s): a faster one, or one meeting a wall, bounces on.
TEST_F(EntityHooksTest, AShellLandsOnlyOnTheGroundAndOnlyWhenFallingSlowly) {
  vt::host::WorldBox wall;
  wall.mins = Vector(100, -500, 0);
  wall.maxs = Vector(120, 500, 500);
  host.worldBoxes.push_back(wall);
  const struct {
    Vector origin, velocity;
    bool lands;
  } cases[] = {
      {Vector(0, 0, 5), Vector(0, 0, -230), true},
      {Vector(0, 0, 5), Vector(0, 0, -250), false},
      {Vector(95, 0, 200), Vector(100, 0, -10), false},  // into the wall
  };
  double time = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.velocity.z);
    TEMPENTITY *shell = host.newTempEntity(c.origin, 0);
    shell->flags = FTENT_GRAVITY | FTENT_ROTATE | FTENT_COLLIDEWORLD;
    shell->bounceFactor = 1;
    shell->die = 100;
    shell->entity.baseline.origin = c.velocity;
    time += 0.1;
    host.runTempEntities(0.1, time);
    EXPECT_EQ((shell->flags & FTENT_GRAVITY) == 0, c.lands);
    EXPECT_EQ(shell->entity.baseline.origin == Vector(0, 0, 0), c.lands);
    shell->die = 0;
  }
}

// A spark shower sparks every tenth of a second, a tenth weaker each time. In
// the world each frame slows it to 0.6 of its speed; once slower than 10 units
// a second it sparks once more and goes out.
TEST_F(EntityHooksTest, SparkShowerSlowedInTheWorldGoesOut) {
  const struct {
    float speed;
    size_t sparks;
    bool alive;
  } cases[] = {{15, 2, false}, {20, 3, false}, {1000, 5, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.speed);
    host.effectsMade.clear();
    TEMPENTITY *shower = host.newTempEntity(Vector(0, 0, -5), 0);  // in the floor
    shower->flags = FTENT_SPARKSHOWER | FTENT_COLLIDEWORLD;
    shower->die = 100;
    shower->bounceFactor = 1;  // its bounces keep the speed
    shower->entity.baseline.framerate = 1;  // strength for ten sparks
    shower->entity.baseline.origin = Vector(c.speed, 0, 0);
    double time = 10;
    for (int frame = 0; frame < 5; ++frame) host.runTempEntities(0.15, time += 0.15);
    EXPECT_EQ(host.effectsOf(33).size(), c.sparks);
    EXPECT_EQ(ActiveCount(), c.alive ? 1u : 0u);
    shower->die = 0;
    host.runTempEntities(0.15, time += 0.15);
  }
}

TEST_F(EntityHooksTest, FadingSpriteDrawsFainterThenGoes) {
  TEMPENTITY *sprite = host.newTempEntity(Vector(0, 0, 50), 0);
  sprite->flags = FTENT_FADEOUT;
  sprite->fadeSpeed = 1;
  sprite->die = 1;
  sprite->entity.baseline.renderamt = 200;
  host.runTempEntities(0.1, 1.5);
  EXPECT_EQ(sprite->entity.curstate.renderamt, 100);
  EXPECT_EQ(sprite->entity.curstate.rendermode, 2);
  EXPECT_EQ(ActiveCount(), 1u);
  host.runTempEntities(0.1, 2.0);
  EXPECT_EQ(ActiveCount(), 0u);
}

TEST_F(EntityHooksTest, UndrawnEntitiesDieUnlessTheyPersist) {
  host.newTempEntity(Vector(0, 0, 50), 0)->die = 10;
  host.tempEntitiesVisible = false;
  host.runTempEntities(0.1, 1);
  host.runTempEntities(0.1, 1.1);
  EXPECT_EQ(ActiveCount(), 0u);
}

TEST_F(EntityHooksTest, FieldOfViewRoundTripsThroughTheDemo) {
  host.demoRecording = true;
  g_lastFOV = 55;
  HUD_GetFOV();
  host.demoRecording = false;
  ASSERT_EQ(host.demoRecords.size(), 1u);
  std::vector<uint8_t> record = host.demoRecords[0];
  ASSERT_EQ(record.size(), 8u);

  g_lastFOV = 90;
  Demo_ReadBuffer(static_cast<int>(record.size()), record.data());
  host.demoPlayback = true;
  EXPECT_FLOAT_EQ(HUD_GetFOV(), 55);
  host.demoPlayback = false;

  // A record of the wrong size is refused; an unknown type is skipped aloud.
  record.push_back(0);
  float wrong = 20;
  std::memcpy(record.data() + 4, &wrong, sizeof(wrong));
  Demo_ReadBuffer(static_cast<int>(record.size()), record.data());
  EXPECT_FLOAT_EQ(g_demozoom, 55);
  const int unknown[2] = {7, 0};
  Demo_ReadBuffer(sizeof(unknown), reinterpret_cast<unsigned char *>(const_cast<int *>(unknown)));
  ASSERT_FALSE(host.developerPrinted.empty());
  EXPECT_EQ(host.developerPrinted.back(), "Unknown demo buffer type, skipping.\n");
}

TEST_F(EntityHooksTest, SpectatorInEyeHidesTheWatchedPlayer) {
  cl_entity_s five{}, six{};
  five.index = 5;
  six.index = 6;
  EXPECT_EQ(HUD_AddEntity(0, &five, ""), 1);
  g_iUser1 = 4;
  g_iUser2 = 5;
  EXPECT_EQ(HUD_AddEntity(0, &five, ""), 0);
  EXPECT_EQ(HUD_AddEntity(0, &six, ""), 1);
}

TEST_F(EntityHooksTest, LocalPlayerStateCarriesTheSpectatorMode) {
  entity_state_s source{}, local{}, other{};
  source.iuser1 = 3;
  source.iuser2 = 7;
  source.team = 2;
  source.origin = Vector(1, 2, 3);
  local.number = host.localPlayer;
  other.number = host.localPlayer + 1;
  HUD_ProcessPlayerState(&other, &source);
  EXPECT_EQ(other.origin, Vector(1, 2, 3));
  EXPECT_EQ(g_iUser1, 0) << "another player's state changes nothing of ours";
  HUD_ProcessPlayerState(&local, &source);
  EXPECT_EQ(g_iUser1, 3);
  EXPECT_EQ(g_iUser2, 7);
  EXPECT_EQ(g_iTeamNumber, 2);
}

TEST_F(EntityHooksTest, StudioEventsAtAttachments) {
  cl_entity_s gun{};
  gun.attachment[1] = Vector(4, 5, 6);
  mstudioevent_s event{};
  event.event = 5011;
  std::memset(event.options, '3', sizeof(event.options));  // no terminator: read as 64 digits at most
  HUD_StudioEvent(&event, &gun);
  const auto flashes = host.effectsOf(19);
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_EQ(flashes[0]->a, Vector(4, 5, 6));
  event.event = 5002;
  std::snprintf(event.options, sizeof(event.options), "12");
  HUD_StudioEvent(&event, &gun);
  const auto sparks = host.effectsOf(33);
  ASSERT_EQ(sparks.size(), 1u);
  EXPECT_EQ(sparks[0]->model, 12) << "the spark count";
}

}  // namespace
