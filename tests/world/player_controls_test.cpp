// What a player works by holding keys over many frames, through the host's
// user commands on maps it loads: wheels turned and chargers drawn on while
// the use key is held, and vehicles driven from their controls.
#include <cmath>
#include <string>
#include <vector>

#include "chargers.h"
#include "player_map_fixture.h"
#include "rule_sets.h"
#include "vehicle.h"

extern "C" {
void momentary_rot_button(entvars_t *pev);
void momentary_door(entvars_t *pev);
void func_healthcharger(entvars_t *pev);
void path_track(entvars_t *pev);
void func_vehicle(entvars_t *pev);
}

namespace {

const NamedFactory kControlFactories[] = {
    {"momentary_rot_button", momentary_rot_button},
    {"momentary_door", momentary_door},
    {"func_healthcharger", func_healthcharger},
};

class PlayerControlsTest : public PlayerMapTest {
 protected:
  void SetUp() override {
    PlayerMapTest::SetUp();
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kControlFactories, name); };
    host.worldBoxes.push_back({Vector(-2000, -2000, -64), Vector(2000, 2000, 0), CONTENTS_SOLID});
    // A wheel on the wall ahead of a player standing at the origin, at eye height.
    host.brushModels["*1"] = {Vector(40, -8, 48), Vector(48, 8, 80)};
    host.brushModels["*2"] = {Vector(40, 100, 48), Vector(48, 116, 80)};
    g_engfuncs.precache_sound("common/null.wav");
  }

  CBasePlayer *StandingPlayer() {
    CBasePlayer *player = Connect(1, "ann");
    UTIL_SetOrigin(player->pev, Vector(0, 0, 36));
    player->pev->flags |= FL_ONGROUND;
    return player;
  }

  // Frames of `frame` seconds, each with one command of client 1.
  void Frames(int count, unsigned short buttons, float frame = 0.05f) {
    usercmd_s cmd{};
    cmd.msec = static_cast<unsigned char>(frame * 1000);
    cmd.buttons = buttons;
    for (int i = 0; i < count; ++i) {
      host.runFrame(frame);
      host.runCommand(1, cmd);
    }
  }

  static std::vector<float> Values() {
    std::vector<float> values;
    for (const UseRecord &u : ToggleFixture::gUses) values.push_back(u.value);
    return values;
  }
};

// --- wheels ------------------------------------------------------------------------------

TEST_F(PlayerControlsTest, HeldWheelSendsItsPredictedPositionAndReturnsAtItsOwnSpeed) {
  Load(R"(
{ "classname" "momentary_rot_button" "targetname" "wheel" "model" "*1" "target" "valve" "distance" "90"
  "speed" "90" "returnspeed" "45" "spawnflags" "16" }
)");
  Listener("valve");
  edict_t *wheel = Named("wheel");
  StandingPlayer();

  Frames(10, IN_USE);  // half a second held
  ASSERT_GE(ToggleFixture::gUses.size(), 9u);
  const UseRecord &last = ToggleFixture::gUses.back();
  EXPECT_EQ(last.activator, CBaseEntity::Instance(wheel));
  EXPECT_EQ(last.type, USE_SET);
  // The value is where the wheel will stand at its next think.
  const float predicted = (wheel->v.angles.y + wheel->v.avelocity.y * (wheel->v.nextthink - wheel->v.ltime)) / 90;
  EXPECT_NEAR(last.value, predicted, 1e-5f);
  EXPECT_NEAR(wheel->v.avelocity.y, 90, 1e-4f);
  EXPECT_FLOAT_EQ(wheel->v.ideal_yaw, wheel->v.angles.y / 90);
  const float turned = wheel->v.angles.y;
  EXPECT_NEAR(turned, 45, 5);

  // Let go: it stops within 0.2 s, then turns back at 45 degrees a second.
  ToggleFixture::gUses.clear();
  Frames(4, 0);
  EXPECT_EQ(wheel->v.avelocity.y, 0.0f);
  Frames(4, 0);
  EXPECT_NEAR(wheel->v.avelocity.y, -45, 1e-4f);
  Frames(40, 0);
  EXPECT_EQ(wheel->v.angles.y, 0.0f);  // exactly at the start
  EXPECT_EQ(wheel->v.avelocity.y, 0.0f);
  const std::vector<float> values = Values();
  ASSERT_GE(values.size(), 5u);
  for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i], values[i - 1]);
  EXPECT_GT(values.back(), 0.0f);
  // It went on for the 0.2 s it was told, to where its targets were told it would.
  EXPECT_NEAR(values.front(), predicted, 1e-5f);
}

