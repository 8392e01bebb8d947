// The sentence file as the game reads it through the engine, sentence and
// group playback as the engine hears it, the suit's voice and the sounds of
// surfaces hit.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pm_movement.h"
#include "world_fixture.h"

namespace {

// The sentence tables are globals of the process, so they are emptied on both sides of a case.
// Until a case calls Load() it therefore sees the tables as they are before any file was read.
class SentenceTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    SENTENCEG_Clear();
  }
  void TearDown() override { SENTENCEG_Clear(); }

  // The text has to be in place before SENTENCEG_Init() reads it. A case that loads a second text
  // calls SENTENCEG_Clear() first.
  void Load(const std::string &text) {
    host.files.addFile("sound/sentences.txt", text);
    SENTENCEG_Init();
  }
  // The edict gets an entity object as well, so that the playback code finds a complete entity
  // behind the speaker.
  edict_t *Speaker() {
    edict_t *e = host.createEntity();
    GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v));
    return e;
  }
  std::vector<std::string> Samples() const {
    std::vector<std::string> out;
    for (const auto &s : messages.sounds) out.push_back(s.sample);
    return out;
  }
};

// Accepted lines are numbered from 0 in file order, and later cases rely on those numbers:
// HG_GREN0 is 2 and SC_SCREAM0 to SC_SCREAM2 are 6 to 8. Adding or moving a line shifts them.
// HG_GREN0 stands between the HG_ALERT lines on purpose, to split that group.
const char kSentences[] =
    "// speech of the soldiers\n"
    "HG_ALERT0 hgrunt/alert(p100) one\n"
    "HG_ALERT1 hgrunt/alert two\n"
    "  \n"
    "HG_GREN0 hgrunt/grenade\n"
    "HG_ALERT2 hgrunt/alert three\n"
    "BARNEY_HELLO barney/hello\n"   // no trailing digits: no group
    "A1 vox/a\n"                    // one letter and digits: no group
    "1BAD vox/b\n"                  // not a letter first: ignored
    "NOSPACE\n"                     // no space after the name: ignored
    "SC_SCREAM0 scientist/scream\n"
    "SC_SCREAM1 scientist/scream2\n"
    "SC_SCREAM2 scientist/scream3\n";

