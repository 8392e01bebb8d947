// Firing by name, delayed firing through "DelayedUse", kill targets and
// masters.
#include "toggle_fixture.h"

// Exercises the game's firing by target name inside a hosted game: uses made at once, uses carried
// by a temporary "DelayedUse" entity, kill targets, and masters that lock. The firing tests build
// entities with Make, fire, and then read what the recorders appended to the static gUses. A kill
// target placed in gWatched before firing lets a record tell whether the kill came before the use.
// Delayed cases advance the host in 0.1 s frames, because the carrier acts only when its think
// comes due. SetUp clears both statics, so records do not pass from one test to the next.
extern "C" void info_player_deathmatch(entvars_t *pev);

// Defined once for the whole test program: the header only declares these statics, and a second
// definition in another test file would fail to link.
std::vector<UseRecord> ToggleFixture::gUses;
CBaseEntity *ToggleFixture::gWatched;

namespace {

class DelayTest : public ToggleFixture {
 protected:
  explicit DelayTest(vt::host::HostConfig config = {}) : ToggleFixture(config) {}
  // The entity is always named "relay", which lets a kill target of that name hit the firer
  // itself. A null name leaves its field as the new entity had it.
  CBaseDelay *Firer(const char *target, const char *killtarget, float delay) {
    CBaseDelay *firer = Make<CBaseDelay>("trigger_relay", "relay");
    if (target) firer->pev->target = host.allocString(target);
    if (killtarget) firer->m_iszKillTarget = host.allocString(killtarget);
    firer->m_flDelay = delay;
    return firer;
  }
  CBaseEntity *DelayedUse() {
    for (int i = 1; i < host.globals().max_entities; ++i) {
      edict_t *e = host.edict(i);
      if (!e->free && FStrEq(STRING(e->v.classname), "DelayedUse")) return CBaseEntity::Instance(e);
    }
    return nullptr;
  }
  void RunSeconds(float seconds) {
    // Adding 0.5 rounds to whole frames: 1.9 s gives 19 and 0.2 s gives 2, where plain truncation
    // could lose a frame to a product just below the whole number.
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) host.runFrame(0.1f);
  }
};

// A master that answers as told.
class CDelayTestMaster : public CBaseEntity {
 public:
  int ObjectCaps() override { return FCAP_MASTER; }
  int IsTriggered(CBaseEntity *activator) override { return m_on; }
  int m_on;
};

}  // namespace

TEST_F(DelayTest, FireTargetsUsesEveryNamedEntityExceptThoseBeingRemoved) {
  CUseRecorder *a = Make<CUseRecorder>("info_target", "door");
  CUseRecorder *dying = Make<CUseRecorder>("info_target", "door");
  CUseRecorder *b = Make<CUseRecorder>("info_target", "door");
  Make<CUseRecorder>("info_target", "other");
  // Sits between the two live recorders, so the test also shows that skipping it does not end the
  // search.
  dying->pev->flags |= FL_KILLME;
  CBaseEntity *caller = Make<CBaseEntity>("trigger_once");

  FireTargets("door", caller, caller, USE_ON, 2.5f);
  ASSERT_EQ(gUses.size(), 2u);
  EXPECT_EQ(gUses[0].used, a);
  EXPECT_EQ(gUses[1].used, b);
  EXPECT_EQ(gUses[1].activator, caller);
  EXPECT_EQ(gUses[1].type, USE_ON);
  EXPECT_EQ(gUses[1].value, 2.5f);
  EXPECT_EQ(AlertCount("Firing: (door)\n"), 1);
  EXPECT_EQ(AlertCount("Found: info_target, firing (door)\n"), 2);

  FireTargets(nullptr, caller, caller, USE_ON, 0);
  EXPECT_EQ(gUses.size(), 2u);
}

