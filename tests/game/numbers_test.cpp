// Numbers that come from outside (map keys, saves, the console, client
// commands and user info) held inside the range of what stores them: a value
// beyond it, or not a number at all, takes a defined path.
#include <climits>
#include <cmath>
#include <functional>

#include "basemonster.h"
#include "graph_builder.h"
#include "player_fixture.h"
#include "skilldata.h"

extern "C" void info_node(entvars_t *pev);

namespace {

// A monster that hates players.
class CLookout : public CBaseMonster {
 public:
  int Classify() override { return CLASS_ALIEN_MONSTER; }
};

class NumbersTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    StartLevel(0);
    AddSpot("info_player_start", "0 0 0");
    player = Connect(1, "ann");
  }
  void TearDown() override {
    console.set("skill", "1");
    PlayerTest::TearDown();
  }

  // A key handed to an entity as the map hands it.
  template <class T>
  T *WithKey(T *entity, const char *key, const char *value) {
    KeyValueData kvd{STRING(entity->pev->classname), key, value, 0};
    host.game().DispatchKeyValue(entity->edict(), &kvd);
    return entity;
  }
  CBaseMonster *Monster() {
    CBaseMonster *monster = GetClassPtr(static_cast<CLookout *>(nullptr));
    monster->pev->classname = host.allocString("monster_lookout");
    return monster;
  }
  CNodeEnt *Node() {
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString("info_node");
    info_node(&e->v);
    return static_cast<CNodeEnt *>(CBaseEntity::Instance(e));
  }
  // Whether a monster 3000 units away, looking as far as a restored save
  // says, sees the player.
  int SeesFarPlayer(float distance) {
    CBaseMonster *monster = Monster();
    monster->pev->health = 10;
    monster->m_flFieldOfView = -1;
    monster->m_flDistLook = distance;
    monster->m_MonsterState = monster->m_IdealMonsterState = MS_IDLE;
    UTIL_SetOrigin(monster->pev, player->pev->origin - Vector(3000, 0, 0));  // facing the player
    monster->RunAI();
    return monster->m_pLink == player ? 1 : 0;  // what it saw
  }
  // The skill level the rules take from the console at a level's start.
  int SkillFrom(const char *value) {
    console.set("skill", value);
    delete g_pGameRules;
    g_pGameRules = InstallGameRules();
    return g_iSkillLevel;
  }

  CBasePlayer *player = nullptr;
};

TEST_F(NumbersTest, OutsideNumbersAreHeldInRange) {
  console.set("sv_cheats", "1");
  const struct {
    const char *what;
    std::function<int()> read;
    int expected;
  } cases[] = {
      {"monster key, too large", [&] { return WithKey(Monster(), "TriggerCondition", "99999999999")->m_iTriggerCondition; },
       INT_MAX},
      {"monster key, too small", [&] { return WithKey(Monster(), "TriggerCondition", "-99999999999")->m_iTriggerCondition; },
       INT_MIN},
      {"node hint type", [&] { return static_cast<int>(WithKey(Node(), "hinttype", "70000")->m_sHintType); }, SHRT_MAX},
      {"node hint activity", [&] { return static_cast<int>(WithKey(Node(), "activity", "-70000")->m_sHintActivity); },
       SHRT_MIN},
      {"restored look distance, huge", [&] { return SeesFarPlayer(1e30f); }, 1},
      {"restored look distance, not a number", [&] { return SeesFarPlayer(NAN); }, 0},
      {"restored look distance, hugely negative", [&] { return SeesFarPlayer(-1e30f); }, 0},
      {"skill, huge", [&] { return SkillFrom("1e30"); }, INT_MAX},
      {"skill, not a number", [&] { return SkillFrom("nan"); }, 0},
      {"fov, too large", [&] {
         host.clientCommand(1, "fov 99999999999");
         return player->m_iFOV;
       },
       INT_MAX},
      {"fov, too small", [&] {
         host.clientCommand(1, "fov -99999999999");
         return player->m_iFOV;
       },
       INT_MIN},
      {"auto weapon switch", [&] {
         host.setClientInfo(1, "cl_autowepswitch", "99999999999");
         return player->m_iAutoWeaponSwitch;
       },
       INT_MAX},
  };
  for (const auto &c : cases) EXPECT_EQ(c.read(), c.expected) << c.what;
}

}  // namespace
