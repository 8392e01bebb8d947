// The monster class: its dispatch slots and save record, start-up, the map's
// AI trigger, activities and the animation events every monster understands.
#include <cstdint>
#include <cstring>

#include "ai_fixture.h"
#include "save_fixture.h"
#include "scripted.h"

namespace {

// The dispatch slot of a virtual member function (Itanium ABI: the pointer
// holds one plus the slot's byte offset).
template <class F>
int Slot(F f) {
  // Under this ABI a pointer to a member function is two words: the function or slot word, then
  // the adjustment added to the object's address. Only the first word is needed here, but both
  // must be declared for the sizes to match.
  struct {
    uintptr_t ptr;
    intptr_t adjust;
  } raw;
  // The copy below fills raw completely only if both sizes agree. On an ABI whose member pointers
  // have another size the build stops here, rather than the test reading a meaningless slot.
  static_assert(sizeof(f) == sizeof(raw));
  // The language has no cast from a member function pointer to an integer, so the bytes are copied
  // instead.
  std::memcpy(&raw, &f, sizeof(raw));
  // The low bit tells a virtual function from a plain one, whose word is an even address. With
  // 8-byte pointers slot 59 is at byte offset 472, so the word holds 473 and (473 - 1) / 8 gives
  // 59 back. A function that is no longer virtual gives -1, which equals no slot in the table.
  return raw.ptr & 1 ? static_cast<int>((raw.ptr - 1) / sizeof(void *)) : -1;
}

using M = CBaseMonster;

// Adding, removing or reordering a virtual function in CBaseMonster or its bases shifts the slots
// after it. This table then names the first slot that moved. The two FInViewCone overloads need
// casts, since the bare name would be ambiguous.
TEST(MonsterSlots, EveryOperationSitsInItsSlot) {
  const struct {
    int slot;
    int actual;
  } kSlots[] = {
      {2, Slot(&M::KeyValue)},
      {3, Slot(&M::Save)},
      {4, Slot(&M::Restore)},
      {10, Slot(&M::TraceAttack)},
      {11, Slot(&M::TakeDamage)},
      {12, Slot(&M::TakeHealth)},
      {13, Slot(&M::Killed)},
      {14, Slot(&M::BloodColor)},
      {18, Slot(&M::MyMonsterPointer)},
      {27, Slot(&M::IsMoving)},
      {35, Slot(&M::IsAlive)},
      {51, Slot(&M::FBecomeProne)},
      {55, Slot(&M::BodyTarget)},
      {59, Slot(&M::HandleAnimEvent)},
      {63, Slot(&M::IsAllowedToSpeak)},
      {64, Slot(&M::Look)},
      {65, Slot(&M::RunAI)},
      {66, Slot(&M::ShouldFadeOnDeath)},
      {67, Slot(&M::ChangeYaw)},
      {68, Slot(&M::MonsterThink)},
      {69, Slot(&M::IRelationship)},
      {70, Slot(&M::MonsterInit)},
      {71, Slot(&M::MonsterInitDead)},
      {72, Slot(&M::BecomeDead)},
      {73, Slot(&M::StartMonster)},
      {74, Slot(&M::BestVisibleEnemy)},
      {75, Slot(static_cast<int (M::*)(CBaseEntity *)>(&M::FInViewCone))},
      {76, Slot(static_cast<int (M::*)(const Vector &)>(&M::FInViewCone))},
      {77, Slot(&M::CheckLocalMove)},
      {78, Slot(&M::Move)},
      {79, Slot(&M::MoveExecute)},
      {80, Slot(&M::ShouldAdvanceRoute)},
      {81, Slot(&M::GetStoppedActivity)},
      {82, Slot(&M::Stop)},
      {83, Slot(&M::CheckRangeAttack1)},
      {84, Slot(&M::CheckRangeAttack2)},
      {85, Slot(&M::CheckMeleeAttack1)},
      {86, Slot(&M::CheckMeleeAttack2)},
      {87, Slot(&M::ScheduleFromName)},
      {88, Slot(&M::StartTask)},
      {89, Slot(&M::RunTask)},
      {90, Slot(&M::GetScheduleOfType)},
      {91, Slot(&M::GetSchedule)},
      {92, Slot(&M::ScheduleChange)},
      {93, Slot(&M::CanPlaySequence)},
      {94, Slot(&M::CanPlaySentence)},
      {95, Slot(&M::GetIdealState)},
      {96, Slot(&M::SetActivity)},
      {97, Slot(&M::ReportAIState)},
      {98, Slot(&M::CheckEnemy)},
      {99, Slot(&M::FTriangulate)},
      {100, Slot(&M::SetYawSpeed)},
      {101, Slot(&M::BuildNearestRoute)},
      {102, Slot(&M::FindCover)},
      {103, Slot(&M::FValidateCover)},
      {104, Slot(&M::CoverRadius)},
      {105, Slot(&M::FCanCheckAttacks)},
      {106, Slot(&M::CheckAmmo)},
      {107, Slot(&M::IgnoreConditions)},
      {108, Slot(&M::FValidateHintType)},
      {109, Slot(&M::FCanActiveIdle)},
      {110, Slot(&M::ISoundMask)},
      {111, Slot(&M::PBestSound)},
      {112, Slot(&M::PBestScent)},
      {113, Slot(&M::HearingSensitivity)},
      {114, Slot(&M::BarnacleVictimBitten)},
      {115, Slot(&M::BarnacleVictimReleased)},
      {116, Slot(&M::PrescheduleThink)},
      {117, Slot(&M::GetDeathActivity)},
      {118, Slot(&M::GibMonster)},
      {119, Slot(&M::HasHumanGibs)},
      {120, Slot(&M::HasAlienGibs)},
      {121, Slot(&M::FadeMonster)},
      {122, Slot(&M::GetGunPosition)},
      {123, Slot(&M::DeathSound)},
      {124, Slot(&M::AlertSound)},
      {125, Slot(&M::IdleSound)},
      {126, Slot(&M::PainSound)},
      {127, Slot(&M::StopFollowing)},
      {128, Slot(&CCineMonster::PossessEntity)},
  };
  // A non-fatal check, so that one run lists every slot that has moved and shows where the shift
  // begins.
  for (const auto &s : kSlots) EXPECT_EQ(s.actual, s.slot) << "slot " << s.slot;
}

// Pins the names and order of the save record, so that a field added, dropped or moved in
// m_SaveData shows up here at once.
TEST(MonsterSaveTable, ThirtySevenFieldsInOrder) {
  const char *const kNames[] = {
      "m_hEnemy",          "m_hTargetEnt",     "m_hOldEnemy",      "m_vecOldEnemy",      "m_flFieldOfView",
      "m_flWaitFinished",  "m_flMoveWaitFinished", "m_Activity",   "m_IdealActivity",    "m_LastHitGroup",
      "m_MonsterState",    "m_IdealMonsterState", "m_iTaskStatus", "m_iScheduleIndex",   "m_afConditions",
      "m_vecMoveGoal",     "m_movementActivity", "m_vecLastPosition", "m_iHintNode",     "m_afMemory",
      "m_iMaxHealth",      "m_vecEnemyLKP",    "m_cAmmoLoaded",    "m_afCapability",     "m_flNextAttack",
      "m_bitsDamageType",  "m_rgbTimeBasedDamage", "m_bloodColor", "m_failSchedule",     "m_flHungryTime",
      "m_flDistTooFar",    "m_flDistLook",     "m_iTriggerCondition", "m_iszTriggerTarget", "m_HackedGunPos",
      "m_scriptState",     "m_pCine",
  };
  // Fatal on a mismatch, because the loop below indexes both arrays up to the length of kNames and
  // would read past the end of a shorter save table.
  ASSERT_EQ(ARRAYSIZE(CBaseMonster::m_SaveData), ARRAYSIZE(kNames));
  for (size_t i = 0; i < ARRAYSIZE(kNames); ++i) EXPECT_STREQ(CBaseMonster::m_SaveData[i].fieldName, kNames[i]);
  // The indices refer to kNames: 2 is m_hOldEnemy, 3 is m_vecOldEnemy and 26 is
  // m_rgbTimeBasedDamage. Array fields are saved whole under one entry, so fieldSize must follow
  // any change to their length.
  EXPECT_EQ(CBaseMonster::m_SaveData[2].fieldSize, 4);
  EXPECT_EQ(CBaseMonster::m_SaveData[3].fieldType, ftPosition);
  EXPECT_EQ(CBaseMonster::m_SaveData[26].fieldSize, 8);
  EXPECT_EQ(CBaseMonster::m_SaveData[26].fieldType, ftCharacter);
  // The script is held by a handle; it is written as the script's row, as a
  // pointer to it would be.
  EXPECT_EQ(CBaseMonster::m_SaveData[36].fieldType, ftHandle);
}

class MonsterTest : public AiFixture {};

TEST_F(MonsterTest, InitSetsDefaultsAndStartsOneThinkLater) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  // Set before MonsterInit, which takes the present yaw as the ideal one. A monster that has just
  // been placed therefore does not start by turning.
  monster->pev->angles.y = 30;
  monster->pev->spawnflags = MONSTER_SF_MONSTER_CLIP;
  monster->MonsterInit();
  EXPECT_EQ(monster->pev->takedamage, DAMAGE_AIM);
  EXPECT_EQ(monster->pev->ideal_yaw, 30);
  EXPECT_EQ(monster->pev->max_health, 20);
  // The mask leaves other flags out of the comparison. FL_MONSTERCLIP is expected because of the
  // spawnflag set above.
  EXPECT_EQ(monster->pev->flags & (FL_MONSTER | FL_MONSTERCLIP), FL_MONSTER | FL_MONSTERCLIP);
  EXPECT_EQ(monster->m_IdealMonsterState, MS_IDLE);
  EXPECT_EQ(monster->m_iHintNode, -1);
  EXPECT_EQ(monster->m_flDistTooFar, 1024);
  EXPECT_EQ(monster->m_flDistLook, 2048);
  EXPECT_EQ(monster->pev->view_ofs, Vector(0, 0, 64));
  // MonsterInit only schedules the first think, a tenth of a second ahead. The rest of the
  // start-up, such as reading the capabilities and dropping to the floor, happens in that think,
  // which is why the tests below run a frame after it.
  EXPECT_FLOAT_EQ(monster->pev->nextthink, host.globals().time + 0.1f);
  EXPECT_EQ(AlertCount("monster_test has no view_ofs!\n"), 0);
}

