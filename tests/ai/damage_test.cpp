// Monsters taking damage and dying: gibs or corpses, fading, death and
// flinch animations; the gib entities themselves.
#include <gtest/gtest.h>

#include "ai_fixture.h"
#include "gib.h"
#include "messages.h"
#include "skilldata.h"
#include "weapons.h"

namespace {

// A monster of a chosen classification that counts its pains and the deaths
// of what it owns.
class CDamageMonster : public CBaseMonster {
 public:
  int Classify() override { return m_class; }
  void PainSound() override { ++m_pains; }
  void DeathNotice(entvars_t *) override { ++m_childDeaths; }
  int m_class;
  int m_pains;
  int m_childDeaths;
};

class DamageTest : public AiFixture {
 protected:
  // The message recorder goes into the engine before the base class attaches the game. The world
  // entity comes last, since Build needs the attached game; tests pass its entvars as inflictor
  // and attacker.
  void SetUp() override {
    messages.install(host.engine());
    AiFixture::SetUp();
    RegisterGameCvars();
    // A global of the game that points from the victim toward the attacker. It is set anew here
    // because an earlier test may have left another direction in it.
    g_vecAttackDir = Vector(1, 0, 0);
    world = Build<CBaseEntity>(host.edict(0), "worldspawn");
    world->pev->solid = SOLID_BSP;
  }

