// Sight, hearing and smell, and when a monster senses at all.
#include <algorithm>

#include "ai_fixture.h"

namespace {

// Records whom it was asked about.
class CAskingMonster : public CTestMonster {
 public:
  // The answer still comes from the base class, so Look treats this monster like a plain
  // CTestMonster. An entity asked about twice is stored twice, and questions past the 32nd are
  // answered but not recorded.
  int IRelationship(CBaseEntity *other) override {
    if (m_askedCount < 32) m_asked[m_askedCount++] = other;
    return CTestMonster::IRelationship(other);
  }
  CBaseEntity *m_asked[32];  // game objects have no destructor: no owning members
  // Not set anywhere here: it relies on game objects starting out in zero-filled memory.
  int m_askedCount;
};

class SensesTest : public AiFixture {
 protected:
  // The wanted relationship travels in pev->team, which these tests rely on
  // CTestMonster::IRelationship to answer with.
  CTestMonster *Other(const Vector &origin, int relationship) {
    CTestMonster *other = Monster(origin);
    other->pev->flags |= FL_MONSTER;
    other->pev->team = relationship;
    return other;
  }
  // Searches only the filled part of the array; the entries past m_askedCount hold nothing
  // meaningful.
  bool Asked(CAskingMonster *m, CBaseEntity *e) const {
    return std::find(m->m_asked, m->m_asked + m->m_askedCount, e) != m->m_asked + m->m_askedCount;
  }
  // Follows the m_pLink chain that Look leaves behind. The limit of 100 turns a chain that loops
  // back on itself into a failed comparison instead of a hang.
  std::vector<CBaseEntity *> Chain(CBaseEntity *m) const {
    std::vector<CBaseEntity *> chain;
    for (CBaseEntity *e = m->m_pLink; e && chain.size() < 100; e = e->m_pLink) chain.push_back(e);
    return chain;
  }
};

TEST_F(SensesTest, LookSkipsInOrderAndSetsOneBitPerRelationship) {
  CAskingMonster *looker = Make<CAskingMonster>("monster_test");
  looker->pev->health = 20;
  looker->pev->view_ofs = Vector(0, 0, 64);
  // The field of view is a cosine limit, so 0 takes in the whole half space ahead: (200, 100) is
  // inside it, (-200, 0) is not.
  looker->m_flFieldOfView = 0;
  looker->pev->flags |= FL_MONSTER;
  UTIL_SetSize(looker->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  UTIL_SetOrigin(looker->pev, Vector(0, 0, 0));

  CTestMonster *hated = Other(Vector(200, 0, 0), R_HATE);
  CTestMonster *feared = Other(Vector(200, 100, 0), R_FEAR);
  CTestMonster *ally = Other(Vector(200, -100, 0), R_ALLY);
  CTestMonster *nemesis = Other(Vector(300, 0, 0), R_NEMESIS);
  CTestMonster *dead = Other(Vector(250, 0, 0), R_HATE);
  dead->pev->health = 0;
  CTestMonster *prisoner = Other(Vector(260, 0, 0), R_HATE);
  prisoner->pev->spawnflags = MONSTER_SF_PRISONER;
  CTestMonster *behind = Other(Vector(-200, 0, 0), R_DISLIKE);
  CTestMonster *notarget = Other(Vector(200, 50, 0), R_DISLIKE);
  notarget->pev->flags |= FL_NOTARGET;
  CTestMonster *walled = Other(Vector(600, 0, 0), R_DISLIKE);
  // The box spans x 500 to 520 and is 512 high, so it cuts the line from the eyes to the target at
  // x 600. The targets that should be seen all stand at x 300 or nearer.
  host.worldBoxes.push_back({Vector(500, -64, -64), Vector(520, 64, 512)});
  CTestMonster *indifferent = Other(Vector(220, 0, 0), R_NONE);
  CTestMonster *faraway = Other(Vector(3000, 0, 0), R_HATE);
  // The nemesis is also the current enemy, so this one target accounts for two of the expected
  // bits.
  looker->m_hEnemy = nemesis;

  looker->Look(2048);
  // The ally adds no bit although it is in the chain below. No dislike bit appears either, since
  // the three R_DISLIKE targets are behind, flagged FL_NOTARGET and walled off.
  EXPECT_EQ(looker->m_afConditions, COND_SEE_HATE | COND_SEE_FEAR | COND_SEE_NEMESIS | COND_SEE_ENEMY);
  // These four fall out before the relationship is asked: the looker itself, the dead one, the
  // prisoner, and the one 3000 units away against a look distance of 2048.
  for (CBaseEntity *skipped : {static_cast<CBaseEntity *>(looker), static_cast<CBaseEntity *>(dead),
                               static_cast<CBaseEntity *>(prisoner), static_cast<CBaseEntity *>(faraway)}) {
    EXPECT_FALSE(Asked(looker, skipped)) << STRING(skipped->pev->classname);
  }
  // These four get as far as the relationship question. R_NONE ends it for the indifferent one;
  // the others drop out afterwards by view cone, flag or wall.
  for (CBaseEntity *asked : {static_cast<CBaseEntity *>(behind), static_cast<CBaseEntity *>(notarget),
                             static_cast<CBaseEntity *>(walled), static_cast<CBaseEntity *>(indifferent)}) {
    EXPECT_TRUE(Asked(looker, asked));
  }
  std::vector<CBaseEntity *> chain = Chain(looker);
  // Both lists are sorted by pointer because only membership is checked, not the order in which
  // Look links what it saw.
  std::sort(chain.begin(), chain.end());
  std::vector<CBaseEntity *> seen = {hated, feared, ally, nemesis};
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(chain, seen);

  // A prisoner sees nothing, and a new look forgets what the last one saw.
  looker->pev->spawnflags = MONSTER_SF_PRISONER;
  looker->Look(2048);
  EXPECT_EQ(looker->m_afConditions, 0);
  EXPECT_EQ(looker->m_pLink, nullptr);
}

TEST_F(SensesTest, WaitUntilSeenIgnoresAPlayerUntilThePlayerLooksBack) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  monster->pev->spawnflags = MONSTER_SF_WAIT_UNTIL_SEEN;
  CTestPlayer *player = Player(1, Vector(200, 0, 36));
  player->pev->team = R_HATE;
  player->pev->angles = Vector(0, 90, 0);  // looking away

  monster->Look(2048);
  EXPECT_FALSE(monster->HasConditions(COND_SEE_CLIENT));
  EXPECT_TRUE(monster->pev->spawnflags & MONSTER_SF_WAIT_UNTIL_SEEN);

  // The player stands on the monster's +x side, so yaw 180 looks straight at it, while yaw 90
  // looks along +y, past it.
  player->pev->angles = Vector(0, 180, 0);
  monster->Look(2048);
  EXPECT_EQ(monster->m_afConditions, COND_SEE_CLIENT | COND_SEE_HATE);
  // The look that finds the player watching also clears the flag. That is why turning away again
  // below no longer hides the player.
  EXPECT_FALSE(monster->pev->spawnflags & MONSTER_SF_WAIT_UNTIL_SEEN);

  player->pev->angles = Vector(0, 90, 0);  // gone for good
  monster->Look(2048);
  EXPECT_TRUE(monster->HasConditions(COND_SEE_CLIENT));
}

// Far from every client a calm monster does not sense; a fighting one does.
TEST_F(SensesTest, SensesRunOnlyWithAClientInViewOrInCombat) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  monster->pev->spawnflags = MONSTER_SF_GAG;
  monster->m_MonsterState = MS_IDLE;
  monster->m_IdealMonsterState = MS_IDLE;
  CTestPlayer *player = Player(1, Vector(200, 0, 36));
  player->pev->team = R_DISLIKE;
  // No client counts as in view now, though the player is only 200 units away. The combat half
  // still sees the player, so this answer decides whether the senses run, not what they can see.
  host.visibility = [&](const Vector &, const edict_t *) { return false; };

