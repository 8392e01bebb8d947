// The materials file, texture lookups and footsteps.
#include <cstring>

#include "pm_fixture.h"

namespace {
// Checks the material table from its text through texture lookup to the footstep chosen. Load puts
// the text into the fake world, runs Init again and binds; the tests then read the resulting
// globals or ask for a name's letter. The footstep fixture builds on this with a loaded table, a
// floor and a standing player, and reads its results from the sounds the world records. The line
// reader and the letter-to-step map need no world and are tested on their own.
class PmMaterialsTest : public PmTest {
 protected:
  // The table is read by PM_Init: load it again from the given text.
  void Load(const std::string &text) {
    // Must come before Init, which reads the text; set afterwards, it would leave the old table in
    // use.
    world.SetMaterials(text);
    world.Init();
    Bind();
  }
  std::string Name(int i) const { return grgszTextureName[i]; }
};

// Five lines count: M, d, V, G and W. The others fall out because they start with no letter, have
// no name, or, like the last, end without whitespace after the name.
TEST_F(PmMaterialsTest, ParsesLettersAndNames) {
  Load(
      "// comment line\n"
      "M  metalgrate_longname\n"
      "3digit\n"
      "\n"
      "d dirtfloor\n"
      "V\tvent1 trailing words\n"
      "   G   grate01\n"
      "_ underscore\n"
      "T\n"
      "W wood_crate\r\n"
      "S slosh_no_newline");
  EXPECT_EQ(gcTextures, 5);
  EXPECT_EQ(world.load_usage, 5);
  EXPECT_EQ(world.files_freed, world.files_loaded);

  // Names are stored and compared by their first 12 characters, ignoring case. "MetalGrate_Lxyz"
  // therefore matches "metalgrate_l", while the 11-character "metalgrate_" is a different name and
  // gets the default 'C'.
  const struct {
    const char *name;
    char type;
  } lookups[] = {
      {"metalgrate_l", 'M'},        {"METALGRATE_LONGNAME", 'M'}, {"MetalGrate_Lxyz", 'M'},
      {"metalgrate_", 'C'},         {"dirtfloor", 'D'},           {"DIRTFLOOR", 'D'},
      {"vent1", 'V'},               {"grate01", 'G'},             {"wood_crate", 'W'},
      {"slosh_no_newline", 'C'},    {"underscore", 'C'},          {"unknown", 'C'},
      {"", 'C'},
  };
  for (const auto &l : lookups) EXPECT_EQ(PM_FindTextureType(l.name), l.type) << l.name;
}

TEST_F(PmMaterialsTest, SortsIgnoringCaseWithUnderscoreBeforeLetters) {
  Load("C ZZ\nC aab\nC a_b\nC m\nC A_A\n");
  // The order is that of lower case: '_' (95) sorts before 'a' (97). Folding to upper case would
  // put 'A' (65) before '_' and move aab ahead of A_A.
  const std::vector<std::string> expected = {"A_A", "a_b", "aab", "m", "ZZ"};
  ASSERT_EQ(gcTextures, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Name(i), expected[static_cast<size_t>(i)]);
  for (const auto &name : expected) EXPECT_EQ(PM_FindTextureType(name.c_str()), 'C');
}

TEST_F(PmMaterialsTest, KeepsTheFirst512Entries) {
  std::string text;
  char line[32];
  for (int i = 0; i < 600; ++i) {
    std::snprintf(line, sizeof(line), "M tex%03d\n", i);
    text += line;
  }
  Load(text);
  EXPECT_EQ(gcTextures, PM_MAX_TEXTURES);
  EXPECT_EQ(PM_FindTextureType("tex000"), 'M');
  // Numbering starts at 0, so tex511 is the 512th entry and the last one kept; tex512 falls back
  // to 'C'.
  EXPECT_EQ(PM_FindTextureType("tex511"), 'M');
  EXPECT_EQ(PM_FindTextureType("tex512"), 'C');
}

// The x line is longer than the parser's buffer and is read in pieces. Only its last piece ends in
// a newline, so it alone makes an entry: first x as the letter, the next 12 as the name. With
// "after" that makes two.
TEST_F(PmMaterialsTest, LongLinesContinueAsTheNextLine) {
  Load(std::string(600, 'x') + "\nM after\n");
  EXPECT_EQ(PM_FindTextureType("after"), 'M');
  EXPECT_EQ(PM_FindTextureType("xxxxxxxxxxxx"), 'X');  // the tail of the long line
  EXPECT_EQ(gcTextures, 2);
}

TEST_F(PmMaterialsTest, WithoutTheFileEverythingIsConcrete) {
  EXPECT_EQ(gcTextures, 0);
  EXPECT_EQ(world.files_loaded, 0);
  EXPECT_EQ(PM_FindTextureType("metal"), 'C');
  EXPECT_EQ(PM_FindTextureType(nullptr), 'C');
}

TEST(PmMemfgets, ReadsLinesWithinTheBuffer) {
  const std::string text = "one\ntwo\nlonger line\nend";
  const auto *file = reinterpret_cast<const unsigned char *>(text.data());
  const int size = static_cast<int>(text.size());
  // Larger than the limit of 8 passed below, so it is the size argument that cuts the lines, not
  // the array.
  char line[16];
  int position = 0;
  std::vector<std::string> lines;
  while (PM_memfgets(file, size, &position, line, 8)) lines.push_back(line);
  // At most 7 bytes a line: "longer line\n" comes in two pieces.
  const std::vector<std::string> expected = {"one\n", "two\n", "longer ", "line\n", "end"};
  EXPECT_EQ(lines, expected);
  // The position moves through 4, 8, 15, 20 and 23, so the unterminated "end" is returned too
  // before the next call gives null.
  EXPECT_EQ(position, size);

  // Back at the start, where a read would succeed, so each null below comes from the one bad
  // argument.
  position = 0;
  EXPECT_EQ(PM_memfgets(nullptr, size, &position, line, 8), nullptr);
  EXPECT_EQ(PM_memfgets(file, size, nullptr, line, 8), nullptr);
  EXPECT_EQ(PM_memfgets(file, size, &position, nullptr, 8), nullptr);
  EXPECT_EQ(PM_memfgets(file, size, &position, line, 1), nullptr);  // no room for a byte and the zero
  EXPECT_EQ(PM_memfgets(file, size, &position, line, -4), nullptr);
  position = -1;
  EXPECT_EQ(PM_memfgets(file, size, &position, line, 8), nullptr);
  position = size;
  EXPECT_EQ(PM_memfgets(file, size, &position, line, 8), nullptr);
}

// '+' and '-' take the character after them along, then one of the other marks may follow:
// "-1!water" loses "-1" and then "!". A lone "+" must give an empty name rather than step past its
// end. What remains is cut to 12 characters.
TEST_F(PmMaterialsTest, TexturePrefixesAreSkipped) {
  Load("M lava\nG grate\nS water\nT light\nV space\n");
  world.AddFloor();
  world.PlaceStanding(0, 0, 0);
  const struct {
    const char *texture, *name;
    char type;
  } cases[] = {
      {"+0lava", "lava", 'M'},   {"{grate", "grate", 'G'},  {"-1!water", "water", 'S'},
      {"~light", "light", 'T'},  {" space", "space", 'V'},  {"+", "", 'C'},
      {"-", "", 'C'},            {"", "", 'C'},             {"averyveryverylongname", "averyveryver", 'C'},
  };
  for (const auto &c : cases) {
    world.m_brushes[0].texture = c.texture;
    PM_CatagorizeTextureType();
    EXPECT_STREQ(s.texture_name, c.name) << c.texture;
    EXPECT_EQ(s.texture_type, c.type) << c.texture;
  }
  world.m_brushes.clear();  // nothing below: concrete
  PM_CatagorizeTextureType();
  EXPECT_STREQ(s.texture_name, "");
  EXPECT_EQ(s.texture_type, 'C');
}

class PmFootstepTest : public PmMaterialsTest {
 protected:
  void SetUp() override {
    PmMaterialsTest::SetUp();
    Load("M metal\nD dirt\nV vent\nG grate\nT tile\nS slosh\n");
    world.AddFloor();
    world.PlaceStanding(0, 0, 0);
  }
  // One footstep decision at the given speed; returns the sound or null.
  const PmSound *Step(float speed) {
    world.sounds.clear();
    // A step time still running would hold the step back, so each call starts with the wait
    // already over.
    s.step_time = 0;
    s.velocity[0] = speed;
    PM_UpdateStepSound();
    // The pointer refers into world.sounds and is good only until the next Step clears it.
    return world.sounds.empty() ? nullptr : &world.sounds.back();
  }
};

TEST_F(PmFootstepTest, VolumeAndIntervalBySituation) {
  enum Where { kDry, kKnees, kFeet, kLadder };
  const struct {
    Where where;
    const char *texture;
    float speed;
    int flags;
    const char *sample;  // random 0 and the right foot: the third sample
    float volume;
    int interval;
  } cases[] = {
      {kDry, "concrete", 150, 0, "player/pl_step2.wav", 0.2f, 400},
      {kDry, "concrete", 250, 0, "player/pl_step2.wav", 0.5f, 300},
      {kDry, "metal", 250, 0, "player/pl_metal2.wav", 0.5f, 300},
      {kDry, "dirt", 150, 0, "player/pl_dirt2.wav", 0.25f, 400},
      {kDry, "dirt", 250, 0, "player/pl_dirt2.wav", 0.55f, 300},
      {kDry, "vent", 150, 0, "player/pl_duct2.wav", 0.4f, 400},
      {kDry, "vent", 250, 0, "player/pl_duct2.wav", 0.7f, 300},
      {kDry, "grate", 150, 0, "player/pl_grate2.wav", 0.2f, 400},
      {kDry, "slosh", 150, 0, "player/pl_slosh2.wav", 0.2f, 400},
      {kDry, "concrete", 70, FL_DUCKING, "player/pl_step2.wav", 0.2f * 0.35f, 500},
      {kDry, "concrete", 90, FL_DUCKING, "player/pl_step2.wav", 0.5f * 0.35f, 400},
      {kKnees, "concrete", 150, 0, "player/pl_wade3.wav", 0.65f, 600},
      {kFeet, "concrete", 250, 0, "player/pl_slosh2.wav", 0.5f, 300},
      {kLadder, "concrete", 100, 0, "player/pl_ladder2.wav", 0.35f, 450},
  };
  for (const auto &c : cases) {
    world.Init();
    world.m_brushes.clear();
    world.AddFloor(0, c.texture);
    // A surface at 20 gives the wade sound, one at 10 only the slosh. Both boxes start below the
    // floor's top, leaving no dry gap at the feet.
    if (c.where == kKnees) world.AddBox(-512, -512, -5, 512, 512, 20, CONTENTS_WATER);
    if (c.where == kFeet) world.AddBox(-512, -512, -5, 512, 512, 10, CONTENTS_WATER);
    Bind();
    world.PlaceStanding(0, 0, 0);
    // The foot flips before the sample is picked, so starting from 0 gives every case index 2 + 0.
    // Without the reset the cases would alternate.
    s.step_left = 0;
    s.flags = c.flags;
    // The move type alone selects the ladder sound; no ladder is placed in the world.
    s.movetype = c.where == kLadder ? MOVETYPE_FLY : MOVETYPE_WALK;
    g_iSkipStep = 1;  // keep the wade step audible
    const PmSound *sound = Step(c.speed);
    ASSERT_NE(sound, nullptr) << c.sample;
    EXPECT_EQ(sound->sample, c.sample);
    EXPECT_FLOAT_EQ(sound->volume, c.volume) << c.sample;
    EXPECT_EQ(sound->channel, CHAN_BODY);
    EXPECT_FLOAT_EQ(sound->attenuation, 0.8f);
    EXPECT_EQ(s.step_time, c.interval) << c.sample;
  }
}

TEST_F(PmFootstepTest, FirstStepSoundsAtOnceWhateverTheSpeed) {
  EXPECT_NE(Step(10), nullptr);
  EXPECT_EQ(Step(0), nullptr);
  for (const int wait : {50, 1}) {  // down to its last millisecond, the rhythm waits
    s.step_time = wait;
    s.velocity[0] = 300;
    world.sounds.clear();
    PM_UpdateStepSound();
    EXPECT_TRUE(world.sounds.empty()) << wait;
  }
  // Comes last because the flag stays set and silences every later step.
  s.flags |= FL_FROZEN;
  EXPECT_EQ(Step(300), nullptr);
}

TEST_F(PmFootstepTest, MultiplayerStepsOnlyWhenFastOrClimbing) {
  s.is_multiplayer = 1;
  EXPECT_EQ(Step(150), nullptr);
  EXPECT_EQ(s.step_time, 400);  // the rhythm runs on silently
  EXPECT_NE(Step(250), nullptr);
  // Climbing lifts the speed condition: 150 was silent above and is heard now.
  g_onladder = 1;
  EXPECT_NE(Step(150), nullptr);
  world.MoveVars().footsteps = 0;
  EXPECT_EQ(Step(250), nullptr);
  // Footsteps are still switched off here, yet the slow step sounds: both that setting and the
  // speed condition bind multiplayer only.
  s.is_multiplayer = 0;
  g_onladder = 0;
  EXPECT_NE(Step(150), nullptr);
}

TEST_F(PmFootstepTest, SamplesAlternateFeetTileAddsAFifthAndWadingSkipsEveryFourth) {
  // The cases form a chain, since each call flips the foot: indices 2 and 3 come on odd calls, 0
  // and 1 on even ones. Indices 0, 1, 2, 3 play samples 1, 3, 2, 4. Tile draws a second random
  // number, and a 0 there replaces the index with the fifth sample.
  s.step_left = 0;
  const struct {
    int step;
    std::initializer_list<int> random;
    const char *sample;
  } cases[] = {
      {0, {0}, "player/pl_step2.wav"},  // left foot: 2 + 0
      {0, {1}, "player/pl_step3.wav"},  // right foot: 0 + 1
      {8, {1}, "player/pl_ladder4.wav"},
      {8, {0}, "player/pl_ladder1.wav"},
      {5, {0, 0}, "player/pl_tile5.wav"},
      {5, {1, 3}, "player/pl_tile3.wav"},
      {99, {0}, "player/pl_step2.wav"},  // unknown types sound like concrete
  };
  for (const auto &c : cases) {
    world.sounds.clear();
    world.ScriptRandom(c.random);
    PM_PlayStepSound(c.step, 1.0f);
    ASSERT_EQ(world.sounds.size(), 1u) << c.sample;
    EXPECT_EQ(world.sounds[0].sample, c.sample);
  }

  world.sounds.clear();
  // Eight steps cover two full rounds of four, so two are silent wherever the skip counter stood
  // before.
  for (int i = 0; i < 8; ++i) PM_PlayStepSound(7, 1.0f);
  EXPECT_EQ(world.sounds.size(), 6u);

  world.sounds.clear();
  s.run_effects = 0;
  // With run effects off nothing plays, but the foot must still flip so that the alternation keeps
  // pace.
  const int foot = s.step_left;
  PM_PlayStepSound(0, 1.0f);
  EXPECT_TRUE(world.sounds.empty());
  EXPECT_NE(s.step_left, foot);
}

// 'W' is a valid letter in the table but has no step type of its own; like unknown letters and 0
// it maps to the concrete step.
TEST(PmMaterialMap, LettersToStepTypes) {
  const struct {
    char letter;
    int step;
  } cases[] = {{'C', 0}, {'M', 1}, {'D', 2}, {'V', 3}, {'G', 4}, {'T', 5}, {'S', 6}, {'W', 0}, {'Y', 0}, {0, 0}};
  for (const auto &c : cases) EXPECT_EQ(PM_MapTextureTypeStepType(c.letter), c.step) << c.letter;
}
}  // namespace
