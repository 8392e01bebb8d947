// Ambient sounds with their ramps and oscillator, rooms that set a player's
// sound type, and speakers, spawned as a map spawns them and run by frames.
#include <algorithm>
#include <string>
#include <vector>

#include "player_fixture.h"
#include "sentences.h"
#include "talkmonster.h"
#include "world_fixture.h"

extern "C" {
// These are C-linkage entry points named after the map classes, declared by hand here so that a
// test can pass one to SpawnWithKeys next to its class name.
void ambient_generic(entvars_t *pev);
void env_sound(entvars_t *pev);
void speaker(entvars_t *pev);
}

namespace {

// Bits of a recorded sound's flags. The tests compare them with equality, so a message that
// carried a second bit as well would fail.
enum { kStop = 32, kChangeVolume = 64, kChangePitch = 128, kSpawning = 256 };

// Tests read what the entities sent from messages.sounds, which keeps growing until a test clears
// it. Counts and indexes therefore run from the last messages.clear().
class SoundEntityTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    messages.useSentenceFile(&host.files);
    // The sentence groups and the talk wait time are globals that outlive a test. They are reset
    // on both sides, so a speaker test neither inherits a wait nor leaves one behind.
    SENTENCEG_Clear();
    CTalkMonster::g_talkWaitTime = 0;
  }
  void TearDown() override {
    SENTENCEG_Clear();
    CTalkMonster::g_talkWaitTime = 0;
    PlayerTest::TearDown();
  }

  // The caller's keys go after the defaults, so a repeated key such as "health" takes effect over
  // the 10 given here. A message is set in any case, which is why the test of an empty ambient
  // spawns its entity directly.
  edict_t *Ambient(const Keys &keys) {
    Keys all = {{"message", "ambience/hum.wav"}, {"health", "10"}};
    all.insert(all.end(), keys.begin(), keys.end());
    return SpawnWithKeys(host, ambient_generic, "ambient_generic", all);
  }
  // The entity stands in as its own activator and caller.
  void Use(edict_t *e, USE_TYPE type, float value = 0) {
    CBaseEntity *entity = CBaseEntity::Instance(e);
    entity->Use(entity, entity, type, value);
  }
  // The length is rounded to a whole number of 0.1 s frames. The added 0.5 keeps a product that
  // falls just short, such as 15.999, from losing a frame.
  void RunSeconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) host.runFrame(0.1f);
  }
  // Keeps the order of sending and takes in each recorded message, a stop included.
  std::vector<int> Pitches() const {
    std::vector<int> out;
    for (const auto &s : messages.sounds) out.push_back(s.pitch);
    return out;
  }
  // Gives 0 when nothing was recorded, so an expected pitch above 0 also proves that something was
  // sent.
  int MaxPitch() const {
    int best = 0;
    for (const auto &s : messages.sounds) best = std::max(best, s.pitch);
    return best;
  }
};

TEST_F(SoundEntityTest, AmbientVolumeAndAttenuationComeFromHealthAndFlags) {
  // Health is the volume in tenths, held between 0 and 1: 4.5 gives 0.45, -3 gives 0 and 20 gives
  // 1. Flags 1, 2, 4 and 8 select attenuation 0, 2, 1.25 and 0.8. With 12 both 4 and 8 are set and
  // 4 wins; no flag gives 1.25 too.
  const struct {
    const char *health;
    const char *flags;
    float volume;
    float attenuation;
  } kCases[] = {
      {"10", "0", 1.0f, 1.25f}, {"4.5", "1", 0.45f, 0},   {"-3", "2", 0, 2},
      {"20", "4", 1.0f, 1.25f}, {"10", "8", 1.0f, 0.8f}, {"10", "12", 1.0f, 1.25f},
  };
  for (const auto &c : kCases) {
    // Ambients of earlier cases stay in the level, so the list is emptied to leave the single
    // message of the new spawn.
    messages.clear();
    Ambient({{"health", c.health}, {"spawnflags", c.flags}});
    ASSERT_EQ(messages.sounds.size(), 1u) << c.health;
    const auto &sound = messages.sounds[0];
    EXPECT_TRUE(sound.ambient);
    EXPECT_EQ(sound.sample, "ambience/hum.wav");
    EXPECT_FLOAT_EQ(sound.volume, c.volume) << c.health;
    EXPECT_FLOAT_EQ(sound.attenuation, c.attenuation) << c.flags;
    EXPECT_EQ(sound.flags, kSpawning);
    EXPECT_EQ(sound.pitch, 100);
  }
}

