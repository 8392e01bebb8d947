// Alien soldiers in a level: a volley of hornets at the player, the punch
// for an enemy too close for hornets, and the armour that turns bullets.
#include <algorithm>
#include <string>
#include <vector>

#include "agrunt.h"
#include "monsters_fixture.h"
#include "weapons.h"

namespace {

class AGruntTest : public MonsterLevel {
 protected:
  static MapKeys AGrunt(const Vector &at) { return {{"classname", "monster_alien_grunt"}, {"origin", Text(at)}}; }
  CAGrunt *It() { return All<CAGrunt>("monster_alien_grunt").at(0); }
  int Heard(const std::string &prefix) const {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample.rfind(prefix, 0) == 0;
    return n;
  }
};

// A volley: each shot a flash at the arm and a shot sound; each hornet that
// comes of it flies toward the player with the soldier's enemy as its own.
TEST_F(AGruntTest, FiresAVolleyAtThePlayer) {
  CBasePlayer *player = StartLevel({AGrunt(Vector(0, 0, 8))}, Vector(400, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CAGrunt *soldier = It();
  std::vector<edict_t *> seen;
  for (int frame = 0; frame < 80 && Heard("agrunt/ag_fire") < 3; ++frame) {
    Frames(1);
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "hornet"); e;
         e = UTIL_FindEntityByClassname(e, "hornet")) {
      if (std::find(seen.begin(), seen.end(), e->edict()) != seen.end()) continue;
      seen.push_back(e->edict());
      EXPECT_EQ(e->pev->owner, soldier->edict());
      CBaseMonster *hornet = e->MyMonsterPointer();
      ASSERT_NE(hornet, nullptr);
      EXPECT_EQ(static_cast<CBaseEntity *>(hornet->m_hEnemy), player) << "the soldier's target";
      EXPECT_GT(e->pev->velocity.x, 0) << "toward the player";
    }
  }
  const int shots = Heard("agrunt/ag_fire");
  ASSERT_GE(shots, 3) << "a volley";
  // The hornets' own sprites (where they sting) lie far from the arm.
  auto flashes = messages.decodedNamed("sprite");
  flashes.erase(std::remove_if(flashes.begin(), flashes.end(),
                               [&](const auto &sprite) { return sprite.number("x") > soldier->pev->origin.x + 100; }),
                flashes.end());
  EXPECT_EQ(static_cast<int>(flashes.size()), shots) << "a flash per shot";
  for (const auto &flash : flashes) {
    EXPECT_EQ(flash.integer("scale"), 6);
    EXPECT_EQ(flash.integer("brightness"), 128);
    EXPECT_GT(flash.number("x"), soldier->pev->origin.x) << "ahead of the arm, toward the player";
  }
  EXPECT_GE(seen.size(), 1u) << "hornets in flight";
  EXPECT_LE(static_cast<int>(seen.size()), shots);
}

// Closer than 100 units hornets are never fired: the soldier punches.
TEST_F(AGruntTest, PunchesAnEnemyTooCloseForHornets) {
  CBasePlayer *player = StartLevel({AGrunt(Vector(0, 0, 8))}, Vector(80, 0, 37));
  const float health = player->pev->health;
  for (int frame = 0; frame < 40; ++frame) {
    Frames(1);
    UTIL_SetOrigin(player->pev, It()->pev->origin + Vector(80, 0, 28));
    ASSERT_EQ(UTIL_FindEntityByClassname(nullptr, "hornet"), nullptr) << "frame " << frame;
  }
  EXPECT_LT(player->pev->health, health) << "punched";
}

// Left alone, a soldier mutters runs of idle words on its voice, never one
// word twice in a row, each half a second to a second after the last; a run
// ends in ten to twenty seconds of silence. A gagged soldier beside it says
// nothing out of a fight. The player is no target: both stay idle.
TEST_F(AGruntTest, MuttersRunsOfIdleWordsUnlessGagged) {
  CBasePlayer *player = StartLevel({AGrunt(Vector(0, 0, 8)), Keys("monster_alien_grunt", Vector(-300, 0, 8),
                                                                  {{"spawnflags", "2"}})},
                                   Vector(400, 400, 37));
  player->pev->flags |= FL_NOTARGET;
  const std::vector<CAGrunt *> soldiers = All<CAGrunt>("monster_alien_grunt");
  ASSERT_EQ(soldiers.size(), 2u);
  ASSERT_EQ(soldiers[1]->pev->spawnflags & MONSTER_SF_GAG, MONSTER_SF_GAG);
  messages.clear();
  std::vector<std::pair<float, std::string>> words;
  for (int frame = 0; frame < 600; ++frame) {
    const size_t before = messages.sounds.size();
    Frames(1);
    for (size_t i = before; i < messages.sounds.size(); ++i) {
      const auto &sound = messages.sounds[i];
      if (sound.sample.rfind("agrunt/ag_idle", 0) != 0) continue;
      EXPECT_EQ(sound.entity, soldiers[0]->entindex()) << "the gagged soldier spoke";
      EXPECT_EQ(sound.channel, CHAN_VOICE);
      words.emplace_back(gpGlobals->time, sound.sample);
    }
  }
  for (CAGrunt *soldier : soldiers) EXPECT_EQ(soldier->m_MonsterState, MS_IDLE);
  ASSERT_GE(words.size(), 4u);
  int silences = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    EXPECT_NE(words[i].second, words[i - 1].second) << "word " << i;
    const float gap = words[i].first - words[i - 1].first;
    if (gap > 1.15f) {
      ++silences;
      EXPECT_GE(gap, 10 - 0.15f) << "word " << i;
      EXPECT_LE(gap, 20 + 1.15f) << "word " << i;
    } else {
      EXPECT_GE(gap, 0.5f - 0.15f) << "word " << i;
    }
  }
  EXPECT_GE(silences, 1) << "a run ends";
}

