// Scripts that take monsters over, spawned as a map spawns them and run by
// the host's frames: the mark, the idle loop, the trigger, the play, the way
// out (finished, cancelled, removed, died) and scripted sentences.
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "scripted.h"
#include "sentences.h"
#include "world_fixture.h"

extern "C" {
void scripted_sequence(entvars_t *pev);
void aiscripted_sequence(entvars_t *pev);
void scripted_sentence(entvars_t *pev);
}

namespace {

class ScriptTest : public AiFixture {
 protected:
  void SetUp() override {
    AiFixture::SetUp();
    host.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0)});
  }

  // A monster that can walk and play "wave" (one second), thinking.
  CTestMonster *Actor(const Vector &origin, const char *name) {
    vt::host::StudioSequence walk = Sequence(ACT_WALK, true);
    walk.linear_movement = Vector(90, 0, 0);
    vt::host::StudioSequence wave;
    wave.label = "wave";
    wave.frames = 10;
    CTestMonster *m = Monster(origin, {Sequence(ACT_IDLE, true), walk, wave});
    m->pev->targetname = host.allocString(name);
    m->pev->flags |= FL_ONGROUND;
    m->MonsterInit();
    return m;
  }
  edict_t *Script(EntityFactoryFn factory, const char *classname, const Keys &keys) {
    return SpawnWithKeys(host, factory, classname, keys);
  }
  static CCineMonster *Cine(edict_t *e) { return static_cast<CCineMonster *>(CBaseEntity::Instance(e)); }
  static void Trigger(edict_t *e) {
    CBaseEntity *script = CBaseEntity::Instance(e);
    script->Use(script, script, USE_TOGGLE, 0);
  }
  static bool Playing(const CTestMonster *m) { return m->m_pCine && m->m_scriptState == SCRIPT_PLAYING; }
};

// The whole run of a script with an idle loop: it takes its monster a second
// after spawning, holds it frozen on the first frame (idle and play are one
// sequence) until triggered, plays, fires its targets and is removed.
TEST_F(ScriptTest, AScriptHoldsItsMonsterUntilTriggeredThenPlaysAndLetsGo) {
  CTestMonster *actor = Actor(Vector(0, 0, 0), "actor");
  edict_t *e = Script(scripted_sequence, "scripted_sequence",
                      {{"targetname", "show"}, {"m_iszEntity", "actor"}, {"m_iszIdle", "wave"},
                       {"m_iszPlay", "wave"}, {"target", "after"}, {"origin", "0 0 0"}});
  CBaseEntity *after = Make<CBaseEntity>("info_target", "after");
  (void)after;
  Frames(15);
  EXPECT_EQ(actor->m_pCine, Cine(e));
  EXPECT_EQ(actor->m_MonsterState, MS_SCRIPT);
  EXPECT_EQ(actor->pev->framerate, 0) << "frozen on the idle's first frame";
  EXPECT_TRUE(host.hasAlert("script \"show\" using monster \"actor\"\n"));
  Frames(20);
  EXPECT_FALSE(Playing(actor)) << "waits for its trigger";

  Trigger(e);
  Frames(3);
  EXPECT_TRUE(Playing(actor));
  EXPECT_EQ(actor->pev->framerate, 1);
  EXPECT_EQ(actor->pev->movetype, MOVETYPE_FLY);
  Frames(15);
  EXPECT_EQ(actor->m_pCine, nullptr);
  EXPECT_EQ(actor->pev->movetype, MOVETYPE_STEP) << "restored from the script";
  EXPECT_NE(actor->m_MonsterState, MS_SCRIPT);
  EXPECT_TRUE(e->free || (e->v.flags & FL_KILLME)) << "not repeatable: removed";
}

// Two walking scripts, each taking its monster to a mark: the frames (from
// the start of the walk) at which the near and the far monster begin to play.
struct StartFrames {
  int near = -1, far = -1;
};