  CDamageMonster *Victim(int classification, float health, const Vector &origin = Vector(0, 0, 0)) {
    CDamageMonster *monster = Make<CDamageMonster>("monster_victim");
    monster->m_class = classification;
    monster->pev->health = health;
    // Maximum and current health start equal, which the corpse checks rely on: a victim made with
    // 10 leaves a corpse with 5.
    monster->pev->max_health = health;
    monster->pev->takedamage = DAMAGE_AIM;
    monster->pev->flags |= FL_MONSTER | FL_ONGROUND;
    monster->pev->movetype = MOVETYPE_STEP;
    monster->pev->solid = SOLID_SLIDEBOX;
    monster->m_bloodColor = 247;
    // The state matters to a killing blow: a monster in MS_SCRIPT loses the health but is not
    // killed.
    monster->m_MonsterState = MS_IDLE;
    UTIL_SetSize(monster->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(monster->pev, origin);
    return monster;
  }

  bool IsGib(int slot) {
    edict_t *e = host.edict(slot);
    // A free slot is ruled out first, and a classname of 0 before it is turned into a string.
    return !e->free && e->v.classname && std::string(host.string(e->v.classname)) == "gib";
  }
  int Gibs() {
    int n = 0;
    for (int i = 1; i < host.globals().max_entities; ++i) n += IsGib(i);
    return n;
  }
  // Returns the gib in the highest used slot. The tests that call it have one gib alive at that
  // moment, so the search order does not matter to them.
  CGib *LastGib() {
    for (int i = host.globals().max_entities - 1; i > 0; --i)
      if (IsGib(i)) return static_cast<CGib *>(CBaseEntity::Instance(host.edict(i)));
    return nullptr;
  }

  void TearDown() override {
    // The decal table belongs to the game, not to the host, so an index stored during one test
    // would still be there when the next one starts a new host.
    for (DLL_DECALLIST &row : gDecals) row.index = 0;
    AiFixture::TearDown();
  }

  vt::host::Messages messages;
  CBaseEntity *world = nullptr;
};

// A burst body is both hidden and dead. A corpse stays visible, and a body that fades out instead
// is not covered by this check.
bool Gibbed(const CBaseMonster *m) { return (m->pev->effects & EF_NODRAW) && m->pev->deadflag == DEAD_DEAD; }

}  // namespace

TEST_F(DamageTest, KillingBlowsGibOrLeaveACorpseByHealthAndDamageType) {
  struct Case {
    int classification;
    float damage;
    int bits;
    bool gibbed;
    int gibs;
  } cases[] = {
      {CLASS_HUMAN_MILITARY, 45, DMG_BULLET, true, 5},    // health -35: below -30
      {CLASS_HUMAN_MILITARY, 39, DMG_BULLET, false, 0},   // -29: a corpse
      {CLASS_HUMAN_MILITARY, 11, DMG_ALWAYSGIB, true, 5}, // -1, but always-gib
      {CLASS_HUMAN_MILITARY, 300, DMG_NEVERGIB, false, 0},
      {CLASS_ALIEN_MONSTER, 45, DMG_BLAST, true, 4},
      {CLASS_MACHINE, 45, DMG_BLAST, true, 0},  // no gibs of its own: faded, not removed
  };
  // Gibs from earlier cases are still in the world, so each case compares the count with the one
  // taken just before its blow.
  for (const Case &c : cases) {
    CDamageMonster *monster = Victim(c.classification, 10);
    const int before = Gibs();
    // A blow that kills returns 0 and one that is survived returns 1. The pain sound is still
    // counted once for the killing blow.
    EXPECT_EQ(monster->TakeDamage(world->pev, world->pev, c.damage, c.bits), 0);
    EXPECT_TRUE(monster->HasMemory(MEM_KILLED));
    EXPECT_EQ(monster->m_IdealMonsterState, MS_DEAD);
    EXPECT_EQ(monster->m_pains, 1);
    EXPECT_EQ(Gibs() - before, c.gibs) << c.damage << " " << c.bits;
    // The machine is marked as gibbed in the table but throws no gibs, so its body is expected to
    // fade out rather than to pass Gibbed.
    if (c.classification == CLASS_MACHINE) {
      EXPECT_EQ(monster->pev->rendermode, 2);  // fading
      EXPECT_EQ(monster->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut));
    } else if (c.gibbed) {
      EXPECT_TRUE(Gibbed(monster)) << c.damage;
      EXPECT_EQ(monster->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
      // A think time of now means the hidden body is removed at its next think, with no fade.
      EXPECT_EQ(monster->pev->nextthink, gpGlobals->time);
    } else {
      EXPECT_FALSE(monster->pev->effects & EF_NODRAW) << c.damage;
      EXPECT_EQ(monster->pev->movetype, MOVETYPE_TOSS);
      // The corpse's health does not depend on how far the blow went below zero: -29 and -290 both
      // end as 5, half of the 10 given to Victim.
      EXPECT_EQ(monster->pev->health, 5);  // half its maximum
      EXPECT_EQ(monster->pev->max_health, 5);
      EXPECT_EQ(monster->pev->takedamage, DAMAGE_YES);
    }
  }
  ASSERT_FALSE(messages.sounds.empty());
  // The recorder is not cleared between the cases, so this is the last sound of the whole run.
  EXPECT_EQ(messages.sounds.back().sample, "common/bodysplat.wav");
  EXPECT_EQ(messages.sounds.back().channel, CHAN_WEAPON);
}

TEST_F(DamageTest, WithoutHumanGibsAGibbedHumanFadesAndGoesLater) {
  // TearDown does not restore console variables, so a test that changes one sets it back itself at
  // its end.
  console.set("violence_hgibs", "0");
  CDamageMonster *monster = Victim(CLASS_HUMAN_PASSIVE, 10);
  monster->pev->spawnflags |= MONSTER_SF_FADE_CORPSE;
  // The edict is kept because the monster object goes away with the entity, while the checks below
  // still read the slot after its removal.
  edict_t *body = monster->edict();
  monster->TakeDamage(world->pev, world->pev, 50, DMG_BLAST);
  EXPECT_EQ(Gibs(), 0);
  EXPECT_FALSE(body->v.flags & FL_KILLME);
  EXPECT_EQ(body->v.solid, SOLID_NOT);
  EXPECT_EQ(body->v.takedamage, DAMAGE_NO);
  // The health is left at 10 - 50 = -40. It is not reset to half the maximum as it is for a
  // corpse.
  EXPECT_EQ(body->v.health, -40);
  // After 3.8 s the body is fully transparent but still holds its slot; two more frames bring the
  // time to 4 s, past the removal at about 3.9 s.
  Frames(38);  // 37 fade steps of 0.1 s, then gone 0.2 s later
  EXPECT_FALSE(body->free);
  EXPECT_EQ(body->v.renderamt, 0);
  Frames(2);
  EXPECT_TRUE(body->free);
  console.set("violence_hgibs", "1");
}

TEST_F(DamageTest, ScriptedMonsterTakesTheLossButDoesNotDie) {
  CDamageMonster *monster = Victim(CLASS_HUMAN_MILITARY, 10);
  monster->m_MonsterState = MS_SCRIPT;
  // The return value is 0, as for a kill, with health at 10 - 25 = -15. What tells the two apart
  // is MEM_KILLED, which stays unset, while the damage condition is still raised.
  EXPECT_EQ(monster->TakeDamage(world->pev, world->pev, 25, DMG_BULLET), 0);
  EXPECT_EQ(monster->pev->health, -15);
  EXPECT_TRUE(monster->HasConditions(COND_LIGHT_DAMAGE));
  EXPECT_FALSE(monster->HasMemory(MEM_KILLED));
}

TEST_F(DamageTest, CorpsesWearDownUntilEnoughBlastBurstsThem) {
  CDamageMonster *monster = Victim(CLASS_HUMAN_MILITARY, 40);
  monster->pev->deadflag = DEAD_DEAD;
  monster->pev->health = 20;
  // A blast too weak to burst the corpse takes off a tenth of its damage: 20 - 15 x 0.1 = 18.5.
  EXPECT_EQ(monster->TakeDamage(world->pev, world->pev, 15, DMG_BLAST), 1);
  EXPECT_FLOAT_EQ(monster->pev->health, 18.5f);
  EXPECT_EQ(monster->TakeDamage(world->pev, world->pev, 50, DMG_BULLET), 1);  // bullets do not wear it
  EXPECT_FLOAT_EQ(monster->pev->health, 18.5f);
  // Bursting compares the full damage with the health left: 25 exceeds 18.5, though a tenth of it
  // would not. The result is 0, as for a kill.
  EXPECT_EQ(monster->TakeDamage(world->pev, world->pev, 25, DMG_BLAST), 0);
  EXPECT_TRUE(Gibbed(monster));
  EXPECT_EQ(monster->m_pains, 0);

  // A second killing blow on a corpse gibs only.
  CDamageMonster *corpse = Victim(CLASS_HUMAN_MILITARY, 10);
  corpse->TakeDamage(world->pev, world->pev, 15, DMG_BULLET);
  ASSERT_TRUE(corpse->HasMemory(MEM_KILLED));
  // The health is set by hand below the -30 at which a normal blow gibs, so the two calls differ
  // only in their gib argument: GIB_NEVER keeps the body even here.
  corpse->pev->health = -40;
  corpse->Killed(world->pev, GIB_NEVER);
  EXPECT_FALSE(Gibbed(corpse));
  corpse->Killed(world->pev, GIB_NORMAL);
  EXPECT_TRUE(Gibbed(corpse));
}

TEST_F(DamageTest, AttackersAreLookedForWhereTheBlowCameFrom) {
  CDamageMonster *monster = Victim(CLASS_HUMAN_MILITARY, 100);
  CDamageMonster *attacker = Victim(CLASS_ALIEN_MILITARY, 100, Vector(0, 300, 0));
  EXPECT_EQ(monster->TakeDamage(attacker->pev, attacker->pev, 25, DMG_SLASH), 1);
  // Worked through: the monster's centre is (0, 0, 36) and the point aimed at is (0, 300, 26), so
  // the direction is (0, 300, -10) made unit length, about (0, 0.9994, -0.033).
  EXPECT_NEAR(g_vecAttackDir.y, 1, 0.001f);  // toward the attacker's centre, 10 units below it
  EXPECT_LT(g_vecAttackDir.z, 0);
  // With no enemy yet, the attacker's origin becomes the last known position, and the monster is
  // told to turn to yaw 90, which is +y.
  EXPECT_EQ(monster->m_vecEnemyLKP, Vector(0, 300, 0));
  EXPECT_FLOAT_EQ(monster->pev->ideal_yaw, 90);
  // 25 points raise both conditions, while the 5 points further down raise the light one only.
  EXPECT_TRUE(monster->HasAllConditions(COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE));
  EXPECT_EQ(monster->m_bitsDamageType, DMG_SLASH);
  EXPECT_EQ(monster->pev->velocity, Vector(0, 0, 0));  // steppers are not pushed

  // A seen enemy stays where it was seen when someone else hits.
  CDamageMonster *enemy = Victim(CLASS_PLAYER, 100, Vector(500, 0, 0));
  monster->m_hEnemy = enemy;
  monster->m_vecEnemyLKP = Vector(500, 0, 0);
  // COND_SEE_ENEMY is what protects the stored position: the attacker at (0, 300, 0) must not
  // replace that of an enemy in plain sight.
  monster->SetConditions(COND_SEE_ENEMY);
  monster->ClearConditions(COND_LIGHT_DAMAGE | COND_HEAVY_DAMAGE);
  monster->TakeDamage(attacker->pev, attacker->pev, 5, DMG_SLASH);
  EXPECT_EQ(monster->m_vecEnemyLKP, Vector(500, 0, 0));
  EXPECT_TRUE(monster->HasConditions(COND_LIGHT_DAMAGE));
  EXPECT_FALSE(monster->HasConditions(COND_HEAVY_DAMAGE));

  // Health taken back clears instant damage bits only.
  monster->m_bitsDamageType = DMG_SLASH | DMG_DROWN;
  // The slash bit is dropped, but drowning is damage that works over time, so its bit survives
  // even when it is named in the call.
  EXPECT_EQ(monster->TakeHealth(10, DMG_SLASH | DMG_DROWN), 1);
  EXPECT_EQ(monster->m_bitsDamageType, DMG_DROWN);
}

TEST_F(DamageTest, GodModePlayerCountsTheDamageButKeepsItsHealth) {
  CTestPlayer *player = Player(1, Vector(0, 0, 36));
  player->pev->takedamage = DAMAGE_AIM;
  player->pev->flags |= FL_GODMODE;
  // Only the movement type separates this player from the steppers above for the push: walkers are
  // knocked back.
  player->pev->movetype = MOVETYPE_WALK;
  CDamageMonster *attacker = Victim(CLASS_ALIEN_MILITARY, 100, Vector(-200, 0, 0));
  // The hit is entered in dmg_take and dmg_inflictor before god mode ends the call, so the client
  // can still show it. The result is 0 although the player lives.
  EXPECT_EQ(player->TakeDamage(attacker->pev, attacker->pev, 30, DMG_BULLET), 0);
  EXPECT_EQ(player->pev->health, 100);
  EXPECT_EQ(player->pev->dmg_take, 30);
  EXPECT_EQ(player->pev->dmg_inflictor, attacker->edict());
  EXPECT_NEAR(g_vecAttackDir.x, -1, 0.01f);

  // Without god mode a walker is knocked away from the blow, capped at 1000.
  player->pev->flags &= ~FL_GODMODE;
  EXPECT_EQ(player->TakeDamage(attacker->pev, attacker->pev, 10, DMG_BULLET), 1);
  // The blow comes along (-200, 0, -10), not exactly along x, so slightly under 10 x 5 = 50 ends
  // up in x. The tolerances here and below allow for that.
  EXPECT_NEAR(player->pev->velocity.x, 50, 0.5f);  // 5 per point on a 32 x 32 x 72 box
  EXPECT_EQ(player->pev->health, 90);
  // Cleared so that the next reading is one blow's push alone: 80 x 5 = 400. A blow of 500 would
  // give 2500 and is cut to 1000.
  player->pev->velocity = Vector(0, 0, 0);
  player->TakeDamage(attacker->pev, attacker->pev, 80, DMG_BULLET);
  EXPECT_NEAR(player->pev->velocity.x, 400, 2);
  EXPECT_FLOAT_EQ(player->DamageForce(500), 1000);
  UTIL_SetSize(player->pev, Vector(0, 0, 0), Vector(0, 0, 0));
  EXPECT_FLOAT_EQ(player->DamageForce(5), 1000);  // no volume: the cap, not a division by zero
}

TEST_F(DamageTest, DeathTellsTheOwnerAndCorpsePhysicsThrowsTheBody) {
  CDamageMonster *maker = Victim(CLASS_NONE, 100, Vector(0, 0, 500));
  CDamageMonster *child = Victim(CLASS_HUMAN_MILITARY, 10, Vector(0, 0, 100));
  child->pev->owner = maker->edict();
  // An owner is enough to make the body fade: Victim sets no fade flag.
  EXPECT_TRUE(child->ShouldFadeOnDeath());
  // The blows below have no inflictor, so no new direction is worked out and the value set here is
  // the one used for both victims.
  g_vecAttackDir = Vector(0, 1, 0);
  child->TakeDamage(nullptr, nullptr, 20, DMG_BULLET);
  EXPECT_EQ(maker->m_childDeaths, 1);
  EXPECT_EQ(child->pev->velocity, Vector(0, 0, 0));  // corpse physics off

  console.set("corpsephysics", "1");
  CDamageMonster *thrown = Victim(CLASS_HUMAN_MILITARY, 10, Vector(0, 0, 100));
  // The next random float the game asks the host for is this one. It becomes the throwing speed,
  // directed away from the attacker: (0, 1, 0) times -350.
  host.scriptedFloats.push_back(350);
  thrown->TakeDamage(nullptr, nullptr, 20, DMG_BULLET);
  EXPECT_EQ(thrown->pev->velocity, Vector(0, -350, 0));
  // The body is raised 2 units, from 100 to 102, and its ground flag is cleared, so that it leaves
  // the floor instead of being held there.
  EXPECT_FLOAT_EQ(thrown->pev->origin.z, 102);
  EXPECT_FALSE(thrown->pev->flags & FL_ONGROUND);
  console.set("corpsephysics", "0");
}

TEST_F(DamageTest, DeathActivityByHitGroupDirectionModelAndRoom) {
  auto with = [](std::initializer_list<int> activities) {
    std::vector<vt::host::StudioSequence> sequences;
    for (int activity : activities) sequences.push_back(Sequence(activity));
    return sequences;
  };
  // Half the monster's width is 16, so only 24 units are free ahead of it. That is what stops the
  // forward fall in the first case.
  host.worldBoxes.push_back({Vector(40, -512, -64), Vector(100, 512, 512)});  // a wall 40 in front
  // With the monster facing +x, the x of attackDir tells front from back: 0.8 is a hit from ahead
  // and falls backward, -0.8 one from behind and falls forward, while 0 and 0.25 are too far to
  // the side for either. Head and stomach hits have activities of their own, and whatever the
  // model lacks ends as ACT_DIESIMPLE.
  struct Case {
    int hitgroup;
    Vector attackDir;  // toward the attacker; the monster faces +x
    std::vector<vt::host::StudioSequence> model;
    Activity expected;
  } cases[] = {
      {HITGROUP_HEAD, {-0.8f, 0.6f, 0}, with({ACT_DIESIMPLE, ACT_DIEFORWARD}), ACT_DIESIMPLE},  // no room ahead
      {HITGROUP_HEAD, {0.8f, 0.6f, 0}, with({ACT_DIESIMPLE, ACT_DIEBACKWARD}), ACT_DIEBACKWARD},
      {HITGROUP_HEAD, {0.8f, 0.6f, 0}, with({ACT_DIESIMPLE, ACT_DIE_HEADSHOT}), ACT_DIE_HEADSHOT},
      {HITGROUP_STOMACH, {0, 1, 0}, with({ACT_DIESIMPLE, ACT_DIEBACKWARD}), ACT_DIESIMPLE},
      {HITGROUP_STOMACH, {0, 1, 0}, with({ACT_DIE_GUTSHOT}), ACT_DIE_GUTSHOT},
      {HITGROUP_CHEST, {1, 0, 0}, with({ACT_DIESIMPLE, ACT_DIEBACKWARD}), ACT_DIEBACKWARD},
      {HITGROUP_CHEST, {1, 0, 0}, with({ACT_DIESIMPLE}), ACT_DIESIMPLE},
      {HITGROUP_GENERIC, {0.25f, 0.97f, 0}, with({ACT_DIESIMPLE, ACT_DIEBACKWARD}), ACT_DIESIMPLE},
  };
  for (const Case &c : cases) {
    CTestMonster *monster = Monster(Vector(0, 0, 0), c.model);
    monster->m_LastHitGroup = c.hitgroup;
    g_vecAttackDir = c.attackDir;
    EXPECT_EQ(monster->GetDeathActivity(), c.expected) << c.hitgroup << " " << c.attackDir.x;
    // None of the models has ACT_DIEVIOLENT, so getting it back shows that a dying monster keeps
    // its ideal activity without a new choice or a look at the model.
    monster->pev->deadflag = DEAD_DYING;
    monster->m_IdealActivity = ACT_DIEVIOLENT;
    EXPECT_EQ(monster->GetDeathActivity(), ACT_DIEVIOLENT);  // already dying: unchanged
  }
}

TEST_F(DamageTest, SmallFlinchFollowsTheHitGroupTheModelHas) {
  // The model covers three hit groups and the general flinch. A group without an activity of its
  // own and one whose activity is missing here both end at ACT_SMALL_FLINCH.
  CTestMonster *monster = Monster(Vector(0, 0, 0), {Sequence(ACT_SMALL_FLINCH), Sequence(ACT_FLINCH_HEAD),
                                                    Sequence(ACT_FLINCH_LEFTLEG), Sequence(ACT_FLINCH_STOMACH)});
  const std::pair<int, Activity> cases[] = {
      {HITGROUP_HEAD, ACT_FLINCH_HEAD},       {HITGROUP_LEFTLEG, ACT_FLINCH_LEFTLEG},
      {HITGROUP_STOMACH, ACT_FLINCH_STOMACH}, {HITGROUP_RIGHTARM, ACT_SMALL_FLINCH},  // not in the model
      {HITGROUP_CHEST, ACT_SMALL_FLINCH},     {HITGROUP_GENERIC, ACT_SMALL_FLINCH},
  };
  for (const auto &[group, activity] : cases) {
    monster->m_LastHitGroup = group;
    EXPECT_EQ(monster->GetSmallFlinchActivity(), activity) << group;
  }
}

// --- gibs ---------------------------------------------------------------------------------

TEST_F(DamageTest, HeadGibSpeedScalesWithHowDeadTheVictimIs) {
  CDamageMonster *victim = Victim(CLASS_HUMAN_MILITARY, 10);
  victim->pev->view_ofs = Vector(0, 0, 64);
  struct Case {
    float health;
    float vz;
    float expected_z;
  } cases[] = {{-20, 300, 210}, {-100, 250, 500}, {-300, 300, 1200}, {-300, 600, 1500}};
  for (const Case &c : cases) {
    victim->pev->health = c.health;
    host.scriptedLongs = {50};  // not aimed at a player
    // The third float is the upward speed before scaling. For the four cases: 300 x 0.7 = 210, 250
    // x 2 = 500, 300 x 4 = 1200, and 600 x 4 = 2400, which is cut to 1500.
    host.scriptedFloats = {0, 0, c.vz, 150, 200};
    CGib::SpawnHeadGib(victim->pev);
    CGib *gib = LastGib();
    ASSERT_NE(gib, nullptr);
    EXPECT_FLOAT_EQ(gib->pev->velocity.z, c.expected_z) << c.health;  // x 0.7, x 2, x 4, capped at 1500
    // The head starts at the victim's eyes: its origin plus a view offset of 64.
    EXPECT_EQ(gib->pev->origin, Vector(0, 0, 64));
    EXPECT_EQ(gib->pev->body, 0);
    EXPECT_EQ(gib->m_gibBloodColor, 247);
    EXPECT_EQ(gib->ObjectCaps(), FCAP_DONT_SAVE);
    // Freed so that LastGib finds the gib of the next round and not this one.
    host.freeEntity(gib->edict());
  }
}

TEST_F(DamageTest, GibsWithoutAVictimKeepTheDefaults) {
  // The victim supplies the place, the throw and the blood colour, so without one the gibs stay at
  // the origin with no speed and show what spawning alone sets.
  CGib::SpawnRandomGibs(nullptr, 3, 0);
  ASSERT_EQ(Gibs(), 3);
  for (int i = 1; i < host.globals().max_entities; ++i) {
    if (!IsGib(i)) continue;
    edict_t *e = host.edict(i);
    auto *gib = static_cast<CGib *>(CBaseEntity::Instance(e));
    EXPECT_EQ(e->v.origin, Vector(0, 0, 0));
    EXPECT_EQ(e->v.velocity, Vector(0, 0, 0));
    EXPECT_EQ(e->v.movetype, MOVETYPE_BOUNCE);
    EXPECT_EQ(e->v.solid, SOLID_SLIDEBOX);
    EXPECT_FLOAT_EQ(e->v.friction, 0.55f);
    EXPECT_STREQ(host.string(e->v.model), "models/agibs.mdl");
    EXPECT_EQ(gib->m_gibDecalsLeft, 5);
    EXPECT_EQ(gib->m_gibMaterial, 9);
    EXPECT_FLOAT_EQ(gib->m_gibLifeTime, 25);
    // The first check whether the gib lies still comes 4 s after it spawns, however early it
    // lands.
    EXPECT_FLOAT_EQ(e->v.nextthink, gpGlobals->time + 4);
  }
}

TEST_F(DamageTest, AGibLandsFadesAfterItsLifeAndLeavesAScent) {
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  // The list has to exist before the gib comes to rest, because the scent is entered into it at
  // that moment.
  CSoundEnt *sounds = SoundList();
  CDamageMonster *victim = Victim(CLASS_HUMAN_MILITARY, -10, Vector(0, 0, 0));
  victim->pev->solid = SOLID_NOT;     // as a gibbed body is
  g_vecAttackDir = Vector(0, 0, -1);  // thrown straight up
  CGib::SpawnRandomGibs(victim->pev, 1, 1);
  CGib *gib = LastGib();
  ASSERT_NE(gib, nullptr);
  edict_t *e = gib->edict();
  EXPECT_GT(e->v.velocity.z, 0);
  // A gib thrown from a victim is SOLID_BBOX, unlike the SOLID_SLIDEBOX of those spawned without
  // one.
  EXPECT_EQ(e->v.solid, SOLID_BBOX);
  const float spawned = gpGlobals->time;
  // 41 frames are 4.1 s, just past the first check at 4 s. A gib still moving then would be looked
  // at again later, and the fade time expected below would shift.
  Frames(41);  // up, down, a few bounces; lying still by its first check
  EXPECT_TRUE(e->v.flags & FL_ONGROUND);
  EXPECT_EQ(e->v.velocity, Vector(0, 0, 0));
  EXPECT_EQ(e->v.angles.x, 0);  // levelled when it came to rest
  EXPECT_EQ(e->v.angles.z, 0);
  // It starts with 5 decals and uses them up as it strikes the floor.
  EXPECT_LT(gib->m_gibDecalsLeft, 5);
  EXPECT_EQ(gib->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_StartFadeOut));
  const float fade_start = e->v.nextthink;
  EXPECT_NEAR(fade_start, spawned + 4 + 25, 0.15f);  // checked every 0.5 s from 4 s on
  CSound *scent = CSoundEnt::SoundPointerForIndex(CSoundEnt::ActiveList());
  ASSERT_NE(scent, nullptr);
  EXPECT_EQ(scent->m_iTypeBits, AISOUND_MEAT);
  EXPECT_EQ(scent->m_iLoudness, 384);
  (void)sounds;

