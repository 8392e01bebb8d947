// The attack helicopter over open ground: its flight along a path, the
// gun's and the rockets' timing, where hits count, and the crash.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "apache.h"
#include "monsters_fixture.h"
#include "weapons.h"

namespace {

class ApacheTest : public MonsterLevel {
 protected:
  void SetUp() override {
    MonsterLevel::SetUp();
    OpenGround(0);
    CApache::s_flRocketSide = 1;
  }

  // A wide floor at `floorZ` and nothing else.
  void OpenGround(float floorZ) {
    host.worldBoxes.clear();
    host.worldBoxes.push_back({Vector(-8192, -8192, floorZ - 64), Vector(8192, 8192, floorZ)});
  }

  static MapKeys Apache(const Vector &at, const MapKeys &more = {}) { return Keys("monster_apache", at, more); }
  static MapKeys Corner(const char *name, const Vector &at, const char *next) {
    MapKeys keys = {{"classname", "path_corner"}, {"targetname", name}, {"origin", Text(at)}};
    if (*next) keys.push_back({"target", next});
    return keys;
  }

  CApache *TheApache() { return All<CApache>("monster_apache").at(0); }

  // Players the helicopter may see but cannot hurt.
  static void Untouchable(CBaseEntity *player) { player->pev->takedamage = DAMAGE_NO; }
};

// It flies to each node of its path in turn and hovers at the last one.
TEST_F(ApacheTest, ItFliesItsPathNodeByNodeAndHoversAtTheEnd) {
  const Vector nodes[] = {Vector(0, 0, 600), Vector(1500, 1500, 800), Vector(1500, -1500, 500)};
  CBasePlayer *player = StartLevel({Apache(Vector(-1500, 0, 600), {{"target", "p1"}}), Corner("p1", nodes[0], "p2"),
                                    Corner("p2", nodes[1], "p3"), Corner("p3", nodes[2], "")},
                                   Vector(0, 4000, 37));
  player->pev->flags |= FL_NOTARGET;
  CApache *apache = TheApache();

  std::vector<std::string> flownTo;
  for (int i = 0; i < 1200; ++i) {
    Frames(1);
    CBaseEntity *node = apache->m_hGoalEnt;
    if (!node) continue;
    const std::string name = STRING(node->pev->targetname);
    if (flownTo.empty() || flownTo.back() != name) flownTo.push_back(name);
  }
  EXPECT_EQ(flownTo, (std::vector<std::string>{"p1", "p2", "p3"}));
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    EXPECT_LT((apache->pev->origin - nodes[2]).Length(), 400) << "hovers at the last node";
  }
  EXPECT_EQ(apache->m_posDesired, nodes[2]);
}

// A node removed from under it is let go of, never read again, even once
// its slot holds something else.
TEST_F(ApacheTest, ARemovedNodeSendsItBackToTheStartOfItsPath) {
  CBasePlayer *player = StartLevel({Apache(Vector(-1500, 0, 600), {{"target", "p1"}}),
                                    Corner("p1", Vector(0, 0, 600), "p2"), Corner("p2", Vector(1500, 0, 600), "")},
                                   Vector(0, 4000, 37));
  player->pev->flags |= FL_NOTARGET;
  CApache *apache = TheApache();
  Frames(20);
  CBaseEntity *first = apache->m_hGoalEnt;
  ASSERT_NE(first, nullptr);
  host.freeEntity(first->edict());
  edict_t *reused = host.createEntity();  // the slot goes to something else
  reused->v.classname = host.allocString("info_target");
  Frames(5);
  EXPECT_EQ(apache->m_hGoalEnt.Get(), nullptr) << "no path entity of that name is left";
}

