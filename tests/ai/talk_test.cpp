// Talking monsters: the shared wait between speakers, following a player and
// its limit, offence at a killed friend, being pushed, scripted sentences and
// the idle choices that speak.
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "messages.h"
#include "scripted.h"
#include "sentences.h"
#include "support/vtable_slot.h"
#include "talkmonster.h"

namespace {

// A talker whose groups are "TK_" plus the slot's use.
class CTestTalker : public CTalkMonster {
 public:
  int Classify() override { return CLASS_PLAYER_ALLY; }
  void DeclineFollowing() override { ++m_declined; }
  void Speak() {
    TalkInit();
    // The position in the table is the slot number, so the order must match the SG_ values. A
    // leading "!" names one particular sentence instead of a group to pick from.
    static const char *const kGroups[SG_COUNT] = {
        "TK_ANSWER", "TK_QUESTION", "TK_IDLE", "TK_STARE", "TK_OK",    "TK_WAIT",    "TK_STOP",  "TK_SCARED",
        "TK_HELLO",  "TK_PHELLO",   "TK_PIDLE", "TK_PQUEST", "!TK_CUREA0", "!TK_CUREB0", "!TK_CUREC0", "TK_SMELL",
        "TK_WOUND",  "TK_MORTAL"};
    for (int i = 0; i < SG_COUNT; ++i) m_szGroup[i] = kGroups[i];
  }
  int m_declined;
};

// Each group has a single sentence, numbered 0, so a random pick cannot change the outcome.
// TK_PHELLO, TK_PIDLE and TK_PQUEST have none.
const char kTalk[] =
    "TK_ANSWER0 a\nTK_QUESTION0 q\nTK_IDLE0 i\nTK_STARE0 s\nTK_OK0 ok\nTK_WAIT0 w\nTK_STOP0 st\n"
    "TK_SCARED0 sc\nTK_HELLO0 h\nTK_CUREA0 ca\nTK_CUREB0 cb\nTK_CUREC0 cc\nTK_SMELL0 sm\nTK_WOUND0 wo\n"
    "TK_MORTAL0 mo\nTK_SAY0 say\n";

class TalkTest : public AiFixture {
 protected:
  void SetUp() override {
    // The message recorder goes into the engine table before the base fixture sets up, so the game
    // works with the hooked functions from the start.
    messages.install(host.engine());
    messages.useSentenceFile(&host.files);
    AiFixture::SetUp();
    host.files.addFile("sound/sentences.txt", kTalk);
    // The sentence table is global and may still hold entries, so it is emptied first. The file
    // has to be added before SENTENCEG_Init reads it.
    SENTENCEG_Clear();
    SENTENCEG_Init();
    // Static, so it outlives a test. A wait left over from another test would keep talkers silent
    // here.
    CTalkMonster::g_talkWaitTime = 0;
    player = Player(1, Vector(-200, 0, 0));
    // The remarks on the player's wounds measure health against this.
    player->pev->max_health = 100;
  }
  void TearDown() override {
    SENTENCEG_Clear();
    CTalkMonster::g_talkWaitTime = 0;
    AiFixture::TearDown();
  }