// A group record covers a run of neighbouring lines with the same name before the digits.
// HG_ALERT0 and HG_ALERT1 make record 0 with two sentences, HG_GREN0 ends the run, and HG_ALERT2
// opens record 2 under the same name. Names without a group still take a number.
TEST_F(SentenceTest, FileGivesNumbersAndGroups) {
  Load(kSentences);
  ASSERT_TRUE(fSentencesInit);
  const std::vector<std::string> names = {"HG_ALERT0",    "HG_ALERT1", "HG_GREN0",   "HG_ALERT2",
                                          "BARNEY_HELLO", "A1",        "SC_SCREAM0", "SC_SCREAM1",
                                          "SC_SCREAM2"};
  ASSERT_EQ(gcallsentences, static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(gszallsentencenames[i], names[i]) << i;

  struct Group {
    const char *name;
    int count;
  };
  const Group groups[] = {{"HG_ALERT", 2}, {"HG_GREN", 1}, {"HG_ALERT", 1}, {"SC_SCREAM", 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(rgsentenceg[i].szGroupName, groups[i].name) << i;
    EXPECT_EQ(rgsentenceg[i].count, groups[i].count) << i;
  }
  // An empty record follows the last group, which marks where the used part of the table ends.
  EXPECT_EQ(rgsentenceg[4].count, 0);
  EXPECT_EQ(SENTENCEG_GetIndex("HG_ALERT"), 0) << "the first of two records of one name";
  EXPECT_EQ(SENTENCEG_GetIndex("SC_SCREAM"), 3);
  EXPECT_EQ(SENTENCEG_GetIndex("hg_alert"), -1) << "group names match exactly";
  EXPECT_EQ(SENTENCEG_GetIndex("BARNEY_HELLO"), -1);
  EXPECT_EQ(SENTENCEG_GetIndex(nullptr), -1);
}

// Names are cut to 15 letters, and what is left of a line too long to read in one go must be
// skipped. Otherwise NOT_A_SENTENCE0 would become number 2 and push AFTER0 to 3, so the numbers
// would no longer agree with the file.
TEST_F(SentenceTest, LongNamesAndLinesAreCutAndKeepTheNumbering) {
  const std::string longLine = "LONG_LINE0 " + std::string(600, 'x') + " NOT_A_SENTENCE0 tail\n";
  Load("AN_OVERLONG_NAME_20 vox/a\n" + longLine + "AFTER0 vox/b\n");
  EXPECT_EQ(AlertCount("Sentence AN_OVERLONG_NAME_20 longer than 15 letters\n"), 1);
  ASSERT_EQ(gcallsentences, 3) << "the tail of the long line is no sentence";
  EXPECT_STREQ(gszallsentencenames[0], "AN_OVERLONG_NAM");
  EXPECT_STREQ(gszallsentencenames[1], "LONG_LINE0");
  EXPECT_STREQ(gszallsentencenames[2], "AFTER0");
  // The cut name no longer ends in digits, yet a group exists, so the digits are looked for in the
  // full name.
  EXPECT_STREQ(rgsentenceg[0].szGroupName, "AN_OVERLONG_NAM") << "a group name is cut to its field too";
  // Sentence names are found whatever their case, unlike group names. The second argument may be
  // null when the number is not wanted as text.
  EXPECT_EQ(SENTENCEG_Lookup("!after0", nullptr), 2);
}

// Both loops run up to and including the limit, so each text holds one entry more than its table.
// The names of the first text are one letter and digits, which form no groups, so that part tests
// the sentence table alone.
TEST_F(SentenceTest, TablesStopAtTheirLimits) {
  std::string many;
  for (int i = 0; i <= CVOXFILESENTENCEMAX; ++i) many += "S" + std::to_string(i) + " x\n";
  Load(many);
  EXPECT_EQ(gcallsentences, CVOXFILESENTENCEMAX);
  EXPECT_EQ(AlertCount("Too many sentences in sentences.txt! >4096\n"), 1);
  EXPECT_EQ(AlertCount("NOTE: this mod might not work properly under Quelmark (post-anniversary update) engine: "
                       "more than 2048 sentences\n"),
            1);

  SENTENCEG_Clear();
  std::string groups;
  // The X keeps the counter apart from the final digit. The names go GA0X0, GB1X0 and on to
  // GA26X0, with groups GA0X, GB1X and GA26X. Without it the counter would be stripped with the
  // trailing digits, and GA would come back every 26 lines.
  for (int i = 0; i <= CSENTENCEG_MAX; ++i) groups += "G" + std::string(1, 'A' + i % 26) + std::to_string(i) + "X0 x\n";
  Load(groups);
  EXPECT_EQ(AlertCount("Too many sentence groups in sentences.txt!\n"), 1);
  // The last place is filled, so the limit refuses the extra group without giving up a usable
  // record.
  EXPECT_EQ(rgsentenceg[CSENTENCEG_MAX - 1].count, 1);
}

// The engine is given a sentence by number: "!sc_scream1" goes out as "!7". A sample without the
// leading mark passes unchanged, and an unknown sentence is reported and not sent, which leaves
// two sounds from three calls.
TEST_F(SentenceTest, NamesPlayAsNumbers) {
  Load(kSentences);
  edict_t *speaker = Speaker();
  EMIT_SOUND_DYN(speaker, CHAN_VOICE, "!sc_scream1", 1, 0.8f, 0, 100);
  EMIT_SOUND_DYN(speaker, CHAN_BODY, "common/null.wav", 1, 0.8f, 0, 100);
  EMIT_SOUND_DYN(speaker, CHAN_VOICE, "!NO_SUCH", 1, 0.8f, 0, 100);
  EXPECT_EQ(Samples(), (std::vector<std::string>{"!7", "common/null.wav"}));
  EXPECT_EQ(AlertCount("Unable to find !NO_SUCH in sentences.txt\n"), 1);

  char number[CBSENTENCENAME_MAX];
  EXPECT_EQ(SENTENCEG_Lookup("!HG_GREN0", number), 2);
  EXPECT_STREQ(number, "!2");
  EXPECT_EQ(SENTENCEG_Lookup("", number), -1);
}

// Three picks from a group of three must give three different samples, since a repeat would leave
// the set smaller. The second round shows that the choice starts afresh once the group is used up.
TEST_F(SentenceTest, RandomPicksPlayEverySentenceOnceBeforeRepeating) {
  Load(kSentences);
  edict_t *speaker = Speaker();
  for (int round = 0; round < 2; ++round) {
    std::set<std::string> heard;
    for (int i = 0; i < 3; ++i) {
      const int pick = SENTENCEG_PlayRndSz(speaker, "SC_SCREAM", 1, 0.8f, 0, 100);
      ASSERT_GE(pick, 0);
      heard.insert(messages.sounds.back().sample);
      EXPECT_EQ(messages.sounds.back().channel, CHAN_VOICE);
    }
    EXPECT_EQ(heard, (std::set<std::string>{"!6", "!7", "!8"})) << "round " << round;
  }
}

// The return value is the pick to ask for next. Pick 0 plays !6 and returns 1. Pick 5 is past the
// end, so it becomes the last index, 2, plays !8 and returns 3.
TEST_F(SentenceTest, SequentialPicksClampToTheLastSentence) {
  Load(kSentences);
  edict_t *speaker = Speaker();
  EXPECT_EQ(SENTENCEG_PlaySequentialSz(speaker, "SC_SCREAM", 1, 0.8f, 0, 100, 0, 0), 1);
  EXPECT_EQ(SENTENCEG_PlaySequentialSz(speaker, "SC_SCREAM", 1, 0.8f, 0, 100, 5, 1), 3);
  EXPECT_EQ(SENTENCEG_PlaySequentialSz(speaker, "NO_GROUP", 1, 0.8f, 0, 100, 0, 0), -1);
  EXPECT_EQ(Samples(), (std::vector<std::string>{"!6", "!8"}));
}

TEST_F(SentenceTest, WhatIsNotInTheTablesPlaysNothing) {
  edict_t *speaker = Speaker();
  EXPECT_EQ(SENTENCEG_PlayRndSz(speaker, "SC_SCREAM", 1, 0.8f, 0, 100), -1) << "before the file was read";
  Load(kSentences);
  char name[CBSENTENCEREF_MAX];
  // One index below the table, the first one past its end, and one far outside. Picking and
  // stopping must both check the range before they read a record.
  for (const int group : {-1, static_cast<int>(CSENTENCEG_MAX), 1000000}) {
    EXPECT_EQ(SENTENCEG_PlayRndI(speaker, group, 1, 0.8f, 0, 100), -1) << group;
    EXPECT_EQ(USENTENCEG_PickSequential(group, name, 0, 0), -1) << group;
    SENTENCEG_Stop(speaker, group, 0);
  }
  // Index 10 lies inside the table but past the four groups of this file, so a range check alone
  // does not catch it; the count of 0 has to.
  EXPECT_EQ(SENTENCEG_PlayRndI(speaker, 10, 1, 0.8f, 0, 100), -1) << "an empty record";
  SENTENCEG_Stop(speaker, 0, -1);
  EXPECT_EQ(SENTENCEG_PlayRndSz(speaker, "NOPE", 1, 0.8f, 0, 100), -1);
  EXPECT_EQ(AlertCount("No such sentence group NOPE\n"), 1);
  // This covers the stops as well: one with a bad group or a negative pick must not send a stop
  // for some other sentence.
  EXPECT_TRUE(messages.sounds.empty());

  // Stopping goes by group and pick: group 3 starts at sentence 6, so pick 2 is "!8". The stop is
  // sent as a sound with SND_STOP and volume 0.
  SENTENCEG_Stop(speaker, 3, 2);
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].sample, "!8");
  EXPECT_EQ(messages.sounds[0].flags, SND_STOP);
  EXPECT_EQ(messages.sounds[0].volume, 0);
}

