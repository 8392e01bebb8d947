// The zombie modification's own creatures in the creatures' test level: its
// zombies, gunship, torch soldier, suited guards, black-ops soldiers and
// scientists in suits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "apache.h"
#include "creature_fixture.h"
#include "hgrunt.h"
#include "save_game.h"
#include "scientist.h"
#include "studio.h"

extern "C" {
void monster_zombie_zazezu(entvars_t *pev);
void monster_zombie_gus(entvars_t *pev);
void monster_zombie_soldier(entvars_t *pev);
void monster_apache_blackop(entvars_t *pev);
void hvr_rocket_bo(entvars_t *pev);
void path_corner(entvars_t *pev);
void cycler_wreckage(entvars_t *pev);
void monster_human_torch(entvars_t *pev);
void monster_torch_repel(entvars_t *pev);
void monster_htorch_dead(entvars_t *pev);
void monster_zazezu_suit(entvars_t *pev);
void monster_barniel(entvars_t *pev);
void monster_kate(entvars_t *pev);
void monster_zazezu_dead_suit(entvars_t *pev);
void monster_barniel_dead(entvars_t *pev);
void monster_kate_dead(entvars_t *pev);
void weapon_eagel(entvars_t *pev);
void monster_blackop(entvars_t *pev);
void monster_grunt_blackop(entvars_t *pev);
void monster_blackop_dead(entvars_t *pev);
void monster_scientist_suit(entvars_t *pev);
void monster_sitting_scientist_suit(entvars_t *pev);
void monster_scientist_dead_suit(entvars_t *pev);
}

namespace {

class KxModCreatureTest : public KxCreatureTest {
 protected:
  void SetUp() override {
    KxCreatureTest::SetUp();
    factories.insert({{"monster_zombie_zazezu", monster_zombie_zazezu},
                      {"monster_zombie_gus", monster_zombie_gus},
                      {"monster_zombie_soldier", monster_zombie_soldier},
                      {"monster_apache_blackop", monster_apache_blackop},
                      {"hvr_rocket_bo", hvr_rocket_bo},
                      {"path_corner", path_corner},
                      {"cycler_wreckage", cycler_wreckage},
                      {"monster_human_torch", monster_human_torch},
                      {"monster_torch_repel", monster_torch_repel},
                      {"monster_htorch_dead", monster_htorch_dead},
                      {"monster_zazezu_suit", monster_zazezu_suit},
                      {"monster_barniel", monster_barniel},
                      {"monster_kate", monster_kate},
                      {"monster_zazezu_dead_suit", monster_zazezu_dead_suit},
                      {"monster_barniel_dead", monster_barniel_dead},
                      {"monster_kate_dead", monster_kate_dead},
                      {"monster_blackop", monster_blackop},
                      {"monster_grunt_blackop", monster_grunt_blackop},
                      {"monster_blackop_dead", monster_blackop_dead},
                      {"monster_scientist_suit", monster_scientist_suit},
                      {"monster_sitting_scientist_suit", monster_sitting_scientist_suit},
                      {"monster_scientist_dead_suit", monster_scientist_dead_suit}});
    // A scientist in a suit sets the friend list of every talker for good.
    std::copy(std::begin(CTalkMonster::m_szFriends), std::end(CTalkMonster::m_szFriends), friends_);
    // The guards' sentences, and those of a voice a map gives one.
    host.files.addFile("sound/sentences.txt",
                       "BA_ATTACK0 zazezu/attack\nBA_KILL0 zazezu/kill\nBA_SHOT0 zazezu/shot\nBA_MAD0 zazezu/mad\n"
                       "BN_SHOT0 barniel/shot\nBN_MAD0 barniel/mad\nGUARD_SHOT0 zazezu/shot\n"
                       "HG_CHECK0 hgrunt/check\nHG_QUEST0 hgrunt/quest\nHG_IDLE0 hgrunt/idle\n"
                       "HG_CLEAR0 hgrunt/clear\nHG_ANSWER0 hgrunt/answer\n"
                       "SC_ANSWER0 scientist/answer\nSC_PQUEST0 scientist/pquest\nSC_PIDLE0 scientist/pidle\n"
                       "SC_HEAL0 scientist/heal\n");
    static const std::vector<creature_level::Sequence> kGuard = {
        {"idle", ACT_IDLE, 10, true}, {"die", ACT_DIESIMPLE, 5},    {"lying_on_back", 0},
        {"lying_on_side", 0},         {"lying_on_stomach", 0},
    };
    for (const char *model : {"models/zazezu_suit.mdl", "models/barniel.mdl", "models/kate.mdl"})
      creature_level::AddModel(host, model, Vector(0, 0, 50), kGuard, {});
    static const std::vector<creature_level::Sequence> kRisen = {
        {"idle", ACT_IDLE, 10, true},       {"walk", ACT_WALK, 10, true, 40},
        {"attack1", ACT_MELEE_ATTACK1, 10}, {"flinch", ACT_SMALL_FLINCH, 5},
        {"die", ACT_DIESIMPLE, 5},
    };
    for (const char *model : {"models/zombie_zazezu.mdl", "models/zombie_gus.mdl", "models/zombie_soldier.mdl"})
      creature_level::AddModel(host, model, Vector(0, 0, 64), kRisen, {});
    // The torch soldier's flame burns from attachment 4 to 3; attachment 2,
    // the torch's tip, reaches 40 units ahead.
    static const std::vector<creature_level::Sequence> kTorch = {
        {"idle", ACT_IDLE, 10, true},       {"walk", ACT_WALK, 10, true, 60}, {"run", ACT_RUN, 10, true, 150},
        {"turnl", ACT_TURN_LEFT, 5},        {"turnr", ACT_TURN_RIGHT, 5},     {"standing_mp5", ACT_RANGE_ATTACK1, 6},
        {"crouching_mp5", ACT_RANGE_ATTACK1, 6}, {"flinch", ACT_SMALL_FLINCH, 5}, {"die", ACT_DIESIMPLE, 5},
        {"deadstomach", 0},                 {"deadside", 0},                  {"deadsitting", 0},
        {"throw", ACT_RANGE_ATTACK2, 5},    {"swing", ACT_MELEE_ATTACK2, 5},
    };
    vt::host::StudioModelDesc torch = creature_level::ModelDesc(Vector(0, 0, 64), kTorch, {1, 1, 3});
    torch.attachments = {Vector(24, 0, 48), Vector(20, 0, 40), Vector(40, 0, 40), Vector(36, 0, 40),
                         Vector(30, 0, 40)};
    host.addStudioModel("models/hgrunt_torch.mdl", torch);
    ModelAs("models/blackop.mdl", "models/hgrunt.mdl");
    ModelAs("models/cleansuit_scientist.mdl", "models/scientist.mdl");
  }
  void TearDown() override {
    std::copy(std::begin(friends_), std::end(friends_), CTalkMonster::m_szFriends);
    KxCreatureTest::TearDown();
  }

