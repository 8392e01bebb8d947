// Tentacles in a level: they rise to the height of what they hear, strike,
// tap or rear up by where it is, crush what their swing meets, sink into the
// pit when hurt and come back healed, and sway or die on a use.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "monsters_fixture.h"
#include "tentacle.h"

namespace {

// Each test starts its own level and drives it frame by frame. The tests read the tentacle's
// fields directly, so they depend on sequence numbers as well as on behaviour.
class TentacleTest : public MonsterLevel {
 protected:
  // Looks the tentacles up afresh on each call, so an index can name another tentacle once one has
  // been removed. Keep the pointer where that matters.
  CTentacle *Tentacle(size_t n = 0) { return All<CTentacle>("monster_tentacle").at(n); }

  // A noise in the world that lasts one second.
  void Noise(const Vector &at) { CSoundEnt::InsertSound(AISOUND_WORLD, at, 1024, 1); }
};

// Returned by value, so a test can append further keys, as the map key test does with the arc and
// the surface.
MapKeys At(const Vector &origin) { return {{"classname", "monster_tentacle"}, {"origin", Text(origin)}}; }

struct HeardCase {
  const char *what;
  Vector noise;
  int sequence;     // of the test model: strikes follow each level's idle
  float idealYaw;   // where it turns
};

// Unit directions for noises off to the side. At 300 units, 80 degrees gives about (52, 295) and
// 120 degrees about (-150, 260), so the distance stays the same and only the bearing changes.
const float kCos80 = std::cos(80 * static_cast<float>(M_PI) / 180), kSin80 = std::sin(80 * static_cast<float>(M_PI) / 180);
const float kCos120 = std::cos(120 * static_cast<float>(M_PI) / 180), kSin120 = std::sin(120 * static_cast<float>(M_PI) / 180);

// One tentacle goes through these rows in order, each starting where the last left it: it climbs
// from level 0 to 3, then has to come down again for the fifth row. Bearings of 80 and 120 degrees
// both stop at the arc's end of 65, while the rearing row turns the full 180.
const HeardCase kHeard[] = {
    {"in front, near the floor: a strike at level 0", Vector(300, 0, 50), 2, 0},
    {"in front, higher: level 1", Vector(300, 0, 300), 14, 0},
    {"level 2", Vector(300, 0, 500), 24, 0},
    {"level 3", Vector(300, 0, 700), 34, 0},
    {"80 degrees round: still a strike, turned only to the arc's end", Vector(300 * kCos80, 300 * kSin80, 50), 2, 65},
    {"120 degrees round: a tap", Vector(300 * kCos120, 300 * kSin120, 50), 8, 65},
    {"straight behind: it rears up and turns to the sound", Vector(-300, 0, 50), 10, 180},
};

TEST_F(TentacleTest, RisesToTheHeightOfASoundAndStrikesTapsOrRearsByItsBearing) {
  StartLevel({At(Vector(0, 0, 0))}, Vector(-900, -900, 37));
  CTentacle *tentacle = Tentacle();
  Frames(40);
  EXPECT_EQ(tentacle->pev->sequence, CTentacle::kPitIdle) << "with nothing heard it stays in its pit";
  for (const HeardCase &c : kHeard) {
    SCOPED_TRACE(c.what);
    Frames(12);  // the last noise is over and no longer leads the next
    Noise(c.noise);
    // The wait is bounded because the tentacle may pass through other sequences before the
    // expected one; on failure the sequence it is stuck in is printed.
    EXPECT_TRUE(FramesUntil(40, [&] { return tentacle->pev->sequence == c.sequence; })) << tentacle->pev->sequence;
    Frames(1);  // it turns by the sequence it is in
    EXPECT_NEAR(UTIL_AngleMod(tentacle->pev->ideal_yaw), c.idealYaw, 0.01f);
  }
}

TEST_F(TentacleTest, ASoundHeardAgainWithinHalfASecondIsLedByItsSpeed) {
  StartLevel({At(Vector(0, 0, 0))}, Vector(-900, -900, 37));
  CTentacle *tentacle = Tentacle();
  Frames(5);
  CSoundEnt::InsertSound(AISOUND_WORLD, Vector(200, 0, 0), 1024, 0.1f);
  // A sound time in the future shows that the first noise has been taken in. Only then does the
  // time read below belong to that noise.
  ASSERT_TRUE(FramesUntil(5, [&] { return tentacle->m_flSoundTime > gpGlobals->time; }));
  const float first = tentacle->m_flPrevSoundTime;
  // Nearer than the first, so the one it attends to.
  CSoundEnt::InsertSound(AISOUND_WORLD, Vector(150, 50, 0), 1024, 0.1f);
  Frames(1);
  const float dt = tentacle->m_flPrevSoundTime - first;
  // Both bounds must hold before going on: the formula below divides by dt, and a gap of half a
  // second or more would not be led.
  ASSERT_GT(dt, 0);
  ASSERT_LT(dt, 0.5f);
  // The noise moved by (-50, 50) in dt seconds, and one second of that travel is added to its last
  // place. With dt at 0.1 that gives (-350, 550), a bearing of about 122 degrees.
  const float led = std::atan2(50 + 50 / dt, 150 - 50 / dt) * 180 / static_cast<float>(M_PI);
  EXPECT_NEAR(tentacle->m_flSoundYaw, led, 0.1f) << "not the 18 degrees of where it was heard";
}

TEST_F(TentacleTest, ItsSwingCrushesWhatItMeetsWhereTheEngineSaysItsModelWasHit) {
  CBasePlayer *player =
      StartLevel({At(Vector(0, 0, 0)), {{"classname", "monster_zombie"}, {"origin", "60 0 8"}}}, Vector(-900, -900, 37));
  // Monsters overlook a player with this flag, so the zombie does not walk off after him and out
  // of the swing.
  player->pev->flags |= FL_NOTARGET;
  CTentacle *tentacle = Tentacle();
  CBaseMonster *zombie = All("monster_zombie").at(0);
  // Group 3 makes a touch cost the swing's own damage; groups 1 and 2 would cost a fixed 20.
  host.hitGroup = [tentacle](const edict_t *hit, const Vector &) { return hit == tentacle->edict() ? 3 : 0; };
  Frames(5);
  Noise(zombie->pev->origin);
  ASSERT_TRUE(FramesUntil(40, [&] { return tentacle->m_iHitDmg == 200; })) << "the killing swing";
  zombie->pev->velocity = Vector(-300, 0, 0);  // into the swing
  // Killed outright: a plain touch would have cost it 20 of its 50.
  ASSERT_TRUE(FramesUntil(5, [&] { return zombie->pev->health <= 0; }));
  EXPECT_TRUE(FramesUntil(20, [&] { return Heard("tentacle/te_strike") > 0; })) << "the blow lands on metal";
  // Searches for a strike sample that was not played as ambient; reaching the end of the list
  // means there is none.
  EXPECT_EQ(messages.sounds.end(), std::find_if(messages.sounds.begin(), messages.sounds.end(), [](const auto &s) {
              return s.sample.rfind("tentacle/te_strike", 0) == 0 && !s.ambient;
            })) << "hit sounds are ambient, at the tip";
}

struct TouchCase {
  const char *what;
  int hitGroup;
  float lost;  // with the swing's damage at 25
};

const TouchCase kTouches[] = {
    {"no hit group: nothing", 0, 0},
    {"group 1", 1, 20},
    {"group 2", 2, 20},
    {"group 3: the swing's damage", 3, 25},
    {"group 7: the swing's damage", 7, 25},
};

TEST_F(TentacleTest, ATouchHurtsByTheHitGroupOfTheEnginesLastTrace) {
  StartLevel({At(Vector(0, 0, 0)), At(Vector(600, 0, 0)), {{"classname", "monster_zombie"}, {"origin", "100 0 8"}}},
             Vector(-900, -900, 37));
  CTentacle *tentacle = Tentacle();
  CBaseMonster *zombie = All("monster_zombie").at(0);
  // Set to 25 so that the swing's damage can be told from the fixed 20.
  tentacle->m_iHitDmg = 25;
  int group = 0;
  // Captures the group by reference, so assigning to it changes what the next trace reports.
  host.hitGroup = [&](const edict_t *hit, const Vector &) { return hit == tentacle->edict() ? group : 0; };
  // The engine's last trace is what a touch is judged by.
  const Vector body = tentacle->pev->origin + Vector(0, 0, 32);
  // The trace starts at the zombie whoever is passed as the toucher, and must come directly before
  // the touch, since another trace in between would replace the result.
  const auto touch = [&](CBaseEntity *other, const Vector &traceEnd) {
    TraceResult tr;
    UTIL_TraceLine(zombie->Center(), traceEnd, dont_ignore_monsters, zombie->edict(), &tr);
    tentacle->Touch(other);
  };
  for (const TouchCase &c : kTouches) {
    SCOPED_TRACE(c.what);
    // Clears the pause between blows, which would otherwise swallow every row after the first that
    // hurts.
    tentacle->m_flHitTime = 0;
    zombie->pev->health = 1000;
    group = c.hitGroup;
    touch(zombie, body);
    EXPECT_FLOAT_EQ(zombie->pev->health, 1000 - c.lost);
  }
  group = 3;
  zombie->pev->health = 1000;
  touch(zombie, body);
  EXPECT_FLOAT_EQ(zombie->pev->health, 1000) << "half a second passes between blows";
  tentacle->m_flHitTime = 0;
  touch(zombie, zombie->Center() + Vector(0, 200, 0));
  EXPECT_FLOAT_EQ(zombie->pev->health, 1000) << "a trace that missed the tentacle";
  // The trace still hits the first tentacle in group 3, so only the toucher being a tentacle
  // spares it.
  touch(Tentacle(1), body);
  EXPECT_FLOAT_EQ(Tentacle(1)->pev->health, 75) << "tentacles do not hurt each other";
}

TEST_F(TentacleTest, DamageNeverKillsItButSendsItIntoThePitToHeal) {
  StartLevel({At(Vector(0, 0, 0))}, Vector(-900, -900, 37));
  CTentacle *tentacle = Tentacle();
  Frames(5);
  Noise(Vector(300, 0, 50));
  // It must have left the pit first, or the return to it below would prove nothing.
  ASSERT_TRUE(FramesUntil(40, [&] { return tentacle->pev->sequence != CTentacle::kPitIdle; }));
  EXPECT_EQ(tentacle->TakeDamage(Player(1)->pev, Player(1)->pev, 30, DMG_BULLET), 1);
  EXPECT_EQ(tentacle->pev->health, 45);
  // 75 less 30 left 45, so this hit would bring it to exactly zero.
  EXPECT_EQ(tentacle->TakeDamage(Player(1)->pev, Player(1)->pev, 45, DMG_BULLET), 1);
  EXPECT_EQ(tentacle->pev->health, 1) << "a hit of exactly its health leaves one point too";
  tentacle->pev->health = 45;
  EXPECT_EQ(tentacle->TakeDamage(Player(1)->pev, Player(1)->pev, 500, DMG_BLAST), 1);
  EXPECT_EQ(tentacle->pev->health, 1) << "what would kill it leaves one point";
  ASSERT_TRUE(FramesUntil(60, [&] { return tentacle->pev->sequence == CTentacle::kPitIdle; })) << "into the pit";
  EXPECT_TRUE(FramesUntil(30, [&] { return tentacle->pev->health == 75; })) << "healed there";
}

TEST_F(TentacleTest, AGoalItsModelLacksSendsItToThePitRatherThanFreezingIt) {
  StartLevel({At(Vector(0, 0, 0))}, Vector(-900, -900, 37));
  CTentacle *tentacle = Tentacle();
  Frames(5);
  Noise(Vector(300, 0, 300));
  ASSERT_TRUE(FramesUntil(40, [&] { return tentacle->pev->sequence == 14; }));
  Frames(12);  // the noise is over
  // A level no model has, as a damaged save might hold it.
  tentacle->m_iSoundLevel = 9;
  // Keeps the impossible level current for five seconds, so the tentacle has to act on it.
  tentacle->m_flSoundTime = gpGlobals->time + 5;
  EXPECT_TRUE(FramesUntil(40, [&] { return tentacle->pev->sequence == CTentacle::kPitIdle; }));
  Frames(20);
  EXPECT_GE(tentacle->pev->sequence, 0);
}

TEST_F(TentacleTest, AToggleMakesItSwayForEverAndAnOffMakesItDieAndGo) {
  StartLevel({At(Vector(0, 0, 0)), At(Vector(600, 0, 0))}, Vector(-900, -900, 37));
  CTentacle *swaying = Tentacle(0);
  CTentacle *dying = Tentacle(1);
  Frames(5);
  swaying->Use(Player(1), Player(1), USE_TOGGLE, 0);
  dying->Use(Player(1), Player(1), USE_OFF, 0);
  EXPECT_EQ(swaying->pev->takedamage, DAMAGE_NO);
  EXPECT_EQ(dying->pev->takedamage, DAMAGE_NO);
  ASSERT_TRUE(FramesUntil(100, [&] { return All<CTentacle>("monster_tentacle").size() == 1; })) << "the dying one";
  EXPECT_EQ(All<CTentacle>("monster_tentacle").at(0), swaying);
  // Records a sequence only when it changes, so three entries or more mean that it keeps moving on
  // within the swaying sequences 45 to 47.
  std::vector<int> seen;
  for (int frame = 0; frame < 100; ++frame) {
    Frames(1);
    if (seen.empty() || seen.back() != swaying->pev->sequence) seen.push_back(swaying->pev->sequence);
  }
  EXPECT_GE(seen.size(), 3u);
  for (int sequence : seen) {
    EXPECT_GE(sequence, 45);
    EXPECT_LE(sequence, 47);
  }
  EXPECT_NEAR(UTIL_AngleMod(swaying->pev->ideal_yaw), 180, 0.01f) << "turned away";
}

TEST_F(TentacleTest, AUseOnIsANoiseAtTheActivator) {
  StartLevel({At(Vector(0, 0, 0))}, Vector(300, 0, 37));
  CTentacle *tentacle = Tentacle();
  Frames(5);
  // Nothing has been heard yet, so the sound time seen below can only come from the use.
  ASSERT_LT(tentacle->m_flSoundTime, gpGlobals->time);
  tentacle->Use(Player(1), Player(1), USE_ON, 0);
  EXPECT_TRUE(FramesUntil(3, [&] { return tentacle->m_flSoundTime > gpGlobals->time; }));
  EXPECT_NEAR(tentacle->m_flSoundYaw, 0, 1);
}

struct KeyCase {
  const char *sweeparc;
  const char *sound;
  // Half the sweep to either side: 100 gives 50 and 130 gives 65. Zero and negative sweeps also
  // end at 65.
  float maxYaw;
  const char *tap;  // what a tap sounds like; null for silence
};

const KeyCase kKeys[] = {
    {"100", "0", 50, "tentacle/te_strike"},
    {"-4", "1", 65, "player/pl_dirt"},
    {"0", "2", 65, "player/pl_slosh"},
    {"130", "7", 65, nullptr},
};

TEST_F(TentacleTest, MapKeysSetItsArcAndTheSurfaceItTapsAndTheFirstTwoStartTheAmbience) {
  std::vector<MapKeys> map;
  float x = -600;
  for (const KeyCase &c : kKeys) {
    MapKeys keys = At(Vector(x, 0, 0));
    keys.push_back({"sweeparc", c.sweeparc});
    keys.push_back({"sound", c.sound});
    map.push_back(keys);
    x += 400;
  }
  StartLevel(map, Vector(-900, -900, 37));
  Frames(5);
  EXPECT_EQ(Heard("ambience/flies.wav"), 1);
  EXPECT_EQ(Heard("ambience/squirm2.wav"), 1);
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    const KeyCase &c = kKeys[i];
    SCOPED_TRACE(c.sound);
    CTentacle *tentacle = Tentacle(i);
    EXPECT_FLOAT_EQ(tentacle->m_flMaxYaw, c.maxYaw);
    // Drops the ambience and earlier taps, so the count below covers this one event.
    messages.sounds.clear();
    MonsterEvent_t tap{2, ""};
    tentacle->HandleAnimEvent(&tap);
    if (c.tap) {
      ASSERT_EQ(messages.sounds.size(), 1u);
      EXPECT_EQ(messages.sounds[0].sample.rfind(c.tap, 0), 0u) << messages.sounds[0].sample;
      EXPECT_TRUE(messages.sounds[0].ambient);
    } else {
      EXPECT_TRUE(messages.sounds.empty());
    }
  }
}

}  // namespace