  // The fade starts 25 s after landing; the gib is gone 3.9 s after that.
  while (gpGlobals->time + 0.15f < fade_start) host.runFrame(0.1f);
  // The loop stops at least a fraction of a second before the fade is due, so the gib must still
  // be drawn normally.
  EXPECT_EQ(e->v.rendermode, 0);
  while (!e->free && gpGlobals->time < fade_start + 10) host.runFrame(0.1f);
  // This is the same fade as that of a body: 37 steps of 0.1 s and then 0.2 s until removal, 3.9 s
  // together.
  EXPECT_NEAR(gpGlobals->time - fade_start, 3.9f, 0.11f);  // to within a frame
}

TEST_F(DamageTest, StickyGibsStickToTheWorldAndVanishOnAnythingElse) {
  host.worldBoxes.push_back({Vector(100, -512, -512), Vector(200, 512, 512)});  // a wall ahead
  CDamageMonster *victim = Victim(CLASS_HUMAN_MILITARY, -10, Vector(0, 0, 0));
  CDamageMonster *bystander = Victim(CLASS_HUMAN_MILITARY, 50, Vector(0, 400, 0));
  g_vecAttackDir = Vector(-1, 0, 0);
  // The zeros take the scatter out of place and direction, so the gib flies straight along +x,
  // opposite to g_vecAttackDir.
  host.scriptedFloats = {0, 0, 0, 0, 0, 0, 300, 300};
  CGib::SpawnStickyGibs(victim->pev, Vector(0, 0, 50), 1);
  CGib *gib = LastGib();
  ASSERT_NE(gib, nullptr);
  edict_t *e = gib->edict();
  EXPECT_EQ(e->v.movetype, MOVETYPE_TOSS);
  EXPECT_FLOAT_EQ(e->v.velocity.x, 630);  // 900 x 0.7
  EXPECT_FALSE(gib->m_pfnThink);
  // At 630 units a second the gib covers 63 a frame: it is short of the wall at x 100 after the
  // first and reaches it in the second.
  host.runFrame(0.1f);
  host.runFrame(0.1f);
  EXPECT_EQ(e->v.movetype, MOVETYPE_NONE);  // stuck on the wall
  EXPECT_EQ(e->v.velocity, Vector(0, 0, 0));
  EXPECT_FLOAT_EQ(e->v.angles.y, 0);  // facing into the wall
  // The think time is set by the touch, as there was none in flight: a stuck gib stays 10 s.
  EXPECT_FLOAT_EQ(e->v.nextthink, gpGlobals->time + 10);

  // The touch is called directly, with no collision needed. On anything but the world the gib's
  // think time becomes now, and the next frame removes it.
  gib->StickyGibTouch(bystander);
  EXPECT_FLOAT_EQ(e->v.nextthink, gpGlobals->time);
  host.runFrame(0.1f);
  EXPECT_TRUE(e->free);
}