  // A model of the creatures' level under another name.
  void ModelAs(const char *path, const char *from) {
    const auto *header = static_cast<const uint8_t *>(host.studioModel(from));
    ASSERT_NE(header, nullptr) << from;
    const auto length = static_cast<size_t>(reinterpret_cast<const studiohdr_t *>(header)->length);
    host.addStudioModelBytes(path, std::vector<uint8_t>(header, header + length));
  }

  // The effects of a kind sent since the messages were cleared.
  std::vector<vt::host::DecodedMessage> Effects(const std::string &name) const {
    std::vector<vt::host::DecodedMessage> found;
    for (const auto &m : messages.messages) {
      vt::host::DecodedMessage decoded = vt::host::DecodeEngineMessage(m.type, m.payload.data(), m.payload.size());
      if (decoded.name == name) found.push_back(decoded);
    }
    return found;
  }

  // A black-ops gunship on the stock gunship's test model (its gun
  // controllers and attachments), flying its chain from "p1".
  static Keys Gunship(const Vector &at) {
    return At("monster_apache_blackop", at, {{"model", "models/apache.mdl"}, {"target", "p1"}});
  }
  static Keys Corner(const char *name, const Vector &at, const char *next) {
    return At("path_corner", at, {{"targetname", name}, {"target", next}});
  }