  CTestTalker *Talker(const char *classname, const Vector &origin) {
    CTestTalker *t = Make<CTestTalker>(classname);
    t->pev->health = 100;
    t->pev->solid = SOLID_SLIDEBOX;
    t->pev->movetype = MOVETYPE_STEP;
    t->pev->view_ofs = Vector(0, 0, 64);
    UTIL_SetSize(t->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(t->pev, origin);
    t->Speak();
    t->MonsterInit();
    // Must follow MonsterInit, which installs a use function of its own.
    t->SetUse(&CTalkMonster::FollowerUse);
    t->Precache();
    return t;
  }
  void Use(CTestTalker *t) { t->Use(player, player, USE_TOGGLE, 0); }
  bool Follows(CTalkMonster *t) const { return static_cast<CBaseEntity *>(t->m_hTargetEnt) == player; }
  // The groups spoken since the last call, in order.
  std::vector<std::string> Spoken() {
    std::vector<std::string> out;
    for (const auto &s : messages.sounds) out.push_back(s.group);
    messages.sounds.clear();
    return out;
  }

  vt::host::Messages messages;
  CTestPlayer *player = nullptr;
};

TEST_F(TalkTest, TheTalkSlotsFollowTheMonsters) {
  using T = CTalkMonster;
  // A virtual method added to or removed from a base class shifts all three numbers.
  EXPECT_EQ(VtableSlotOf(&T::DeclineFollowing), 128);
  EXPECT_EQ(VtableSlotOf(&T::SetAnswerQuestion), 129);
  EXPECT_EQ(VtableSlotOf(&T::FriendNumber), 130);
}

// A sentence holds every talker back until two seconds after its end.
TEST_F(TalkTest, OneSentenceHoldsEveryTalkerBack) {
  CTestTalker *a = Talker("monster_scientist", Vector(0, 0, 0));
  CTestTalker *b = Talker("monster_scientist", Vector(100, 0, 0));
  EXPECT_TRUE(b->FOkToSpeak());
  const float start = gpGlobals->time;
  a->PlaySentence("TK_IDLE", 3, 1, ATTN_IDLE);
  // Three seconds of sentence plus the two seconds of pause make five.
  EXPECT_FLOAT_EQ(CTalkMonster::g_talkWaitTime, start + 5);
  EXPECT_TRUE(a->IsTalking());
  EXPECT_EQ(Spoken(), std::vector<std::string>{"TK_IDLE"});
  // Frames are 0.1 s long: after 49 the time is 4.9 s, past the sentence's end at 3 but short of
  // 5. Two more bring it to 5.1.
  Frames(49);
  EXPECT_FALSE(b->FOkToSpeak());
  EXPECT_FALSE(a->IsTalking());
  Frames(2);
  EXPECT_TRUE(b->FOkToSpeak());
  EXPECT_TRUE(a->m_bitsSaid & SAID_HELLO) << "a talker that spoke does not greet";
  b->pev->spawnflags |= MONSTER_SF_GAG;
  EXPECT_FALSE(b->FOkToSpeak());
}

TEST_F(TalkTest, UsesStartAndStopFollowing) {
  CTestTalker *t = Talker("monster_scientist", Vector(0, 0, 0));
  Use(t);
  EXPECT_TRUE(Follows(t));
  EXPECT_EQ(Spoken(), std::vector<std::string>{"TK_OK"});
  // No frames run between the two uses, so without this the wait from TK_OK would swallow TK_WAIT.
  CTalkMonster::g_talkWaitTime = 0;
  Use(t);
  EXPECT_FALSE(Follows(t));
  EXPECT_EQ(Spoken(), std::vector<std::string>{"TK_WAIT"});

  CTestTalker *early = Talker("monster_scientist", Vector(100, 0, 0));
  early->pev->spawnflags |= MONSTER_SF_PRE_DISASTER;
  // Before the disaster a use goes to DeclineFollowing instead of starting to follow, hence the
  // count of one.
  Use(early);
  EXPECT_FALSE(Follows(early));
  EXPECT_EQ(early->m_declined, 1);

  // A scripted sentence holds uses off for its duration.
  t->PlayScriptedSentence("TK_SAY", 2, 1, ATTN_IDLE, 1, nullptr);
  Use(t);
  EXPECT_FALSE(Follows(t));
  // 2.1 s, just past the two seconds given to the scripted sentence. The shared talk wait may
  // still be running, but it holds back speech, not following.
  Frames(21);
  Use(t);
  EXPECT_TRUE(Follows(t));
}

// Three followers found in the friend lists in list order; a fourth use
// keeps the first and adds the one used.
TEST_F(TalkTest, AFourthUseLeavesTwoFollowers) {
  CTestTalker *first = Talker("monster_zazezu", Vector(0, 0, 0));
  CTestTalker *second = Talker("monster_scientist", Vector(0, 100, 0));
  CTestTalker *third = Talker("monster_sitting_scientist", Vector(0, 200, 0));
  CTestTalker *fourth = Talker("monster_scientist", Vector(0, 300, 0));
  // StartFollowing applies no limit, so three can follow at once. The limit comes in only with the
  // use below, which cuts the followers to one before adding the new one.
  for (CTestTalker *t : {first, second, third}) t->StartFollowing(player);
  Use(fourth);
  EXPECT_TRUE(Follows(first));
  EXPECT_FALSE(Follows(second));
  EXPECT_FALSE(Follows(third));
  EXPECT_TRUE(Follows(fourth));
}

// Killing a talker provokes every talker that sees it: they hate players,
// stop following the killer without a word and refuse to follow again.
TEST_F(TalkTest, KillingAFriendProvokesTheOthers) {
  CTestTalker *victim = Talker("monster_scientist", Vector(0, 0, 0));
  CTestTalker *witness = Talker("monster_scientist", Vector(0, 100, 0));
  CTestTalker *behindWall = Talker("monster_scientist", Vector(0, 400, 0));
  // Stands between the victim at y 0 and the talker at y 400, while the witness at y 100 keeps a
  // free view.
  host.worldBoxes.push_back({Vector(-100, 250, -10), Vector(100, 260, 200)});
  witness->StartFollowing(player);
  // Called only to throw away what has been said so far, so the check below sees just the reaction
  // to the killing.
  Spoken();
  // The player is passed as inflictor and attacker both, and 500 damage against 100 health kills
  // at once.
  victim->TakeDamage(player->pev, player->pev, 500, 2);
  EXPECT_TRUE(witness->HasMemory(MEM_PROVOKED));
  EXPECT_FALSE(behindWall->HasMemory(MEM_PROVOKED));
  EXPECT_EQ(witness->IRelationship(player), R_HATE);
  EXPECT_FALSE(Follows(witness));
  for (const std::string &group : Spoken()) EXPECT_NE(group, "TK_WAIT");
  CTalkMonster::g_talkWaitTime = 0;
  Use(witness);
  EXPECT_FALSE(Follows(witness));
  EXPECT_EQ(AlertCount("I'm not following you, you evil person!\n"), 1);
}

TEST_F(TalkTest, APushAboveWalkingPaceTurnsTheTalker) {
  const struct {
    float speed;
    bool scripted;
    bool pushed;
    bool turns;
  } kCases[] = {{50, false, false, false}, {51, false, true, true}, {51, true, true, false}};
  for (const auto &c : kCases) {
    CTestTalker *t = Talker("monster_scientist", Vector(0, 0, 0));
    t->pev->ideal_yaw = 0;
    t->m_MonsterState = c.scripted ? MS_SCRIPT : MS_IDLE;
    // The speed is the sum of the absolute x and y parts, not the length: 25.5 + 25.5 = 51 counts
    // as a push, though the true length is only about 36.
    player->pev->velocity = Vector(c.speed / 2, -c.speed / 2, 0);
    t->Touch(player);
    // A talker in a script still registers the push; only the turn is held back.
    EXPECT_EQ(t->HasConditions(COND_CLIENT_PUSH) != 0, c.pushed) << c.speed;
    // The player stands at x -200 and the talker at the origin, so facing the player means yaw
    // 180.
    EXPECT_EQ(t->pev->ideal_yaw == 180, c.turns) << c.speed;
    // Clears the spot for the next case, whose talker is created at the same origin.
    host.freeEntity(t->edict());
  }
}

// Standing idle a talker greets first, then remarks on its own wounds once
// each, then talks when it may.
TEST_F(TalkTest, IdleChoicesSpeakOfGreetingsAndWounds) {
  CTestTalker *t = Talker("monster_scientist", Vector(0, 0, 0));
  EXPECT_STREQ(t->GetScheduleOfType(SCHEDULE_IDLE_STAND)->pName, "Idle Hello");
  t->m_bitsSaid = SAID_HELLO;
  // 70 of 100 brings the light remark and 40 the heavy one. The second comes while the first still
  // holds the shared wait, so these remarks do not ask for a turn to speak.
  t->pev->health = 70;
  EXPECT_STREQ(t->GetScheduleOfType(SCHEDULE_IDLE_STAND)->pName, "IdleStand");
  t->pev->health = 40;
  EXPECT_STREQ(t->GetScheduleOfType(SCHEDULE_IDLE_STAND)->pName, "IdleStand");
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"TK_WOUND", "TK_MORTAL"}));
  EXPECT_STREQ(t->GetScheduleOfType(SCHEDULE_IDLE_STAND)->pName, "TlkIdleEyecontact") << "still talking";
  // Both clocks have to be reset, the shared one and the talker's own, since no frames run to let
  // them pass.
  CTalkMonster::g_talkWaitTime = 0;
  t->m_flStopTalkTime = 0;
  // Fixes the random draw: 0 is the one that chooses to speak.
  host.scriptedLongs = {0};
  EXPECT_STREQ(t->GetScheduleOfType(SCHEDULE_IDLE_STAND)->pName, "Idle Speak");
  // Schedule names are matched without regard to case.
  EXPECT_STREQ(t->ScheduleFromName("tlkidlewatchclientstare")->pName, "TlkIdleWatchClientStare");
  EXPECT_STREQ(t->ScheduleFromName("IdleStand")->pName, "IdleStand");
}

// Idle speech to a hurt player it follows: the worst wound comment first,
// each once, before any question.
TEST_F(TalkTest, IdleSpeechRemarksOnThePlayersWounds) {
  CTestTalker *t = Talker("monster_scientist", Vector(0, 0, 0));
  t->StartFollowing(player);
  // 10 of 100 is low enough for all three remarks at once, so only what was already said decides
  // which comes next.
  player->pev->health = 10;
  std::vector<std::string> said;
  for (int i = 0; i < 3; ++i) {
    Spoken();
    // Clearing the shared wait each round lets every call speak, though no time passes in the
    // loop.
    CTalkMonster::g_talkWaitTime = 0;
    ASSERT_EQ(t->FIdleSpeak(), 1);
    const auto spoken = Spoken();
    said.insert(said.end(), spoken.begin(), spoken.end());
  }
  // The groups hold names such as "!TK_CUREC0"; what is recorded is the group without the sentence
  // number.
  EXPECT_EQ(said, (std::vector<std::string>{"TK_CUREC", "TK_CUREB", "TK_CUREA"}));
  EXPECT_EQ(t->m_nSpeak, 0) << "comments on wounds are not idle talk";
}

}  // namespace
