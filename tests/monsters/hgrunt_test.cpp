// Human soldiers in a level: a squad of four sharing its slots and one voice,
// grenades thrown only when a toss clears the room, the rappel down a rope,
// and the posed corpse.
#include <algorithm>
#include <string>
#include <vector>

#include "hgrunt.h"
#include "monsters_fixture.h"
#include "save_game.h"
#include "squadmonster.h"
#include "weapons.h"

namespace {

class GruntTest : public MonsterLevel {
 protected:
  static MapKeys Grunt(const Vector &at) { return {{"classname", "monster_human_grunt"}, {"origin", Text(at)}}; }

  // The grenades in the level, each as its slot and the slot's serial
  // number (a slot freed by an explosion is taken by the next grenade).
  std::vector<std::pair<edict_t *, int>> Grenades() {
    std::vector<std::pair<edict_t *, int>> found;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "grenade"); e;
         e = UTIL_FindEntityByClassname(e, "grenade"))
      found.push_back({e->edict(), e->edict()->serial_number});
    return found;
  }
};

struct Spoken {
  int frame;
  int speaker;
  std::string group;
};

TEST_F(GruntTest, ASquadOfFourSharesItsSlotsAndSpeaksOneAtATime) {
  std::vector<MapKeys> map;
  for (int i = 0; i < 4; ++i) map.push_back(Grunt(Vector(-400, -150.0f + i * 100, 8)));
  CBasePlayer *player = StartLevel(map, Vector(400, 0, 37));
  player->pev->flags |= FL_GODMODE;
  const auto squad = All<CSquadMonster>("monster_human_grunt");
  ASSERT_EQ(squad.size(), 4u);

  std::vector<Spoken> spoken;
  size_t heard = 0;
  int mostEngaged = 0;
  for (int frame = 0; frame < 60; ++frame) {
    Frames(1);
    int held = 0, engaged = 0;
    for (CSquadMonster *soldier : squad) {
      EXPECT_EQ(held & soldier->m_iMySlot, 0) << "a slot held twice, frame " << frame;
      held |= soldier->m_iMySlot;
      engaged += (soldier->m_iMySlot & 0x3) != 0;
    }
    mostEngaged = std::max(mostEngaged, engaged);
    for (; heard < messages.sounds.size(); ++heard)
      if (!messages.sounds[heard].group.empty())
        spoken.push_back({frame, messages.sounds[heard].entity, messages.sounds[heard].group});
  }

  CSquadMonster *leader = squad[0]->MySquadLeader();
  EXPECT_EQ(leader->SquadCount(), 4);
  for (CSquadMonster *soldier : squad) EXPECT_EQ(soldier->MySquadLeader(), leader);
  EXPECT_EQ(mostEngaged, 2) << "two soldiers shoot at a time";

  // Idle chatter aside (an open question is shared by every soldier), the
  // first call is the leader's.
  const auto call = std::find_if(spoken.begin(), spoken.end(), [](const Spoken &s) {
    return s.group != "HG_CHECK" && s.group != "HG_QUEST" && s.group != "HG_IDLE" && s.group != "HG_CLEAR" &&
           s.group != "HG_ANSWER";
  });
  ASSERT_NE(call, spoken.end());
  EXPECT_EQ(call->speaker, leader->entindex()) << "the leader calls the enemy out first";
  EXPECT_EQ(call->group, "HG_ALERT");
  for (size_t i = 1; i < spoken.size(); ++i)
    EXPECT_GE(spoken[i].frame - spoken[i - 1].frame, 15) << spoken[i].group << ": one voice every 1.5 s at most";

  int bursts = 0;
  for (const auto &sound : messages.sounds)
    bursts += sound.sample == "hgrunt/gr_mgun1.wav" || sound.sample == "hgrunt/gr_mgun2.wav";
  EXPECT_GT(bursts, 0);
}

struct TossCase {
  const char *what;
  float roof;  // the room's height
  float wall;  // the wall the player hides behind
  bool throws;
};

class GruntTossTest : public GruntTest, public ::testing::WithParamInterface<TossCase> {};

