// Barnacles in a level: the tongue lowers to the floor before it catches,
// lifts its catch at a steady pace and bites a player to death at the mouth;
// a monster is chewed and killed later, and a victim that is gone or a
// barnacle that dies lets go.
#include <cmath>
#include <string>
#include <vector>

#include "barnacle.h"
#include "monsters_fixture.h"

namespace {

constexpr float kBarnacleCeiling = 256;

class BarnacleTest : public MonsterLevel {
 protected:
  void SetUp() override {
    MonsterLevel::SetUp();
    Room(kBarnacleCeiling);
  }
  static MapKeys Barnacle() {
    return {{"classname", "monster_barnacle"}, {"origin", Text(Vector(0, 0, kBarnacleCeiling - 1))}};
  }
  // A guard who never picks a fight with the barnacle above him.
  static MapKeys Guard(const Vector &at) {
    return {{"classname", "monster_zazezu"}, {"origin", Text(at)}, {"spawnflags", "16"}};
  }
  CBarnacle *It() { return All<CBarnacle>("monster_barnacle").at(0); }
  int Heard(const std::string &sample) const {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample == sample;
    return n;
  }
  // Frames until the barnacle holds something; false when it never does.
  bool UntilCaught(CBarnacle *barnacle, int most) {
    for (int frame = 0; frame < most; ++frame) {
      if (barnacle->m_hEnemy) return true;
      Frames(1);
    }
    return barnacle->m_hEnemy;
  }
};

// The tongue lowers by 8 a think to the floor, and only then catches the
// player standing under it; he rises by 8 a think and is bitten to death,
// armour and all, at the mouth.
TEST_F(BarnacleTest, TheTongueReachesTheFloorThenLiftsAndBitesThePlayer) {
  CBasePlayer *player = StartLevel({Barnacle()}, Vector(0, 0, 37));
  player->pev->armorvalue = 50;
  CBarnacle *barnacle = It();
  const float floorLength = kBarnacleCeiling - 1;

  float last = barnacle->m_flAltitude;
  int frame = 0;
  for (; frame < 60 && !barnacle->m_fTongueExtended; ++frame) {
    Frames(1);
    EXPECT_LE(barnacle->m_flAltitude - last, 8.001f) << "frame " << frame;
    last = barnacle->m_flAltitude;
    if (!barnacle->m_fTongueExtended) {
      ASSERT_FALSE(barnacle->m_hEnemy) << "caught by a tongue still lowering";
    }
  }
  ASSERT_TRUE(barnacle->m_fTongueExtended);
  EXPECT_FLOAT_EQ(barnacle->m_flAltitude, floorLength) << "as long as the way to the floor";
  EXPECT_GE(frame, static_cast<int>(floorLength / 8)) << "8 units a think";

  ASSERT_TRUE(UntilCaught(barnacle, 5));
  EXPECT_EQ(static_cast<CBaseEntity *>(barnacle->m_hEnemy), player);
  EXPECT_EQ(Heard("barnacle/bcl_alert2.wav"), 1);
  EXPECT_TRUE(player->m_afPhysicsFlags & PFLAG_ONBARNACLE);

  // At the mouth the bite does his health and armour: the armour takes its
  // share, and what is left of him dies at a chew or ten seconds later.
  const float start = player->pev->origin.z;
  float top = start;
  for (frame = 0; frame < 80 && barnacle->m_flKillVictimTime < 0; ++frame) {
    top = player->pev->origin.z;
    Frames(1);
  }
  ASSERT_GT(barnacle->m_flKillVictimTime, 0) << "never reached the mouth";
  EXPECT_EQ(Heard("barnacle/bcl_bite3.wav"), 1);
  EXPECT_GT(top, start + 100);
  EXPECT_GT(top + player->pev->view_ofs.z - 8, barnacle->pev->origin.z - 44 - 8) << "at the mouth";
  EXPECT_EQ(player->pev->armorvalue, 0);
  EXPECT_LT(player->pev->health, 100);
  const float bitten = gpGlobals->time;
  while (player->IsAlive() && gpGlobals->time < bitten + 10.5f) Frames(1);
  EXPECT_FALSE(player->IsAlive());
  Frames(1);
  EXPECT_FALSE(barnacle->m_hEnemy) << "a dead victim is let go";
}

// A monster rises by 8 a think and is bitten on arrival but killed only ten
// seconds later; then the barnacle coughs up three gibs.
TEST_F(BarnacleTest, AMonsterDiesTenSecondsAfterReachingTheMouth) {
  StartLevel({Barnacle(), Guard(Vector(0, 0, 8))}, Vector(600, 600, 37));
  CBarnacle *barnacle = It();
  CBaseMonster *guard = All("monster_zazezu").at(0);
  ASSERT_TRUE(UntilCaught(barnacle, 80));
  float height = guard->pev->origin.z;
  for (int frame = 0; frame < 40 && barnacle->m_flKillVictimTime < 0; ++frame) {
    Frames(1);
    EXPECT_NEAR(guard->pev->origin.z - height, 8, 0.01f) << "frame " << frame;
    height = guard->pev->origin.z;
  }
  ASSERT_GT(barnacle->m_flKillVictimTime, 0) << "never reached the mouth";
  const float bitten = gpGlobals->time;
  EXPECT_NEAR(barnacle->m_flKillVictimTime, bitten + 10, 0.11f);
  EHANDLE held;
  held = guard;
  const float health = guard->pev->health;
  while (held && guard->IsAlive() && gpGlobals->time < bitten + 12) {
    EXPECT_EQ(guard->pev->health, health) << "a monster is hurt only at the end";
    Frames(1);
  }
  EXPECT_TRUE(!held || !guard->IsAlive()) << "killed, gibs and all";
  EXPECT_GE(gpGlobals->time, bitten + 10);
  EXPECT_EQ(barnacle->m_cGibs, 3);
}

// A victim removed while it rises is let go: the barnacle lowers its tongue
// again.
TEST_F(BarnacleTest, AVictimRemovedOnTheWayUpIsLetGo) {
  StartLevel({Barnacle(), Guard(Vector(0, 0, 8))}, Vector(600, 600, 37));
  CBarnacle *barnacle = It();
  ASSERT_TRUE(UntilCaught(barnacle, 80));
  Frames(2);
  ASSERT_TRUE(barnacle->m_fLiftingPrey);
  UTIL_Remove(barnacle->m_hEnemy);
  Frames(2);
  EXPECT_FALSE(barnacle->m_hEnemy);
  EXPECT_FALSE(barnacle->m_fLiftingPrey);
  const float altitude = barnacle->m_flAltitude;
  Frames(3);
  EXPECT_NEAR(barnacle->m_flAltitude, altitude + 3 * 8, 0.01f) << "the tongue lowers again";
}

// A club kills it at once, and a dying barnacle drops its victim.
TEST_F(BarnacleTest, AClubKillsItAndItsVictimFallsFree) {
  CBasePlayer *player = StartLevel({Barnacle(), Guard(Vector(0, 0, 8))}, Vector(600, 600, 37));
  CBarnacle *barnacle = It();
  CBaseMonster *guard = All("monster_zazezu").at(0);
  ASSERT_TRUE(UntilCaught(barnacle, 80));
  Frames(2);
  EXPECT_LT(barnacle->pev->controller[0], 255) << "the tongue lowered";
  barnacle->TakeDamage(player->pev, player->pev, 1, DMG_CLUB);
  EXPECT_LE(barnacle->pev->health, 0);
  EXPECT_EQ(barnacle->pev->controller[0], 255) << "the tongue drawn in";
  EXPECT_EQ(barnacle->pev->takedamage, DAMAGE_NO);
  EXPECT_EQ(barnacle->pev->solid, SOLID_NOT);
  EXPECT_EQ(guard->m_IdealMonsterState, MS_IDLE) << "released";
  EXPECT_EQ(guard->pev->movetype, MOVETYPE_STEP);
  Frames(15);
  EXPECT_EQ(barnacle->pev->framerate, 0) << "the corpse stays put";
}

// Out of every player's sight an idle barnacle thinks only every 1 to 1.5 s.
TEST_F(BarnacleTest, UnseenItThinksSlowly) {
  host.visibility = [](const Vector &, const edict_t *) { return false; };
  StartLevel({Barnacle()}, Vector(600, 600, 37));
  CBarnacle *barnacle = It();
  std::vector<float> thinks;
  float next = barnacle->pev->nextthink;
  for (int frame = 0; frame < 80; ++frame) {
    Frames(1);
    if (barnacle->pev->nextthink != next) thinks.push_back(next);
    next = barnacle->pev->nextthink;
  }
  ASSERT_GE(thinks.size(), 4u);
  for (size_t i = 2; i < thinks.size(); ++i) {
    EXPECT_GE(thinks[i] - thinks[i - 1], 1.0f - 0.001f) << "think " << i;
    EXPECT_LE(thinks[i] - thinks[i - 1], 1.6f) << "think " << i;
  }
  EXPECT_LE(barnacle->m_flAltitude, 8 * 10) << "the tongue lowers slowly in real time";
}

}  // namespace