 private:
  const char *friends_[ARRAYSIZE(CTalkMonster::m_szFriends)] = {};
};

// Each zombie by its own model and skill values.
struct RisenRow {
  const char *classname;
  const char *model;
  const char *skill;  // the prefix of its skill variables
};

const RisenRow kRisenZombies[] = {
    {"monster_zombie_zazezu", "models/zombie_zazezu.mdl", "sk_zombie_zazezu"},
    {"monster_zombie_gus", "models/zombie_gus.mdl", "sk_zombie_gus"},
    {"monster_zombie_soldier", "models/zombie_soldier.mdl", "sk_zombie_soldier"},
};

// Its model, health, class and claws are its own, or the map's; it bleeds
// red; a claw deals its skill value cut to a whole number.
TEST_F(KxModCreatureTest, EachZombieByItsOwnModelSkillValuesAndTheMap) {
  for (const RisenRow &row : kRisenZombies) {
    SCOPED_TRACE(row.classname);
    const std::string skill = row.skill;
    console.set((skill + "_health1").c_str(), "77");
    console.set((skill + "_dmg_one_slash1").c_str(), "12.9");
    console.set((skill + "_dmg_both_slash1").c_str(), "30");
    Level({At(row.classname, Vector(0, 0, 8)), At("monster_headcrab", Vector(50, 0, 8))});
    CBaseMonster *zombie = First(row.classname);
    ASSERT_NE(zombie, nullptr);
    EXPECT_STREQ(STRING(zombie->pev->model), row.model);
    EXPECT_TRUE(WasPrecached(row.model));
    EXPECT_FLOAT_EQ(zombie->pev->health, 77);
    EXPECT_EQ(zombie->Classify(), CLASS_ALIEN_MONSTER);
    EXPECT_EQ(zombie->BloodColor(), 247);

    CBaseEntity *victim = First("monster_headcrab");
    victim->pev->health = 100;
    zombie->pev->angles = Vector(0, 0, 0);
    Event(zombie, 1);
    EXPECT_FLOAT_EQ(victim->pev->health, 88) << "12.9 deals 12";
    Event(zombie, 3);
    EXPECT_FLOAT_EQ(victim->pev->health, 58);

    Level({At(row.classname, Vector(0, 0, 8), {{"model", "models/custom.mdl"}, {"health", "500"}, {"m_iClass", "2"}})});
    zombie = First(row.classname);
    EXPECT_STREQ(STRING(zombie->pev->model), "models/custom.mdl");
    EXPECT_FALSE(WasPrecached(row.model));
    EXPECT_FLOAT_EQ(zombie->pev->health, 500);
    EXPECT_EQ(zombie->Classify(), 2);
  }
}

// A pure bullet does 0.3 of its damage and pushes the zombie away from the
// shooter; a bullet with another bit does all of it and pushes nothing.
TEST_F(KxModCreatureTest, AZombieShrugsOffAPureBulletWithAPush) {
  console.set("sk_zombie_gus_health1", "100");
  Level({At("monster_zombie_gus", Vector(0, 0, 8)), At("monster_headcrab", Vector(-200, 0, 8))});
  CBaseMonster *zombie = First("monster_zombie_gus");
  CBaseEntity *shooter = First("monster_headcrab");
  zombie->pev->velocity = Vector(0, 0, 0);
  zombie->TakeDamage(shooter->pev, shooter->pev, 20, DMG_BULLET);
  EXPECT_FLOAT_EQ(zombie->pev->health, 94);
  EXPECT_GT(zombie->pev->velocity.x, 0) << "pushed away from the shooter";

  zombie->pev->velocity = Vector(0, 0, 0);
  zombie->TakeDamage(shooter->pev, shooter->pev, 20, DMG_BULLET | DMG_SLASH);
  EXPECT_FLOAT_EQ(zombie->pev->health, 74);
  EXPECT_EQ(zombie->pev->velocity.x, 0);
}

// Rockets leave in pairs while it sees the player, but on the easiest skill
// none once its gun has opened up.
TEST_F(KxModCreatureTest, AGunshipFiresNoSalvoOnTheEasiestSkill) {
  for (const int skill : {2, 1}) {
    SCOPED_TRACE(skill);
    console.set("skill", std::to_string(skill).c_str());
    console.set("sk_apache_blackop_health2", "250");
    console.set("sk_apache_blackop_health1", "250");
    host.forgetLevel();
    // An open field: a floor only.
    host.worldBoxes.push_back({Vector(-8192, -8192, -64), Vector(8192, 8192, 0)});
    StartWithPlayer({Gunship(Vector(-2500, 0, 300)), Corner("p1", Vector(2500, 0, 300), "p2"),
                     Corner("p2", Vector(-2500, 0, 300), "p1")});
    CBaseEntity *player = UTIL_PlayerByIndex(1);
    player->pev->takedamage = DAMAGE_NO;
    UTIL_SetOrigin(player->pev, Vector(0, 0, 37));
    CApache *gunship = First<CApache>("monster_apache_blackop");
    int launches = 0;
    float firstShot = 0;
    for (int i = 0; i < 600; ++i) {
      const int rockets = gunship->m_iRockets;
      const int shots = Heard("turret/tu_fire1.wav");
      RunFrame();
      if (firstShot == 0 && Heard("turret/tu_fire1.wav") > shots) firstShot = gpGlobals->time;
      if (gunship->m_iRockets != rockets && firstShot > 0) ++launches;
    }
    ASSERT_GT(firstShot, 0) << "the gun never fired";
    if (skill == 1) {
      EXPECT_EQ(launches, 0);
    } else {
      EXPECT_GT(launches, 0);
    }
  }
  console.set("skill", "1");
}

// Its own rocket, launched 150 units a second faster than itself after the
// launch smoke, does it no harm; a blast from elsewhere does double.
TEST_F(KxModCreatureTest, AGunshipsOwnRocketDoesItNoHarm) {
  console.set("sk_apache_blackop_health1", "250");
  Start({Gunship(Vector(0, 0, 300))});
  CApache *gunship = First<CApache>("monster_apache_blackop");
  EXPECT_FLOAT_EQ(gunship->pev->health, 250);
  gunship->pev->velocity = Vector(10, 0, 0);
  messages.messages.clear();
  gunship->FireRocket();
  CBaseEntity *rocket = First<CBaseEntity>("hvr_rocket_bo");
  ASSERT_NE(rocket, nullptr);
  EXPECT_EQ(rocket->pev->velocity, Vector(160, 0, 0));
  EXPECT_EQ(Lights(), 0) << "no launch light";
  EXPECT_EQ(gunship->TakeDamage(rocket->pev, rocket->pev, 100, DMG_BLAST), 0);
  EXPECT_FLOAT_EQ(gunship->pev->health, 250);
  gunship->TakeDamage(VARS(INDEXENT(0)), VARS(INDEXENT(0)), 40, DMG_BLAST);
  EXPECT_FLOAT_EQ(gunship->pev->health, 170);
}

// Its crash leaves wreckage only where it lies on the ground.
TEST_F(KxModCreatureTest, AGunshipLeavesWreckageOnlyOnTheGround) {
  for (const bool grounded : {true, false}) {
    SCOPED_TRACE(grounded);
    Level({Gunship(Vector(0, 0, 300))});
    CApache *gunship = First<CApache>("monster_apache_blackop");
    gunship->Killed(gunship->pev, GIB_NORMAL);
    gunship->m_flNextRocket = gpGlobals->time;
    if (grounded) gunship->pev->flags |= FL_ONGROUND;
    gunship->DyingThink();
    EXPECT_EQ(Count("cycler_wreckage"), grounded ? 1 : 0);
  }
}

// Past the last corner of its chain it makes for the first one again.
TEST_F(KxModCreatureTest, AGunshipFliesItsChainAgainFromItsEnd) {
  Start({Gunship(Vector(0, 0, 300)), Corner("p1", Vector(600, 0, 300), "p2"), Corner("p2", Vector(0, 0, 300), "")});
  CApache *gunship = First<CApache>("monster_apache_blackop");
  gunship->HuntThink();
  EXPECT_EQ(gunship->m_hGoalEnt.Get(), Named("p1")->edict());
  gunship->m_hGoalEnt = Named("p2");
  gunship->m_posDesired = Named("p2")->pev->origin;
  gunship->HuntThink();
  EXPECT_EQ(gunship->m_hGoalEnt.Get(), nullptr);
  gunship->HuntThink();
  EXPECT_EQ(gunship->m_hGoalEnt.Get(), Named("p1")->edict());
}

// On the player's side, he faces a living target and walks up to it by
// turns; with none he idles as any monster does.
TEST_F(KxModCreatureTest, ATorchSoldierFollowsAndFacesALivingTarget) {
  StartWithPlayer({At("monster_human_torch", Vector(0, 0, 8))});
  CBaseMonster *torch = First("monster_human_torch");
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  EXPECT_EQ(torch->Classify(), CLASS_PLAYER_ALLY);
  EXPECT_EQ(torch->IRelationship(player), R_ALLY);
  EXPECT_STREQ(torch->GetSchedule()->pName, "IdleStand");
  torch->m_hTargetEnt = player;
  EXPECT_STREQ(torch->GetSchedule()->pName, "FaceTarget");
  const Schedule_t *follow = torch->GetScheduleOfType(SCHEDULE_TARGET_CHASE);
  EXPECT_STREQ(follow->pName, "Follow");
  EXPECT_EQ(follow->pTasklist[0].iTask, TASK_MOVE_TO_TARGET_RANGE);
  EXPECT_EQ(follow->pTasklist[0].flData, 128);
}

// A hit from a player who does not look straight at him (dot 0.96 or less)
// makes him suspicious, a second provokes him; one who looks straight at
// him provokes him at once.
TEST_F(KxModCreatureTest, ATorchSoldierIsProvokedByALookOrASecondHit) {
  console.set("sk_hgrunt_health1", "50");
  StartWithPlayer({At("monster_human_torch", Vector(0, 0, 8), {{"targetname", "a"}}),
                   At("monster_human_torch", Vector(0, 300, 8), {{"targetname", "b"}}),
                   At("monster_human_torch", Vector(0, -300, 8), {{"targetname", "c"}, {"m_iPlayerReact", "1"}})});
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  player->pev->origin = Vector(-200, 0, 8);
  CBaseMonster *a = Named("a")->MyMonsterPointer();
  CBaseMonster *b = Named("b")->MyMonsterPointer();
  const float asideYaw = std::acos(0.96f) * 180 / 3.14159265f + 0.5f;  // just outside the cone
  player->pev->v_angle = Vector(-30, asideYaw, 0);                        // pitch plays no part
  a->TakeDamage(player->pev, player->pev, 10, DMG_BULLET);
  EXPECT_FLOAT_EQ(a->pev->health, 40);
  EXPECT_FALSE(a->HasMemory(MEM_PROVOKED));
  a->TakeDamage(player->pev, player->pev, 10, DMG_BULLET);
  EXPECT_TRUE(a->HasMemory(MEM_PROVOKED));

  player->pev->origin = Vector(0, 100, 8);
  player->pev->v_angle = Vector(0, 90, 0);  // straight at b
  b->TakeDamage(player->pev, player->pev, 10, DMG_BULLET);
  EXPECT_TRUE(b->HasMemory(MEM_PROVOKED));

  // A reaction the map sets changes nothing of his.
  CBaseMonster *c = Named("c")->MyMonsterPointer();
  player->pev->v_angle = Vector(0, -90, 0);  // straight at c
  c->TakeDamage(player->pev, player->pev, 10, DMG_BULLET);
  EXPECT_TRUE(c->HasMemory(MEM_PROVOKED));
}

// Event 20 lights the blue flame from attachment 4 to 3 and its orange
// light; a surface at the torch's tip gets sparks, a scorch and a splash;
// event 21 puts it out, and so does his death or his removal.
TEST_F(KxModCreatureTest, ATorchSoldiersFlameAndItsEnd) {
  Start({At("monster_human_torch", Vector(0, 0, 8), {{"targetname", "t"}}),
         At("monster_human_torch", Vector(300, 300, 8), {{"targetname", "u"}})});
  host.worldBoxes.push_back({Vector(42, -64, 0), Vector(64, 64, 128)});  // 2 units past the tip
  CBaseMonster *torch = Named("t")->MyMonsterPointer();
  torch->pev->angles = Vector(0, 0, 0);
  messages.messages.clear();
  Event(torch, 20);
  CBaseEntity *beam = First<CBaseEntity>("beam");
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->pev->sequence >> 12, 4) << "starts at attachment 4";
  EXPECT_EQ(beam->pev->skin >> 12, 3) << "ends at attachment 3";
  EXPECT_EQ(beam->pev->rendercolor, Vector(24, 121, 239));