// A monster whose model the engine holds no data for has no eyes to place:
// it looks from its origin, whatever view it had, and the developer is told.
TEST_F(MonsterTest, WithoutModelDataItLooksFromItsOriginAndSaysSo) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  monster->pev->model = host.allocString("models/missing.mdl");
  monster->MonsterInit();
  EXPECT_EQ(monster->pev->view_ofs, Vector(0, 0, 0));
  EXPECT_EQ(monster->EyePosition(), monster->pev->origin);
  EXPECT_EQ(AlertCount("monster_test has no view_ofs!\n"), 1);
}

TEST_F(MonsterTest, StartTakesAttackCapabilitiesFromTheModel) {
  // Three sequences, of which two are attacks. The capability check further down is an exact
  // comparison, so the idle sequence must add no bit and the attacks the model lacks must stay
  // unset.
  CTestMonster *monster =
      Monster(Vector(0, 0, 0), {Sequence(ACT_IDLE, true), Sequence(ACT_RANGE_ATTACK2), Sequence(ACT_MELEE_ATTACK1)});
  // The floor's top is at z = 0, exactly under the monster, so landing on it leaves the origin
  // where it was.
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  monster->MonsterInit();
  // Fixes the random spread given to the monster's next think, which the nextthink check below
  // relies on.
  host.scriptedFloats.push_back(0.25f);
  Frames(1);
  EXPECT_EQ(monster->m_afCapability, CAP_RANGE_ATTACK2 | CAP_MELEE_ATTACK1);
  EXPECT_TRUE(monster->pev->flags & FL_ONGROUND);
  EXPECT_EQ(monster->pev->origin, Vector(0, 0, 0));
  // The start-up think has to replace itself with the regular one, or the monster would start over
  // at each think.
  EXPECT_EQ(monster->m_pfnThink, static_cast<BASEPTR>(&CBaseMonster::CallMonsterThink));
  EXPECT_FLOAT_EQ(monster->pev->nextthink, 0.25f);  // the spread is added to what the host left: 0
  EXPECT_EQ(AlertCount("Monster monster_test stuck in wall--level design error\n"), 0);
}