TEST_F(PlayerControlsTest, WheelStopsAtItsEndWhileHeldAndTheNextPressTurnsItBack) {
  Load(R"(
{ "classname" "momentary_rot_button" "targetname" "a" "model" "*1" "target" "door" "distance" "-30" "speed" "60" }
{ "classname" "momentary_rot_button" "targetname" "b" "model" "*2" "target" "door" "distance" "-30" "speed" "60" }
{ "classname" "momentary_door" "targetname" "door" "model" "*2" "speed" "100" }
)");
  edict_t *a = Named("a");
  edict_t *b = Named("b");
  StandingPlayer();
  // A negative distance turns it toward lower angles, starting from the end.
  Frames(20, IN_USE);
  EXPECT_EQ(a->v.angles.y, -30.0f);
  EXPECT_EQ(a->v.avelocity.y, 0.0f);
  EXPECT_EQ(b->v.angles.y, a->v.angles.y);  // the other wheel of the same target turned along

  Frames(6, 0);
  Frames(4, IN_USE);
  EXPECT_GT(a->v.angles.y, -30.0f);
  EXPECT_GT(a->v.avelocity.y, 0.0f);
  EXPECT_EQ(b->v.avelocity.y, a->v.avelocity.y);
}

TEST_F(PlayerControlsTest, WheelWithoutATurnTurnsOneDegreeAndStops) {
  // Its positions are fractions of its turn: with none it would spin on for
  // ever and tell its targets numbers that are not numbers.
  Load(R"(
{ "classname" "momentary_rot_button" "targetname" "wheel" "model" "*1" "target" "valve" "distance" "0" "speed" "60" }
)");
  Listener("valve");
  edict_t *wheel = Named("wheel");
  StandingPlayer();
  Frames(20, IN_USE);
  EXPECT_EQ(wheel->v.angles.y, 1.0f);
  EXPECT_EQ(wheel->v.avelocity.y, 0.0f);
  const std::vector<float> values = Values();
  ASSERT_FALSE(values.empty());
  for (float v : values) EXPECT_TRUE(std::isfinite(v)) << v;
}

// --- chargers ----------------------------------------------------------------------------

// A charger gives a point as soon as a tenth of a second has passed: at ten
// frames a second the next point falls due exactly on the next frame.
TEST_F(PlayerControlsTest, HeldChargerGivesTenPointsASecondAtTenFramesASecond) {
  Load(R"(
{ "classname" "func_healthcharger" "targetname" "medic" "model" "*1" }
)");
  auto *charger = static_cast<CWallCharger *>(CBaseEntity::Instance(Named("medic")));
  charger->m_iJuice = 50;
  CBasePlayer *player = StandingPlayer();
  player->pev->weapons |= 1u << 31;  // the suit
  player->pev->health = 50;
  Frames(10, IN_USE, 0.1f);
  EXPECT_EQ(player->pev->health, 60);
  EXPECT_EQ(charger->m_iJuice, 40);
}

}  // namespace

// --- vehicles ----------------------------------------------------------------------------

namespace {

// A car on a track start at the origin, heading +x, with a wall ahead at x 400
// and its driver standing on its roof.
constexpr const char *kCarMap = R"(
{ "classname" "path_track" "targetname" "start" "origin" "0 0 0" "target" "ahead" }
{ "classname" "path_track" "targetname" "ahead" "origin" "200 0 0" }
{ "classname" "func_vehicle" "targetname" "car" "model" "*3" "target" "start" "length" "128" "width" "64"
  "height" "8" "dmg" "10" }
)";

class VehicleTest : public PlayerControlsTest {
 protected:
  void SetUp() override {
    PlayerControlsTest::SetUp();
    host.linkedSymbols = [](const std::string &name) -> void * {
      if (name == "path_track") return reinterpret_cast<void *>(path_track);
      if (name == "func_vehicle") return reinterpret_cast<void *>(func_vehicle);
      return nullptr;
    };
    host.brushModels["*3"] = {Vector(-64, -32, -8), Vector(64, 32, 24)};
    host.worldBoxes.push_back({Vector(400, -1000, 0), Vector(432, 1000, 200), CONTENTS_SOLID});
  }

  // Loads the car and puts a driver on its roof, standing still.
  CBasePlayer *DriverOnRoof() {
    Load(kCarMap);
    Frames(2, 0);  // the car finds its track
    CBasePlayer *player = Connect(1, "ann");
    UTIL_SetOrigin(player->pev, Vector(0, 0, 32 + 36));
    player->pev->flags |= FL_ONGROUND;
    player->pev->velocity = Vector(0, 0, 0);
    Frames(1, 0);
    return player;
  }

  CFuncVehicle *Car() { return static_cast<CFuncVehicle *>(CBaseEntity::Instance(Named("car"))); }
};

}  // namespace