// The suit takes its volume from the console variable, not from the caller. At 0 nothing is sent
// at all, neither for a plain sample nor for a group.
TEST_F(SentenceTest, SuitSpeaksAtItsVolume) {
  Load(kSentences);
  edict_t *speaker = Speaker();
  console.set("suitvolume", "0");
  EMIT_SOUND_SUIT(speaker, "fvox/bell.wav");
  EMIT_GROUPNAME_SUIT(speaker, "SC_SCREAM");
  EXPECT_TRUE(messages.sounds.empty()) << "volume 0 silences the suit";

  console.set("suitvolume", "0.5");
  host.scriptedLongs = {1, 3};  // a varied pitch: 98 + 3
  EMIT_SOUND_SUIT(speaker, "fvox/bell.wav");
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].channel, CHAN_STATIC);
  EXPECT_FLOAT_EQ(messages.sounds[0].volume, 0.5f);
  EXPECT_EQ(messages.sounds[0].pitch, 101);
}

// Its Classify() answer differs from the plain CBaseEntity used for the breakable, and the impact
// code takes a hit on it for flesh instead of asking for a texture.
struct Creature : CBaseEntity {
  int Classify() override { return 2; }
};

// Bullets against surfaces of the host's world: the materials table as the
// movement code keeps it, boxes with named textures.
class SurfaceSoundTest : public SentenceTest {
 protected:
  void SetUp() override {
    SentenceTest::SetUp();
    // The movement code's table and flag belong to the process: kept and put back.
    savedInitialized = pm_shared_initialized;
    savedCount = gcTextures;
    std::memcpy(savedNames, grgszTextureName, sizeof(savedNames));
    std::memcpy(savedTypes, grgchTextureType, sizeof(savedTypes));
    // The flag marks the table as already set up, so the two materials entered below are the ones
    // the lookup uses.
    pm_shared_initialized = 1;
    const std::pair<const char *, char> materials[] = {{"metalwall", 'M'}, {"woodplank", 'W'}};
    gcTextures = 0;
    for (const auto &[name, type] : materials) {
      // gcTextures serves as both index and count. It goes up after name and type are written, so
      // the two arrays stay in step.
      std::snprintf(grgszTextureName[gcTextures], sizeof(grgszTextureName[0]), "%s", name);
      grgchTextureType[gcTextures++] = type;
    }
  }
  void TearDown() override {
    gcTextures = savedCount;
    std::memcpy(grgszTextureName, savedNames, sizeof(savedNames));
    std::memcpy(grgchTextureType, savedTypes, sizeof(savedTypes));
    pm_shared_initialized = savedInitialized;
    SentenceTest::TearDown();
  }
  int savedInitialized = 0, savedCount = 0;
  // Taking the types from the globals keeps these copies the same size as the tables, which the
  // memcpy calls in both directions depend on.
  decltype(grgszTextureName) savedNames;
  decltype(grgchTextureType) savedTypes;