// "spinup" 1 climbs 25 pitch units per 0.2 s think; the spawn's pitch of 100
// goes out as 101 because the pitch will change.
TEST_F(SoundEntityTest, SpinUpClimbsToTheRunningPitchAndSpinDownEndsTheSound) {
  edict_t *e = Ambient({{"pitch", "200"}, {"pitchstart", "100"}, {"spinup", "1"}, {"spindown", "1"}});
  RunSeconds(2);
  // Only the sent value is 101; the running pitch is still 100, hence 125 and not 126 next. Four
  // thinks reach 200 after 0.8 s, and the rest of the two seconds adds nothing.
  EXPECT_EQ(Pitches(), (std::vector<int>{101, 125, 150, 175, 200}));
  for (size_t i = 1; i < messages.sounds.size(); ++i) EXPECT_EQ(messages.sounds[i].flags, kChangePitch);

  messages.clear();
  Use(e, USE_OFF);
  RunSeconds(2);
  ASSERT_FALSE(messages.sounds.empty());
  EXPECT_EQ(messages.sounds.back().flags, kStop);
  const std::vector<int> down = Pitches();
  // The last entry is the stop message and no part of the ramp, so the comparison ends one before
  // it.
  for (size_t i = 1; i + 1 < down.size(); ++i) EXPECT_LE(down[i], down[i - 1]) << i;
  messages.clear();
  RunSeconds(1);
  EXPECT_TRUE(messages.sounds.empty()) << "the ramp stops thinking with the sound";
  EXPECT_TRUE(e->v.spawnflags & 16) << "switched off, a restored level starts it silent";
}

TEST_F(SoundEntityTest, FadeInRisesFromTheStartVolume) {
  // "fadein" 51: 50 * 64 / 256 = 12.5 volume units per think, from 30 to 100.
  Ambient({{"volstart", "3"}, {"fadein", "51"}});
  // The running volume keeps its fraction and only the sent one drops it: 42.5 goes out as 42, and
  // the next step is 55, not 54. The sixth step would be 105 and is held at 100, after 1.2 s.
  RunSeconds(1.6f);
  std::vector<int> volumes;
  // Rounding undoes the float error of a volume sent as a fraction, where 0.42 * 100 may come out
  // just under 42.
  for (const auto &s : messages.sounds) volumes.push_back(static_cast<int>(s.volume * 100 + 0.5f));
  EXPECT_EQ(volumes, (std::vector<int>{30, 42, 55, 67, 80, 92, 100}));
}

// A triangle bounces between 0 and 255; a square answers 255 or 0. With full
// depth on pitch the sent pitch is 101 + phase - 128.
TEST_F(SoundEntityTest, OscillatorShapes) {
  // At rate 100 the triangle's phase runs 100, 200, 255, 155, 55, 0, 100, held at each end before
  // it turns. Phase 100 gives 101 + 100 - 128 = 73; phase 0 gives -27, which is raised to 1. The
  // square's answers fit the same phases, 255 at the low ones and 0 at the high ones. The leading
  // 101 is the spawn's own message.
  const struct {
    const char *type;
    std::vector<int> pitches;
  } kCases[] = {
      {"2", {101, 73, 173, 228, 128, 28, 1, 73}},
      {"7", {101, 73, 173, 228, 128, 28, 1, 73}},
      {"1", {101, 228, 1, 1, 1, 228, 228, 228}},
  };
  for (const auto &c : kCases) {
    messages.clear();
    edict_t *e = Ambient({{"lfotype", c.type}, {"lforate", "100"}, {"lfomodpitch", "100"}});
    RunSeconds(2.5f);
    std::vector<int> pitches = Pitches();
    // A list that is too short has to fail here, because resize would pad it with zeros.
    ASSERT_GE(pitches.size(), c.pitches.size());
    pitches.resize(c.pitches.size());
    EXPECT_EQ(pitches, c.pitches) << c.type;
    // A living oscillator would go on sending into the next case's list.
    host.freeEntity(e);
  }
}