TEST_F(MonsterTest, AMonsterInsideAWallStaysAndGlowsUnderDeveloper) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  // The solid reaches up to z = 40 while the monster's origin is at 0, so its lower part is inside
  // and no floor can be found.
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 40)});
  console.set("developer", "1");
  monster->MonsterInit();
  Frames(1);
  EXPECT_EQ(AlertCount("Monster monster_test stuck in wall--level design error\n"), 1);
  EXPECT_EQ(monster->pev->effects, EF_BRIGHTFIELD);
  // It ends one unit above where it was placed, whereas a monster that finds its floor in the test
  // above ends at exactly 0.
  EXPECT_EQ(monster->pev->origin, Vector(0, 0, 1));
}

TEST_F(MonsterTest, ANamedMonsterWaitsToBeTriggered) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  monster->pev->targetname = host.allocString("sleeper");
  // With this flag the start-up does not drop the monster to the floor, so the ground flag must
  // still be clear after the first frame.
  monster->pev->spawnflags = MONSTER_SF_NO_DROP;
  monster->MonsterInit();
  Frames(1);
  EXPECT_EQ(monster->m_MonsterState, MS_IDLE);
  ASSERT_NE(monster->m_pSchedule, nullptr);
  EXPECT_STREQ(monster->m_pSchedule->pName, "Idle Trigger");
  EXPECT_FALSE(monster->pev->flags & FL_ONGROUND);

  // Use wakes the sleeper by asking for the alert state. Only the ideal state is checked, as no
  // further frame is run in which the monster could act on it.
  monster->Use(monster, monster, USE_TOGGLE, 0);
  EXPECT_EQ(monster->m_IdealMonsterState, MS_ALERT);
}

