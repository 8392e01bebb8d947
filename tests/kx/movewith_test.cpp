// Think scheduling through the assist and desired passes, and a family that
// moves with its parent, driven frame by frame as the engine drives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx_fixture.h"
#include "movewith.h"

namespace {

// Records what it saw when it thought.
class CThinker : public CBaseEntity {
 public:
  static std::vector<std::string> sLog;
  Vector originAtThink;
  Vector velocityAtThink;
  int thinks;
  void Think() override {
    ++thinks;
    originAtThink = pev->origin;
    velocityAtThink = pev->velocity;
    sLog.push_back(std::string("think ") + STRING(pev->targetname));
  }
};
std::vector<std::string> CThinker::sLog;

class KxMoveWithTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    CThinker::sLog.clear();
  }

  CThinker *MakeAt(const char *name, const Vector &origin, int movetype) {
    CThinker *entity = Make<CThinker>("test_thinker", name);
    entity->pev->movetype = movetype;
    UTIL_SetOrigin(entity->pev, origin);
    return entity;
  }

  // A push-moving platform with two children that attach at activation.
  void MakeFamily() {
    platform = MakeAt("platform", Vector(0, 0, 0), MOVETYPE_PUSH);
    platform->pev->solid = SOLID_BSP;
    left = MakeAt("left", Vector(-10, 0, 0), MOVETYPE_NONE);
    right = MakeAt("right", Vector(10, 0, 0), MOVETYPE_NONE);
    left->m_MoveWith = right->m_MoveWith = host.allocString("platform");
    for (CBaseEntity *entity : {static_cast<CBaseEntity *>(platform), static_cast<CBaseEntity *>(left),
                                static_cast<CBaseEntity *>(right)})
      entity->Activate();
  }

  CThinker *platform = nullptr;
  CThinker *left = nullptr;
  CThinker *right = nullptr;
};

TEST_F(KxMoveWithTest, ChildrenAttachAtActivationAndFollowTheParentsOrigin) {
  StartWithPlayer();
  MakeFamily();
  EXPECT_EQ(platform->m_pChildMoveWith, right);  // new children go first
  EXPECT_EQ(right->m_pSiblingMoveWith, left);
  EXPECT_EQ(left->pev->movetype, MOVETYPE_NOCLIP);
  EXPECT_EQ(left->m_vecMoveWithOffset, Vector(-10, 0, 0));

  UTIL_AssignOrigin(platform, Vector(0, 0, 64));
  EXPECT_EQ(left->pev->origin, Vector(-10, 0, 64));
  EXPECT_EQ(right->pev->origin, Vector(10, 0, 64));
}

// The think falls 40 percent into the frame: the family moves at 40 units per
// second through it, arrives where it is due, and thinks after the player's
// move with its speed back.
TEST_F(KxMoveWithTest, SpeedCorrectedArrivalWithTwoChildren) {
  StartWithPlayer();
  MakeFamily();
  UTIL_SetVelocity(platform, Vector(100, 0, 0));
  EXPECT_EQ(left->pev->velocity, Vector(100, 0, 0));
  platform->pev->ltime = 10;
  platform->SetNextThink(0.04f, 1);
  EXPECT_FLOAT_EQ(platform->pev->nextthink, 10 + 1000000.0f);  // parked: the framework runs it
  EXPECT_EQ(UTIL_AssistListFirst(), platform);

  host.runFrame(0.1f);
  EXPECT_EQ(platform->thinks, 0);  // not before the players have moved
  EXPECT_NEAR(platform->pev->origin.x, 4, 1e-3);
  EXPECT_NEAR(left->pev->origin.x, -6, 1e-3);
  EXPECT_NEAR(right->pev->origin.x, 14, 1e-3);
  EXPECT_NEAR(left->pev->velocity.x, 40, 1e-3);

  usercmd_s cmd{};
  cmd.msec = 100;
  host.runCommand(1, cmd);
  ASSERT_EQ(platform->thinks, 1);
  EXPECT_NEAR(platform->originAtThink.x, 4, 1e-3);
  EXPECT_EQ(platform->velocityAtThink, Vector(100, 0, 0));
  EXPECT_EQ(left->pev->velocity, Vector(100, 0, 0));
  EXPECT_EQ(right->pev->velocity, Vector(100, 0, 0));
  EXPECT_EQ(CThinker::sLog, std::vector<std::string>{"think platform"});

  RunFrame();  // nothing pending: the pass unlinks it
  EXPECT_EQ(UTIL_AssistListFirst(), nullptr);
  EXPECT_EQ(platform->thinks, 1);
}