// --- blasts, bullets and blood ------------------------------------------------------------

namespace {

// Writes down the damage bits of every trace attack it takes.
class CShotLog : public CDamageMonster {
 public:
  // The values are noted before the call is passed on, so the target still takes its damage in the
  // usual way.
  void TraceAttack(entvars_t *attacker, float damage, Vector direction, TraceResult *tr, int bits) override {
    m_shotBits = bits;
    m_shotDamage = damage;
    CDamageMonster::TraceAttack(attacker, damage, direction, tr, bits);
  }
  int m_shotBits;
  float m_shotDamage;
};

class RangedDamageTest : public DamageTest {
 protected:
  void SetUp() override {
    DamageTest::SetUp();
    // Copied after the base set-up, which runs the game's own start, and put back in TearDown,
    // since the skill table is a global that other tests share.
    saved = gSkillData;
    gSkillData.sk_monster_head = 3;
    // The other groups stay at 1, so a scaled result can come only from a hit on the head.
    gSkillData.sk_monster_chest = 1;
    gSkillData.sk_monster_stomach = 1;
    gSkillData.sk_monster_arm = 1;
    gSkillData.sk_monster_leg = 1;
    gSkillData.sk_12mm_bullet = 10;
    gSkillData.sk_9mm_bullet = 5;
    grenade = Make<CBaseEntity>("grenade");
  }
  void TearDown() override {
    gSkillData = saved;
    // The damage accumulator is a global that can still refer to a target of this test, so it is
    // emptied before the fixture goes away.
    ClearMultiDamage();
    DamageTest::TearDown();
  }