// Each condition fires its target once and then never again.
TEST_F(MonsterTest, TheAiTriggerFiresOnceByCondition) {
  // Cases that fire stand beside near misses. Half health includes the boundary: 10 of 20 fires,
  // 10.5 does not. Hearing needs both COND_HEAR_SOUND and the matching sound type, so a combat
  // sound type without the condition stays silent. The calm variant of seeing the player fires in
  // MS_HUNT and even MS_DEAD, but not in combat, prone or a script. Conditions 5 and 6 do not
  // fire, even with the player seen and damage taken.
  const struct {
    int condition;
    int conditions;
    int soundTypes;
    MONSTERSTATE state;
    float health;
    int deadflag;
    bool fires;
  } kCases[] = {
      {AITRIGGER_NONE, COND_SEE_CLIENT, 0, MS_IDLE, 20, 0, false},
      {AITRIGGER_TAKE_DAMAGE, COND_LIGHT_DAMAGE, 0, MS_IDLE, 20, 0, true},
      {AITRIGGER_HALF_HEALTH, 0, 0, MS_IDLE, 10, 0, true},
      {AITRIGGER_HALF_HEALTH, 0, 0, MS_IDLE, 10.5f, 0, false},
      {AITRIGGER_DEATH, 0, 0, MS_IDLE, 20, DEAD_DYING, true},
      {5, COND_SEE_CLIENT | COND_LIGHT_DAMAGE, 0, MS_IDLE, 20, 0, false},
      {6, COND_SEE_CLIENT | COND_LIGHT_DAMAGE, 0, MS_IDLE, 20, 0, false},
      {AITRIGGER_HEAR_WORLD, COND_HEAR_SOUND, AISOUND_WORLD, MS_IDLE, 20, 0, true},
      {AITRIGGER_HEAR_WORLD, COND_HEAR_SOUND, AISOUND_PLAYER, MS_IDLE, 20, 0, false},
      {AITRIGGER_HEAR_PLAYER, COND_HEAR_SOUND, AISOUND_PLAYER, MS_IDLE, 20, 0, true},
      {AITRIGGER_HEAR_COMBAT, 0, AISOUND_COMBAT, MS_IDLE, 20, 0, false},
      {AITRIGGER_SEE_PLAYER, COND_SEE_CLIENT, 0, MS_COMBAT, 20, 0, true},
      {AITRIGGER_SEE_PLAYER_CALM, COND_SEE_CLIENT, 0, MS_HUNT, 20, 0, true},
      {AITRIGGER_SEE_PLAYER_CALM, COND_SEE_CLIENT, 0, MS_DEAD, 20, 0, true},
      {AITRIGGER_SEE_PLAYER_CALM, COND_SEE_CLIENT, 0, MS_COMBAT, 20, 0, false},
      {AITRIGGER_SEE_PLAYER_CALM, COND_SEE_CLIENT, 0, MS_PRONE, 20, 0, false},
      {AITRIGGER_SEE_PLAYER_CALM, COND_SEE_CLIENT, 0, MS_SCRIPT, 20, 0, false},
  };
  for (const auto &c : kCases) {
    CTestMonster *monster = Monster(Vector(0, 0, 0));
    // MonsterInit is not called here, so the maximum that half health is measured against is set
    // by hand.
    monster->pev->max_health = 20;
    monster->pev->health = c.health;
    monster->pev->deadflag = c.deadflag;
    monster->m_iTriggerCondition = c.condition;
    monster->m_iszTriggerTarget = host.allocString("relay");
    monster->m_afConditions = c.conditions;
    monster->m_afSoundTypes = c.soundTypes;
    monster->m_MonsterState = c.state;
    // The alert counts below are per case. Without clearing them, the second case that fires would
    // count two.
    host.clearAlerts();
    EXPECT_EQ(monster->FCheckAITrigger(), c.fires ? 1 : 0) << "condition " << c.condition << " state " << c.state;
    EXPECT_EQ(AlertCount("AI Trigger Fire Target\n"), c.fires ? 1 : 0);
    EXPECT_EQ(AlertCount("Firing: (relay)\n"), c.fires ? 1 : 0);
    // Nothing has changed since the first call, so only the trigger itself can prevent a second
    // firing. Firing resets the condition to AITRIGGER_NONE, while a trigger that did not fire
    // keeps its condition and can still fire later.
    EXPECT_EQ(monster->FCheckAITrigger(), 0);
    EXPECT_EQ(monster->m_iTriggerCondition, c.fires ? AITRIGGER_NONE : c.condition);
  }
}