TEST_F(KxMoveWithTest, WhoThinksThroughTheEngineAndWhoThroughThePasses) {
  StartWithPlayer();
  CThinker *pusher = MakeAt("pusher", Vector(0, 0, 0), MOVETYPE_PUSH);
  pusher->pev->ltime = 10;
  pusher->SetNextThink(0.5f);
  EXPECT_FLOAT_EQ(pusher->pev->nextthink, 10.5f);
  EXPECT_EQ(UTIL_AssistListFirst(), nullptr);

  CThinker *monster = MakeAt("monster", Vector(0, 0, 0), MOVETYPE_STEP);
  monster->pev->flags |= FL_MONSTER;
  monster->SetNextThink(0.15f);
  EXPECT_EQ(monster->pev->nextthink, 0);
  EXPECT_EQ(UTIL_AssistListFirst(), monster);
  RunFrame();
  EXPECT_EQ(monster->thinks, 0);  // due 0.05 s after this frame's end
  RunFrame();
  EXPECT_EQ(monster->thinks, 1);

  // A paused server makes nothing due.
  monster->SetNextThink(0.05f);
  host.runFrame(0.0f);
  EXPECT_EQ(monster->thinks, 1);
  // A think at exactly the clock's value in the pass waits for the next frame.
  monster->SetNextThink(0);
  RunFrame();
  EXPECT_EQ(monster->thinks, 1);
  RunFrame();
  EXPECT_EQ(monster->thinks, 2);
}

TEST_F(KxMoveWithTest, RemovalLeavesTheListAndTheFamilyCleanly) {
  StartWithPlayer();
  MakeFamily();
  CThinker *monster = MakeAt("monster", Vector(0, 0, 0), MOVETYPE_STEP);
  monster->pev->flags |= FL_MONSTER;
  platform->SetNextThink(1);
  monster->SetNextThink(1);
  UTIL_SetVelocity(platform, Vector(0, 50, 0));
  left->pev->velocity = left->pev->velocity + Vector(5, 0, 0);  // its own motion on top

  UTIL_Remove(platform);
  EXPECT_EQ(UTIL_AssistListFirst(), monster);
  EXPECT_EQ(monster->m_pAssistNext, nullptr);
  EXPECT_EQ(left->m_pMoveWith, nullptr);
  EXPECT_EQ(right->m_pSiblingMoveWith, nullptr);
  EXPECT_EQ(left->pev->velocity, Vector(5, 0, 0));
  EXPECT_EQ(right->pev->velocity, Vector(0, 0, 0));

  UTIL_Remove(monster);
  EXPECT_EQ(UTIL_AssistListFirst(), nullptr);
  RunFrame();
}

TEST_F(KxMoveWithTest, VelocityIsGivenRelativeToTheParent) {
  StartWithPlayer();
  MakeFamily();
  CThinker *grandchild = MakeAt("grandchild", Vector(-20, 0, 0), MOVETYPE_NONE);
  grandchild->m_MoveWith = host.allocString("left");
  grandchild->Activate();
  UTIL_SetVelocity(left, Vector(0, 7, 0));
  UTIL_SetVelocity(platform, Vector(100, 0, 0));
  EXPECT_EQ(left->pev->velocity, Vector(100, 7, 0));
  EXPECT_EQ(grandchild->pev->velocity, Vector(100, 7, 0));
  EXPECT_EQ(right->pev->velocity, Vector(100, 0, 0));
}

TEST_F(KxMoveWithTest, ChildrenOfAParentThatStartedDisplacedFollowTheDisplacement) {
  StartWithPlayer();
  CThinker *door = MakeAt("door", Vector(0, 0, 0), MOVETYPE_PUSH);
  door->m_vecSpawnDisplacement = Vector(0, 0, 64);
  CThinker *handle = MakeAt("handle", Vector(8, 0, 0), MOVETYPE_NONE);
  handle->m_MoveWith = host.allocString("door");
  CThinker *knob = MakeAt("knob", Vector(9, 0, 0), MOVETYPE_NONE);
  knob->m_MoveWith = host.allocString("handle");
  handle->Activate();
  knob->Activate();
  EXPECT_EQ(handle->pev->origin, Vector(8, 0, 64));
  EXPECT_EQ(knob->pev->origin, Vector(9, 0, 64));
}

TEST_F(KxMoveWithTest, InfoMoveWithSwitchesBetweenItsTwoParents) {
  StartWithPlayer({{{"classname", "info_movewith"}, {"targetname", "rider"}, {"target", "cart"},
                    {"netname", "boat"}, {"origin", "5 0 0"}},
                   {{"classname", "test_recorder"}, {"targetname", "cart"}},
                   {{"classname", "test_recorder"}, {"targetname", "boat"}, {"origin", "100 0 0"}}});
  CBaseEntity *cart = Named("cart");
  CBaseEntity *boat = Named("boat");
  CBaseEntity *rider = Named("rider");
  ASSERT_NE(rider, nullptr);
  ASSERT_EQ(rider->m_pMoveWith, cart);
  EXPECT_EQ(rider->GetState(), STATE_ON);

  rider->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(rider->m_pMoveWith, boat);
  EXPECT_EQ(cart->m_pChildMoveWith, nullptr);
  EXPECT_EQ(rider->m_vecMoveWithOffset, Vector(-95, 0, 0));
  EXPECT_EQ(rider->GetState(), STATE_OFF);
  rider->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(rider->m_pMoveWith, cart);

  boat->pev->targetname = 0;
  rider->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(rider->m_pMoveWith, nullptr);
  EXPECT_TRUE(host.hasAlert("Missing movewith entity boat\n"));
}