  monster->RunAI();
  EXPECT_FALSE(monster->HasConditions(COND_SEE_CLIENT));

  monster->m_MonsterState = MS_COMBAT;
  monster->m_IdealMonsterState = MS_COMBAT;
  monster->m_hEnemy = player;  // combat without an enemy would fall back to alert
  monster->RunAI();
  EXPECT_TRUE(monster->HasConditions(COND_SEE_CLIENT));

  // An ally in view: seen, but no enemy to chase.
  host.visibility = nullptr;
  player->pev->team = R_ALLY;
  monster->m_MonsterState = MS_IDLE;
  monster->m_IdealMonsterState = MS_IDLE;
  monster->m_hEnemy = nullptr;
  // Without this the bit left by the combat think could satisfy the last check by itself.
  monster->m_afConditions = 0;
  monster->ClearSchedule();
  monster->RunAI();
  // The new schedule cleared what the senses found; the next think finds it again.
  monster->RunAI();
  EXPECT_TRUE(monster->HasConditions(COND_SEE_CLIENT));
}

TEST_F(SensesTest, DamageConditionsLastOneThink) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  monster->m_MonsterState = MS_ALERT;
  monster->m_IdealMonsterState = MS_ALERT;
  monster->ChangeSchedule(monster->GetScheduleOfType(SCHEDULE_COMBAT_STAND));
  // Set after ChangeSchedule, because taking up a new schedule clears conditions and would wipe
  // these before the think.
  monster->SetConditions(COND_HEAVY_DAMAGE | COND_LIGHT_DAMAGE);
  monster->m_iTriggerCondition = AITRIGGER_TAKE_DAMAGE;
  monster->RunAI();
  EXPECT_EQ(monster->m_iTriggerCondition, AITRIGGER_NONE);  // seen by this think's trigger
  // Together with the check above this fixes the order inside one think: the trigger reads the
  // damage bits first, then they are cleared.
  EXPECT_FALSE(monster->HasConditions(COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE));
}