class WalkingScriptTest : public ScriptTest {
 protected:
  // Scripts of `name` (none: each starts on its own) for the monsters "near"
  // (40 units from its mark) and "far" (300 units).
  StartFrames Walk(const char *name) {
    CTestMonster *near = Actor(Vector(0, 0, 0), "near");
    CTestMonster *far = Actor(Vector(0, 200, 0), "far");
    Keys common = {{"m_fMoveTo", "1"}, {"m_iszPlay", "wave"}};
    if (*name) common.push_back({"targetname", name});
    Keys nearKeys = common, farKeys = common;
    nearKeys.insert(nearKeys.end(), {{"m_iszEntity", "near"}, {"origin", "40 0 0"}});
    farKeys.insert(farKeys.end(), {{"m_iszEntity", "far"}, {"origin", "300 200 0"}});
    edict_t *a = Script(scripted_sequence, "scripted_sequence", nearKeys);
    edict_t *b = Script(scripted_sequence, "scripted_sequence", farKeys);
    if (*name) {
      Frames(2);
      Trigger(a);
      Trigger(b);
      Frames(1);
    } else {
      Frames(11);  // an unnamed script takes its monster a second after it spawned
    }
    EXPECT_EQ(near->m_scriptState, SCRIPT_WALK_TO_MARK);
    // Each walking monster holds back the scripts of its script's name.
    EXPECT_EQ(Cine(a)->m_iDelay, *name ? 2 : 1);
    StartFrames start;
    for (int frame = 0; frame < 100 && (start.near < 0 || start.far < 0); ++frame) {
      Frames(1);
      if (start.near < 0 && Playing(near)) start.near = frame;
      if (start.far < 0 && Playing(far)) start.far = frame;
    }
    EXPECT_LT((far->pev->origin - Vector(300, 200, 0)).Length2D(), 1);
    return start;
  }
};

// Two walking scripts of one name: the first monster at its mark waits for
// the second, then both start in the same frame.
TEST_F(WalkingScriptTest, SameNamedScriptsStartTogetherWhenTheLastMonsterArrives) {
  const StartFrames start = Walk("act");
  ASSERT_GE(start.near, 0);
  EXPECT_EQ(start.near, start.far);
}

// Scripts without a name share no name: the engine's search finds every
// unnamed entity under the empty name, yet each script waits for its own
// monster only, and the near one starts long before the far one arrives.
TEST_F(WalkingScriptTest, UnnamedScriptsStartEachWhenItsOwnMonsterArrives) {
  const StartFrames start = Walk("");
  ASSERT_GE(start.near, 0);
  ASSERT_GE(start.far, 0);
  EXPECT_LT(start.near + 10, start.far);
}

// A monster that dies in its script becomes a corpse: kept without handlers
// with the corpse flag, fading out without it.
TEST_F(ScriptTest, DyingInAScriptLeavesOrFadesTheCorpse) {
  for (const bool keep : {true, false}) {
    CTestMonster *actor = Actor(Vector(0, 0, 0), "actor");
    edict_t *e = Script(scripted_sequence, "scripted_sequence",
                        {{"targetname", "show"}, {"m_iszEntity", "actor"}, {"m_iszIdle", "wave"},
                         {"spawnflags", keep ? "8" : "0"}});
    Frames(12);
    ASSERT_TRUE(actor->m_pCine && actor->m_pCine == Cine(e));
    actor->pev->deadflag = DEAD_DYING;
    EXPECT_EQ(actor->CineCleanup(), 0);
    EXPECT_EQ(actor->pev->deadflag, DEAD_DEAD);
    EXPECT_EQ(actor->m_MonsterState, MS_DEAD);
    EXPECT_EQ(actor->pev->solid, SOLID_NOT);
    EXPECT_EQ(actor->pev->movetype, MOVETYPE_NONE);
    EXPECT_FLOAT_EQ(actor->pev->maxs.z, actor->pev->mins.z + 2);
    EXPECT_EQ(actor->m_pfnThink == nullptr, keep) << keep;
    EXPECT_EQ(actor->m_pfnUse == nullptr, keep) << keep;
    EXPECT_EQ(actor->pev->rendermode != 0, !keep) << "fading";
    host.freeEntity(actor->edict());
    host.freeEntity(e);
  }
}

// A script removed under its monster (a kill target) reads as gone: the
// monster lets go at once instead of reaching a freed script.
TEST_F(ScriptTest, ARemovedScriptReleasesItsMonster) {
  CTestMonster *actor = Actor(Vector(0, 0, 0), "actor");
  edict_t *e = Script(scripted_sequence, "scripted_sequence",
                      {{"targetname", "show"}, {"m_iszEntity", "actor"}, {"m_iszIdle", "wave"}});
  Frames(15);
  ASSERT_EQ(actor->m_MonsterState, MS_SCRIPT);
  UTIL_Remove(CBaseEntity::Instance(e));
  Frames(3);
  EXPECT_TRUE(e->free);
  EXPECT_EQ(actor->m_pCine, nullptr);
  EXPECT_EQ(actor->m_MonsterState, MS_IDLE);
  EXPECT_EQ(actor->pev->movetype, MOVETYPE_STEP);
  EXPECT_TRUE(host.hasAlert("Script failed for monster_test\n"));
}