// A desired pass over a list that runs in a circle stops at its limit with
// an error, having run the entity's wish once, and the next pass runs again.
TEST_F(KxMoveWithTest, ADesiredPassOverALoopingListStopsAtItsLimit) {
  Start({});
  CThinker *looped = MakeAt("looped", Vector(0, 0, 0), MOVETYPE_NONE);
  UTIL_DesiredThink(looped);
  CBaseEntity *const next = looped->m_pAssistNext;
  looped->m_pAssistNext = looped;
  CheckDesiredList();
  looped->m_pAssistNext = next;
  EXPECT_TRUE(host.hasAlert("Infinite(?) loop in DesiredList!"));
  EXPECT_EQ(looped->thinks, 1);
  EXPECT_EQ(g_doingDesired, 0);
  UTIL_DesiredThink(looped);
  CheckDesiredList();
  EXPECT_EQ(looped->thinks, 2);
}

TEST_F(KxMoveWithTest, WithoutAWorldTheListsReportAndDoNothing) {
  CThinker *monster = Make<CThinker>("test_thinker", "lonely");
  monster->pev->flags |= FL_MONSTER;
  monster->SetNextThink(0.1f);
  EXPECT_TRUE(host.hasAlert("AddToAssistList test_thinker \"lonely\" has no AssistList!\n"));
  CheckDesiredList();
  EXPECT_TRUE(host.hasAlert("CheckDesiredList has no AssistList!\n"));
  EXPECT_EQ(g_doingDesired, 0);
  UTIL_Remove(monster);
  EXPECT_TRUE(host.hasAlert("UpdateOnRemove has no AssistList!\n"));
}

// A two-state mover that counts its arrivals.
class CKxMover : public CBaseToggle {
 public:
  int arrivals;
  void Arrived() { ++arrivals; }
};

// Moves start in the desired pass, are aimed relative to the parent and end
// exactly where they are due, with the callback.
TEST_F(KxMoveWithTest, ToggleMovesFollowTheParentAndArriveExactly) {
  StartWithPlayer();
  CThinker *train = MakeAt("train", Vector(0, 0, 0), MOVETYPE_PUSH);
  train->pev->solid = SOLID_BSP;
  CKxMover *door = Make<CKxMover>("test_mover", "door");
  door->pev->movetype = MOVETYPE_PUSH;
  door->pev->solid = SOLID_BSP;
  UTIL_SetOrigin(door->pev, Vector(10, 0, 0));
  door->m_MoveWith = host.allocString("train");
  train->Activate();
  door->Activate();
  UTIL_SetVelocity(train, Vector(50, 0, 0));

  door->SetMoveDone(&CKxMover::Arrived);
  door->m_toggle_state = TS_GOING_UP;
  EXPECT_EQ(door->GetState(), STATE_TURN_ON);
  door->LinearMove(Vector(10, 0, 64), 64);
  EXPECT_EQ(door->pev->velocity, Vector(50, 0, 0));  // not before the desired pass
  for (int i = 0; i < 15 && !door->arrivals; ++i) RunFrame();
  ASSERT_EQ(door->arrivals, 1);
  EXPECT_NEAR(door->pev->origin.x - train->pev->origin.x, 10, 1e-3);
  EXPECT_NEAR(door->pev->origin.z, 64, 1e-3);
  EXPECT_EQ(door->pev->velocity, Vector(50, 0, 0));  // its own motion is gone, the train's stays

  // A move to where it stands only calls back; a speed of 0 never arrives.
  UTIL_SetVelocity(train, Vector(0, 0, 0));
  door->LinearMove(door->pev->origin - train->pev->origin, 10);
  RunFrame();
  EXPECT_EQ(door->arrivals, 2);
  door->LinearMove(Vector(0, 0, 0), 0);
  for (int i = 0; i < 5; ++i) RunFrame();
  EXPECT_EQ(door->arrivals, 2);
  EXPECT_EQ(door->pev->velocity, Vector(0, 0, 0));
}

TEST_F(KxMoveWithTest, ToggleStatesAndAxes) {
  StartWithPlayer();
  CKxMover *mover = Make<CKxMover>("test_mover", "m");
  const STATE states[] = {STATE_ON, STATE_OFF, STATE_TURN_ON, STATE_TURN_OFF, STATE_OFF};
  for (int i = 0; i < 5; ++i) {
    mover->m_toggle_state = i;
    EXPECT_EQ(mover->GetState(), states[i]) << i;
  }
  mover->pev->spawnflags = SF_DOOR_ROTATE_X;
  mover->pev->movedir = Vector(0, 0, -1);
  CBaseToggle::AxisDir(mover->pev);
  EXPECT_EQ(mover->pev->movedir, Vector(0, 0, -1));
  mover->pev->movedir = Vector(0, 0, 0);
  CBaseToggle::AxisDir(mover->pev);
  EXPECT_EQ(mover->pev->movedir, Vector(1, 0, 0));
}

}  // namespace