TEST_F(VehicleTest, DriverTakesTheWheelAcceleratesSteersAndLetsGo) {
  CBasePlayer *player = DriverOnRoof();
  CFuncVehicle *car = Car();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->pev->angles.y, 180);  // the model faces back along the track
  EXPECT_EQ(player->pev->groundentity, car->edict());

  Frames(1, IN_USE);
  EXPECT_TRUE(player->m_afPhysicsFlags & PFLAG_ONTRAIN);
  EXPECT_EQ(VehicleDriver(car), player);

  // The first step from rest adds level 5 x 0.0006 + 0.00214 of the top speed.
  Frames(1, IN_FORWARD);
  EXPECT_NEAR(car->pev->speed, 165 * (5 * 0.0006 + 0.002142857142857143), 1e-4);
  Frames(30, IN_FORWARD);
  const float speed = car->pev->speed;
  EXPECT_GT(speed, 20);
  EXPECT_GT(car->pev->origin.x, 10);
  EXPECT_NEAR(car->pev->origin.y, 0, 1e-3f);
  EXPECT_NEAR(player->pev->origin.x, car->pev->origin.x, 1e-3f) << "the driver rides along";
  // The HUD's gauge shows the speed's step, sent when the step changes and
  // not while it holds.
  EXPECT_EQ(player->m_iTrain & 0x0F, CBasePlayer::TrainSpeed(UTIL_WholeNumber(speed), car->pev->impulse));
  EXPECT_NE(player->m_iTrain & 0x0F, TRAIN_NEUTRAL);
  messages.clear();
  Frames(1, IN_FORWARD);
  EXPECT_TRUE(messages.decodedNamed("Train").empty());

  // Left: one step every 0.05 s up to eight, turning toward higher yaw.
  Frames(4, IN_FORWARD | IN_MOVELEFT);
  EXPECT_EQ(car->m_turnSteps, 4);
  Frames(10, IN_FORWARD | IN_MOVELEFT);
  EXPECT_EQ(car->m_turnSteps, 8);
  EXPECT_GT(car->pev->angles.y, 185);
  EXPECT_GT(car->pev->origin.y, 1);

  // Let go of the side key: it springs back a step at a time, the first after
  // 0.1 s, then each time more than 0.1 s have passed (every third frame here).
  Frames(2, IN_FORWARD);
  EXPECT_EQ(car->m_turnSteps, 7);
  Frames(10, IN_FORWARD);
  EXPECT_EQ(car->m_turnSteps, 4);

  // Let go of everything: a quarter second later it coasts down by 20 each 0.1 s.
  const float before = car->pev->speed;
  Frames(4, 0);
  EXPECT_FLOAT_EQ(car->pev->speed, before);
  Frames(2, 0);
  EXPECT_NEAR(car->pev->speed, before - 20, 1e-3f);

  // The use key again: the wheel is free.
  Frames(1, IN_USE);
  EXPECT_FALSE(player->m_afPhysicsFlags & PFLAG_ONTRAIN);
  EXPECT_EQ(VehicleDriver(car), nullptr);
}

TEST_F(VehicleTest, SteepWallThrowsTheCarBackAndNothingPassesIt) {
  CBasePlayer *player = DriverOnRoof();
  CFuncVehicle *car = Car();
  Frames(1, IN_USE);
  float lowest = 0;
  bool bounced = false;
  for (int i = 0; i < 200 && !bounced; ++i) {
    Frames(1, IN_FORWARD);
    EXPECT_LT(car->pev->origin.x + 64, 400) << "frame " << i;
    bounced = car->pev->speed < 0;
    lowest = std::fmin(lowest, car->pev->speed);
  }
  ASSERT_TRUE(bounced);
  EXPECT_LT(lowest, -20);
  const float wallAt = car->pev->origin.x;
  Frames(2, 0);
  EXPECT_LT(car->pev->origin.x, wallAt) << "it rolls back from the wall";
  EXPECT_EQ(VehicleDriver(car), player);

  // A driver who dies lets go; one who leaves is no driver at all.
  player->TakeDamage(player->pev, player->pev, 500, DMG_GENERIC);
  EXPECT_EQ(VehicleDriver(car), nullptr);
  car->m_driver = player;
  player->m_afPhysicsFlags |= PFLAG_ONTRAIN;
  host.disconnectClient(1);
  EXPECT_EQ(VehicleDriver(car), nullptr);
}