  const auto lights = Effects("dynamic light");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].integer("x"), 40);
  EXPECT_GE(lights[0].integer("radius"), 4);
  EXPECT_LE(lights[0].integer("radius"), 16);
  EXPECT_EQ(lights[0].integer("r"), 251);
  EXPECT_EQ(lights[0].integer("g"), 68);
  EXPECT_EQ(lights[0].integer("b"), 36);
  EXPECT_EQ(lights[0].integer("life"), 1);
  EXPECT_EQ(lights[0].integer("decay"), 0);
  const auto glows = Effects("entity light");
  ASSERT_EQ(glows.size(), 1u);
  EXPECT_EQ(glows[0].integer("entity"), torch->entindex() + 0x3000);
  const auto splashes = Effects("streak splash");
  ASSERT_EQ(splashes.size(), 1u);
  EXPECT_EQ(splashes[0].integer("color"), 10);
  EXPECT_EQ(splashes[0].integer("count"), 40);
  EXPECT_EQ(splashes[0].integer("speed"), 25);
  EXPECT_EQ(splashes[0].integer("random"), 50);

  Event(torch, 21);
  EXPECT_EQ(Count("beam"), 0);

  Event(torch, 20);
  EXPECT_EQ(Count("beam"), 1);
  torch->Killed(torch->pev, GIB_NEVER);
  EXPECT_EQ(Count("beam"), 0) << "out when he dies";

  CBaseMonster *other = Named("u")->MyMonsterPointer();
  Event(other, 20);
  EXPECT_EQ(Count("beam"), 1);
  UTIL_Remove(other);
  EXPECT_EQ(Count("beam"), 0) << "out when he is removed";
}

// He drops the modification's pistol; his rope lets down a torch soldier it
// precached.
TEST_F(KxModCreatureTest, ATorchSoldiersPistolAndRope) {
  Start({At("monster_human_torch", Vector(0, 0, 8))});
  factories["weapon_eagel"] = weapon_eagel;
  CBaseMonster *torch = First("monster_human_torch");
  torch->GibMonster();
  EXPECT_EQ(Count("weapon_eagel"), 1);

  Level({At("monster_torch_repel", Vector(300, 0, 200), {{"targetname", "rope"}})});
  EXPECT_TRUE(WasPrecached("models/hgrunt_torch.mdl"));
  Named("rope")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  CBaseMonster *dropped = First("monster_human_torch");
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->pev->movetype, MOVETYPE_FLY);
}

// His own animation table: a shot only with the pistol, the second attacks
// the model's own (he has no grenades) and turning at the common speed; the
// rest the soldier's. His reload sounds a sample he precached.
TEST_F(KxModCreatureTest, ATorchSoldiersAnimationsAreHisOwn) {
  struct Case {
    const char *weapons;
    Activity activity;
    const char *sequence;  // null: none, told on the console
    float yawSpeed;
  };
  const Case cases[] = {
      {"1", ACT_RANGE_ATTACK1, "standing_mp5", 120}, {"2", ACT_RANGE_ATTACK1, nullptr, 0},
      {"1", ACT_RANGE_ATTACK2, "throw", 90},         {"1", ACT_MELEE_ATTACK2, "swing", 90},
      {"1", ACT_WALK, "walk", 180},                  {"1", ACT_IDLE, "idle", 150},
  };
  console.set("sk_hgrunt_health1", "50");  // not limping
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.weapons) + " / " + std::to_string(c.activity));
    Level({At("monster_human_torch", Vector(0, 0, 8), {{"weapons", c.weapons}})});
    CHGrunt *torch = First<CHGrunt>("monster_human_torch");
    ASSERT_NE(torch, nullptr);
    torch->m_fStanding = 1;
    torch->pev->yaw_speed = 0;
    host.clearAlerts();
    torch->SetActivity(c.activity);
    if (c.sequence) {
      EXPECT_EQ(torch->pev->sequence, torch->LookupSequence(c.sequence));
      EXPECT_FLOAT_EQ(torch->pev->yaw_speed, c.yawSpeed);
    } else {
      EXPECT_EQ(torch->pev->sequence, 0);
      EXPECT_EQ(AlertCount("monster_human_torch has no sequence for act:" + std::to_string(c.activity) + "\n"), 1);
    }
  }
  CBaseMonster *torch = First("monster_human_torch");
  torch->m_cAmmoLoaded = 0;
  messages.sounds.clear();
  Event(torch, 2);
  EXPECT_EQ(torch->m_cAmmoLoaded, 17);
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].sample, "hgrunt/gr_reload1.wav");
  EXPECT_TRUE(host.isPrecachedSound("hgrunt/gr_reload1.wav"));
}

// A corpse lies in its pose; a pose the table lacks is reported and lies in
// the model's first sequence.
TEST_F(KxModCreatureTest, ATorchSoldiersCorpseLiesInAPoseItHas) {
  Start({At("monster_htorch_dead", Vector(0, 0, 8), {{"pose", "1"}, {"body", "1"}, {"targetname", "side"}}),
         At("monster_htorch_dead", Vector(100, 0, 8), {{"pose", "9"}, {"targetname", "bad"}})});
  CBaseMonster *side = Named("side")->MyMonsterPointer();
  EXPECT_EQ(side->pev->sequence, side->LookupSequence("deadside"));
  EXPECT_EQ(side->GetBodygroup(2), 2) << "no gun";
  EXPECT_EQ(side->Classify(), CLASS_PLAYER_ALLY);
  EXPECT_EQ(Named("bad")->pev->sequence, 0);
  EXPECT_EQ(AlertCount("Dead htorch with bad pose\n"), 1);
}

