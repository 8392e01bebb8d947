// The big mother in a level: her walk along the nodes a map lays out, the
// health each node gives and the blows she cannot die of before the end, a
// path that loops, and her crabs: born in the fight, at most twenty alive,
// counted down as they go by any means and spared by her slashes.
#include <string>
#include <vector>

#include "bigmomma.h"
#include "monsters_fixture.h"

namespace {

class BigMommaTest : public MonsterLevel {
 protected:
  static MapKeys Momma(const Vector &at, const char *firstNode = "") {
    MapKeys keys = {{"classname", "monster_bigmomma"}, {"origin", Text(at)}};
    if (*firstNode) keys.push_back({"netname", firstNode});
    return keys;
  }
  static MapKeys Node(const char *name, const char *next, const Vector &at, const MapKeys &more = {}) {
    MapKeys keys = {{"classname", "info_bigmomma"}, {"targetname", name}, {"target", next}, {"origin", Text(at)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  }
  CBigMomma *It() { return All<CBigMomma>("monster_bigmomma").at(0); }
  int Alerts(const std::string &prefix) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text.rfind(prefix, 0) == 0;
    return n;
  }
  // Runs frames until the console shows the line `times` times, at most `limit`.
  bool FramesUntil(const std::string &line, int limit, int times = 1) {
    for (int i = 0; i < limit && AlertCount(line) < times; ++i) Frames(1);
    return AlertCount(line) >= times;
  }
  std::vector<CBaseMonster *> Crabs() { return All("monster_babycrab"); }
};

// A passes through at once; B stops her, gives her its health and fires its
// targets once, early, from its sequence. No blow kills her before her path
// is done: a lethal one sends her on, and past the last node she can die.
TEST_F(BigMommaTest, WalksHerPathAndCannotDieBeforeItsEnd) {
  CBasePlayer *player = StartLevel(
      {Momma(Vector(0, 0, 8), "A"), Node("A", "B", Vector(300, 0, 0), {{"radius", "64"}}),
       Node("B", "C", Vector(300, 300, 0),
            {{"radius", "64"}, {"health", "200"}, {"reachtarget", "boom"}, {"reachsequence", "nodedance"}}),
       {{"classname", "env_explosion"}, {"targetname", "boom"}, {"spawnflags", "3"}, {"origin", "-500 -500 32"}},
       Momma(Vector(-600, 600, 8), "nowhere")},
      Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  CBigMomma *momma = All<CBigMomma>("monster_bigmomma").at(0);
  // The other mother named a node that does not exist: her path is done at once.
  CBigMomma *lost = All<CBigMomma>("monster_bigmomma").at(1);
  ASSERT_TRUE(FramesUntil("BM: Finished the path!!\n", 20));
  EXPECT_TRUE(lost->HasMemory(CBigMomma::MEM_BM_PATH_FINISHED));
  EXPECT_FALSE(momma->HasMemory(CBigMomma::MEM_BM_PATH_FINISHED));

  ASSERT_TRUE(FramesUntil("BM: Reached node A\n", 100));
  EXPECT_EQ(momma->pev->health, 150) << "a node without health leaves hers";
  ASSERT_TRUE(FramesUntil("BM: Reached node B\n", 100)) << "A is no stop";
  EXPECT_LT((momma->pev->origin - Vector(300, 300, momma->pev->origin.z)).Length(), 64 + 1);
  EXPECT_EQ(momma->pev->health, 200);
  EXPECT_EQ(momma->pev->max_health, 200);
  EXPECT_EQ(messages.decodedNamed("explosion").size(), 1u) << "the node's targets, once";

  Frames(30);
  EXPECT_EQ(AlertCount("BM: Reached node B\n"), 1) << "B holds her";
  momma->TakeDamage(player->pev, player->pev, 500, DMG_BLAST);
  EXPECT_EQ(momma->pev->health, 1);
  EXPECT_TRUE(momma->IsAlive());
  EXPECT_EQ(AlertCount("BM: Finished node health!!!\n"), 1);
  ASSERT_TRUE(FramesUntil("BM: Finished the path!!\n", 30, 2)) << "sent on, to a node that is not there";
  EXPECT_TRUE(momma->HasMemory(CBigMomma::MEM_BM_PATH_FINISHED));

  // The end of the path: she neither goes back to B nor fires it again.
  Frames(150);
  EXPECT_EQ(AlertCount("BM: Reached node B\n"), 1);
  EXPECT_EQ(messages.decodedNamed("explosion").size(), 1u);
  momma->TakeDamage(player->pev, player->pev, 500, DMG_BLAST);
  EXPECT_FALSE(momma->IsAlive() && momma->pev->deadflag == DEAD_NO) << "now she dies";
}

// Two nodes without health that lead to each other: she goes round for ever,
// one node a think at most, and never finishes her path.
TEST_F(BigMommaTest, APathThatLoopsTakesANodeAThinkAtMost) {
  CBasePlayer *player = StartLevel({Momma(Vector(0, 0, 8), "A"), Node("A", "B", Vector(0, 0, 0), {{"radius", "200"}}),
                                    Node("B", "A", Vector(40, 0, 0), {{"radius", "200"}})},
                                   Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  CBigMomma *momma = It();
  Frames(50);
  const int reached = Alerts("BM: Reached node ");
  EXPECT_GE(reached, 10) << "round and round";
  EXPECT_LE(reached, 50) << "a node a think at most";
  EXPECT_FALSE(momma->HasMemory(CBigMomma::MEM_BM_PATH_FINISHED));
  momma->TakeDamage(player->pev, player->pev, 1000, DMG_BLAST);
  EXPECT_EQ(momma->pev->deadflag, DEAD_NO);
}

// In a fight she lays crabs of her own and lobs acid at the player.
TEST_F(BigMommaTest, LaysCrabsAndSpitsInAFight) {
  CBasePlayer *player = StartLevel({Momma(Vector(0, 0, 8))}, Vector(500, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CBigMomma *momma = It();
  bool spat = false;
  for (int frame = 0; frame < 300 && (Crabs().empty() || !spat); ++frame) {
    Frames(1);
    for (CBaseEntity *blob : All<CBaseEntity>("bmortar")) {
      spat = true;
      EXPECT_EQ(blob->pev->owner, momma->edict());
    }
  }
  ASSERT_FALSE(Crabs().empty()) << "never gave birth";
  EXPECT_TRUE(spat) << "never spat";
  for (CBaseMonster *crab : Crabs()) EXPECT_EQ(crab->pev->owner, momma->edict());
  EXPECT_EQ(momma->m_crabCount, static_cast<int>(Crabs().size()));
}

// Her acid is lobbed in an arc under whatever roof is above the throw; one
// lower than the launch point leaves no arc, and no throw.
TEST_F(BigMommaTest, HerAcidNeedsRoomAboveToArc) {
  StartLevel({Momma(Vector(-800, -800, 8))}, Vector(500, 500, 37));
  host.worldBoxes.push_back({Vector(-100, -100, 110), Vector(600, 100, 200)});
  entvars_t *pev = It()->pev;
  EXPECT_EQ(VecCheckSplatToss(pev, Vector(0, 0, 100), Vector(400, 0, 0), 300), Vector(0, 0, 0));
  const Vector toss = VecCheckSplatToss(pev, Vector(0, 300, 100), Vector(400, 300, 0), 300);
  EXPECT_GT(toss.z, 0);
  EXPECT_GT(toss.x, 0);
  EXPECT_FLOAT_EQ(toss.y, 0);
}

// A map may name anything as her next node; only her own path nodes carry a
// sequence to play before it.
TEST_F(BigMommaTest, ANodeThatIsNoPathNodeHasNoPreSequence) {
  CBasePlayer *player = StartLevel(
      {Momma(Vector(0, 0, 8), "odd"), {{"classname", "info_target"}, {"targetname", "odd"}, {"origin", "200 0 8"}}},
      Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  for (int i = 0; i < 300 && Alerts("BM: Playing node sequence") < 2; ++i) Frames(1);
  EXPECT_GE(Alerts("BM: Playing node sequence"), 2) << "she reached it and played its sequences";
}

// At most twenty of her crabs live at once; one gone by any means, dead or
// removed, makes room, whatever count a saved game held.
TEST_F(BigMommaTest, BirthsAreBoundedByHerLivingCrabs) {
  CBasePlayer *player = StartLevel({Momma(Vector(0, 0, 8))}, Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  CBigMomma *momma = It();
  const auto mayLay = [&] {
    momma->m_crabTime = 0;
    return momma->CheckMeleeAttack2(1, 0) != 0;
  };
  for (int i = 0; i < CBigMomma::kMaxCrabs; ++i) {
    ASSERT_TRUE(mayLay()) << i;
    momma->LayHeadcrab();
    EXPECT_FALSE(mayLay()) << "a newborn at her feet";
    CBaseMonster *born = Crabs().back();
    UTIL_SetOrigin(born->pev, Vector(-600 + 40.0f * i, 400, 0));
  }
  EXPECT_EQ(momma->m_crabCount, CBigMomma::kMaxCrabs);
  EXPECT_FALSE(mayLay()) << "twenty alive";

  std::vector<CBaseMonster *> crabs = Crabs();
  crabs[0]->TakeDamage(player->pev, player->pev, 1000, DMG_CLUB);
  EXPECT_EQ(momma->m_crabCount, CBigMomma::kMaxCrabs - 1) << "told of the death";
  int childDies = 0;
  for (const auto &sound : messages.sounds) childDies += sound.sample.rfind("gonarch/gon_childdie", 0) == 0;
  EXPECT_EQ(childDies, 1);

  UTIL_Remove(crabs[1]);
  Frames(1);
  momma->m_crabCount = 1000;  // as a damaged save might hold it
  EXPECT_TRUE(mayLay());
  EXPECT_EQ(momma->m_crabCount, CBigMomma::kMaxCrabs - 2);
}

// Her slash hurts the player in front but never her own crabs.
TEST_F(BigMommaTest, HerSlashSparesHerCrabs) {
  CBasePlayer *player = StartLevel({Momma(Vector(0, 0, 8))}, Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  CBigMomma *momma = It();
  momma->LayHeadcrab();
  CBaseMonster *crab = Crabs().at(0);
  UTIL_SetOrigin(crab->pev, momma->pev->origin + Vector(128, 0, 0));
  const float crabHealth = crab->pev->health;
  MonsterEvent_t slash{10, ""};
  momma->HandleAnimEvent(&slash);
  EXPECT_EQ(crab->pev->health, crabHealth);

  UTIL_SetOrigin(crab->pev, Vector(-600, 600, 0));
  UTIL_SetOrigin(player->pev, momma->pev->origin + Vector(128, 0, 36));
  momma->HandleAnimEvent(&slash);
  EXPECT_EQ(player->pev->health, 100 - 50) << "sk_bigmomma_dmg_slash";
  EXPECT_GT(player->pev->velocity.x, 0) << "thrown forward";
  EXPECT_GT(player->pev->velocity.z, 0) << "and up";
}

// A save keeps her node and her crabs by handle: after a load she still
// heads for the same node and counts the same crabs.
TEST_F(BigMommaTest, ASaveKeepsHerNodeAndHerCrabs) {
  CBasePlayer *player =
      StartLevel({Momma(Vector(0, 0, 8), "A"), Node("A", "", Vector(600, 0, 0), {{"radius", "64"}, {"health", "50"}})},
                 Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  CBigMomma *momma = It();
  Frames(3);
  ASSERT_NE(momma->m_hTargetEnt.Get(), nullptr);
  momma->LayHeadcrab();
  momma->LayHeadcrab();
  ASSERT_EQ(momma->m_crabCount, 2);

  ASSERT_NO_FATAL_FAILURE(SaveAndRestore());

  momma = It();
  CBaseEntity *node = momma->m_hTargetEnt;
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(STRING(node->pev->targetname), "A");
  EXPECT_EQ(momma->CountCrabs(), 2);
  for (CBaseMonster *crab : Crabs()) EXPECT_EQ(crab->pev->owner, momma->edict());
  Crabs().at(0)->TakeDamage(momma->pev, momma->pev, 1000, DMG_CLUB);
  EXPECT_EQ(momma->m_crabCount, 1);
}

// Her acid lands with a splash that hurts the player but neither her nor her
// crabs, and leaves its blob on the floor.
TEST_F(BigMommaTest, HerAcidSparesHerAndHerCrabs) {
  CBasePlayer *player = StartLevel({Momma(Vector(0, 0, 8))}, Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  CBigMomma *momma = It();
  momma->LayHeadcrab();
  CBaseMonster *crab = Crabs().at(0);
  UTIL_SetOrigin(crab->pev, Vector(150, 60, 0));
  UTIL_SetOrigin(player->pev, Vector(150, -60, 36));
  const float mommaHealth = momma->pev->health;
  const float crabHealth = crab->pev->health;
  CBMortar *blob = CBMortar::Shoot(momma->edict(), Vector(150, 0, 100), Vector(0, 0, -300));
  ASSERT_NE(blob, nullptr);
  edict_t *e = blob->edict();
  for (int i = 0; i < 20 && !e->free && !(e->v.flags & FL_KILLME); ++i) Frames(1);
  EXPECT_TRUE(e->free || (e->v.flags & FL_KILLME)) << "it bursts on the floor";
  EXPECT_LT(player->pev->health, 100);
  EXPECT_EQ(momma->pev->health, mommaHealth);
  EXPECT_EQ(crab->pev->health, crabHealth);
  EXPECT_FALSE(messages.decodedNamed("sprite spray").empty());
}

}  // namespace