// Saved on its way and restored, it flies on to the node it was heading for
// and on along its path.
TEST_F(ApacheTest, ARestoredHelicopterFliesOnAlongItsPath) {
  NameHandlers({{"_ZN7CApache9HuntThinkEv", HandlerAddress(&CApache::HuntThink)},
                {"_ZN7CApache8FlyTouchEP11CBaseEntity", HandlerAddress(&CApache::FlyTouch)}});
  CBasePlayer *player = StartLevel({Apache(Vector(-1500, 0, 600), {{"target", "p1"}}),
                                    Corner("p1", Vector(0, 0, 600), "p2"), Corner("p2", Vector(1500, 0, 600), "")},
                                   Vector(0, 4000, 37));
  player->pev->flags |= FL_NOTARGET;
  Frames(20);
  ASSERT_TRUE(TheApache()->m_hGoalEnt);
  const int rockets = TheApache()->m_iRockets;

  SaveAndRestore();
  CApache *apache = TheApache();
  CBaseEntity *node = apache->m_hGoalEnt;
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(STRING(node->pev->targetname), "p1");
  EXPECT_EQ(apache->m_iRockets, rockets);
  bool reachedLast = false;
  for (int i = 0; i < 600 && !reachedLast; ++i) {
    host.runFrame(0.1f);
    CBaseEntity *goal = apache->m_hGoalEnt;
    reachedLast = goal && FStrEq(STRING(goal->pev->targetname), "p2");
  }
  EXPECT_TRUE(reachedLast);
}

// A rocket lights up a think after launch, speeds up along its launch
// direction to 1800 units a second and is gone once it leaves the world.
TEST_F(ApacheTest, ARocketBurnsAlongItsLineUntilItLeavesTheWorld) {
  CBasePlayer *player = StartLevel({}, Vector(0, 4000, 37));
  messages.clear();
  CBaseEntity *rocket = CBaseEntity::Create("hvr_rocket", Vector(0, 0, 300), Vector(0, 0, 0), player->edict());
  ASSERT_NE(rocket, nullptr);
  edict_t *e = rocket->edict();
  Frames(1);
  const auto trails = messages.decodedNamed("beam follow");
  ASSERT_EQ(trails.size(), 1u);
  EXPECT_EQ(trails[0].integer("entity"), ENTINDEX(e));
  EXPECT_EQ(trails[0].integer("life"), 15);
  EXPECT_EQ(Heard("weapons/rocket1.wav"), 1);
  float fastest = 0;
  for (int i = 0; i < 60 && !e->free; ++i) {
    Frames(1);
    if (e->free) break;
    EXPECT_NEAR(e->v.velocity.y, 0, 0.01f);
    EXPECT_NEAR(e->v.velocity.z, 0, 0.01f);
    fastest = std::max(fastest, e->v.velocity.x);
  }
  EXPECT_TRUE(e->free) << "still flying beyond the world's edge";
  EXPECT_GE(fastest, 1800);
  EXPECT_LT(fastest, 2000);
  EXPECT_TRUE(messages.decodedNamed("explosion").empty());
}

struct SkillCase {
  int skill;
  bool rocketsWhileGunning;
};

// The gun opens up only after 2 s of sight; rockets come in pairs a think
// apart, at least 0.5 s between pairs and 10 s after each load of ten; on
// the easiest skill no aimed rocket leaves while the gun is in use.
class ApacheWeaponsTest : public ApacheTest, public ::testing::WithParamInterface<SkillCase> {};