// The soldier's schedules he shares lose the second attacks' interrupts.
TEST_F(KxModCreatureTest, ATorchSoldiersSchedulesIgnoreSecondAttacks) {
  Start({At("monster_human_torch", Vector(0, 0, 8))});
  CBaseMonster *torch = First("monster_human_torch");
  const std::pair<const char *, int> kMasks[] = {{"Torch Fail", 3072},       {"Torch Combat Fail", 1024},
                                                 {"TorchEstablishLineOfFire", 1248256}, {"Combat Face", 1115136},
                                                 {"TorchWaitInCover", 199680}, {"Torch Sweep", 198400},
                                                 {"Follow", 230144},         {"FaceTarget", 268665600},
                                                 {"IdleStand", 492288}};
  for (const auto &[name, mask] : kMasks) {
    const Schedule_t *schedule = torch->ScheduleFromName(name);
    ASSERT_NE(schedule, nullptr) << name;
    EXPECT_EQ(schedule->iInterruptMask, mask) << name;
  }
  EXPECT_EQ(torch->ScheduleFromName("GruntEstablishLineOfFire"), nullptr);
}

// Each guard by its own model and health (the map's when it gives one);
// each corpse by its own model and health.
TEST_F(KxModCreatureTest, EachSuitedGuardAndCorpseByItsOwnModelAndHealth) {
  console.set("sk_zazezu_suit_health1", "40");
  console.set("sk_barniel_health1", "45");
  console.set("sk_kate_health1", "55");
  const struct {
    const char *classname;
    const char *model;
    float health;
  } kGuards[] = {
      {"monster_zazezu_suit", "models/zazezu_suit.mdl", 40},   {"monster_barniel", "models/barniel.mdl", 45},
      {"monster_kate", "models/kate.mdl", 55},
      {"monster_zazezu_dead_suit", "models/zazezu_suit.mdl", 40},
      {"monster_barniel_dead", "models/barniel.mdl", 8},       {"monster_kate_dead", "models/kate.mdl", 8},
  };
  for (const auto &guard : kGuards) {
    SCOPED_TRACE(guard.classname);
    Level({At(guard.classname, Vector(0, 0, 8)), At(guard.classname, Vector(200, 0, 8), {{"health", "99"}})});
    CBaseMonster *plain = First(guard.classname);
    EXPECT_STREQ(STRING(plain->pev->model), guard.model);
    EXPECT_EQ(plain->Classify(), CLASS_PLAYER_ALLY);
    const bool corpse = std::string(guard.classname).find("dead") != std::string::npos;
    // A corpse starts at half what it is given (it is not alive).
    EXPECT_FLOAT_EQ(plain->pev->health, corpse ? guard.health / 2 : guard.health);
    if (!corpse) {
      EXPECT_FLOAT_EQ(Last<CBaseMonster>(guard.classname)->pev->health, 99);
    }
  }
}

// Shot by a player who does not face him, a guard says he was shot and grows
// suspicious; the next shot makes him mad. Barniel says so in the BN set but
// calls out in the BA one; a voice from the map names the sentence when the
// name fits.
TEST_F(KxModCreatureTest, ASuitedGuardGrowsSuspiciousThenMad) {
  StartWithPlayer({At("monster_barniel", Vector(0, 0, 8), {{"targetname", "barniel"}}),
                   At("monster_zazezu_suit", Vector(0, 300, 8), {{"targetname", "suit"}, {"SpeakAs", "GUARD"}}),
                   At("monster_kate", Vector(0, -300, 8), {{"targetname", "long"}, {"SpeakAs", std::string(28, 'G')}}),
                   At("monster_headcrab", Vector(1500, 0, 8))});
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  player->pev->origin = Vector(-200, 0, 8);
  player->pev->v_angle = Vector(0, 90, 0);  // looking aside
  CBaseMonster *barniel = Named("barniel")->MyMonsterPointer();
  Said();
  CTalkMonster::g_talkWaitTime = 0;
  barniel->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(Said(), std::vector<std::string>{"BN_SHOT"});
  EXPECT_FALSE(barniel->HasMemory(MEM_PROVOKED));
  barniel->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(Said(), std::vector<std::string>{"BN_MAD"});
  EXPECT_TRUE(barniel->HasMemory(MEM_PROVOKED));

  barniel->m_hEnemy = First("monster_headcrab");
  CTalkMonster::g_talkWaitTime = 0;
  barniel->AlertSound();
  EXPECT_EQ(Said(), std::vector<std::string>{"BA_ATTACK"});

  CBaseMonster *suit = Named("suit")->MyMonsterPointer();
  suit->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(Said(), std::vector<std::string>{"GUARD_SHOT"});
  // A voice too long to name a sentence within the name's bounds: her own.
  CBaseMonster *kate = Named("long")->MyMonsterPointer();
  kate->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(Said(), std::vector<std::string>{"BN_SHOT"});
}

// The helmet turns a bullet of 20 or less into a ricochet and takes 20 off a
// harder one, either counting as a head hit (3 times); the vest halves
// bullets.
TEST_F(KxModCreatureTest, ASuitedGuardsHelmetAndVest) {
  console.set("sk_kate_health1", "100");
  for (const char *part : {"sk_monster_chest1", "sk_monster_stomach1", "sk_monster_arm1"}) console.set(part, "1");
  Start({At("monster_kate", Vector(0, 0, 8))});
  CBaseMonster *kate = First("monster_kate");
  const struct {
    int hitGroup;
    float damage;
    float lost;
  } kHits[] = {{10, 15, 0.03f}, {10, 30, 30}, {2, 20, 10}, {3, 20, 10}, {4, 20, 20}};
  for (const auto &hit : kHits) {
    SCOPED_TRACE(hit.hitGroup);
    kate->pev->health = 100;
    TraceResult tr{};
    tr.hit_group = hit.hitGroup;
    tr.end_position = kate->pev->origin;
    ClearMultiDamage();
    kate->TraceAttack(VARS(INDEXENT(0)), hit.damage, Vector(1, 0, 0), &tr, DMG_BULLET);
    if (hit.hitGroup == 10) {
      EXPECT_EQ(tr.hit_group, HITGROUP_HEAD);
    }
    ApplyMultiDamage(VARS(INDEXENT(0)), VARS(INDEXENT(0)));
    EXPECT_NEAR(100 - kate->pev->health, hit.lost, 1e-4f);
  }
}