// An oscillator on the volume alone swells it around its running volume: a
// fifth of the depth on a running volume of 50 stays clear of both ends, so
// every step is a change of volume the clients are sent.
TEST_F(SoundEntityTest, AnOscillatorOnTheVolumeAloneSendsItsSwell) {
  Ambient({{"health", "5"}, {"lfotype", "2"}, {"lforate", "100"}, {"lfomodvol", "20"}});
  RunSeconds(2.5f);
  ASSERT_GE(messages.sounds.size(), 8u) << "the swell is sent";
  std::vector<int> volumes;
  for (size_t i = 0; i < 8; ++i) {
    const auto &sound = messages.sounds[i];
    volumes.push_back(static_cast<int>(sound.volume * 100 + 0.5f));
    if (i > 0) {
      EXPECT_EQ(sound.flags, kChangeVolume) << i;
    }
  }
  // With the triangle's phases each step is 50 + (phase - 128) * 20 / 100, the fraction of the
  // swing dropped: phase 200 adds 14.4 and gives 64, phase 55 takes off 14.6 and gives 36.
  EXPECT_EQ(volumes, (std::vector<int>{50, 45, 64, 75, 55, 36, 25, 45}));
}

TEST_F(SoundEntityTest, SetUseBendsThePitchOfAPlayingSound) {
  // The value is a fraction of 255: 0.5 gives 127.5, sent as 127. Above 1 it is held at 1, and a
  // negative one is raised to a small floor that still sends a pitch of 2.
  const struct {
    float value;
    int pitch;
  } kCases[] = {{0.5f, 127}, {2.0f, 255}, {-1.0f, 2}};
  edict_t *e = Ambient({});
  for (const auto &c : kCases) {
    messages.clear();
    Use(e, USE_SET, c.value);
    ASSERT_EQ(messages.sounds.size(), 1u);
    EXPECT_EQ(messages.sounds[0].pitch, c.pitch) << c.value;
    EXPECT_EQ(messages.sounds[0].flags, kChangePitch);
    // The message changes the pitch alone, so its volume field stays 0.
    EXPECT_EQ(messages.sounds[0].volume, 0);
  }
}

TEST_F(SoundEntityTest, SilentLoopWaitsForItsUseAndAOneShotRestartsOnEveryUse) {
  edict_t *silent = Ambient({{"spawnflags", "16"}});
  EXPECT_TRUE(messages.sounds.empty());
  Use(silent, USE_OFF);
  EXPECT_TRUE(messages.sounds.empty()) << "off while off is ignored";
  Use(silent, USE_ON);
  ASSERT_EQ(messages.sounds.size(), 1u);
  // A start by use carries no flag, unlike the start at spawn, which is marked kSpawning.
  EXPECT_EQ(messages.sounds[0].flags, 0);
  Use(silent, USE_ON);
  EXPECT_EQ(messages.sounds.size(), 1u) << "on while on is ignored";
  Use(silent, USE_TOGGLE);
  EXPECT_EQ(messages.sounds.back().flags, kStop);

  messages.clear();
  // Flag 32 makes the sound a one-shot, which is silent at spawn. Each use sends a stop and then a
  // fresh start, so use i fills entries 2 * i and 2 * i + 1.
  edict_t *once = Ambient({{"spawnflags", "32"}});
  EXPECT_TRUE(messages.sounds.empty());
  for (int i = 0; i < 2; ++i) {
    Use(once, USE_TOGGLE);
    ASSERT_EQ(messages.sounds.size(), 2u * (i + 1));
    EXPECT_EQ(messages.sounds[2 * i].flags, kStop);
    EXPECT_EQ(messages.sounds[2 * i + 1].flags, 0);
  }
}