struct ArmourCase {
  const char *what;
  int hitGroup;
  int bits;
  float damage;
  float taken;
};

const ArmourCase kArmour[] = {
    {"a bullet on the armour", 10, DMG_BULLET, 30, 10},
    {"a weak bullet on the armour", 10, DMG_BULLET, 5, 0.1f},
    {"a club on the armour", 10, DMG_CLUB, 25, 5},
    {"a blast on the armour", 10, DMG_BLAST, 30, 30},
    {"a bullet elsewhere", 1, DMG_BULLET, 30, 30},
};

class AGruntArmourTest : public AGruntTest, public ::testing::WithParamInterface<ArmourCase> {};

TEST_P(AGruntArmourTest, TheArmourTurnsBulletsClawsAndClubs) {
  const ArmourCase &c = GetParam();
  CBasePlayer *player = StartLevel({AGrunt(Vector(0, 0, 8))}, Vector(800, 800, 37));
  CAGrunt *soldier = It();
  soldier->pev->health = 1000;
  ClearMultiDamage();
  TraceResult tr{};
  tr.hit = soldier->edict();
  tr.end_position = soldier->Center();
  tr.hit_group = c.hitGroup;
  soldier->TraceAttack(player->pev, c.damage, Vector(1, 0, 0), &tr, c.bits);
  ApplyMultiDamage(player->pev, player->pev);
  EXPECT_NEAR(1000 - soldier->pev->health, c.taken, 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Armour, AGruntArmourTest, ::testing::ValuesIn(kArmour));

// A burst in one frame ricochets once, now and then twice.
TEST_F(AGruntTest, ABurstOnTheArmourRicochetsAboutOnce) {
  CBasePlayer *player = StartLevel({AGrunt(Vector(0, 0, 8))}, Vector(800, 800, 37));
  CAGrunt *soldier = It();
  soldier->pev->health = 1000;
  messages.clear();
  ClearMultiDamage();
  for (int i = 0; i < 8; ++i) {
    TraceResult tr{};
    tr.hit = soldier->edict();
    tr.end_position = soldier->Center();
    tr.hit_group = 10;
    soldier->TraceAttack(player->pev, 30, Vector(1, 0, 0), &tr, DMG_BULLET);
  }
  ApplyMultiDamage(player->pev, player->pev);
  const size_t ricochets = messages.decodedNamed("ricochet").size();
  EXPECT_GE(ricochets, 1u);
  EXPECT_LE(ricochets, 3u);
}

}  // namespace
