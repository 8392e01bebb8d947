// Alien slaves in a level: the zap's wind-up charges arm beams that never
// outlive the attack, the two shock beams' damage, slaves sparing each other,
// the peaceful slave and the call for help among slaves of one name.
#include <algorithm>
#include <string>
#include <vector>

#include "effects.h"
#include "islave.h"
#include "monsters_fixture.h"
#include "save_game.h"
#include "weapons.h"

namespace {

class SlaveTest : public MonsterLevel {
 protected:
  static MapKeys Slave(const Vector &at, const MapKeys &more = {}) {
    MapKeys keys = {{"classname", "monster_alien_slave"}, {"origin", Text(at)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  }

  std::vector<CBeam *> Beams() { return All<CBeam>("beam"); }

  int Heard(const std::string &sample) const {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample == sample;
    return n;
  }
};

// The charge: a light once, arm beams that brighten as they grow to at most
// eight, a hum that rises with them; then two beams at the player for the
// zap's damage each, and no beam left once the attack is over.
TEST_F(SlaveTest, AZapChargesArmBeamsThenStrikesWithTwo) {
  CBasePlayer *player = StartLevel({Slave(Vector(0, 0, 8))}, Vector(300, 0, 37));
  CISlave *slave = All<CISlave>("monster_alien_slave").at(0);

  int mostBeams = 0;
  bool zapped = false;
  float healthAtZap = 0;
  for (int frame = 0; frame < 100 && !zapped; ++frame) {
    Frames(1);
    const auto beams = Beams();
    mostBeams = std::max(mostBeams, static_cast<int>(beams.size()));
    EXPECT_LE(slave->m_iBeams, CISlave::kMaxBeams);
    for (CBeam *beam : beams) {
      EXPECT_TRUE(beam->pev->spawnflags & SF_BEAM_TEMPORARY) << "a beam is never saved";
      EXPECT_EQ(beam->GetEndEntity(), slave->entindex());
    }
    zapped = slave->m_flNextAttack > 0;
    healthAtZap = player->pev->health;
  }
  ASSERT_TRUE(zapped) << "never zapped";
  EXPECT_GT(mostBeams, 0) << "the arms charged";
  EXPECT_EQ(healthAtZap, 100 - 2 * 10) << "two shock beams of sk_islave_dmg_zap";
  EXPECT_GE(Heard("debris/zap4.wav"), 2) << "the hum while charging";
  EXPECT_EQ(Heard("hassault/hw_shoot1.wav"), 1);
  EXPECT_EQ(Heard("weapons/electro4.wav"), 2) << "where each beam ends";

  const auto lights = messages.decodedNamed("dynamic light");
  ASSERT_EQ(lights.size(), 1u) << "one light per charge, when it starts";
  EXPECT_EQ(lights[0].integer("radius"), 12);
  EXPECT_EQ(lights[0].integer("r"), 255);
  EXPECT_EQ(lights[0].integer("g"), 180);
  EXPECT_EQ(lights[0].integer("b"), 96);
  EXPECT_EQ(lights[0].integer("life"), 20);

  // The attack's last event, two frames after the zap.
  Frames(3);
  EXPECT_TRUE(Beams().empty()) << "no beam outlives the attack";
  EXPECT_EQ(slave->m_iBeams, 0);
  EXPECT_EQ(slave->pev->skin, 0);
}

// Each arm's charging beam runs from the nearest surface that one of three
// tries from that shoulder reaches, to the hand: the left arm's straight out
// to the wall beside the slave, the right arm's down and aside to the floor.
TEST_F(SlaveTest, ArmBeamsReachTheNearestSurfaceFromEachShoulder) {
  StartLevel({Slave(Vector(0, 924, 0))}, Vector(-600, 0, 37));
  CISlave *slave = All<CISlave>("monster_alien_slave").at(0);
  Frames(2);  // awake and animated; the player behind it unseen
  ASSERT_EQ(slave->pev->origin, Vector(0, 924, 0));
  ASSERT_EQ(slave->pev->angles, Vector(0, 0, 0)) << "facing along x: its left is the wall at y 1024";
  // Per try the share of the reach aside and the share up.
  host.scriptedFloats = {0, 1, 1, 0, 0.5f, 0.5f,   // left: up (no roof), out, out and up (farther)
                         1, 0, 0, 1, 0.5f, -0.5f};  // right: out (the far wall), up, aside and down
  MonsterEvent_t charge{3, ""};
  slave->HandleAnimEvent(&charge);
  ASSERT_EQ(slave->m_iBeams, 2);
  struct Arm {
    int slot;
    const char *name;
    Vector reached;
  } arms[] = {{0, "left", Vector(32, 1024, 36)}, {1, "right", Vector(32, 872, 0)}};
  for (const Arm &arm : arms) {
    CBaseEntity *beam = slave->m_pBeam[arm.slot];
    ASSERT_NE(beam, nullptr) << arm.name;
    const Vector start = static_cast<CBeam *>(beam)->GetStartPos();
    EXPECT_NEAR(start.x, arm.reached.x, 0.05f) << arm.name;
    EXPECT_NEAR(start.y, arm.reached.y, 0.05f) << arm.name;
    EXPECT_NEAR(start.z, arm.reached.z, 0.05f) << arm.name;
  }
  slave->ClearBeams();
}

// A slave holds its beams by handle: a beam removed by something else frees
// its slot for whatever the level creates next, which the slave's clearing
// leaves alone; a save leaves the temporary beams out.
TEST_F(SlaveTest, ASlaveLetsGoOfBeamsItNoLongerHas) {
  StartLevel({Slave(Vector(0, 0, 8))}, Vector(300, 0, 37));
  CISlave *slave = All<CISlave>("monster_alien_slave").at(0);
  for (int frame = 0; frame < 100 && slave->m_iBeams == 0; ++frame) Frames(1);
  ASSERT_GT(slave->m_iBeams, 0) << "never charged";

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;

  std::vector<edict_t *> slots;
  for (CBeam *beam : Beams()) {
    slots.push_back(beam->edict());
    host.freeEntity(beam->edict());
  }
  std::vector<edict_t *> others;
  for (size_t i = 0; i < slots.size() + 4; ++i) {
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString("info_target");
    others.push_back(e);
  }
  slave->ClearBeams();
  for (edict_t *e : others) EXPECT_FALSE(e->v.flags & FL_KILLME) << "removed an entity that was never its beam";
  for (edict_t *e : others) host.freeEntity(e);

  host.clearLevel();
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;
  for (const std::string &refused : report.refused) ADD_FAILURE() << refused;
  slave = All<CISlave>("monster_alien_slave").at(0);
  EXPECT_TRUE(Beams().empty()) << "beams are not saved";
  for (const EHANDLE &beam : slave->m_pBeam) EXPECT_EQ(beam.Get(), nullptr);
}

struct SpareCase {
  const char *what;
  bool byPlayer;
  int bits;
  bool hurts;
};

// Slaves are immune to shock (their own zaps) and do not claw each other.
const SpareCase kSpares[] = {
    {"a slave's zap on a slave", false, DMG_SHOCK, false},
    {"a slave's claw on a slave", false, DMG_SLASH, false},
    {"a slave's club on a slave", false, DMG_CLUB, true},
    {"the player's zap", true, DMG_SHOCK, false},
    {"the player's claw", true, DMG_SLASH, true},
};

class SlaveSpareTest : public SlaveTest, public ::testing::WithParamInterface<SpareCase> {};

TEST_P(SlaveSpareTest, HurtsOnlyWhatSlavesDoNotSpare) {
  const SpareCase &c = GetParam();
  CBasePlayer *player = StartLevel({Slave(Vector(0, 0, 8)), Slave(Vector(0, 200, 8))}, Vector(800, 800, 37));
  const auto slaves = All<CISlave>("monster_alien_slave");
  CISlave *victim = slaves[0];
  entvars_t *attacker = c.byPlayer ? player->pev : slaves[1]->pev;
  const float health = victim->pev->health;

  ClearMultiDamage();
  TraceResult tr{};
  tr.hit = victim->edict();
  tr.end_position = victim->Center();
  tr.hit_group = HITGROUP_GENERIC;
  victim->TraceAttack(attacker, 5, Vector(1, 0, 0), &tr, c.bits);
  ApplyMultiDamage(attacker, attacker);
  EXPECT_EQ(victim->pev->health < health, c.hurts);
  EXPECT_EQ(victim->HasMemory(MEM_PROVOKED), c.hurts);
}

INSTANTIATE_TEST_SUITE_P(Spares, SlaveSpareTest, ::testing::ValuesIn(kSpares));

// A peaceful slave leaves the player alone until he hurts it; the slaves of
// its name nearby come to its help, others do not.
TEST_F(SlaveTest, APeacefulSlaveTurnsOnThePlayerWithItsFriends) {
  const MapKeys peaceful = {{"spawnflags", "64"}, {"netname", "pack"}};
  CBasePlayer *player = StartLevel({Slave(Vector(0, 0, 8), peaceful), Slave(Vector(0, 300, 8), peaceful),
                                    Slave(Vector(-600, -600, 8), peaceful),
                                    Slave(Vector(0, -300, 8), {{"spawnflags", "64"}, {"netname", "other"}})},
                                   Vector(400, 0, 37));
  player->pev->flags |= FL_GODMODE;
  const auto slaves = All<CISlave>("monster_alien_slave");
  ASSERT_EQ(slaves.size(), 4u);
  Frames(20);
  for (CISlave *slave : slaves) {
    EXPECT_EQ(slave->IRelationship(player), R_NONE);
    EXPECT_EQ(slave->m_hEnemy.Get(), nullptr);
  }

  slaves[0]->TakeDamage(player->pev, player->pev, 1, DMG_CLUB);
  for (int frame = 0; frame < 20 && !slaves[1]->m_hEnemy.Get(); ++frame) Frames(1);
  EXPECT_GT(slaves[0]->IRelationship(player), R_NONE);
  EXPECT_EQ(static_cast<CBaseEntity *>(slaves[1]->m_hEnemy), player) << "called for help within 512";
  EXPECT_TRUE(slaves[1]->HasMemory(MEM_PROVOKED));
  EXPECT_FALSE(slaves[2]->HasMemory(MEM_PROVOKED)) << "too far to hear the call";
  EXPECT_FALSE(slaves[3]->HasMemory(MEM_PROVOKED)) << "another name";
  int alerts = 0;
  for (const auto &sound : messages.sounds) alerts += sound.group == "SLV_ALERT";
  EXPECT_GE(alerts, 1);
}

}  // namespace

namespace {

// A beam count from a damaged save outside the slots charges no beam.
TEST_F(SlaveTest, ABeamCountOutsideItsSlotsMakesNoBeam) {
  StartLevel({Slave(Vector(0, 0, 8))}, Vector(300, 0, 37));
  CISlave *slave = All<CISlave>("monster_alien_slave").at(0);
  for (int count : {-5, CISlave::kMaxBeams, 100}) {
    slave->ClearBeams();
    slave->m_iBeams = count;
    MonsterEvent_t charge{3, ""};
    slave->HandleAnimEvent(&charge);
    EXPECT_TRUE(Beams().empty()) << count;
    EXPECT_EQ(slave->m_iBeams, count);
  }
  slave->ClearBeams();
  EXPECT_EQ(slave->m_iBeams, 0);
}

}  // namespace
