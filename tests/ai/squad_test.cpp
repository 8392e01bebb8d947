// Squads of monsters of a test class: forming when they start, named groups,
// slots, the line of fire, cover near mates and members that are gone.
#include <vector>

#include "ai_fixture.h"
#include "squadmonster.h"

namespace {

class CTestSquadMonster : public CSquadMonster {
 public:
  int Classify() override { return CLASS_HUMAN_MILITARY; }
  // Soldiers are indifferent even to each other, so the squads formed here do not depend on an
  // ally relationship between the members.
  int IRelationship(CBaseEntity *other) override { return other->IsPlayer() ? R_HATE : R_NONE; }
};

class SquadTest : public AiFixture {
 protected:
  void SetUp() override {
    AiFixture::SetUp();
    // A floor whose top lies at z 0, where the soldiers are placed, so they have ground under them
    // when they start.
    host.worldBoxes.push_back({Vector(-4096, -4096, -64), Vector(4096, 4096, 0)});
  }

  // Sets up by hand what a spawn function would. A null netname leaves the soldier outside any
  // named group, and the spawnflags can mark it as leader.
  CTestSquadMonster *Soldier(const Vector &origin, const char *netname = nullptr, int spawnflags = 0) {
    CTestSquadMonster *m = Make<CTestSquadMonster>("monster_squad");
    m->pev->health = 50;
    m->pev->solid = SOLID_SLIDEBOX;
    m->pev->movetype = MOVETYPE_STEP;
    m->pev->view_ofs = Vector(0, 0, 64);
    m->pev->spawnflags = spawnflags;
    if (netname) m->pev->netname = host.allocString(netname);
    UTIL_SetSize(m->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(m->pev, origin);
    // StartMonster recruits only for monsters with this capability.
    m->m_afCapability = CAP_SQUAD;
    return m;
  }
  // Starts them in order, as their first thinks would.
  static void Start(const std::vector<CTestSquadMonster *> &monsters) {
    // The order matters: whoever starts first gets the first chance to recruit, and those already
    // taken keep their leader.
    for (CTestSquadMonster *m : monsters) m->StartMonster();
  }
};

TEST_F(SquadTest, FiveInSightFormOneSquadAndASixthStaysAlone) {
  std::vector<CTestSquadMonster *> six;
  // All six exist before the first one starts, so it is the squad limit that leaves out the sixth,
  // not a late arrival.
  for (int i = 0; i < 6; ++i) six.push_back(Soldier(Vector(i * 100.0f, 0, 0)));
  Start(six);
  EXPECT_TRUE(six[0]->IsLeader());
  EXPECT_EQ(six[0]->SquadCount(), 5);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(six[i]->MySquadLeader(), six[0]) << i;
  EXPECT_FALSE(six[5]->InSquad());
  // A lone monster counts 0 members, not 1, although the message below speaks of a squad of 1.
  EXPECT_EQ(six[5]->SquadCount(), 0);
  EXPECT_EQ(AlertCount("Squad of 5 monster_squad formed\n"), 1);
  EXPECT_EQ(AlertCount("Squad of 1 monster_squad formed\n"), 1) << "the one left alone says so";

  host.clearAlerts();
  six[0]->ReportAIState();
  EXPECT_EQ(AlertCount("In Squad, "), 1);
  EXPECT_EQ(AlertCount("Leader."), 1);
  EXPECT_EQ(AlertCount("not "), 0);
  host.clearAlerts();
  six[5]->ReportAIState();
  // The report makes two statements, about the squad and about leading it, and each is negated for
  // the loner.
  EXPECT_EQ(AlertCount("not "), 2);
}

TEST_F(SquadTest, ANamedGroupGathersAroundItsFlaggedLeaderAtAnyDistance) {
  CTestSquadMonster *member = Soldier(Vector(0, 0, 0), "alpha");
  CTestSquadMonster *far = Soldier(Vector(3000, 0, 0), "alpha");
  CTestSquadMonster *leader = Soldier(Vector(-3000, 0, 0), "alpha", SF_SQUADMONSTER_LEADER);
  CTestSquadMonster *stranger = Soldier(Vector(100, 0, 0));
  // The flagged leader starts last on purpose: had either of the first two recruited, the leader
  // would have found them taken. The stranger stands 100 units from a member but carries no group
  // name.
  Start({member, far, leader});
  EXPECT_FALSE(member->IsLeader()) << "an unflagged member does not recruit";
  EXPECT_TRUE(leader->IsLeader());
  EXPECT_EQ(leader->SquadCount(), 3);
  EXPECT_EQ(far->MySquadLeader(), leader);
  EXPECT_FALSE(stranger->InSquad());
}

TEST_F(SquadTest, SlotsAreTakenLowestFreeFirst) {
  CTestSquadMonster *a = Soldier(Vector(0, 0, 0));
  CTestSquadMonster *b = Soldier(Vector(100, 0, 0));
  CTestSquadMonster *c = Soldier(Vector(200, 0, 0));
  CTestSquadMonster *alone = Soldier(Vector(0, 2000, 0));
  // The wall crosses every line of sight between the three at y 0 and the one at y 2000, which
  // keeps it out of their squad.
  host.worldBoxes.push_back({Vector(-100, 1000, 0), Vector(300, 1010, 500)});
  Start({a, b, c, alone});
  ASSERT_EQ(a->SquadCount(), 3);
  EXPECT_EQ(alone->OccupySlot(0x1), 1) << "outside a squad anything goes";
  // Permission without a slot: nothing is recorded, so there is nothing to vacate later.
  EXPECT_EQ(alone->m_iMySlot, 0);
  // The mask 0x6 offers the slots 0x2 and 0x4. The first taker gets 0x2, the second 0x4, and the
  // third is refused until one is vacated.
  EXPECT_EQ(a->OccupySlot(0x6), 1);
  EXPECT_EQ(a->m_iMySlot, 0x2);
  EXPECT_EQ(b->OccupySlot(0x6), 1);
  EXPECT_EQ(b->m_iMySlot, 0x4);
  EXPECT_EQ(c->OccupySlot(0x6), 0) << "the same bits as the squad holds";
  a->VacateSlot();
  EXPECT_EQ(c->OccupySlot(0x6), 1);
  EXPECT_EQ(c->m_iMySlot, 0x2);
  b->m_hEnemy = alone;
  EXPECT_EQ(c->OccupySlot(0x6), 1) << "members fight different enemies";
  // The split-enemy slot replaces the 0x2 that c was holding, although the same mask was asked
  // for.
  EXPECT_EQ(c->m_iMySlot, SQUAD_SLOT_SPLIT_ENEMY);
}

TEST_F(SquadTest, OnlyAMateInTheFireLaneAheadBlocks) {
  CTestSquadMonster *shooter = Soldier(Vector(0, 0, 0));
  CTestSquadMonster *mate = Soldier(Vector(-200, 0, 0));
  CTestPlayer *enemy = Player(1, Vector(600, 0, 36));
  Start({shooter, mate});
  ASSERT_EQ(shooter->SquadCount(), 2);
  shooter->m_hEnemy = enemy;
  // The enemy is at +x 600, and a soldier is 32 wide, so the lane reaches 48 to each side. The
  // mate's origin is what counts: at y 60 its box still reaches in to 44, yet the lane is clear.
  const struct {
    Vector at;
    int clear;
  } kCases[] = {
      {Vector(-100, 0, 0), 1},  // behind
      {Vector(200, 40, 0), 0},  // ahead, inside 1.5 widths (48)
      {Vector(200, 60, 0), 1},  // ahead, outside the lane
  };
  for (const auto &c : kCases) {
    // The mate is moved only after the squad has formed, so its membership stays the same in every
    // case.
    UTIL_SetOrigin(mate->pev, c.at);
    EXPECT_EQ(shooter->NoFriendlyFire(), c.clear) << c.at.x << " " << c.at.y;
  }
  shooter->m_hEnemy = nullptr;
  EXPECT_EQ(shooter->NoFriendlyFire(), 0) << "no enemy reads as blocked";
}

TEST_F(SquadTest, CoverNearAnyMateIsRefused) {
  CTestSquadMonster *a = Soldier(Vector(0, 0, 0));
  CTestSquadMonster *b = Soldier(Vector(500, 0, 0));
  Start({a, b});
  EXPECT_EQ(a->FValidateCover(Vector(100, 50, 0)), 0) << "within 128 of itself";
  // The spot is 100 units from b on the ground but about 316 in space, so a full distance would
  // have allowed it.
  EXPECT_EQ(a->FValidateCover(Vector(600, 0, 300)), 0) << "only the horizontal distance counts";
  EXPECT_EQ(a->FValidateCover(Vector(250, 0, 0)), 1);
}

// Members are handles: one removed from the level leaves a free place; a
// leader killed dissolves the squad.
TEST_F(SquadTest, MembersThatAreGoneLeaveTheSquad) {
  CTestSquadMonster *leader = Soldier(Vector(0, 0, 0));
  CTestSquadMonster *a = Soldier(Vector(100, 0, 0));
  CTestSquadMonster *b = Soldier(Vector(200, 0, 0));
  Start({leader, a, b});
  ASSERT_EQ(leader->SquadCount(), 3);
  // Removed without being killed: the handle the leader keeps simply stops resolving, and the
  // count goes from 3 to 2.
  host.freeEntity(a->edict());
  EXPECT_EQ(leader->SquadCount(), 2);
  leader->Killed(leader->pev, 1);
  EXPECT_FALSE(b->InSquad());
  EXPECT_FALSE(leader->InSquad());
}

}  // namespace