TEST_F(MonsterTest, TriggerKeysAreTakenAndOthersPassOn) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  KeyValueData kvd{};
  // Writable arrays, because the key and value members are plain char pointers, to which a string
  // literal does not convert.
  char key[] = "TriggerCondition", value[] = "10";
  kvd.szKeyName = key;
  kvd.szValue = value;
  monster->KeyValue(&kvd);
  EXPECT_EQ(kvd.fHandled, 1);
  EXPECT_EQ(monster->m_iTriggerCondition, 10);
  char key2[] = "TriggerTarget", value2[] = "door";
  // Starts from a cleared record, so the handled mark left by the previous key does not carry
  // over.
  kvd = KeyValueData{};
  kvd.szKeyName = key2;
  kvd.szValue = value2;
  monster->KeyValue(&kvd);
  EXPECT_STREQ(STRING(monster->m_iszTriggerTarget), "door");
  // Not a trigger key, yet its value must still arrive in m_flWait. A KeyValue that swallowed keys
  // it does not know would lose it.
  char key3[] = "wait", value3[] = "2.5";
  kvd = KeyValueData{};
  kvd.szKeyName = key3;
  kvd.szValue = value3;
  monster->KeyValue(&kvd);
  EXPECT_EQ(monster->m_flWait, 2.5f);
}

// Walk and run blend into each other; other changes restart the cycle unless
// the same looping sequence stays.
TEST_F(MonsterTest, ActivityChangesKeepOrRestartTheFrame) {
  // Sequence numbers follow this list: 0 idle, 1 walk, 2 run, 3 melee. The first three loop and
  // the last does not.
  CTestMonster *monster = Monster(Vector(0, 0, 0), {Sequence(ACT_IDLE, true), Sequence(ACT_WALK, true),
                                                    Sequence(ACT_RUN, true), Sequence(ACT_MELEE_ATTACK1)});
  monster->SetActivity(ACT_WALK);
  monster->pev->frame = 100;
  monster->SetActivity(ACT_RUN);
  EXPECT_EQ(monster->pev->frame, 100);
  EXPECT_EQ(monster->pev->sequence, 2);
  EXPECT_EQ(monster->m_IdealActivity, ACT_RUN);
  monster->SetActivity(ACT_RUN);
  EXPECT_EQ(monster->pev->frame, 100);
  monster->SetActivity(ACT_MELEE_ATTACK1);
  EXPECT_EQ(monster->pev->frame, 0);
  // Moves the frame off zero, so that the restart expected below can be told from a frame that was
  // never touched.
  monster->pev->frame = 50;
  monster->SetActivity(ACT_MELEE_ATTACK1);  // the same sequence, but it does not loop
  EXPECT_EQ(monster->pev->frame, 0);

  // The model has no such sequence. The monster falls back to sequence 0 and the developer is
  // told, but the activity is still recorded as the one asked for.
  monster->SetActivity(ACT_SWIM);
  EXPECT_EQ(monster->pev->sequence, 0);
  EXPECT_EQ(monster->m_Activity, ACT_SWIM);
  EXPECT_EQ(AlertCount("monster_test has no sequence for act:" + std::to_string(ACT_SWIM) + "\n"), 1);

  // By name the activity stays as it was.
  monster->pev->frame = 30;
  // The name resolves to sequence 1, the walk. An unknown name, as with "wave" below, falls back
  // to sequence 0 and raises an alert.
  monster->SetSequenceByName("act3");
  EXPECT_EQ(monster->pev->sequence, 1);
  EXPECT_EQ(monster->pev->frame, 0);
  EXPECT_EQ(monster->m_Activity, ACT_SWIM);
  monster->SetSequenceByName("wave");
  EXPECT_EQ(monster->pev->sequence, 0);
  EXPECT_EQ(AlertCount("monster_test has no sequence named:wave"), 1);
}