// The player is seen, then hides behind a wall: the soldier lobs a grenade
// over it, unless the wall reaches the roof.
TEST_P(GruntTossTest, ThrowsOnlyWhenTheTossClears) {
  Room(GetParam().roof);
  CBasePlayer *player = StartLevel({Grunt(Vector(-300, 0, 8))}, Vector(300, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CBaseMonster *soldier = All("monster_human_grunt").at(0);
  for (int frame = 0; frame < 30 && soldier->m_MonsterState != MS_COMBAT; ++frame) Frames(1);
  ASSERT_EQ(soldier->m_MonsterState, MS_COMBAT);
  host.worldBoxes.push_back({Vector(-16, -600, 0), Vector(16, 600, GetParam().wall)});

  auto before = Grenades();
  int thrown = 0;
  for (int frame = 0; frame < 150; ++frame) {
    Frames(1);
    for (const auto &g : Grenades()) {
      if (std::find(before.begin(), before.end(), g) != before.end()) continue;
      before.push_back(g);
      // A grenade dropped while running for cover leaves with no speed.
      thrown += g.first->v.velocity.Length2D() > 1;
    }
  }
  EXPECT_EQ(thrown > 0, GetParam().throws);
}

INSTANTIATE_TEST_SUITE_P(Roofs, GruntTossTest,
                         ::testing::Values(TossCase{"over the wall", 512, 200, true},
                                           TossCase{"the wall reaches the roof", 230, 230, false}));

// A soldier throws no grenade where a squad mate stands within 256 units of
// where it would land, and asks again only a second later; with the mate
// elsewhere the same throw is made.
TEST_F(GruntTest, NoGrenadeLandsNearASquadMate) {
  Room(512);
  MapKeys thrower = Grunt(Vector(-300, 0, 8)), mate = Grunt(Vector(-300, 120, 8));
  thrower.push_back({"weapons", "3"});  // rifle and hand grenades
  CBasePlayer *player = StartLevel({thrower, mate}, Vector(300, 0, 37));
  player->pev->flags |= FL_GODMODE;
  Frames(2);
  const auto soldiers = All<CHGrunt>("monster_human_grunt");
  ASSERT_EQ(soldiers.size(), 2u);
  CHGrunt *soldier = soldiers[0]->pev->weapons == 3 ? soldiers[0] : soldiers[1];
  CHGrunt *other = soldier == soldiers[0] ? soldiers[1] : soldiers[0];
  ASSERT_TRUE(soldier->InSquad());
  const auto check = [&](const Vector &mateAt) {
    UTIL_SetOrigin(other->pev, mateAt);
    UTIL_SetOrigin(soldier->pev, Vector(-300, 0, 8));
    soldier->m_hEnemy = player;
    soldier->m_vecEnemyLKP = player->pev->origin;
    soldier->m_flGroundSpeed = 0;
    soldier->m_flNextGrenadeCheck = 0;
    soldier->m_fThrowGrenade = 1;
    return soldier->CheckRangeAttack2(0, 600);
  };
  EXPECT_EQ(check(Vector(220, 100, 8)), 0) << "a mate 128 units from the player";
  EXPECT_EQ(soldier->m_fThrowGrenade, 0);
  EXPECT_FLOAT_EQ(soldier->m_flNextGrenadeCheck, gpGlobals->time + 1);
  EXPECT_EQ(check(Vector(-300, 300, 8)), 1) << "the mate far from it";
  EXPECT_EQ(soldier->m_fThrowGrenade, 1);
}

TEST_F(GruntTest, ARappellingSoldierSlidesDownHisRopeOnceAndLands) {
  CBasePlayer *player = StartLevel({{{"classname", "monster_grunt_repel"}, {"origin", "0 0 400"}, {"targetname", "drop"}}},
                                   Vector(600, 600, 37));
  host.scriptedFloats.push_back(-150);
  FireTargets("drop", player, player, USE_TOGGLE, 0);
  FireTargets("drop", player, player, USE_TOGGLE, 0);
  const auto soldiers = All("monster_human_grunt");
  ASSERT_EQ(soldiers.size(), 1u) << "a spawner works once";
  CBaseMonster *soldier = soldiers[0];
  EXPECT_EQ(soldier->pev->movetype, MOVETYPE_FLY);
  EXPECT_EQ(soldier->pev->velocity, Vector(0, 0, -150));
  EXPECT_EQ(soldier->m_vecLastPosition, Vector(0, 0, 0)) << "the floor below";

  CBaseEntity *rope = UTIL_FindEntityByClassname(nullptr, "beam");
  ASSERT_NE(rope, nullptr);
  EXPECT_NEAR(rope->pev->nextthink - gpGlobals->time, 400.0f / 150 + 0.5f, 0.001f) << "gone once he is down";

  const float top = soldier->pev->origin.z;
  Frames(1);
  EXPECT_NEAR(top - soldier->pev->origin.z, 15, 0.01f) << "150 units a second";

  int frames = 1;
  for (; frames < 60 && !(soldier->pev->flags & FL_ONGROUND); ++frames) Frames(1);
  EXPECT_NEAR(frames, 27, 1) << "400 units at 150 a second";
  EXPECT_EQ(soldier->pev->origin.z, 0);
  for (int more = 0; more < 10 && soldier->pev->movetype != MOVETYPE_STEP; ++more) Frames(1);
  EXPECT_EQ(soldier->pev->movetype, MOVETYPE_STEP) << "he lets go of the rope once down";
  ASSERT_NE(soldier->m_pSchedule, nullptr);
  EXPECT_STREQ(soldier->m_pSchedule->pName, "Repel Land");
  Frames(6);
  EXPECT_TRUE(UTIL_FindEntityByClassname(nullptr, "beam") == nullptr) << "the rope is gone";
}

// Poses and bodies outside the tables leave the model's first sequence and
// default body, with the alert.
// Idling in combat, a soldier's activity is the combat idle, turning at 90;
// out of combat the plain idle at 150.
TEST_F(GruntTest, InCombatTheIdleIsTheCombatIdle) {
  StartLevel({Grunt(Vector(0, 0, 36))}, Vector(600, 600, 37));
  const auto grunts = All("monster_human_grunt");
  ASSERT_EQ(grunts.size(), 1u);
  CBaseMonster *grunt = grunts[0];
  const struct {
    MONSTERSTATE state;
    Activity activity;
    float yaw;
  } cases[] = {{MS_IDLE, ACT_IDLE, 150}, {MS_COMBAT, ACT_IDLE_ANGRY, 90}};
  for (const auto &c : cases) {
    grunt->m_MonsterState = c.state;
    grunt->SetActivity(ACT_IDLE);
    EXPECT_EQ(grunt->m_Activity, c.activity) << c.state;
    EXPECT_EQ(grunt->pev->sequence, grunt->LookupActivity(c.activity)) << c.state;
    EXPECT_FLOAT_EQ(grunt->pev->yaw_speed, c.yaw) << c.state;
  }
}

TEST_F(GruntTest, DeadSoldiersLieInTheirPose) {
  StartLevel({{{"classname", "monster_hgrunt_dead"}, {"origin", "0 0 8"}, {"pose", "1"}, {"body", "2"}},
              {{"classname", "monster_hgrunt_dead"}, {"origin", "100 0 8"}, {"pose", "7"}, {"body", "9"}},
              {{"classname", "monster_hgrunt_dead"}, {"origin", "200 0 8"}, {"pose", "-1"}}},
             Vector(600, 600, 37));
  const auto corpses = All("monster_hgrunt_dead");
  ASSERT_EQ(corpses.size(), 3u);
  EXPECT_EQ(corpses[0]->pev->sequence, corpses[0]->LookupSequence("deadside"));
  EXPECT_EQ(corpses[0]->pev->body, 2 * 4) << "helmeted head, no gun";
  EXPECT_EQ(corpses[1]->pev->sequence, 0);
  EXPECT_EQ(corpses[1]->pev->body, 0);
  EXPECT_EQ(corpses[2]->pev->sequence, 0);
  EXPECT_EQ(AlertCount("Dead hgrunt with bad pose\n"), 2);
  for (CBaseMonster *corpse : corpses) EXPECT_EQ(corpse->pev->deadflag, DEAD_DEAD);
}

}  // namespace

namespace {

struct HelmetCase {
  const char *what;
  const char *weapons;  // the shotgunner wears no helmet
  int damageBits;
  float damage;
  float health;  // of 50, head hits counting three times
};

const HelmetCase kHelmetHits[] = {
    {"a small bullet ricochets", "3", DMG_BULLET, 15, 50 - 0.03f},
    {"a small club ricochets", "3", DMG_CLUB, 20, 50 - 0.03f},
    {"a big bullet loses 20", "3", DMG_BULLET, 30, 50 - 30},
    {"fire is not stopped", "3", DMG_BURN, 15, 50 - 45},
    {"no helmet, no help", "8", DMG_BULLET, 15, 50 - 45},
};

class GruntHelmetTest : public MonsterLevel, public ::testing::WithParamInterface<HelmetCase> {};

TEST_P(GruntHelmetTest, TheHelmetTakesTheEdgeOffHeadHits) {
  const HelmetCase &c = GetParam();
  CBasePlayer *player = StartLevel(
      {{{"classname", "monster_human_grunt"}, {"origin", "0 0 8"}, {"weapons", c.weapons}}}, Vector(600, 600, 37));
  CBaseMonster *soldier = All("monster_human_grunt").at(0);
  ASSERT_EQ(soldier->pev->health, 50);
  TraceResult tr{};
  tr.hit = soldier->edict();
  tr.hit_group = 11;  // the helmet
  tr.end_position = soldier->pev->origin + Vector(0, 0, 70);
  ClearMultiDamage();
  soldier->TraceAttack(player->pev, c.damage, Vector(-1, 0, 0), &tr, c.damageBits);
  ApplyMultiDamage(player->pev, player->pev);
  EXPECT_NEAR(soldier->pev->health, c.health, 0.001f);
  EXPECT_EQ(soldier->m_LastHitGroup, HITGROUP_HEAD);
}

INSTANTIATE_TEST_SUITE_P(HeadHits, GruntHelmetTest, ::testing::ValuesIn(kHelmetHits));

}  // namespace

namespace {

// What a soldier carries and how he speaks, as his save keeps it.
struct Kit {
  int weapons, body, clipSize, ammo, pitch, firstEncounter, leader;
  float nextGrenadeCheck;
  bool operator==(const Kit &o) const {
    return weapons == o.weapons && body == o.body && clipSize == o.clipSize && ammo == o.ammo && pitch == o.pitch &&
           firstEncounter == o.firstEncounter && leader == o.leader && nextGrenadeCheck == o.nextGrenadeCheck;
  }
};

// The leader by his place among the soldiers: a restore may give him
// another slot.
std::vector<Kit> Kits(const std::vector<CHGrunt *> &soldiers) {
  std::vector<Kit> kits;
  for (CHGrunt *s : soldiers) {
    const int leader = static_cast<int>(
        std::find(soldiers.begin(), soldiers.end(), static_cast<CHGrunt *>(s->MySquadLeader())) - soldiers.begin());
    kits.push_back({s->pev->weapons, s->pev->body, s->m_cClipSize, s->m_cAmmoLoaded, s->m_voicePitch,
                    s->m_fFirstEncounter, leader, s->m_flNextGrenadeCheck});
  }
  return kits;
}

TEST_F(GruntTest, ASavedSquadComesBackWithItsKitItsLeaderAndItsVoices) {
  CBasePlayer *player = StartLevel(
      {Grunt(Vector(-400, -100, 8)), {{"classname", "monster_human_grunt"}, {"origin", "-400 100 8"}, {"weapons", "8"}}},
      Vector(400, 0, 37));
  player->pev->flags |= FL_GODMODE;
  Frames(20);
  const auto before = All<CHGrunt>("monster_human_grunt");
  ASSERT_EQ(before.size(), 2u);
  ASSERT_TRUE(before[0]->InSquad());
  EXPECT_EQ(before[1]->m_cClipSize, 8) << "the shotgunner";
  const std::vector<Kit> kits = Kits(before);

  ASSERT_NO_FATAL_FAILURE(SaveAndRestore());

  const auto after = All<CHGrunt>("monster_human_grunt");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(Kits(after) == kits) << "the voice too: loading the game does not draw it again";
}

// Cover sought where there is none (an open room the player sees all of):
// facing the player he opens fire at once; with his back to him he waits.
TEST_F(GruntTest, WithoutCoverHeShootsWhenHeCanAndElseWaits) {
  CBasePlayer *player = StartLevel({Grunt(Vector(-300, 0, 8))}, Vector(300, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CHGrunt *grunt = All<CHGrunt>("monster_human_grunt").at(0);
  ASSERT_TRUE(FramesUntil(30, [&] { return grunt->m_MonsterState == MS_COMBAT; }));
  const struct {
    float yaw;
    const char *next;  // the schedule after the failed search, up to its variant
  } kCases[] = {{0, "Range Attack1"}, {180, "Grunt Combat Fail"}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.yaw);
    grunt->pev->angles.y = grunt->pev->ideal_yaw = c.yaw;
    grunt->ChangeSchedule(grunt->ScheduleFromName("TakeCover"));
    ASSERT_TRUE(FramesUntil(10, [&] { return std::string(grunt->m_pSchedule->pName) != "TakeCover"; }));
    EXPECT_EQ(std::string(grunt->m_pSchedule->pName).rfind(c.next, 0), 0u) << grunt->m_pSchedule->pName;
  }
}

// A queued sentence is spoken once, by his first schedule after a load that
// speaks (a failed task's: here the line of fire). A save may hold any slot:
// one outside his table is dropped instead of read past the table.
TEST_F(GruntTest, AQueuedSentenceFromASaveIsSpokenOnceAndOneOutsideHisTableDropped) {
  NameHandlers({{"_ZN12CBaseMonster16CallMonsterThinkEv", HandlerAddress(&CBaseMonster::CallMonsterThink)},
                {"_ZN12CBaseMonster10MonsterUseEP11CBaseEntityS1_8USE_TYPEf", HandlerAddress(&CBaseMonster::MonsterUse)}});
  CBasePlayer *player = StartLevel({Grunt(Vector(-300, 0, 8))}, Vector(300, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CHGrunt *grunt = All<CHGrunt>("monster_human_grunt").at(0);
  ASSERT_TRUE(FramesUntil(30, [&] { return grunt->m_MonsterState == MS_COMBAT; }));
  ASSERT_EQ(grunt->m_hEnemy.Get(), player->edict());
  constexpr int kLineOfFire = 44;  // the soldier's schedule type
  const struct {
    int queued;
    const char *spoken;
  } kCases[] = {{3, "HG_COVER"}, {99, nullptr}, {-7, nullptr}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.queued);
    grunt->m_iSentence = c.queued;
    grunt->m_failSchedule = kLineOfFire;
    grunt->SetConditions(COND_TASK_FAILED);
    ASSERT_NO_FATAL_FAILURE(SaveAndRestore());
    grunt = All<CHGrunt>("monster_human_grunt").at(0);
    ASSERT_EQ(grunt->m_iSentence, c.queued);
    CTalkMonster::g_talkWaitTime = 0;
    messages.clear();
    ASSERT_TRUE(FramesUntil(10, [&] { return grunt->m_pSchedule != nullptr; }));
    EXPECT_STREQ(grunt->m_pSchedule->pName, "GruntEstablishLineOfFire");
    EXPECT_GT(grunt->m_iScheduleIndex, 2) << "past the sentence";
    EXPECT_EQ(grunt->m_iSentence, -1);
    std::vector<std::string> groups;
    for (const auto &sound : messages.sounds)
      if (!sound.group.empty()) groups.push_back(sound.group);
    EXPECT_EQ(groups, c.spoken ? std::vector<std::string>{c.spoken} : std::vector<std::string>{});
    EXPECT_EQ(CTalkMonster::g_talkWaitTime > gpGlobals->time, c.spoken != nullptr) << "the one voice waits";
  }
}

}  // namespace

namespace {

struct ClipCase {
  const char *weapons;
  int clip;
  const char *shot;  // the sound of a burst's first shot
};

class GruntClipTest : public GruntTest, public ::testing::WithParamInterface<ClipCase> {};

// A soldier fires his magazine dry, then reloads it whole.
TEST_P(GruntClipTest, EmptiesTheMagazineBeforeReloading) {
  const ClipCase &c = GetParam();
  CBasePlayer *player = StartLevel(
      {{{"classname", "monster_human_grunt"}, {"origin", "-300 0 8"}, {"weapons", c.weapons}}}, Vector(300, 0, 37));
  player->pev->flags |= FL_GODMODE;
  CHGrunt *soldier = All<CHGrunt>("monster_human_grunt").at(0);
  ASSERT_EQ(soldier->m_cAmmoLoaded, c.clip);

  // The magazine's count when the reload sounds (a burst's last shots may
  // take it below 0 before the soldier notices).
  int least = c.clip;
  bool reloaded = false;
  size_t heard = 0;
  for (int frame = 0; frame < 300 && !reloaded; ++frame) {
    Frames(1);
    least = std::min(least, soldier->m_cAmmoLoaded);
    for (; heard < messages.sounds.size(); ++heard) reloaded |= messages.sounds[heard].sample == "hgrunt/gr_reload1.wav";
  }
  ASSERT_TRUE(reloaded);
  EXPECT_LE(least, 0) << "reloads only once the magazine is empty";
  EXPECT_EQ(soldier->m_cAmmoLoaded, c.clip) << "the whole magazine";
  int shots = 0;
  for (const auto &sound : messages.sounds) shots += sound.sample == c.shot;
  EXPECT_GT(shots, 0);
}

INSTANTIATE_TEST_SUITE_P(Clips, GruntClipTest,
                         ::testing::Values(ClipCase{"3", 36, "hgrunt/gr_mgun1.wav"},
                                           ClipCase{"8", 8, "weapons/sbarrel1.wav"}));

}  // namespace

namespace {

struct GibCase {
  const char *weapons;
  const char *gun;
  int grenadeBoxes;
};

class GruntGibTest : public GruntTest, public ::testing::WithParamInterface<GibCase> {};

// Blown apart, a soldier flings his gun (and the launcher's grenades) up.
TEST_P(GruntGibTest, ASoldierBlownApartFlingsHisGun) {
  const GibCase &c = GetParam();
  CBasePlayer *player = StartLevel(
      {{{"classname", "monster_human_grunt"}, {"origin", "0 0 8"}, {"weapons", c.weapons}}}, Vector(600, 600, 37));
  CBaseMonster *soldier = All("monster_human_grunt").at(0);
  soldier->TakeDamage(player->pev, player->pev, 500, DMG_BLAST | DMG_ALWAYSGIB);
  const auto guns = All<CBaseEntity>(c.gun);
  ASSERT_EQ(guns.size(), 1u);
  EXPECT_EQ(static_cast<int>(All<CBaseEntity>("ammo_ARgrenades").size()), c.grenadeBoxes);
  for (CBaseEntity *item : guns) {
    EXPECT_GE(item->pev->velocity.z, 200);
    EXPECT_LE(item->pev->velocity.z, 300);
    EXPECT_GE(item->pev->avelocity.y, 200);
    EXPECT_LE(item->pev->avelocity.y, 400);
  }
}

// The fling is drawn x, y, z, then the spin, on every build: a call's
// arguments have no order, and two builds took the draws in opposite orders.
TEST_F(GruntTest, AGibbedSoldiersGunTakesItsFlingInDrawOrder) {
  StartLevel({{{"classname", "monster_human_grunt"}, {"origin", "0 0 8"}, {"weapons", "1"}}}, Vector(600, 600, 37));
  CBaseMonster *soldier = All("monster_human_grunt").at(0);
  host.scriptedFloats = {0, -50, 60, 250, 300};  // the drop's own spin, then the fling
  soldier->GibMonster();
  const auto guns = All<CBaseEntity>("weapon_9mmAR");
  ASSERT_EQ(guns.size(), 1u);
  const Vector fling = guns[0]->pev->velocity;
  EXPECT_EQ(fling, Vector(-50, 60, 250)) << fling.x << " " << fling.y << " " << fling.z;
  EXPECT_EQ(guns[0]->pev->avelocity.y, 300);
}

INSTANTIATE_TEST_SUITE_P(Gibs, GruntGibTest,
                         ::testing::Values(GibCase{"5", "weapon_9mmAR", 1}, GibCase{"8", "weapon_shotgun", 0}));

// His kick hurts what stands within reach before him and knocks it back and
// up; what stands farther off is untouched.
TEST_F(GruntTest, HisKickReachesOnlyWhatStandsClose) {
  CBasePlayer *player = StartLevel({Grunt(Vector(0, 0, 8))}, Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  CHGrunt *grunt = All<CHGrunt>("monster_human_grunt").at(0);
  grunt->pev->angles = Vector(0, 0, 0);
  MonsterEvent_t kick{3, ""};
  const struct {
    float ahead;
    bool reached;
  } kCases[] = {{110, false}, {60, true}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.ahead);
    UTIL_SetOrigin(player->pev, Vector(grunt->pev->origin.x + c.ahead, grunt->pev->origin.y, 37));
    player->pev->velocity = Vector(0, 0, 0);
    player->pev->punchangle = Vector(0, 0, 0);
    player->pev->health = 100;
    grunt->HandleAnimEvent(&kick);
    EXPECT_EQ(player->pev->health, c.reached ? 100 - 10 : 100) << "sk_hgrunt_kick";
    EXPECT_EQ(player->pev->velocity.x >= 100, c.reached) << player->pev->velocity.x;
    EXPECT_EQ(player->pev->velocity.z >= 50, c.reached) << player->pev->velocity.z;
  }
}

}  // namespace