// At the end of a script the monster stands where its animation left it,
// settled by drop_to_floor: stuck goes back, nothing below stays in the air.
TEST_F(ScriptTest, CleanupSettlesTheMonsterByTheFloorAnswer) {
  const struct {
    int answer;
    float rise;
    bool onGround;
  } kCases[] = {{-1, 0, true}, {0, 0, false}, {1, 1, true}};
  for (const auto &c : kCases) {
    CTestMonster *actor = Actor(Vector(0, 0, 50), "actor");
    edict_t *e = Script(scripted_sequence, "scripted_sequence",
                        {{"targetname", "show"}, {"m_iszEntity", "actor"}, {"m_iszIdle", "wave"},
                         {"m_iszPlay", "wave"}});
    Frames(12);
    ASSERT_TRUE(actor->m_pCine && actor->m_pCine == Cine(e));
    const float z = actor->pev->origin.z;
    actor->pev->flags &= ~FL_ONGROUND;
    host.scriptedDropToFloor = {c.answer};
    EXPECT_EQ(actor->CineCleanup(), 1);
    EXPECT_FLOAT_EQ(actor->pev->origin.z, z + c.rise) << c.answer;
    EXPECT_EQ((actor->pev->flags & FL_ONGROUND) != 0, c.onGround) << c.answer;
    EXPECT_EQ(actor->m_IdealMonsterState, MS_IDLE);
    host.freeEntity(actor->edict());
    host.freeEntity(e);
  }
}

// An AI script with a move-to mode the AI has no schedule for reports it and
// lets its monster go the way a monster without a script does.
TEST_F(ScriptTest, AiScriptWithoutAScheduleForItsModeLetsGo) {
  CTestMonster *actor = Actor(Vector(0, 0, 0), "actor");
  Frames(3);
  edict_t *e = Script(aiscripted_sequence, "aiscripted_sequence",
                      {{"m_iszEntity", "actor"}, {"m_fMoveTo", "3"}, {"m_iFinishSchedule", "1"}});
  Frames(12);
  EXPECT_TRUE(host.hasAlert("aiscript:  invalid Move To Position value!\n"));
  EXPECT_TRUE(host.hasAlert("\"actor\" found and used\n"));
  Frames(3);
  EXPECT_TRUE(host.hasAlert("Script failed for monster_test\n")) << "no schedule for mode 3";
  EXPECT_EQ(actor->m_pCine, nullptr);
  (void)e;
}

// The sentence's keys: attenuation by number, volume in tenths (0 is full).
TEST_F(ScriptTest, ScriptedSentenceKeysAndRetry) {
  const struct {
    const char *attenuation;
    const char *volume;
    float expectAttenuation;
    float expectVolume;
  } kCases[] = {
      {"0", "10", 2.0f, 1.0f}, {"1", "0", 1.25f, 1.0f}, {"2", "5", 0.8f, 0.5f},
      {"3", "-2", 0.0f, 1.0f}, {"7", "3", 2.0f, 0.3f},
  };
  host.files.addFile("sound/sentences.txt", "HELLO0 vox/hello\n");
  SENTENCEG_Clear();
  SENTENCEG_Init();
  CTestMonster *speaker = Actor(Vector(0, 0, 0), "talker");
  for (const auto &c : kCases) {
    host.emittedSounds.clear();
    edict_t *e = Script(scripted_sentence, "scripted_sentence",
                        {{"targetname", "say"}, {"entity", "talker"}, {"sentence", "!HELLO0"},
                         {"attenuation", c.attenuation}, {"volume", c.volume}, {"duration", "2"}});
    Trigger(e);
    Frames(1);
    ASSERT_EQ(host.emittedSounds.size(), 1u) << c.attenuation;
    EXPECT_FLOAT_EQ(host.emittedSounds[0].attenuation, c.expectAttenuation) << c.attenuation;
    EXPECT_FLOAT_EQ(host.emittedSounds[0].volume, c.expectVolume) << c.volume;
    host.freeEntity(e);
  }

  // A speaker that cannot speak is looked for again every refire + 0.5 s.
  speaker->pev->deadflag = DEAD_DEAD;
  edict_t *e = Script(scripted_sentence, "scripted_sentence",
                      {{"targetname", "say"}, {"entity", "talker"}, {"sentence", "!HELLO0"}, {"refire", "1"}});
  host.emittedSounds.clear();
  Trigger(e);
  Frames(1);
  EXPECT_NEAR(e->v.nextthink, gpGlobals->time + 1.5f, 0.11f);
  EXPECT_TRUE(host.emittedSounds.empty());
  SENTENCEG_Clear();
}

}  // namespace