// Frags on the map arm a guard with the magnum, which he fires and drops;
// without them the 9 mm pistol. The suited guard's shot lights his muzzle
// besides the light every shot gives.
TEST_F(KxModCreatureTest, ASuitedGuardsMagnumOrPistolByHisFrags) {
  Start({At("monster_zazezu_suit", Vector(0, 0, 8), {{"frags", "1"}, {"targetname", "magnum"}}),
         At("monster_barniel", Vector(0, 300, 8), {{"targetname", "pistol"}}),
         At("monster_headcrab", Vector(200, 0, 8))});
  CBaseMonster *magnum = Named("magnum")->MyMonsterPointer();
  CBaseMonster *pistol = Named("pistol")->MyMonsterPointer();
  magnum->m_hEnemy = First("monster_headcrab");
  pistol->m_hEnemy = First("monster_headcrab");
  messages.sounds.clear();
  messages.messages.clear();
  Event(magnum, 3);
  EXPECT_EQ(Heard("weapons/357_shot"), 1);
  EXPECT_EQ(Lights(), 2) << "every shot's, and the suited guard's own";
  Event(pistol, 3);
  EXPECT_EQ(Heard("barniel/bn_attack2.wav"), 1);
  EXPECT_EQ(Lights(), 3) << "no light of his own for Barniel";
  magnum->Killed(magnum->pev, GIB_NEVER);
  pistol->Killed(pistol->pev, GIB_NEVER);
  EXPECT_EQ(Count("weapon_357"), 1);
  EXPECT_EQ(Count("weapon_9mmhandgun"), 1);
}

// --- black-ops soldiers ----------------------------------------------------------------

// His health, model and kick are the black-ops soldier's own skill values,
// never the human soldier's; the map's model and health come first.
TEST_F(KxModCreatureTest, ABlackOpsSoldierFightsByHisOwnSkillValues) {
  console.set("sk_hgrunt_blackop_health1", "70");
  console.set("sk_hgrunt_blackop_kick1", "17");
  Level({At("monster_blackop", Vector(0, 0, 8), {{"targetname", "bo"}}),
         At("monster_blackop", Vector(0, 300, 8), {{"model", "models/custom.mdl"}, {"health", "30"}}),
         At("monster_headcrab", Vector(40, 0, 8))});
  CBaseMonster *soldier = Named("bo")->MyMonsterPointer();
  EXPECT_STREQ(STRING(soldier->pev->model), "models/blackop.mdl");
  EXPECT_FLOAT_EQ(soldier->pev->health, 70) << "not sk_hgrunt_health (50)";
  EXPECT_EQ(soldier->Classify(), CLASS_HUMAN_MILITARY);
  CBaseMonster *mapped = Last<CBaseMonster>("monster_blackop");
  EXPECT_STREQ(STRING(mapped->pev->model), "models/custom.mdl");
  EXPECT_FLOAT_EQ(mapped->pev->health, 30);

  CBaseEntity *victim = First("monster_headcrab");
  victim->pev->health = 100;
  soldier->pev->angles = Vector(0, 0, 0);
  Event(soldier, 3);  // the kick
  EXPECT_FLOAT_EQ(victim->pev->health, 83);
}

// Black-ops soldiers ask and answer among themselves: a human soldier never
// answers their question, and theirs stays open for one of them.
TEST_F(KxModCreatureTest, BlackOpsSoldiersAnswerOnlyEachOther) {
  Level({At("monster_blackop", Vector(0, 0, 8)), At("monster_human_grunt", Vector(0, 300, 8))});
  CBaseMonster *blackop = First("monster_blackop");
  CBaseMonster *grunt = First("monster_human_grunt");
  const std::vector<std::string> kAnswers = {"HG_CLEAR", "HG_ANSWER"};
  const auto isAnswer = [&kAnswers](const std::string &group) {
    return std::find(kAnswers.begin(), kAnswers.end(), group) != kAnswers.end();
  };
  // The next thing a soldier says, when he is let speak.
  const auto nextSaid = [this](CBaseMonster *soldier) {
    for (int i = 0; i < 100; ++i) {
      CTalkMonster::g_talkWaitTime = 0;
      soldier->IdleSound();
      const std::vector<std::string> said = Said();
      if (!said.empty()) return said.front();
    }
    return std::string();
  };
  // Whatever an earlier level left open among the human soldiers is closed
  // once one of them answers or idles.
  std::string said = nextSaid(grunt);
  for (int i = 0; i < 20 && said != "HG_IDLE" && !isAnswer(said); ++i) said = nextSaid(grunt);
  ASSERT_TRUE(said == "HG_IDLE" || isAnswer(said)) << said;
  std::string asked = nextSaid(blackop);
  for (int i = 0; i < 20 && asked != "HG_CHECK" && asked != "HG_QUEST"; ++i) asked = nextSaid(blackop);
  ASSERT_TRUE(asked == "HG_CHECK" || asked == "HG_QUEST") << asked;

  EXPECT_FALSE(isAnswer(nextSaid(grunt))) << "a human soldier does not answer";
  EXPECT_EQ(nextSaid(blackop), asked == "HG_CHECK" ? "HG_CLEAR" : "HG_ANSWER");
}

// The leader of a black-ops squad reports the enemy it meets; a human
// soldiers' leader does not.
TEST_F(KxModCreatureTest, ABlackOpsLeaderReportsTheEnemyHisSquadMeets) {
  for (const char *soldier : {"monster_human_grunt", "monster_blackop"}) {
    SCOPED_TRACE(soldier);
    host.forgetLevel();
    host.clearAlerts();
    StartWithPlayer({At(soldier, Vector(-300, -50, 8), {{"model", "models/hgrunt.mdl"}}),
                     At(soldier, Vector(-300, 50, 8), {{"model", "models/hgrunt.mdl"}})});
    CBaseEntity *player = UTIL_PlayerByIndex(1);
    player->pev->flags |= FL_GODMODE;
    UTIL_SetOrigin(player->pev, Vector(300, 0, 37));
    auto *leader = First<CSquadMonster>(soldier);
    for (int frame = 0; frame < 40 && leader->m_MonsterState != MS_COMBAT; ++frame) RunFrame();
    ASSERT_TRUE(leader->InSquad());
    ASSERT_EQ(leader->m_MonsterState, MS_COMBAT);
    EXPECT_EQ(AlertCount("leader spotted player!\n"), std::string(soldier) == "monster_blackop" ? 1 : 0);
  }
}