TEST_P(ApacheWeaponsTest, GunAndRocketsKeepTheirTiming) {
  const SkillCase &c = GetParam();
  {
    console.set("skill", std::to_string(c.skill).c_str());
    CBasePlayer *player =
        StartLevel({Apache(Vector(-2500, 0, 300), {{"target", "p1"}}), Corner("p1", Vector(2500, 0, 300), "p2"),
                    Corner("p2", Vector(-2500, 0, 300), "p1")},
                   Vector(0, 0, 37));
    Untouchable(player);
    CApache *apache = TheApache();
    messages.clear();

    float firstShot = 0;
    float sightStart = 0;
    std::vector<float> launches;
    int rocketsBefore = apache->m_iRockets;
    for (int i = 0; i < 900; ++i) {
      const int shotsBefore = Heard("turret/tu_fire1.wav");
      Frames(1);
      const float now = gpGlobals->time;
      if (sightStart == 0 && apache->m_flLastSeen > 0) sightStart = apache->m_flPrevSeen;
      if (firstShot == 0 && Heard("turret/tu_fire1.wav") > shotsBefore) {
        firstShot = now;
        EXPECT_GT(now, apache->m_flPrevSeen + 2) << "seen for less than 2 s";
      }
      if (apache->m_iRockets != rocketsBefore) launches.push_back(now);
      rocketsBefore = apache->m_iRockets;
    }
    ASSERT_GT(firstShot, 0) << "the gun never fired";
    if (c.rocketsWhileGunning) {
      ASSERT_GE(launches.size(), 4u) << "too few rockets to judge";
    }
    for (size_t i = 1; i < launches.size(); ++i) {
      const float gap = launches[i] - launches[i - 1];
      if (i % 2 == 1) {
        EXPECT_NEAR(gap, 0.1f, 0.01f) << "the second of a pair, launch " << i;
      } else if (i % 10 == 0) {
        EXPECT_GT(gap, 10) << "a reload, launch " << i;
      } else {
        EXPECT_GT(gap, 0.5f) << "the next pair, launch " << i;
      }
      if (!c.rocketsWhileGunning && launches[i] > firstShot + 0.15f) ADD_FAILURE() << "rocket while gunning";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Skills, ApacheWeaponsTest, ::testing::Values(SkillCase{2, true}, SkillCase{1, false}));

struct HitCase {
  const char *what;
  int hitGroup;
  float damage;
  float healthLost;
  bool ricochet;
};

// Bullets: the armour (group 6) stops them; light hits elsewhere ricochet
// unless they strike groups 1 or 2; a heavy hit counts anywhere but the
// armour and starts a smoke burst.
TEST_F(ApacheTest, HitsCountOnlyWhereTheHelicopterIsWeak) {
  console.set("sk_apache_health1", "1000");
  CBasePlayer *player = StartLevel({Apache(Vector(0, 0, 300), {{"spawnflags", "4"}})}, Vector(-600, 0, 37));
  CApache *apache = TheApache();
  const HitCase kCases[] = {
      {"armour", 6, 80, 0, false},       {"light hit", 3, 10, 0, true},  {"heavy hit", 3, 60, 60, false},
      {"light hit, group 1", 1, 10, 10, false}, {"light hit, group 2", 2, 10, 10, false},
      {"a hit of 50 is still light", 3, 50, 0, true}, {"a hit of 51 is heavy", 3, 51, 51, false},
  };
  for (const HitCase &c : kCases) {
    SCOPED_TRACE(c.what);
    host.hitGroup = [&](const edict_t *, const Vector &) { return c.hitGroup; };
    messages.clear();
    apache->m_iDoSmokePuff = 0;
    const float before = apache->pev->health;
    ClearMultiDamage();
    UTIL_MakeVectors(Vector(0, 0, 0));
    player->FireBullets(1, Vector(-400, 0, 270), Vector(1, 0, 0), Vector(0, 0, 0), 2048, BULLET_PLAYER_9MM, 0,
                        static_cast<int>(c.damage), player->pev);
    EXPECT_EQ(before - apache->pev->health, c.healthLost);
    EXPECT_EQ(messages.decodedNamed("ricochet").size(), c.ricochet ? 1u : 0u);
    EXPECT_EQ(apache->m_iDoSmokePuff, c.healthLost > 0 ? static_cast<int>(3 + c.damage / 5) : 0);
  }
  host.hitGroup = nullptr;

  // Blasts count double; its own rockets' never count.
  const float before = apache->pev->health;
  EXPECT_EQ(apache->TakeDamage(player->pev, player->pev, 10, DMG_BLAST), 1);
  EXPECT_EQ(before - apache->pev->health, 20);
  CBaseEntity *rocket = CBaseEntity::Create("hvr_rocket", Vector(0, 0, 100), Vector(0, 0, 0), apache->edict());
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(apache->TakeDamage(rocket->pev, apache->pev, 150, DMG_BLAST), 0);
  EXPECT_EQ(before - apache->pev->health, 20);
}

struct CrashCase {
  const char *what;
  int spawnflags;
  float floorZ;
  float lastsAtLeast;
  float lastsAtMost;
  bool wreck;
};

// Shot down, it spins and burns as it falls for 15 s (4 s with the short
// crash flag) unless it hits the world first; a wreck is left only when it
// ends on the ground.
class ApacheCrashTest : public ApacheTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(ApacheCrashTest, ShotDownItCrashesAndBlowsUp) {
  const CrashCase &c = GetParam();
  {
    OpenGround(c.floorZ);
    CBasePlayer *player = StartLevel(
        {Apache(Vector(0, 0, 300), {{"spawnflags", std::to_string(c.spawnflags)}})}, Vector(3000, 0, c.floorZ + 37));
    Untouchable(player);
    CApache *apache = TheApache();
    edict_t *e = apache->edict();
    apache->pev->avelocity = Vector(0, 30, 0);
    Frames(2);
    messages.clear();
    const float killedAt = gpGlobals->time;
    apache->TakeDamage(player->pev, player->pev, 100000, DMG_BULLET);
    EXPECT_EQ(apache->pev->movetype, MOVETYPE_TOSS);
    EXPECT_EQ(apache->pev->takedamage, DAMAGE_NO);

    float gone = 0;
    for (int i = 0; i < 200 && gone == 0; ++i) {
      Frames(1);
      if (e->free || (e->v.flags & FL_KILLME)) gone = gpGlobals->time;
    }
    ASSERT_GT(gone, 0) << "never blew up";
    EXPECT_GE(gone - killedAt, c.lastsAtLeast);
    EXPECT_LE(gone - killedAt, c.lastsAtMost);
    EXPECT_GE(messages.decodedNamed("explosion").size(), 3u) << "explosions all the way down";
    EXPECT_EQ(messages.decodedNamed("beam cylinder").size(), 1u) << "one final blast ring";
    EXPECT_EQ(messages.decodedNamed("sprite").size(), 1u) << "one final fireball";
    EXPECT_EQ(Heard("weapons/mortarhit.wav"), 1);
    EXPECT_EQ(All("cycler_wreckage").size(), c.wreck ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Falls, ApacheCrashTest,
                         ::testing::Values(CrashCase{"short crash in the air", 8, -3000, 3.9f, 4.5f, false},
                                           CrashCase{"long crash over near ground", 0, 0, 1.0f, 2.5f, true}));

// The wreck left on the ground smokes from anywhere over a square footprint
// centred where the helicopter came down: every draw at its least, then
// every draw at its most, puts the smoke at two opposite corners.
TEST_F(ApacheTest, TheWreckSmokesOverASquareCentredWhereItFell) {
  CBasePlayer *player = StartLevel({Apache(Vector(0, 0, 300))}, Vector(3000, 0, 37));
  Untouchable(player);
  TheApache()->TakeDamage(player->pev, player->pev, 100000, DMG_BULLET);
  std::vector<CBaseMonster *> wrecks;
  for (int i = 0; i < 200 && wrecks.empty(); ++i) {
    Frames(1);
    wrecks = All("cycler_wreckage");
  }
  ASSERT_EQ(wrecks.size(), 1u);
  CBaseMonster *wreck = wrecks[0];
  const Vector fell = wreck->pev->origin;

  Vector corner[2];
  for (int i = 0; i < 2; ++i) {
    const int32_t draw = i ? 0xFFFFFF : 0;
    host.scriptedLongs = {0, draw, draw, draw, 0, 0};  // still smoking; x, y, z; the puff's scale and rate
    messages.clear();
    wreck->Think();
    const auto smoke = messages.decodedNamed("smoke");
    ASSERT_EQ(smoke.size(), 1u) << i;
    corner[i] = Vector(smoke[0].number("x"), smoke[0].number("y"), smoke[0].number("z")) - fell;
  }
  host.scriptedLongs.clear();
  const Vector &low = corner[0], &high = corner[1];
  EXPECT_NEAR(high.x, -low.x, 0.25f) << "centred across";
  EXPECT_NEAR(high.y, -low.y, 0.25f) << "centred along";
  EXPECT_NEAR(high.x - low.x, high.y - low.y, 0.25f) << "square";
  EXPECT_GT(high.x - low.x, 64) << "wider than the helicopter was";
  EXPECT_LT(high.z, 0) << "from the wreck on the ground, below where the body hung";
}

// It sees a player whose box comes within 4092 units of it along each axis:
// a box, not a sphere, so a player off along the diagonal is seen farther.
TEST_F(ApacheTest, ItSeesPlayersWithinABoxOfItsSight) {
  CBasePlayer *player = StartLevel({Apache(Vector(0, 0, 600))}, Vector(0, 3000, 37));
  Untouchable(player);
  CApache *apache = TheApache();
  constexpr float kSight = 4092;
  const struct {
    const char *what;
    float nearX, nearY;  // the player's near side from the helicopter
    bool seen;
  } cases[] = {
      {"just inside, ahead", kSight - 0.5f, 0, true},
      {"just beyond, ahead", kSight + 0.5f, 0, false},
      {"far off on the diagonal", kSight - 100, kSight - 100, true},
      {"just beyond, to the side", 0, kSight + 0.5f, false},
  };
  for (const auto &c : cases) {
    const Vector at = apache->pev->origin;
    const Vector nearSide = player->pev->absmin - player->pev->origin;
    const Vector place(at.x + c.nearX - nearSide.x, at.y + c.nearY - nearSide.y, player->pev->origin.z);
    UTIL_SetOrigin(player->pev, place);
    apache->HuntThink();
    EXPECT_EQ(static_cast<CBaseEntity *>(apache->m_hEnemy) == player, c.seen) << c.what;
  }
}

// The rotor starts at pitch 110; then the first player hears it shift with
// the closing speed, never at exactly 100.
TEST_F(ApacheTest, TheRotorIsNeverHeardAtPitch100) {
  CBasePlayer *player = StartLevel({Apache(Vector(0, 0, 37), {{"spawnflags", "4"}})}, Vector(600, 0, 37));
  CApache *apache = TheApache();
  // Barely above the player and both at rest: a closing speed of next to
  // nothing, which makes a pitch of 100.
  player->pev->velocity = Vector(0, 0, 0);
  UTIL_SetOrigin(apache->pev, Vector(0, 0, player->pev->origin.z + 10));
  messages.clear();
  apache->Flight();
  apache->Flight();
  std::vector<std::pair<int, int>> rotor;  // flags, pitch
  for (const auto &sound : messages.sounds)
    if (sound.sample == "apache/ap_rotor2.wav") rotor.emplace_back(sound.flags, sound.pitch);
  EXPECT_EQ(rotor, (std::vector<std::pair<int, int>>{{0, 110}, {SND_CHANGE_PITCH | SND_CHANGE_VOL, 101}}));
}

// The rotor's pitch stays within 50..250 whatever speed a player was
// flung at (running away is heard low, closing high): one past a float's
// range or not a number at all.
TEST_F(ApacheTest, TheRotorPitchStaysInRangeForAPlayerFlungAtAnySpeed) {
  CBasePlayer *player = StartLevel({Apache(Vector(0, 0, 37), {{"spawnflags", "4"}})}, Vector(600, 0, 37));
  CApache *apache = TheApache();
  apache->Flight();  // the rotor starts
  const float huge = 3e38f;
  const std::pair<Vector, int> flung[] = {
      {Vector(huge, huge, huge), 50}, {Vector(-huge, -huge, -huge), 250}, {Vector(NAN, 0, 0), 50}};
  for (const auto &[velocity, pitch] : flung) {
    player->pev->velocity = velocity;
    messages.clear();
    apache->Flight();
    std::vector<int> heard;
    for (const auto &sound : messages.sounds)
      if (sound.sample == "apache/ap_rotor2.wav") heard.push_back(sound.pitch);
    EXPECT_EQ(heard, std::vector<int>{pitch}) << velocity.x;
  }
}

}  // namespace
