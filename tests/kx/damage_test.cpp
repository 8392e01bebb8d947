// Creatures of the framework under fire: their gibs chosen by blood colour
// and by the sub-models of the gib model, a creature's own gib model, the
// reaction to a player's hits, and the bone access of animated entities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "basemonster.h"
#include "gib.h"
#include "kx_fixture.h"
#include "studio_builder.h"

extern "C" void info_player_deathmatch(entvars_t *pev);

namespace {

class CKxCreature : public CBaseMonster {
 public:
  int kind = CLASS_NONE;
  int ownGibs = 0;
  int Classify() override { return kind; }
  int HasCustomGibs() override { return ownGibs; }
};

class KxDamageTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    for (const auto &[path, models] : std::vector<std::pair<std::string, int>>{
             {"models/hgibs.mdl", 6}, {"models/agibs.mdl", 4}, {"models/own_gibs.mdl", 3}}) {
      vt::host::StudioModelDesc desc;
      desc.body_parts.push_back({models, 1});
      host.addStudioModel(path, desc);
    }
    StartWithPlayer();
    for (const char *path : {"models/hgibs.mdl", "models/agibs.mdl", "models/own_gibs.mdl", "models/nothing.mdl"})
      g_engfuncs.precache_model(path);
  }
  void TearDown() override {
    console.set("violence_hgibs", "1");
    KxFixture::TearDown();
  }

  CKxCreature *Creature(int kind, int blood) {
    CKxCreature *creature = Make<CKxCreature>("test_creature", "victim");
    creature->kind = kind;
    creature->m_bloodColor = blood;
    creature->pev->health = -40;
    creature->pev->flags |= FL_MONSTER;
    creature->pev->takedamage = DAMAGE_YES;
    UTIL_SetSize(creature->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    return creature;
  }

  struct Gib {
    std::string model;
    int body;
  };
  std::vector<Gib> Gibs() {
    std::vector<Gib> gibs;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "gib"); e; e = UTIL_FindEntityByClassname(e, "gib"))
      gibs.push_back({STRING(e->pev->model), e->pev->body});
    return gibs;
  }
};

// Blood colour decides human or alien gibs; a creature's own model is thrown
// with human numbering from its own sub-models.
TEST_F(KxDamageTest, GibsFollowTheBloodColourAndTheSubModelsOfTheirModel) {
  struct Case {
    int kind, blood;
    bool ownModel;
    const char *model;
    bool head;
    std::set<int> bodies;
  };
  const Case cases[] = {
      {CLASS_HUMAN_MILITARY, BLOOD_COLOR_RED, false, "models/hgibs.mdl", true, {1, 2, 3, 4, 5}},
      {CLASS_HUMAN_MILITARY, 195, false, "models/agibs.mdl", false, {0, 1, 2, 3}},  // a yellow-blooded "human"
      {CLASS_ALIEN_MONSTER, BLOOD_COLOR_RED, false, "models/hgibs.mdl", true, {1, 2, 3, 4, 5}},
      {CLASS_ALIEN_MONSTER, BLOOD_COLOR_RED, true, "models/own_gibs.mdl", true, {1, 2}},
  };
  for (const Case &c : cases) {
    CKxCreature *victim = Creature(c.kind, c.blood);
    if (c.ownModel) victim->ownGibs = host.allocString("models/own_gibs.mdl");
    for (int round = 0; round < 5; ++round) {
      victim->GibMonster();
      EXPECT_EQ(victim->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
      victim->SetThink(nullptr);  // kept for the next round
      int heads = 0;
      for (const Gib &gib : Gibs()) {
        EXPECT_EQ(gib.model, c.model);
        if (gib.body == 0 && c.head && heads == 0) {
          ++heads;
          continue;
        }
        EXPECT_TRUE(c.bodies.count(gib.body)) << c.model << " body " << gib.body;
      }
      EXPECT_EQ(Gibs().size(), c.head ? 5u : 4u);
      EXPECT_EQ(heads, c.head ? 1 : 0);
      int triggers = 0;  // the head flies trigger-solid; the pieces get boxes
      for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "gib"); e; e = UTIL_FindEntityByClassname(e, "gib"))
        triggers += e->pev->solid == SOLID_TRIGGER;
      EXPECT_EQ(triggers, c.head ? 1 : 0);
      host.runFrame(0.1f);
      for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "gib"); e; e = UTIL_FindEntityByClassname(e, "gib"))
        UTIL_Remove(e);
      host.runFrame(0.1f);
    }
  }
}

TEST_F(KxDamageTest, MachinesAndBloodlessCreaturesFadeAndAnOwnModelCountsAsGibbedEvenWhenHidden) {
  for (const auto &[kind, blood] : std::vector<std::pair<int, int>>{{CLASS_MACHINE, BLOOD_COLOR_RED},
                                                                    {CLASS_ALIEN_MONSTER, DONT_BLEED}}) {
    CKxCreature *victim = Creature(kind, blood);
    victim->GibMonster();
    EXPECT_TRUE(Gibs().empty());
    EXPECT_EQ(victim->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut)) << kind;
  }
  console.set("violence_hgibs", "0");
  CKxCreature *own = Creature(CLASS_ALIEN_MONSTER, BLOOD_COLOR_RED);
  own->ownGibs = host.allocString("models/own_gibs.mdl");
  own->GibMonster();
  EXPECT_TRUE(Gibs().empty());
  EXPECT_EQ(own->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
}