TEST_F(MonsterTest, EventsEveryMonsterUnderstands) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  // Differs from the health the monster has otherwise, so the revive event below can be seen to
  // restore the maximum.
  monster->pev->max_health = 40;
  char fire[] = "relay";
  MonsterEvent_t event{EVENT_SCRIPT_FIRE_TARGETS, fire};
  monster->HandleAnimEvent(&event);
  EXPECT_EQ(AlertCount("Firing: (relay)\n"), 1);

  // Death and revival belong to scripts only.
  event = {EVENT_SCRIPT_DEAD, ""};
  monster->HandleAnimEvent(&event);
  EXPECT_EQ(monster->pev->deadflag, DEAD_NO);
  // The same death event is sent again, now with the monster in a script, so the state alone makes
  // the difference.
  monster->m_MonsterState = MS_SCRIPT;
  monster->HandleAnimEvent(&event);
  EXPECT_EQ(monster->pev->deadflag, DEAD_DYING);
  EXPECT_EQ(monster->pev->health, 0);
  event = {EVENT_SCRIPT_REVIVE, ""};
  monster->HandleAnimEvent(&event);
  EXPECT_EQ(monster->pev->deadflag, DEAD_NO);
  EXPECT_EQ(monster->pev->health, 40);

  monster->pev->flags |= FL_ONGROUND;
  // Fixes the random choice between body drop samples, so that the first sound can be checked by
  // name.
  host.scriptedLongs.push_back(1);
  event = {EVENT_BODYDROP_LOW, ""};
  monster->HandleAnimEvent(&event);
  char voice[] = "scientist/hello.wav";
  event = {EVENT_SCRIPT_VOICE_SOUND, voice};
  monster->HandleAnimEvent(&event);
  event = {EVENT_SWISH, ""};
  monster->HandleAnimEvent(&event);
  // Fatal on a mismatch, because the checks below index the first three sounds in the order the
  // events were sent.
  ASSERT_EQ(host.emittedSounds.size(), 3u);
  EXPECT_EQ(host.emittedSounds[0].sample, "common/bodydrop4.wav");
  EXPECT_EQ(host.emittedSounds[0].pitch, 90);
  EXPECT_EQ(host.emittedSounds[0].channel, 4);
  EXPECT_EQ(host.emittedSounds[1].sample, voice);
  EXPECT_EQ(host.emittedSounds[1].channel, 2);
  EXPECT_EQ(host.emittedSounds[1].attenuation, 2.0f);
  EXPECT_EQ(host.emittedSounds[2].sample, "zombie/claw_miss2.wav");

  // An event number that no handler knows is reported with the monster's class name and otherwise
  // ignored.
  event = {1234, ""};
  monster->HandleAnimEvent(&event);
  EXPECT_EQ(AlertCount("Unhandled animation event 1234 for monster_test\n"), 1);
}

// Both failures return null as well as raising an alert, so a caller must check the result before
// it uses the item.
TEST_F(MonsterTest, DropItemNeedsANameAndAFactory) {
  CTestMonster *monster = Monster(Vector(0, 0, 0));
  EXPECT_EQ(monster->DropItem(nullptr, Vector(0, 0, 0), Vector(0, 0, 0)), nullptr);
  EXPECT_EQ(AlertCount("DropItem() - No item name!\n"), 1);
  EXPECT_EQ(monster->DropItem("no_such_item", Vector(0, 0, 0), Vector(0, 0, 0)), nullptr);
  EXPECT_EQ(AlertCount("DropItem() - Didn't create!\n"), 1);
}