TEST_F(VehicleTest, BlockerOutsideTheFootprintIsCrushedOneInsideOnlyPushed) {
  Load(kCarMap);
  Frames(2, 0);
  CFuncVehicle *car = Car();
  const struct {
    Vector at;
    float health;
  } kBlockers[] = {
      {Vector(0, 0, 20), 200},     // over the car's own footprint
      {Vector(100, 0, 20), 50},    // ahead of it
      {Vector(0, 60, 20), 50},     // beside it
      {Vector(0, 0, 200), 50},     // high above it (twice its height)
  };
  for (const auto &b : kBlockers) {
    CBaseEntity *other = GetClassPtr(reinterpret_cast<CBaseEntity *>(&host.createEntity()->v));
    other->pev->takedamage = DAMAGE_YES;
    other->pev->health = 200;
    other->pev->origin = b.at;
    car->Blocked(other);
    EXPECT_EQ(other->pev->health, b.health) << b.at.x << " " << b.at.y << " " << b.at.z;
    EXPECT_GT(other->pev->velocity.z, 250);
  }
}

// Engine pitch from the speed: integer arithmetic, capped at 200.
TEST_F(VehicleTest, EnginePitchFollowsTheSpeedEitherWay) {
  Load(kCarMap);
  CFuncVehicle *car = Car();
  const struct {
    float speed;
    int pitch;
  } kPitches[] = {{0, 60}, {500, 106}, {-500, 106}, {1499, 199}, {1500, 200}, {-3000, 200}};
  for (const auto &p : kPitches) {
    messages.sounds.clear();
    car->m_soundActive = 0;
    car->pev->speed = p.speed;
    car->UpdateSound();
    ASSERT_FALSE(messages.sounds.empty());
    EXPECT_EQ(messages.sounds.back().sample, "plats/vehicle3.wav");
    EXPECT_EQ(messages.sounds.back().pitch, p.pitch) << p.speed;
  }
}

TEST_F(VehicleTest, ReverseIsHeldToAThirdOfTopSpeedAndHardBrakingSilencesTheEngine) {
  Load(kCarMap);
  Frames(2, 0);
  CFuncVehicle *car = Car();
  for (int i = 0; i < 200; ++i) car->Use(nullptr, nullptr, USE_SET, -1);
  EXPECT_FLOAT_EQ(car->pev->speed, -165 * 0.35f);

  car->pev->speed = 150;
  car->UpdateSound();
  car->UpdateSound();
  ASSERT_EQ(car->m_soundActive, 1);
  messages.events.clear();
  car->Use(nullptr, nullptr, USE_SET, -1);
  EXPECT_EQ(car->m_soundActive, 0);
  ASSERT_EQ(messages.events.size(), 1u);
  EXPECT_EQ(messages.events[0].b1, 1);
  EXPECT_EQ(messages.events[0].flags, 10);
  EXPECT_EQ(messages.events[0].i1 >> 12, 3);
}

// Held from standstill, the back key builds reverse up in steps sized by how
// fast the car already backs, and reaches full reverse after three seconds.
TEST_F(VehicleTest, HeldBackKeyReachesFullReverseInThreeSeconds) {
  CBasePlayer *player = DriverOnRoof();
  CFuncVehicle *car = Car();
  Frames(1, IN_USE);
  ASSERT_EQ(VehicleDriver(car), player);
  const float full = -165 * 0.35f;
  int frames = 0;
  while (car->pev->speed > full && frames < 100) {
    Frames(1, IN_BACK);
    ++frames;
  }
  EXPECT_EQ(frames, 30);
  EXPECT_FLOAT_EQ(car->pev->speed, full);
}

TEST_F(VehicleTest, CarDrivenOffALedgeIsThrownOnceThenFallsEverFasterUpToALimit) {
  Load(kCarMap);
  Frames(4, 0);  // found its track and idles
  CFuncVehicle *car = Car();
  car->pev->speed = 150;  // under way; it coasts down only 20 each 0.1 s
  Frames(1, 0);
  const Vector onGround = car->pev->velocity;
  ASSERT_GT(onGround.x, 100);
  host.worldBoxes.erase(host.worldBoxes.begin());  // the floor gives way
  Frames(1, 0);
  EXPECT_NEAR(car->pev->velocity.x, onGround.x * 1.5f, 1e-3f);
  EXPECT_EQ(car->pev->velocity.z, 0);
  std::vector<float> falls;
  for (int i = 0; i < 4; ++i) {
    const float before = car->pev->velocity.z;
    Frames(1, 0);
    falls.push_back(car->pev->velocity.z - before);
  }
  // 35 units a second more for every second in the air, added each frame.
  for (size_t i = 0; i < falls.size(); ++i) EXPECT_NEAR(falls[i], -35 * 0.05f * (i + 1), 1e-3f) << i;
  // Long in the air, a frame adds no more than 400.
  car->m_airborneSince = gpGlobals->time - 60;
  const float before = car->pev->velocity.z;
  Frames(1, 0);
  EXPECT_NEAR(car->pev->velocity.z - before, -400, 1e-3f);
}