  // A sturdy target whose aim point lies 37 units up, level with a blast
  // lying on the floor at z 36.
  CShotLog *Target(const Vector &origin, float health = 1000) {
    CShotLog *target = Make<CShotLog>("monster_target");
    target->m_class = CLASS_HUMAN_MILITARY;
    target->pev->health = health;
    target->pev->takedamage = DAMAGE_AIM;
    target->pev->flags |= FL_MONSTER;
    target->pev->solid = SOLID_SLIDEBOX;
    // The aim point mixes three parts of the centre with one of the eyes: 36 x 0.75 + 40 x 0.25 =
    // 37.
    target->pev->view_ofs = Vector(0, 0, 40);
    target->m_bloodColor = 247;
    UTIL_SetSize(target->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(target->pev, origin);
    return target;
  }

  int Effects(int code) const {
    int n = 0;
    // The first byte of a temporary entity message is its effect code, so empty payloads are
    // passed over before it is read.
    for (const auto &m : messages.messages)
      n += m.type == vt::host::kTempEntityMessageType && !m.payload.empty() && m.payload[0] == code;
    return n;
  }

  skilldata_t saved;
  CBaseEntity *grenade = nullptr;
};

}  // namespace

TEST_F(RangedDamageTest, BlastFallsOffWithDistanceAndStopsAtWallsAndItsEdge) {
  UTIL_SetOrigin(grenade->pev, Vector(0, 0, 36));
  CShotLog *near = Target(Vector(141, 0, 0));    // its face 125 units off
  CShotLog *edge = Target(Vector(-280, 0, 0));   // box wholly beyond 250
  CShotLog *hidden = Target(Vector(0, 150, 0));
  host.worldBoxes.push_back({Vector(-64, 60, 0), Vector(64, 70, 128)});  // a wall before it
  RadiusDamage(grenade->pev->origin, grenade->pev, nullptr, 100, 250, CLASS_NONE, DMG_BLAST);
  // Damage falls by 100 / 250 = 0.4 a unit. At 125 units that leaves 100 - 50 = 50, and 1000 goes
  // down to 950.
  EXPECT_NEAR(near->pev->health, 950, 0.01f);
  EXPECT_FLOAT_EQ(edge->pev->health, 1000);
  EXPECT_FLOAT_EQ(hidden->pev->health, 1000);
  EXPECT_EQ(near->m_shotBits, DMG_BLAST);  // its surface was hit: a trace attack

  // Ignored classes, and blasts with a negative radius, hurt nothing.
  RadiusDamage(grenade->pev->origin, grenade->pev, nullptr, 100, 250, CLASS_HUMAN_MILITARY, DMG_BLAST);
  RadiusDamage(grenade->pev->origin, grenade->pev, nullptr, 100, -250, CLASS_NONE, DMG_BLAST);
  EXPECT_NEAR(near->pev->health, 950, 0.01f);

  // A radius of 0 reaches only what the point lies in (fall-off 1 per unit;
  // from inside the box the distance is 0), and nothing beside it.
  RadiusDamage(near->pev->origin + Vector(0, 0, 10), grenade->pev, nullptr, 100, 0, CLASS_NONE, DMG_BLAST);
  EXPECT_NEAR(near->pev->health, 850, 0.01f);
  // The box ends 16 units from its centre, so this point lies 24 units outside it.
  RadiusDamage(near->pev->origin + Vector(0, 40, 10), grenade->pev, nullptr, 100, 0, CLASS_NONE, DMG_BLAST);
  EXPECT_NEAR(near->pev->health, 850, 0.01f);
  // Restored to the value before the blast from inside, so the last check starts from a known 950.
  near->pev->health = 950;

  // A monster's blast reaches 2.5 times its damage.
  CDamageMonster *bomber = Victim(CLASS_ALIEN_MILITARY, 10, Vector(0, 0, 36));
  bomber->pev->takedamage = DAMAGE_NO;
  bomber->RadiusDamage(bomber->pev, bomber->pev, 60, CLASS_NONE, DMG_BLAST);  // reach 150
  // The fall-off is 60 / 150 = 0.4 a unit, so 60 - 50 = 10 points arrive and 940 are left.
  EXPECT_NEAR(near->pev->health, 950 - (60 - 125 * 0.4f), 0.05f);
}

TEST_F(RangedDamageTest, WaterSeparatesBlastsFromWhatIsOnTheOtherSide) {
  host.worldBoxes.push_back({Vector(-1000, -1000, -200), Vector(1000, 0, 0), -3});  // a pool, y < 0
  CShotLog *shore = Target(Vector(0, 60, -30));
  CShotLog *wading = Target(Vector(0, -60, -30));
  // The water levels are set by hand because no frame runs to work them out. The blast compares
  // them with what its own point lies in: 0 is spared by one under water, 3 by one in the dry, and
  // 1 is hurt by both.
  wading->pev->waterlevel = 1;
  CShotLog *diver = Target(Vector(60, -60, -30));
  diver->pev->waterlevel = 3;
  RadiusDamage(Vector(0, -10, -1), grenade->pev, nullptr, 100, 250, CLASS_NONE, DMG_BLAST);  // under water
  EXPECT_FLOAT_EQ(shore->pev->health, 1000);
  EXPECT_LT(wading->pev->health, 1000);
  EXPECT_LT(diver->pev->health, 1000);

  const float wading_before = wading->pev->health;
  const float diver_before = diver->pev->health;
  RadiusDamage(Vector(0, 20, -1), grenade->pev, nullptr, 100, 250, CLASS_NONE, DMG_BLAST);  // dry
  EXPECT_LT(shore->pev->health, 1000);
  EXPECT_LT(wading->pev->health, wading_before);
  EXPECT_FLOAT_EQ(diver->pev->health, diver_before);  // fully under: spared from above
}

TEST_F(RangedDamageTest, HitGroupsScaleMonsterDamageAndHeavyHitsBleedMore) {
  host.worldBoxes.push_back({Vector(200, -512, -512), Vector(300, 512, 512)});  // a wall behind
  CShotLog *target = Target(Vector(100, 0, 0));
  // The host asks this for the hit group of a trace: the target is always hit in the head,
  // everything else in no special place.
  host.hitGroup = [&](const edict_t *hit, const Vector &) { return hit == target->edict() ? HITGROUP_HEAD : 0; };
  UTIL_MakeVectors(Vector(0, 0, 0));
  target->FireBullets(0, Vector(), Vector(), Vector(), 0, 0);  // a volley of nothing clears the accumulator
  messages.clear();
  CShotLog *shooter = Target(Vector(-100, 0, 0));
  shooter->FireBullets(1, Vector(0, 0, 36), Vector(1, 0, 0), Vector(0, 0, 0), 1024, BULLET_MONSTER_9MM, 0, 10);
  EXPECT_FLOAT_EQ(target->pev->health, 970);  // 10 x 3
  EXPECT_EQ(target->m_LastHitGroup, HITGROUP_HEAD);
  EXPECT_EQ(Effects(TE_BLOODSPRITE), 1);
  EXPECT_EQ(Effects(TE_WORLDDECAL), 4);  // 30 >= 25: four sprays onto the wall

  // A trace attack on what takes no damage adds nothing and spills nothing.
  CShotLog *statue = Target(Vector(100, 200, 0));
  statue->pev->takedamage = DAMAGE_NO;
  ClearMultiDamage();
  messages.clear();
  TraceResult tr{};
  // x 84 is the front face of the statue's box: 100 - 16.
  tr.end_position = Vector(84, 200, 36);
  // The qualified call goes straight to the base version, past the overrides of the monster and
  // the log.
  statue->CBaseEntity::TraceAttack(grenade->pev, 40, Vector(1, 0, 0), &tr, DMG_BULLET);
  EXPECT_FALSE(gMultiDamage.target);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(RangedDamageTest, BulletsGibOnlyAbove16AndTracersFollowTheirFrequency) {
  CShotLog *target = Target(Vector(200, 0, 0));
  CShotLog *shooter = Target(Vector(-100, 0, 0));
  UTIL_MakeVectors(Vector(0, 0, 0));
  struct Case {
    int damage;
    int bits;
  } cases[] = {{20, DMG_BULLET | DMG_ALWAYSGIB}, {16, DMG_BULLET | DMG_NEVERGIB}, {0, DMG_BULLET}};
  for (const Case &c : cases) {
    shooter->FireBullets(1, Vector(0, 0, 36), Vector(1, 0, 0), Vector(0, 0, 0), 1024, BULLET_MONSTER_12MM, 0,
                         c.damage);
    EXPECT_EQ(target->m_shotBits, c.bits) << c.damage;
  }
  // The value comes from the last case: a damage of 0 means the ammunition's own, set to 10 in
  // SetUp, with neither gib bit added.
  EXPECT_FLOAT_EQ(target->m_shotDamage, 10);  // 0 takes the 12 mm skill damage

  // Every shot traced at frequency 1, yet each 12 mm hit still sounds and marks.
  messages.clear();
  shooter->FireBullets(3, Vector(0, 0, 36), Vector(1, 0, 0), Vector(0, 0, 0), 1024, BULLET_MONSTER_12MM, 1);
  EXPECT_EQ(Effects(TE_TRACER), 3);
  int impacts = 0;
  for (const auto &sound : messages.sounds) impacts += sound.ambient;
  EXPECT_EQ(impacts, 3);

  // At frequency 4 one shot in four, counted across shooters.
  messages.clear();
  shooter->FireBullets(5, Vector(0, 0, 36), Vector(1, 0, 0), Vector(0, 0, 0), 1024, BULLET_MONSTER_9MM, 4);
  // The shot counter is shared, and 5 + 3 = 8 shots in a row hold exactly two multiples of 4,
  // wherever the count stood before.
  target->FireBullets(3, Vector(0, 0, 36), Vector(-1, 0, 0), Vector(0, 0, 0), 1024, BULLET_MONSTER_9MM, 4);
  EXPECT_EQ(Effects(TE_TRACER), 2);
  for (const auto &m : messages.messages) {
    if (m.payload[0] == TE_TRACER) {
      EXPECT_EQ(m.destination, MSG_PAS);
    }
  }

  // A miss deals nothing.
  messages.clear();
  const float health = target->pev->health;
  shooter->FireBullets(1, Vector(0, 0, 36), Vector(0, 1, 0), Vector(0, 0, 0), 640, BULLET_MONSTER_9MM, 0, 30);
  EXPECT_FLOAT_EQ(target->pev->health, health);
  EXPECT_EQ(Effects(TE_BLOODSPRITE), 0);
}

TEST_F(RangedDamageTest, PlayerSpreadComesFromTheSharedRandomNumbers) {
  CShotLog *shooter = Target(Vector(0, 0, 0));
  // FireBullets and its player version spread shots along the global right and up axes, so these
  // are set first.
  UTIL_MakeVectors(Vector(0, 0, 0));
  for (int seed : {0, 7, 1234567}) {
    const Vector first =
        shooter->FireBulletsPlayer(3, Vector(0, 0, 36), Vector(1, 0, 0), Vector(0.1f, 0.1f, 0), 64, 1, 0, 0,
                                   nullptr, seed);
    const Vector again =
        shooter->FireBulletsPlayer(3, Vector(0, 0, 36), Vector(1, 0, 0), Vector(0.1f, 0.1f, 0), 64, 1, 0, 0,
                                   nullptr, seed);
    EXPECT_EQ(first, again);
    const uint32_t s = static_cast<uint32_t>(seed);
    // Shot n draws from seeds s + n to s + n + 3, two for each axis, so the third uses s + 3 to s
    // + 6. Two draws within 0.5 of zero add up to at most 1 either way, which the spread of 0.1
    // turns into the bounds checked below.
    const float x = UTIL_SharedRandomFloat(s + 3, -0.5f, 0.5f) + UTIL_SharedRandomFloat(s + 4, -0.5f, 0.5f);
    const float y = UTIL_SharedRandomFloat(s + 5, -0.5f, 0.5f) + UTIL_SharedRandomFloat(s + 6, -0.5f, 0.5f);
    EXPECT_FLOAT_EQ(first.x, x * 0.1f) << seed;  // the third shot's
    EXPECT_FLOAT_EQ(first.y, y * 0.1f) << seed;
    EXPECT_LE(std::fabs(first.x), 0.1f);
    EXPECT_LE(std::fabs(first.y), 0.1f);
    EXPECT_EQ(first.z, 0);
  }
  EXPECT_EQ(shooter->FireBulletsPlayer(0, Vector(), Vector(1, 0, 0), Vector(0.1f, 0.1f, 0), 64, 1), Vector());
}

TEST_F(RangedDamageTest, MeleeSwingHurtsWhatIsAhead) {
  CShotLog *swinger = Target(Vector(0, 0, 0));
  CShotLog *victim = Target(Vector(60, 0, 0));
  // The victim's near face is at 60 - 16 = 44, within the reach of 70, and 1000 - 12 leaves 988.
  EXPECT_EQ(swinger->CheckTraceHullAttack(70, 12, DMG_SLASH), victim);
  EXPECT_FLOAT_EQ(victim->pev->health, 988);
  EXPECT_EQ(swinger->CheckTraceHullAttack(70, 0, DMG_SLASH), victim);  // found, unhurt
  EXPECT_FLOAT_EQ(victim->pev->health, 988);
  // Turned to face -x, the same swing has nothing before it and returns null.
  swinger->pev->angles = Vector(0, 180, 0);
  EXPECT_EQ(swinger->CheckTraceHullAttack(70, 12, DMG_SLASH), nullptr);
}