class HearingTest : public SensesTest {};

TEST_F(HearingTest, ListenHearsByMaskAndRangeAndChainsWhatItHeard) {
  // The list has to exist before the inserts, since InsertSound without one does nothing.
  CSoundEnt *list = SoundList();
  CTestMonster *monster = Monster(Vector(0, 0, 0));  // ears at 64
  // All sounds lie at ear height, so distances are purely horizontal: a loudness of 100 carries
  // exactly 100 units at normal sensitivity, and the next sound at 101 is missed.
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(100, 0, 64), 100, 5);  // exactly in reach
  CSoundEnt::InsertSound(AISOUND_WORLD, Vector(101, 0, 64), 100, 5);   // out of reach
  CSoundEnt::InsertSound(AISOUND_DANGER, Vector(10, 0, 64), 100, 5);   // not in the mask
  CSoundEnt::InsertSound(AISOUND_MEAT, Vector(0, 10, 64), 100, 5);     // not in the mask either
  monster->Listen();
  EXPECT_EQ(monster->m_afConditions, COND_HEAR_SOUND);
  EXPECT_EQ(monster->m_afSoundTypes, AISOUND_COMBAT);
  // An assertion, not an expectation, because the value is used as a slot index right below.
  ASSERT_NE(monster->m_iAudibleList, SOUNDLIST_EMPTY);
  EXPECT_EQ(list->m_SoundSlots[monster->m_iAudibleList].m_iTypeBits, AISOUND_COMBAT);
  EXPECT_EQ(monster->PBestSound(), &list->m_SoundSlots[monster->m_iAudibleList]);
  EXPECT_EQ(monster->PBestScent(), nullptr);

  struct CNose : CTestMonster {
    int ISoundMask() override { return AISOUND_ALL_SOUNDS | AISOUND_ALL_SCENTS; }
    // Doubles the reach to 200 units, so the sound at 101 that the first monster missed is now
    // heard as well.
    float HearingSensitivity() override { return 2.0f; }
  };
  CNose *nose = Make<CNose>("monster_nose");
  nose->pev->view_ofs = Vector(0, 0, 64);
  nose->Listen();
  EXPECT_EQ(nose->m_afConditions, COND_HEAR_SOUND | COND_SMELL | COND_SMELL_FOOD);
  // The meat is as near as the danger sound, both 10 units off, but it is a scent and so competes
  // only in PBestScent.
  CSound *best = nose->PBestSound();
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->m_iTypeBits, AISOUND_DANGER);  // the nearest of the sounds
  ASSERT_NE(nose->PBestScent(), nullptr);
  EXPECT_EQ(nose->PBestScent()->m_iTypeBits, AISOUND_MEAT);

  // The schedule narrows the mask.
  nose->ChangeSchedule(nose->GetScheduleOfType(SCHEDULE_INVESTIGATE_SOUND));
  nose->Listen();
  // The same four sounds are still in the list; of them only the danger sound passes the
  // schedule's mask.
  EXPECT_EQ(nose->m_afSoundTypes, AISOUND_DANGER);

  // Full with food: smelling food is ignored.
  nose->Eat(10);
  EXPECT_EQ(nose->IgnoreConditions(), COND_SMELL_FOOD);
  EXPECT_FALSE(nose->FShouldEat());
}

TEST_F(HearingTest, WalksStopAtALinkThatNamesNoSlot) {
  CSoundEnt *list = SoundList();
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(10, 0, 64), 100, 5);
  CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(20, 0, 64), 100, 5);
  // Inserts go to the head of the active chain, so this is the sound at x 20, with the nearer one
  // at x 10 linked behind it.
  const int head = list->m_iActiveHead;
  // Slots run from 0 to 63, so 64 is the first number past the end. The walk must stop there,
  // which also cuts off the sound at x 10.
  list->m_SoundSlots[head].m_iNextSlot = 64;
  monster->Listen();
  EXPECT_EQ(monster->m_iAudibleList, head);
  EXPECT_EQ(list->m_SoundSlots[head].m_iNextHeard, SOUNDLIST_EMPTY);
  // PBestSound follows the m_iNextHeard links, not the active chain, so that chain gets a bad link
  // of its own, this time a negative one.
  list->m_SoundSlots[head].m_iNextHeard = -7;
  EXPECT_EQ(monster->PBestSound(), &list->m_SoundSlots[head]);

  monster->m_iAudibleList = SOUNDLIST_EMPTY;
  EXPECT_EQ(monster->PBestSound(), nullptr);
  EXPECT_EQ(AlertCount("ERROR! monster monster_test has no audible sounds!\n"), 1);
}

}  // namespace