// His rope precaches the black-ops soldier and lets one down.
TEST_F(KxModCreatureTest, ABlackOpsRopeLetsDownAPrecachedBlackOpsSoldier) {
  Level({At("monster_grunt_blackop", Vector(0, 0, 300), {{"targetname", "rope"}})});
  EXPECT_TRUE(WasPrecached("models/blackop.mdl"));
  Named("rope")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  CBaseMonster *soldier = First("monster_blackop");
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(soldier->pev->movetype, MOVETYPE_FLY);
  EXPECT_EQ(Count("monster_human_grunt"), 0);
}

// Falling, he drops his gun once and shows none; with spawn flag 1024 he
// keeps it in hand, dead or gibbed.
TEST_F(KxModCreatureTest, ABlackOpsSoldiersGunDropsOnceOrStaysInHand) {
  constexpr int kDropGun = 11;
  for (const bool keeps : {false, true}) {
    SCOPED_TRACE(keeps);
    Level({At("monster_blackop", Vector(0, 0, 8), {{"spawnflags", keeps ? "1024" : "0"}}),
           At("monster_blackop", Vector(0, 300, 8), {{"spawnflags", keeps ? "1024" : "0"}})});
    CBaseMonster *falling = First("monster_blackop");
    Event(falling, kDropGun);
    Event(falling, kDropGun);
    EXPECT_EQ(Count("weapon_9mmAR"), keeps ? 0 : 1);
    EXPECT_EQ(falling->GetBodygroup(2), keeps ? 0 : 2);
    Last<CBaseMonster>("monster_blackop")->GibMonster();
    EXPECT_EQ(Count("weapon_9mmAR"), keeps ? 0 : 2);
  }
}

// His body lies where the map puts it, in mid-air too, with its pose and
// the dead soldier's dress; it keeps the health it was given.
TEST_F(KxModCreatureTest, ABlackOpsBodyStaysWhereTheMapPutsIt) {
  Start({At("monster_blackop_dead", Vector(0, 0, 200), {{"pose", "1"}, {"body", "5"}}),
         At("monster_blackop_dead", Vector(300, 0, 8), {{"pose", "7"}})});
  for (int frame = 0; frame < 20; ++frame) RunFrame();
  CBaseMonster *body = First("monster_blackop_dead");
  EXPECT_EQ(body->pev->origin, Vector(0, 0, 200));
  EXPECT_STREQ(STRING(body->pev->model), "models/blackop.mdl");
  EXPECT_EQ(body->pev->sequence, body->LookupSequence("deadside"));
  EXPECT_EQ(body->pev->skin, 1);
  EXPECT_EQ(body->GetBodygroup(1), 3);
  EXPECT_FLOAT_EQ(body->pev->health, 8);
  EXPECT_EQ(body->Classify(), CLASS_HUMAN_MILITARY);
  EXPECT_EQ(Last<CBaseMonster>("monster_blackop_dead")->pev->sequence, 0);
  EXPECT_EQ(AlertCount("Dead hgrunt with bad pose\n"), 1);
}

// --- scientists in suits ----------------------------------------------------------------

// Standing, seated or dead, each wears the suit's model; standing he takes
// his own skill health unless the map gives one, seated 50, dead his skill
// health and the suit whatever the map names.
TEST_F(KxModCreatureTest, EachScientistInSuitByItsModelAndHealth) {
  console.set("sk_scientist_suit_health1", "33");
  const struct {
    const char *classname;
    float health;  // a corpse starts at half what it is given (it is not alive)
    float mapHealth;
    const char *mapModel;
  } kScientists[] = {
      {"monster_scientist_suit", 33, 12, "models/custom.mdl"},
      {"monster_sitting_scientist_suit", 50, 50, "models/custom.mdl"},
      {"monster_scientist_dead_suit", 16.5f, 16.5f, "models/cleansuit_scientist.mdl"},
  };
  for (const auto &row : kScientists) {
    SCOPED_TRACE(row.classname);
    Level({At(row.classname, Vector(0, 0, 8)),
           At(row.classname, Vector(200, 0, 8), {{"health", "12"}, {"model", "models/custom.mdl"}})});
    CBaseMonster *plain = First(row.classname);
    EXPECT_STREQ(STRING(plain->pev->model), "models/cleansuit_scientist.mdl");
    EXPECT_FLOAT_EQ(plain->pev->health, row.health);
    EXPECT_EQ(plain->Classify(), CLASS_HUMAN_PASSIVE);
    CBaseMonster *mapped = Last<CBaseMonster>(row.classname);
    EXPECT_STREQ(STRING(mapped->pev->model), row.mapModel);
    EXPECT_FLOAT_EQ(mapped->pev->health, row.mapHealth);
  }
  Level({At("monster_scientist_suit", Vector(0, 0, 8)),
         At("monster_scientist_dead_suit", Vector(200, 0, 8), {{"body", "6"}, {"pose", "1"}})});
  EXPECT_EQ(First("monster_scientist_suit")->ISoundMask(), 39) << "combat, world, player and danger only";
  CBaseMonster *corpse = First("monster_scientist_dead_suit");
  EXPECT_EQ(corpse->pev->skin, 0) << "only body 2 wears the dark skin";
  EXPECT_EQ(corpse->pev->sequence, corpse->LookupSequence("lying_on_stomach"));
}

// His voice follows the body value the map gives (its remainder by 3), before
// body -1 takes a random head; only body 2 wears the dark skin.
TEST_F(KxModCreatureTest, AScientistInSuitSpeaksAndDressesByHisBody) {
  const struct {
    int body;
    int pitch;
    int skin;
  } kBodies[] = {{-1, 105, 1}, {0, 105, 0}, {1, 100, 0}, {2, 95, 1}, {3, 105, 0}, {6, 105, 0}};
  for (const char *classname : {"monster_scientist_suit", "monster_sitting_scientist_suit"}) {
    for (const auto &row : kBodies) {
      SCOPED_TRACE(std::string(classname) + " body " + std::to_string(row.body));
      Level({});
      edict_t *e = host.createNamedEntity(classname);
      ASSERT_NE(e, nullptr);
      e->v.body = row.body;
      host.scriptedLongs = {2};  // the random head of body -1
      ASSERT_EQ(host.game().DispatchSpawn(e), 0);
      host.scriptedLongs.clear();
      auto *scientist = static_cast<CTalkMonster *>(CBaseEntity::Instance(e));
      EXPECT_EQ(scientist->m_voicePitch, row.pitch);
      EXPECT_EQ(scientist->pev->body, row.body == -1 ? 2 : row.body);
      EXPECT_EQ(scientist->pev->skin, row.skin);
    }
  }
}