TEST_F(KxDamageTest, RandomGibsOfAModelWithoutDataAreOneStillGib) {
  CKxCreature *victim = Creature(CLASS_HUMAN_MILITARY, BLOOD_COLOR_RED);
  g_vecAttackDir = Vector(1, 0, 0);
  CGib::SpawnRandomGibs(victim->pev, 4, 1, "models/nothing.mdl");
  ASSERT_EQ(Gibs().size(), 1u);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "gib")->pev->velocity, Vector(0, 0, 0));
}

// Reaction 3: a hit from behind only makes the creature suspicious, a second
// hit or one from a player facing it provokes; reaction 2 provokes at once.
TEST_F(KxDamageTest, APlayersHitsProvokeByTheCreaturesReaction) {
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  UTIL_SetOrigin(player->pev, Vector(0, 0, 0));
  struct Case {
    int react;
    Vector view;  // the player's view: +x faces the creature
    int hits;
    bool provoked;
  };
  for (const Case &c : {Case{3, Vector(0, 180, 0), 1, false}, Case{3, Vector(0, 180, 0), 2, true},
                        Case{3, Vector(0, 0, 0), 1, true}, Case{2, Vector(0, 180, 0), 1, true},
                        Case{0, Vector(0, 0, 0), 2, false}}) {
    CKxCreature *creature = Creature(CLASS_ALIEN_MONSTER, 195);
    creature->pev->health = 1000;
    creature->m_iPlayerReact = c.react;
    UTIL_SetOrigin(creature->pev, Vector(200, 0, 0));
    player->pev->v_angle = c.view;
    for (int i = 0; i < c.hits; ++i) creature->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
    EXPECT_EQ(creature->HasMemory(MEM_PROVOKED) != 0, c.provoked) << c.react << " " << c.hits;
    UTIL_Remove(creature);
  }
}

// In a multiplayer game a creature's death scores for the player who killed
// it, or for the player who owns what killed it; a creature's kill, a kill
// that gibs and a single player's kill score nothing.
TEST_F(KxDamageTest, AKillScoresForItsPlayerOnlyInAMultiplayerGame) {
  for (const bool multiplayer : {true, false}) {
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
    console.set("deathmatch", multiplayer ? "1" : "0");
    factories["info_player_deathmatch"] = info_player_deathmatch;
    StartWithPlayer({{{"classname", "info_player_deathmatch"}, {"origin", "0 0 -1000"}}});
    ASSERT_EQ(g_pGameRules->IsMultiplayer() != 0, multiplayer);
    g_engfuncs.precache_model("models/agibs.mdl");
    CBaseEntity *player = UTIL_PlayerByIndex(1);
    CBaseEntity *grenade = Make<CBaseEntity>("grenade");
    grenade->pev->owner = player->edict();
    CKxCreature *other = Creature(CLASS_ALIEN_MONSTER, 195);
    const struct {
      const char *what;
      CBaseEntity *attacker;
      int gib;
      int scored;
    } cases[] = {{"the player's", player, GIB_NEVER, 1},
                 {"his grenade's", grenade, GIB_NEVER, 1},
                 {"a creature's", other, GIB_NEVER, 0},
                 {"a gibbing", player, GIB_ALWAYS, 0}};
    for (const auto &c : cases) {
      CKxCreature *victim = Creature(CLASS_ALIEN_MONSTER, 195);
      const float before = player->pev->frags;
      victim->Killed(c.attacker->pev, c.gib);
      EXPECT_EQ(player->pev->frags - before, multiplayer ? c.scored : 0) << c.what << " kill";
    }
  }
}

// Bone positions are written into the model data the engine holds, and only
// inside them: a bone table that claims more than the data hold is refused.
TEST_F(KxDamageTest, BonesAreReadAndWrittenOnlyInsideTheModelData) {
  vt::host::StudioModelDesc desc;
  desc.bones.resize(3);
  host.addStudioModel("models/boned.mdl", desc);
  g_engfuncs.precache_model("models/boned.mdl");
  auto *animated = Make<CBaseAnimating>("test_animated", "boned");
  EXPECT_EQ(animated->GetBoneCount(), 0);
  EXPECT_TRUE(host.hasAlert("Bad header in SetBones!\n"));

  g_engfuncs.set_model(animated->edict(), "models/boned.mdl");
  ASSERT_EQ(animated->GetBoneCount(), 3);
  const float positions[5][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
  const auto *model = static_cast<const uint8_t *>(host.studioModel("models/boned.mdl"));
  int32_t length;
  std::memcpy(&length, model + 72, 4);
  const std::vector<uint8_t> before(model, model + length);
  animated->SetBones(positions, 0);
  const auto *data = static_cast<const uint8_t *>(host.studioModel("models/boned.mdl"));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), data));
  animated->SetBones(positions, 5);
  int32_t boneIndex;
  std::memcpy(&boneIndex, data + 144, 4);
  for (int bone = 0; bone < 3; ++bone) {
    float written[3];
    std::memcpy(written, data + boneIndex + bone * 112 + 64, sizeof(written));
    EXPECT_EQ(written[0], positions[bone][0]);
    EXPECT_EQ(written[2], positions[bone][2]);
  }

  // A count past the model's end: nothing is read or written.
  std::vector<uint8_t> broken = vt::host::BuildStudioModel(desc);
  const int32_t tooMany = 1000;
  std::memcpy(broken.data() + 140, &tooMany, 4);
  host.addStudioModelBytes("models/broken.mdl", broken);
  g_engfuncs.precache_model("models/broken.mdl");
  g_engfuncs.set_model(animated->edict(), "models/broken.mdl");
  host.clearAlerts();
  EXPECT_EQ(animated->GetBoneCount(), 0);
  animated->SetBones(positions, 5);
  EXPECT_TRUE(host.hasAlert("Bad bone table in SetBones!\n"));
}

}  // namespace