// Preset 23 steps its running pitch from 75 by (255 - 75) / 5 = 36 per
// trigger instead of switching off.
TEST_F(SoundEntityTest, StepSpinUpRaisesThePitchOnEveryTrigger) {
  edict_t *e = Ambient({{"preset", "23"}});
  // The first step, 75 + 36 = 111, comes from the spawn; the triggers at the end of the first four
  // rounds bring the other four.
  const int kSteps[] = {111, 147, 183, 219, 255};
  for (int step : kSteps) {
    RunSeconds(4);
    EXPECT_EQ(MaxPitch(), step);
    for (const auto &s : messages.sounds) EXPECT_NE(s.flags, kStop);
    messages.clear();
    Use(e, USE_TOGGLE);
  }
  // The loop's fifth trigger finds the pitch at the top already and still sends at 255. Only the
  // trigger after it is silent.
  RunSeconds(1);
  EXPECT_EQ(MaxPitch(), 255);
  messages.clear();
  Use(e, USE_TOGGLE);
  RunSeconds(1);
  EXPECT_TRUE(messages.sounds.empty()) << "past its steps a trigger changes nothing";
}

TEST_F(SoundEntityTest, EmptyAmbientIsReportedAndRemoved) {
  edict_t *e = SpawnWithKeys(host, ambient_generic, "ambient_generic", {{"origin", "1 2 3"}});
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(host.hasAlert("EMPTY AMBIENT AT: 1.000000, 2.000000, 3.000000\n"));
  RunSeconds(0.2f);
  // Removal may be finished or only marked, and either counts.
  EXPECT_TRUE(e->free || (e->v.flags & FL_KILLME));
}

// The player takes the room type of the nearer room it can see; the farther
// one never takes over, and the winner is not sent again.
TEST_F(SoundEntityTest, PlayerTakesTheRoomTypeOfTheNearestRoom) {
  StartLevel(0);
  CBasePlayer *player = Connect(1, "p");
  ASSERT_NE(player, nullptr);
  UTIL_SetOrigin(player->pev, Vector(0, 0, 0));
  // The delays are handed out in spawn order: the near room takes 0.3 and the far one 0.1.
  host.scriptedFloats = {0.3f, 0.1f};  // the far room thinks first
  SpawnWithKeys(host, env_sound, "env_sound", {{"origin", "0 100 0"}, {"radius", "500"}, {"roomtype", "5"}});
  SpawnWithKeys(host, env_sound, "env_sound", {{"origin", "300 0 0"}, {"radius", "500"}, {"roomtype", "9"}});
  messages.clear();
  RunSeconds(3);
  std::vector<int> sent;
  for (const auto &d : messages.decodedNamed("room type")) sent.push_back(static_cast<int>(d.integer("type")));
  // The far room is taken first, since no other holds the player yet, and the near one replaces
  // it. Three seconds of further thinks send nothing more.
  EXPECT_EQ(sent, (std::vector<int>{9, 5}));
  EXPECT_EQ(messages.roomTypes[1], 5);
  EXPECT_FLOAT_EQ(player->m_flSoundRoomType, 5);
  const float eye = player->pev->view_ofs.z;
  // The range is measured from the player's eyes, not from the origin at the feet.
  EXPECT_FLOAT_EQ(player->m_flSoundRoomRange, Vector(0, 100, -eye).Length());

  // From here the rooms are 600 and about 762 units away, both beyond their radius of 500.
  UTIL_SetOrigin(player->pev, Vector(0, 700, 0));
  RunSeconds(1);
  EXPECT_EQ(player->m_flSoundRoomType, 0) << "out of range the room is forgotten";
}