TEST_F(MonsterTest, GunPositionIsInTheMonstersOwnFrame) {
  CTestMonster *monster = Monster(Vector(10, 20, 30));
  monster->pev->angles = Vector(0, 90, 0);
  // At yaw 90 forward is +y and right is +x. From the origin (10, 20, 30) the gun is then at x =
  // 10 + 4, y = 20 + 10 and z = 30 + 50, that is (14, 30, 80). The differing offsets would expose
  // any two axes being swapped.
  monster->m_HackedGunPos = Vector(4, 10, 50);  // right, forward, up
  const Vector gun = monster->GetGunPosition();
  EXPECT_NEAR(gun.x, 14, 1e-3);
  EXPECT_NEAR(gun.y, 30, 1e-3);
  EXPECT_NEAR(gun.z, 80, 1e-3);
}

// The schedule is not saved: a monster restored mid-schedule chooses afresh.
class MonsterSaveTest : public SaveFixture {};

TEST_F(MonsterSaveTest, ARestoredMonsterChoosesItsScheduleAgain) {
  auto make = [&] {
    edict_t *e = host.createEntity();
    return GetClassPtr(reinterpret_cast<CTestMonster *>(&e->v));
  };
  CTestMonster *monster = make();
  AddRow(monster->edict());
  monster->pev->classname = host.allocString("monster_test");
  monster->m_MonsterState = MS_ALERT;
  monster->m_IdealMonsterState = MS_ALERT;
  monster->ChangeSchedule(monster->GetScheduleOfType(SCHEDULE_ALERT_STAND));
  // Puts the monster in the middle of its schedule, with the third task running. These are set
  // after ChangeSchedule so that choosing the schedule cannot overwrite them.
  monster->m_iScheduleIndex = 2;
  monster->m_iTaskStatus = TS_RUNNING;
  monster->m_Activity = ACT_IDLE;
  monster->m_afConditions = COND_SEE_CLIENT;
  monster->m_afMemory = MEM_IN_COVER;
  monster->m_iTriggerCondition = AITRIGGER_SEE_PLAYER;
  monster->m_HackedGunPos = Vector(1, 2, 3);
  // The last of the eight entries, so a save that stopped short of the whole array would be
  // noticed.
  monster->m_rgbTimeBasedDamage[7] = 9;
  monster->m_flHungryTime = 15;
  block.time = 10;
  CSave save(&block);
  ASSERT_EQ(monster->Save(save), 1);

  Rewind();
  // Restoring at a later time than the save shows which fields are kept relative to the clock.
  // m_flHungryTime was 15 at time 10, five seconds ahead, so at time 20 it must come back as 25.
  block.time = 20;
  CTestMonster *copy = make();
  CRestore restore(&block);
  ASSERT_EQ(copy->Restore(restore), 1);
  EXPECT_EQ(copy->m_pSchedule, nullptr);
  // The index comes back as saved although there is no schedule for it to point into. Whether a
  // monster has a schedule must therefore be judged by m_pSchedule and not by the index.
  EXPECT_EQ(copy->m_iScheduleIndex, 2);
  // The task was saved as running, but its schedule is gone, so the status must not claim that a
  // task is under way. The activity is reset for the same reason, so that the animation is chosen
  // anew.
  EXPECT_EQ(copy->m_iTaskStatus, TS_NEW);
  EXPECT_EQ(copy->m_Activity, ACT_RESET);
  EXPECT_EQ(copy->m_afConditions, 0);  // no enemy: the conditions go too
  EXPECT_EQ(copy->m_MonsterState, MS_ALERT);
  EXPECT_EQ(copy->m_afMemory, MEM_IN_COVER);
  EXPECT_EQ(copy->m_iTriggerCondition, AITRIGGER_SEE_PLAYER);
  EXPECT_EQ(copy->m_HackedGunPos, Vector(1, 2, 3));
  EXPECT_EQ(copy->m_rgbTimeBasedDamage[7], 9);
  EXPECT_EQ(copy->m_flHungryTime, 25.0f);

  // The restored state is enough to choose by: MS_ALERT with no conditions leads back to the
  // schedule the monster had when it was saved.
  copy->MaintainSchedule();
  ASSERT_NE(copy->m_pSchedule, nullptr);
  EXPECT_STREQ(copy->m_pSchedule->pName, "Alert Stand");
  EXPECT_EQ(copy->m_iScheduleIndex, 2);
}

}  // namespace