TEST_F(DelayTest, DelayedFiringKillsThenFiresLaterWithThePlayerAsActivator) {
  CBaseEntity *victim = Make<CBaseEntity>("info_target", "victim");
  gWatched = victim;
  CUseRecorder *target = Make<CUseRecorder>("info_target", "door");
  CFakePlayer *player = Make<CFakePlayer>("player");
  CBaseDelay *firer = Firer("door", "victim", 2.0f);
  const float start = host.globals().time;

  firer->SUB_UseTargets(player, USE_ON, 7.0f);
  EXPECT_TRUE(gUses.empty());
  // The kill waits with the firing; the victim is left alone until the carrier thinks.
  EXPECT_FALSE(victim->pev->flags & FL_KILLME);
  CBaseEntity *temp = DelayedUse();
  ASSERT_NE(temp, nullptr);
  EXPECT_FLOAT_EQ(temp->pev->nextthink, start + 2.0f);
  // The carrier keeps the use type in button and a player activator in owner, to have them when it
  // thinks.
  EXPECT_EQ(temp->pev->button, USE_ON);
  EXPECT_EQ(temp->pev->owner, player->edict());
  // The slot is kept because the entity itself must not be read once it has been removed.
  edict_t *temp_slot = temp->edict();

  RunSeconds(1.9f);
  EXPECT_TRUE(gUses.empty());
  RunSeconds(0.2f);  // the frame clock's sum may land just short of 2 s
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].used, target);
  EXPECT_EQ(gUses[0].activator, player);
  EXPECT_EQ(gUses[0].type, USE_ON);
  EXPECT_EQ(gUses[0].value, 0.0f);  // the value is not kept
  EXPECT_TRUE(gUses[0].victimAlreadyKilled);
  EXPECT_TRUE(temp_slot->free);  // the carrier removed itself
  EXPECT_EQ(AlertCount("KillTarget: victim\n"), 1);
  EXPECT_EQ(AlertCount("killing info_target\n"), 1);
}

TEST_F(DelayTest, DelayedFiringForgetsAnActivatorThatIsNoPlayer) {
  Make<CUseRecorder>("info_target", "door");
  CBaseEntity *monster = Make<CBaseEntity>("monster_x");
  Firer("door", nullptr, 0.5f)->SUB_UseTargets(monster, USE_TOGGLE, 0);
  ASSERT_NE(DelayedUse(), nullptr);
  // Only a player is carried in owner, so the later use arrives with a null activator.
  EXPECT_EQ(DelayedUse()->pev->owner, nullptr);
  RunSeconds(0.5f);
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].activator, nullptr);
  EXPECT_EQ(gUses[0].type, USE_TOGGLE);
}

TEST_F(DelayTest, ImmediateFiringKillsFirstAndCanKillItself) {
  CBaseEntity *victim = Make<CBaseEntity>("info_target", "relay");
  gWatched = victim;
  CUseRecorder *target = Make<CUseRecorder>("info_target", "door");
  CBaseDelay *firer = Firer("door", "relay", 0);  // named "relay" itself

  firer->SUB_UseTargets(nullptr, USE_OFF, 1.0f);
  EXPECT_TRUE(victim->pev->flags & FL_KILLME);
  // The flag only marks the firer for removal, so it can finish its own call and still appear as
  // the caller below.
  EXPECT_TRUE(firer->pev->flags & FL_KILLME);
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].used, target);
  EXPECT_EQ(gUses[0].caller, firer);
  EXPECT_EQ(gUses[0].value, 1.0f);
  EXPECT_TRUE(gUses[0].victimAlreadyKilled);
  EXPECT_EQ(DelayedUse(), nullptr);
}

TEST_F(DelayTest, NothingToFireDoesNothing) {
  // With neither target nor kill target, even a delay of 3 s must not use up an entity slot.
  CBaseDelay *firer = Firer(nullptr, nullptr, 3);
  firer->SUB_UseTargets(nullptr, USE_ON, 0);
  EXPECT_EQ(DelayedUse(), nullptr);
  EXPECT_EQ(AlertCount("Firing: (door)\n"), 0);
}