// A group is the name without its final number, so C1A0_ has two sentences to pick from and
// ANNOUNCE has one.
const char kSpeech[] =
    "C1A0_0 vox/one\n"
    "C1A0_1 vox/two\n"
    "ANNOUNCE0 vox/three\n";

TEST_F(SoundEntityTest, SpeakerAnnouncesFromItsGroupAndHoldsTalkersBack) {
  // The file has to be there before SENTENCEG_Init reads it.
  host.files.addFile("sound/sentences.txt", kSpeech);
  SENTENCEG_Init();
  host.scriptedFloats = {6};  // the first announcement
  SpawnWithKeys(host, speaker, "speaker", {{"preset", "1"}, {"health", "10"}});
  RunSeconds(6.5f);
  ASSERT_EQ(messages.sounds.size(), 1u);
  // Either sentence of the group may be picked, so only the group is compared.
  EXPECT_EQ(messages.sounds[0].group, "C1A0_");
  EXPECT_FLOAT_EQ(messages.sounds[0].volume, 1);
  EXPECT_FLOAT_EQ(messages.sounds[0].attenuation, 0.3f);
  // An announcement holds talkers back for 5 s. It came about half a second ago, which leaves some
  // 4.5 s.
  EXPECT_GT(CTalkMonster::g_talkWaitTime, gpGlobals->time + 4);
  EXPECT_LE(CTalkMonster::g_talkWaitTime, gpGlobals->time + 5);
}

TEST_F(SoundEntityTest, SpeakerWaitsForTalkersAndPlaysASentenceOnce) {
  host.files.addFile("sound/sentences.txt", kSpeech);
  SENTENCEG_Init();
  CTalkMonster::g_talkWaitTime = 20;
  host.scriptedFloats = {5, 7};  // first think, then the wait past the talker
  edict_t *e = SpawnWithKeys(host, speaker, "speaker", {{"message", "!ANNOUNCE0"}, {"health", "5"}});
  RunSeconds(5.5f);
  EXPECT_TRUE(messages.sounds.empty());
  // The think at 5 finds talkers busy until 20 and puts itself off to 20 + 7 = 27.
  EXPECT_FLOAT_EQ(e->v.nextthink, 27);
  CTalkMonster::g_talkWaitTime = 0;
  RunSeconds(23);
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].sentence, "ANNOUNCE0");
  EXPECT_EQ(messages.sounds[0].groupIndex, 0);
  EXPECT_EQ(e->v.nextthink, 0) << "a single sentence switches the speaker off";
}

TEST_F(SoundEntityTest, SpeakerUseAndBadGroups) {
  edict_t *none = SpawnWithKeys(host, speaker, "speaker", {});
  EXPECT_TRUE(host.hasAlert("SPEAKER with no Level/Sentence! at: 0.000000, 0.000000, 0.000000\n"));
  RunSeconds(0.2f);
  EXPECT_TRUE(none->free || (none->v.flags & FL_KILLME));

  // A preset is enough to pass the check at spawn; that its group can't be used comes out only
  // when the speaker tries to announce. Flag 1 starts a speaker silent.
  edict_t *e = SpawnWithKeys(host, speaker, "speaker", {{"preset", "13"}, {"spawnflags", "1"}});
  EXPECT_EQ(e->v.nextthink, 0) << "starts silent";
  Use(e, USE_OFF);
  EXPECT_EQ(e->v.nextthink, 0);
  Use(e, USE_ON);
  EXPECT_GT(e->v.nextthink, 0);
  RunSeconds(0.2f);
  EXPECT_TRUE(host.hasAlert("Level Design Error!\nSPEAKER has bad sentence group name: \n"));
  EXPECT_GT(e->v.nextthink, gpGlobals->time) << "a bad group keeps the schedule";
  Use(e, USE_TOGGLE);
  EXPECT_EQ(e->v.nextthink, 0);
}

}  // namespace