  // Fires along +x from the origin and returns the factor that TEXTURETYPE_PlaySound() gives for
  // the surface. Monsters are not ignored, so an entity from Solid() can stop the trace.
  float Shoot(int bulletType = 1) {
    const Vector from(0, 0, 0), to(400, 0, 0);
    TraceResult tr;
    UTIL_TraceLine(from, to, dont_ignore_monsters, nullptr, &tr);
    return TEXTURETYPE_PlaySound(&tr, from, to, bulletType);
  }
  // A solid entity in the line of fire, in front of the boxes.
  template <class T>
  edict_t *Solid(const char *classname) {
    edict_t *e = host.createEntity();
    T *entity = GetClassPtr(reinterpret_cast<T *>(&e->v));
    entity->pev->classname = host.allocString(classname);
    entity->pev->solid = SOLID_BSP;
    // Around an origin at x 100 this box begins at x 90, ten units before the face of Box(), so
    // the trace meets the entity first.
    UTIL_SetSize(entity->pev, Vector(-10, -50, -50), Vector(10, 50, 50));
    UTIL_SetOrigin(entity->pev, Vector(100, 0, 0));
    return e;
  }
  // The box belongs to the world unless an entity index is given, in which case its texture counts
  // as that entity's surface.
  void Box(const char *texture, int entity = 0) {
    host.worldBoxes.push_back({{100, -50, -50}, {200, 50, 50}, CONTENTS_SOLID, entity, texture});
  }
};


// The texture's material picks the sample, volume and factor. For "+0woodplank" the prefix is
// skipped before the lookup, so it is found as woodplank. A texture missing from the table gets
// the ordinary step sound and factor 0.6.
TEST_F(SurfaceSoundTest, MaterialsChooseTheImpactSound) {
  struct Case {
    const char *texture;
    const char *sample;
    float volume, factor;
  };
  const Case cases[] = {
      {"metalwall", "player/pl_metal2.wav", 0.9f, 0.3f},
      {"+0woodplank", "debris/wood2.wav", 0.9f, 0.2f},
      {"unknown", "player/pl_step2.wav", 0.9f, 0.6f},
  };
  for (const Case &c : cases) {
    host.worldBoxes.clear();
    // Sounds of the previous case would otherwise count toward the size check and put the wrong
    // one at index 0.
    messages.sounds.clear();
    Box(c.texture);
    host.scriptedLongs = {1, 7};  // the second sample, pitch 96 + 7
    EXPECT_FLOAT_EQ(Shoot(), c.factor) << c.texture;
    ASSERT_EQ(messages.sounds.size(), 1u) << c.texture;
    const auto &sound = messages.sounds[0];
    EXPECT_TRUE(sound.ambient);
    EXPECT_EQ(sound.sample, c.sample);
    EXPECT_FLOAT_EQ(sound.volume, c.volume);
    EXPECT_EQ(sound.pitch, 103);
    EXPECT_EQ(sound.origin, Vector(100, 0, 0)) << "at the point hit";
  }
}

TEST_F(SurfaceSoundTest, BreakablesSoundSofterAndCreaturesSoundAsFlesh) {
  edict_t *glass = Solid<CBaseEntity>("func_breakable");
  Box("metalwall", host.indexOf(glass));
  host.scriptedLongs = {0, 0};
  EXPECT_FLOAT_EQ(Shoot(), 0.15f);
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_FLOAT_EQ(messages.sounds[0].volume, 0.6f);

  host.freeEntity(glass);
  Solid<Creature>("monster_thing");
  messages.sounds.clear();
  EXPECT_FLOAT_EQ(Shoot(), 0.2f);
  ASSERT_EQ(messages.sounds.size(), 1u);
  // Matching the start of the name leaves open which of the numbered flesh samples was picked.
  EXPECT_EQ(messages.sounds[0].sample.rfind("weapons/bullet_hit", 0), 0u);
  EXPECT_FLOAT_EQ(Shoot(5), 0) << "a melee swing plays its own flesh sound";
  // The count is still 1 from the bullet before, so the melee hit added no sound here.
  EXPECT_EQ(messages.sounds.size(), 1u);
}

}  // namespace