TEST_F(DelayTest, KeyValuesOfTheDelay) {
  CBaseDelay *firer = Make<CBaseDelay>("trigger_relay");
  KeyValueData delay{"trigger_relay", "delay", "1.25", 0};
  KeyValueData kill{"trigger_relay", "killtarget", "gone", 0};
  KeyValueData other{"trigger_relay", "lip", "4", 0};
  firer->KeyValue(&delay);
  firer->KeyValue(&kill);
  // CBaseDelay does not know "lip" and leaves fHandled at 0; CBaseToggle takes that key.
  firer->KeyValue(&other);
  EXPECT_EQ(firer->m_flDelay, 1.25f);
  EXPECT_STREQ(STRING(firer->m_iszKillTarget), "gone");
  EXPECT_EQ(delay.fHandled, 1);
  EXPECT_EQ(kill.fHandled, 1);
  EXPECT_EQ(other.fHandled, 0);
}

TEST_F(DelayTest, MastersLockTogglesAndDeathmatchStarts) {
  CDelayTestMaster *master = Make<CDelayTestMaster>("multisource", "gate");
  CBaseToggle *door = Make<CBaseToggle>("func_door");
  EXPECT_EQ(door->IsLockedByMaster(), 0);  // no master
  door->m_sMaster = host.allocString("gate");
  master->m_on = 0;
  EXPECT_EQ(door->IsLockedByMaster(), 1);
  master->m_on = 1;
  EXPECT_EQ(door->IsLockedByMaster(), 0);

  edict_t *e = host.createEntity();
  info_player_deathmatch(&e->v);
  CBaseEntity *start = CBaseEntity::Instance(e);
  ASSERT_NE(start, nullptr);
  KeyValueData key{"info_player_deathmatch", "master", "gate", 0};
  KeyValueData other{"info_player_deathmatch", "angle", "90", 0};
  start->KeyValue(&key);
  start->KeyValue(&other);
  EXPECT_EQ(key.fHandled, 1);
  EXPECT_EQ(other.fHandled, 0);
  EXPECT_EQ(start->IsTriggered(nullptr), 1);
  master->m_on = 0;
  EXPECT_EQ(start->IsTriggered(nullptr), 0);
  EXPECT_EQ(start->ObjectCaps(), 0);  // points stay behind at level changes
}

TEST_F(DelayTest, CallUseToggleUsesTheEntityItself) {
  CUseRecorder *self = Make<CUseRecorder>("env_message");
  self->SetThink(&CBaseEntity::SUB_CallUseToggle);
  self->Think();
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].activator, self);
  EXPECT_EQ(gUses[0].caller, self);
  EXPECT_EQ(gUses[0].type, USE_TOGGLE);
  EXPECT_EQ(gUses[0].value, 0.0f);
}

namespace {
// Room for the world, one client and three entities.
class CrowdedDelayTest : public DelayTest {
 protected:
  // Config is static because it runs before the base class is constructed.
  CrowdedDelayTest() : DelayTest(Config()) {}
  static vt::host::HostConfig Config() {
    vt::host::HostConfig config;
    config.max_entities = 5;
    return config;
  }
};
}  // namespace

TEST_F(CrowdedDelayTest, NoFreeEntityDropsTheDelayedFiringWithAnAlert) {
  Make<CUseRecorder>("info_target", "door");
  CBaseDelay *firer = Firer("door", "victim", 1.0f);
  // The recorder and the firer took two of the three slots; the filler takes the last.
  ASSERT_NE(Make<CBaseEntity>("filler"), nullptr);
  ASSERT_EQ(host.createEntity(), nullptr);  // every slot taken

  firer->SUB_UseTargets(nullptr, USE_ON, 0);
  EXPECT_EQ(AlertCount("No free entity for DelayedUse: firing of \"door\" dropped\n"), 1);
  // 15 frames pass the 1 s delay, showing that the firing is lost rather than tried again.
  RunSeconds(1.5f);
  EXPECT_TRUE(gUses.empty());
}