// Following a player hurt to half his health or less, he comes to him and
// gives him "sk_scientist_heal"; then not again for 60 seconds.
TEST_F(KxModCreatureTest, AScientistInSuitHealsThePlayerHeFollowsOnceAMinute) {
  console.set("sk_scientist_heal1", "25");
  StartWithPlayer({At("monster_scientist_suit", Vector(0, 0, 8))});
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  UTIL_SetOrigin(player->pev, Vector(120, 0, 37));
  player->pev->health = 40;
  player->pev->max_health = 100;
  auto *scientist = First<CTalkMonster>("monster_scientist_suit");
  for (int frame = 0; frame < 10; ++frame) RunFrame();
  scientist->StartFollowing(player);
  const auto healedWithin = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      RunFrame();
      if (player->pev->health != 40) return true;
    }
    return false;
  };
  ASSERT_TRUE(healedWithin(100));
  EXPECT_FLOAT_EQ(player->pev->health, 65);
  player->pev->health = 40;
  EXPECT_FALSE(healedWithin(300)) << "30 seconds later";
  EXPECT_TRUE(healedWithin(400)) << "a minute after the first";
}

// Seated, he asks a scientist near him a question, who answers 3 to 4
// seconds later when the sequence he sits in ends.
TEST_F(KxModCreatureTest, ASeatedScientistInSuitAsksAndIsAnswered) {
  StartWithPlayer({At("monster_sitting_scientist_suit", Vector(0, 0, 8)),
                   At("monster_sitting_scientist", Vector(100, 0, 8))});
  UTIL_SetOrigin(UTIL_PlayerByIndex(1)->pev, Vector(1200, 1200, 37));
  auto *asking = First<CSittingScientist>("monster_sitting_scientist_suit");
  auto *answering = First<CSittingScientist>("monster_sitting_scientist");
  for (int i = 0; i < 50 && answering->m_flResponseDelay == 0; ++i) {
    CTalkMonster::g_talkWaitTime = 0;
    Said();
    asking->FIdleSpeak();
  }
  ASSERT_NE(answering->m_flResponseDelay, 0);
  EXPECT_EQ(Said(), std::vector<std::string>{"SC_PQUEST"});
  const float asked = gpGlobals->time;
  EXPECT_GE(answering->m_flResponseDelay - asked, 3);
  EXPECT_LE(answering->m_flResponseDelay - asked, 4);
  float answered = 0;
  for (int frame = 0; frame < 100 && answered == 0; ++frame) {
    RunFrame();
    for (const std::string &group : Said())
      if (group == "SC_ANSWER") answered = gpGlobals->time;
  }
  EXPECT_GE(answered - asked, 3);
}

// His talk set-up puts the scientists first in the friend list every talker
// searches, for the rest of the game: a guard who limits a player's followers
// to one then keeps the scientist rather than the guard.
TEST_F(KxModCreatureTest, AScientistInSuitPutsScientistsFirstAmongEveryTalkersFriends) {
  const auto keptFollower = [this]() -> std::string {
    StartWithPlayer({At("monster_zazezu", Vector(0, 0, 8), {{"targetname", "caller"}}),
                     At("monster_zazezu", Vector(100, 0, 8)), At("monster_scientist", Vector(0, 100, 8))});
    CBaseEntity *player = UTIL_PlayerByIndex(1);
    auto *caller = static_cast<CTalkMonster *>(Named("caller")->MyMonsterPointer());
    auto *guard = Last<CTalkMonster>("monster_zazezu");
    auto *scientist = First<CTalkMonster>("monster_scientist");
    guard->StartFollowing(player);
    scientist->StartFollowing(player);
    caller->LimitFollowers(player, 1);
    std::string kept;
    for (CTalkMonster *follower : {guard, scientist})
      if (follower->IsFollowing()) kept += STRING(follower->pev->classname);
    host.forgetLevel();
    return kept;
  };
  EXPECT_EQ(keptFollower(), "monster_zazezu");
  Level({At("monster_scientist_suit", Vector(0, 0, 8))});
  const std::vector<std::string> friends(std::begin(CTalkMonster::m_szFriends),
                                         std::end(CTalkMonster::m_szFriends));
  EXPECT_EQ(friends, (std::vector<std::string>{"monster_scientist", "monster_sitting_scientist", "monster_zazezu",
                                               "monster_zazezu_suit", "monster_barniel"}));
  host.forgetLevel();
  EXPECT_EQ(keptFollower(), "monster_scientist") << "the next level still searches scientists first";
}

// --- saved games --------------------------------------------------------------------

// A black-ops soldier and the scientists in suits save under records of
// their own and come back with what they kept.
TEST_F(KxModCreatureTest, BlackOpsAndSuitedScientistsComeBackFromASavedGame) {
  StartWithPlayer({At("monster_blackop", Vector(0, 0, 8)), At("monster_scientist_suit", Vector(200, 0, 8)),
                   At("monster_sitting_scientist_suit", Vector(-200, 0, 8))});
  auto *soldier = First<CSquadMonster>("monster_blackop");
  auto *standing = First<CScientist>("monster_scientist_suit");
  auto *seated = First<CSittingScientist>("monster_sitting_scientist_suit");
  soldier->m_flLastEnemySightTime = gpGlobals->time - 2;
  standing->m_healTime = gpGlobals->time + 30;
  seated->m_healTime = gpGlobals->time + 20;
  seated->m_headTurn = -30;
  seated->m_flResponseDelay = gpGlobals->time + 3;
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  for (const char *record : {"CHGrunt_bo", "CScientist_suit", "CSittingScientist_suit"})
    EXPECT_NE(std::find(saved.tokens.begin(), saved.tokens.end(), record), saved.tokens.end()) << record;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  soldier = First<CSquadMonster>("monster_blackop");
  standing = First<CScientist>("monster_scientist_suit");
  seated = First<CSittingScientist>("monster_sitting_scientist_suit");
  ASSERT_TRUE(soldier && standing && seated);
  EXPECT_FLOAT_EQ(soldier->m_flLastEnemySightTime, gpGlobals->time - 2);
  EXPECT_FLOAT_EQ(standing->m_healTime, gpGlobals->time + 30);
  EXPECT_FLOAT_EQ(seated->m_healTime, gpGlobals->time + 20);
  EXPECT_EQ(seated->m_headTurn, -30);
  EXPECT_FLOAT_EQ(seated->m_flResponseDelay, gpGlobals->time + 3);
  for (int frame = 0; frame < 10; ++frame) RunFrame();
}

}  // namespace
