// Masters and global states, doors and buttons: moved by the host's frames,
// locked by masters, with their sounds and sentences.
#include <string>

#include "globalstate.h"
#include "movers.h"
#include "world_fixture.h"

extern "C" {
void multisource(entvars_t *pev);
void env_global(entvars_t *pev);
void button_target(entvars_t *pev);
void func_door(entvars_t *pev);
void func_door_rotating(entvars_t *pev);
void momentary_door(entvars_t *pev);
void func_button(entvars_t *pev);
void func_rot_button(entvars_t *pev);
}

namespace {

class MoverTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // A door slab 64 wide along x: it travels 62 units when it opens along x.
    host.brushModels["*1"] = {Vector(0, 0, 0), Vector(64, 16, 64)};
    // A button 16 wide: it travels 10 units (less its lip of 4).
    host.brushModels["*2"] = {Vector(0, 0, 0), Vector(16, 16, 16)};
    // The global states live in one object shared by all tests, so they are emptied before a test
    // as well as after it.
    gGlobalState.ClearStates();
    PrecacheWorldSounds();
  }
  void TearDown() override {
    ExpectEverySoundPrecached();
    gGlobalState.ClearStates();
    // The sentence table is global too; without this, the group loaded by one test would still be
    // there in the next.
    SENTENCEG_Clear();
  }

  edict_t *Brush(EntityFactoryFn factory, const char *classname, const char *model, Keys keys) {
    // The keys come in by value, so adding the model changes this copy and not the caller's list.
    keys.push_back({"model", model});
    return Spawn(factory, classname, keys);
  }
  CFakePlayer *Player() {
    CFakePlayer *player = Make<CFakePlayer>("player");
    player->pev->takedamage = DAMAGE_YES;
    // Half health leaves room for a door's healing to show; at the maximum of 100 a gain could not
    // be told from none.
    player->pev->health = 50;
    player->pev->max_health = 100;
    return player;
  }
  // A master that stays locked: one input that never switches it on.
  void LockedMaster(const char *name) {
    // Its target makes the recorder one of the master's inputs. Registration happens in a later
    // frame, so a test has to run a moment before it relies on the lock.
    Make<CUseRecorder>("info_target")->pev->target = host.allocString(name);
    Spawn(multisource, "multisource", {{"targetname", name}});
  }
  static CBaseToggle *Toggle(edict_t *e) { return Object<CBaseToggle>(e); }
  void Use(edict_t *e, CBaseEntity *activator, USE_TYPE type = USE_TOGGLE, float value = 0) {
    Object(e)->Use(activator, activator, type, value);
  }
  // Returns copies in the order of emission, gathered since the host's list was last cleared.
  std::vector<vt::host::EmittedSound> SoundsOn(int channel) const {
    std::vector<vt::host::EmittedSound> out;
    for (const auto &s : host.emittedSounds)
      if (s.channel == channel) out.push_back(s);
    return out;
  }
};

TEST_F(MoverTest, SoundTablesNameEveryNumberWithTheirFallbacks) {
  // The rows sit at the edges of the table: -1, 17 and 26 have no sound of their own and fall back
  // to button9, while 0 is the silent sound and 21 to 25 are the levers.
  const struct {
    int number;
    const char *name;
  } kButtons[] = {{-1, "buttons/button9.wav"},      {0, "common/null.wav"},       {1, "buttons/button1.wav"},
                  {11, "buttons/button11.wav"},     {12, "buttons/latchlocked1.wav"},
                  {13, "buttons/latchunlocked1.wav"}, {14, "buttons/lightswitch2.wav"},
                  {17, "buttons/button9.wav"},      {21, "buttons/lever1.wav"},   {25, "buttons/lever5.wav"},
                  {26, "buttons/button9.wav"}};
  for (const auto &c : kButtons) EXPECT_STREQ(ButtonSound(c.number), c.name) << c.number;

  const char *const kNames[] = {"a.wav", "b.wav"};
  // The table starts at number 1 and holds two names, so number 2 is kNames[1], and 0 and 3 lie
  // just outside on either side.
  const CNumberedSounds table{1, kNames, 2, kNullSound};
  EXPECT_STREQ(table.Name(0), "common/null.wav");
  EXPECT_STREQ(table.Name(2), "b.wav");
  EXPECT_STREQ(table.Name(3), "common/null.wav");
  // SetUp has already precached the world's sounds; they must go before the exact comparison
  // below.
  host.sounds.clear();
  table.Precache(0);
  table.Precache(1);
  EXPECT_EQ(host.sounds, std::vector<std::string>{"a.wav"}) << "the silent sound is never precached";
}

TEST_F(MoverTest, MasterOfThreeTimedButtonsFiresOnTheThirdAndUnlocksWhenOneReturns) {
  Make<CUseRecorder>("info_target", "opened");
  edict_t *gate = Spawn(multisource, "multisource", {{"targetname", "gate"}, {"target", "opened"}});
  edict_t *buttons[3];
  // A button travels 10 units at speed 100, so it is fully in after 0.1 second and starts back one
  // second later. The buttons are made after their master but before its first frame, in time to
  // be registered as inputs.
  for (edict_t *&b : buttons)
    b = Brush(func_button, "func_button", "*2", {{"target", "gate"}, {"wait", "1"}, {"speed", "100"}});
  CBaseEntity *master = Object(gate);
  EXPECT_FALSE(master->IsTriggered(nullptr)) << "still registering";
  // Gives the master the frame in which it looks up its inputs. From here on it is locked because
  // the buttons are out, not because it is unready.
  RunSeconds(0.1f);
  EXPECT_FALSE(master->IsTriggered(nullptr));

  CFakePlayer *player = Player();
  Use(buttons[0], player);
  Use(buttons[1], player);
  // Long enough for both presses to arrive, so the silence shows that two inputs of three are not
  // enough.
  RunSeconds(0.5f);
  EXPECT_TRUE(gUses.empty());
  Use(buttons[2], player);
  RunSeconds(0.2f);  // the third arrives in
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].type, USE_TOGGLE);
  EXPECT_TRUE(master->IsTriggered(nullptr));

  // Counted from the first press, the clock now stands at 1.3 seconds. The first button was back
  // at about 1.2, while the third, pressed at 0.5, stays in until about 1.6.
  RunSeconds(0.6f);  // the first has come back out
  EXPECT_EQ(Toggle(buttons[0])->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(Toggle(buttons[2])->m_toggle_state, TS_AT_TOP);
  EXPECT_FALSE(master->IsTriggered(nullptr));
  // Losing an input locks the master again but does not fire its target a second time.
  EXPECT_EQ(gUses.size(), 1u);
}

TEST_F(MoverTest, MasterCountsOnlyItsInputsAndItsGlobalState) {
  CUseRecorder *input = Make<CUseRecorder>("info_target");
  input->pev->target = host.allocString("gate");
  edict_t *gate = Spawn(multisource, "multisource", {{"targetname", "gate"}, {"globalstate", "power"}});
  RunSeconds(0.1f);
  CBaseEntity *master = Object(gate);
  CBaseEntity *stranger = Make<CUseRecorder>("func_stranger");

  // Neither caller targets the gate. Both uses are reported and must not count as input; a null
  // caller has to be survived as well.
  master->Use(nullptr, stranger, USE_ON, 0);
  master->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(AlertCount("MultiSrc:Used by non member func_stranger.\n"), 1);
  EXPECT_EQ(AlertCount("MultiSrc:Used by non member (null).\n"), 1);

  master->Use(nullptr, input, USE_OFF, 0);  // every use flips the input
  const GLOBALESTATE kStates[] = {GLOBAL_OFF, GLOBAL_DEAD, GLOBAL_ON};
  // With the input now on, the global state alone decides the answer. The entry is added once and
  // the loop then only changes its state.
  gGlobalState.EntityAdd(MAKE_STRING("power"), MAKE_STRING("map"), GLOBAL_OFF);
  for (GLOBALESTATE state : kStates) {
    gGlobalState.EntitySetState(MAKE_STRING("power"), state);
    EXPECT_EQ(master->IsTriggered(nullptr), state == GLOBAL_ON) << state;
  }
  // The power is still GLOBAL_ON from the last pass, so this refusal can come only from the input.
  master->Use(nullptr, input, USE_ON, 0);
  EXPECT_FALSE(master->IsTriggered(nullptr)) << "used twice: off again";
}

TEST_F(MoverTest, GlobalSetsItsStateByModeAndToggleLeavesDeadAlone) {
  const struct {
    int mode;
    GLOBALESTATE before;
    GLOBALESTATE after;
  } kCases[] = {{0, GLOBAL_ON, GLOBAL_OFF},  {1, GLOBAL_OFF, GLOBAL_ON},  {2, GLOBAL_ON, GLOBAL_DEAD},
                {3, GLOBAL_ON, GLOBAL_OFF},  {3, GLOBAL_OFF, GLOBAL_ON},  {3, GLOBAL_DEAD, GLOBAL_DEAD},
                {7, GLOBAL_OFF, GLOBAL_ON}};
  for (const auto &c : kCases) {
    // Without this the state left by the previous row would still be stored when the next entity
    // spawns, and the row's own starting state might not take hold.
    gGlobalState.ClearStates();
    // The enum value is written out as the number the map key expects. Spawnflag 1 makes the
    // entity store its initial state at spawn, which the assertion checks before the use.
    edict_t *global = Spawn(env_global, "env_global",
                            {{"globalstate", "reactor"}, {"triggermode", std::to_string(c.mode)},
                             {"initialstate", std::to_string(c.before)}, {"spawnflags", "1"}});
    ASSERT_EQ(gGlobalState.EntityGetState(MAKE_STRING("reactor")), c.before);
    Use(global, nullptr);
    EXPECT_EQ(gGlobalState.EntityGetState(MAKE_STRING("reactor")), c.after) << c.mode << " " << c.before;
  }
  edict_t *nameless = Spawn(env_global, "env_global", {});
  // Two outcomes are accepted: the spawn helper returns nothing, or it returns an entity that is
  // already on its way out.
  EXPECT_TRUE(!nameless || Gone(nameless)) << "no state: removed";
}

TEST_F(MoverTest, ShotButtonTargetSwitchesOnAndOffAndLosesNoHealth) {
  Make<CUseRecorder>("info_target", "lamp");
  edict_t *target = Brush(button_target, "button_target", "*2", {{"target", "lamp"}});
  // Three shots of 5 add up to 15, more than this health of 10, so damage that really counted
  // would show.
  target->v.health = 10;
  CFakePlayer *player = Player();
  for (int shot = 0; shot < 3; ++shot)
    EXPECT_EQ(Object(target)->TakeDamage(&player->edict()->v, &player->edict()->v, 5, 2), 1);
  ASSERT_EQ(gUses.size(), 3u);
  EXPECT_EQ(gUses[0].type, USE_ON);
  EXPECT_EQ(gUses[1].type, USE_OFF);
  EXPECT_EQ(gUses[2].type, USE_ON);
  EXPECT_EQ(gUses[0].activator, player);
  EXPECT_FLOAT_EQ(target->v.health, 10);
}

// Touches at the given seconds; what each one plays on the item channel (its
// volume, 0 for nothing) and whether a sentence is spoken.
TEST_F(MoverTest, LockedSoundsAndSentencesKeepTheirWaits) {
  host.files.addFile("sound/sentences.txt", "NA0 vox/access denied\nNA1 vox/security\n");
  SENTENCEG_Init();
  LockedMaster("lock");
  // The sound and the sentence keep separate clocks. The sound is refused after 1 second and
  // allowed after 3.1; the sentence is still refused at 3.1 and allowed at 6.2. A sound played
  // along with a sentence drops to 0.25 so that the words can be heard.
  const struct {
    float at;
    float volume;
    bool sentence;
  } kDoor[] = {{0, 0.25f, true},   {1, 0, false},     {3.1f, 1, false}, {6.2f, 0.25f, true},
               {12.4f, 0.25f, true}, {18.6f, 1, false}, {18.7f, 0, false}};
  const struct {
    float at;
    float volume;
    // A button repeats its locked sound much sooner than a door: 0.3 second is too early, 0.6 is
    // enough.
    bool sentence;
  } kButton[] = {{0, 1, false}, {0.3f, 0, false}, {0.6f, 1, false}};

  edict_t *door = Brush(func_door, "func_door", "*1",
                        {{"master", "lock"}, {"locked_sound", "2"}, {"locked_sentence", "1"}});
  // Spawnflag 256 makes the button react to touch, so that the same check can drive both movers.
  edict_t *button = Brush(func_button, "func_button", "*2",
                          {{"master", "lock"}, {"locked_sound", "3"}, {"spawnflags", "256"}});
  // Lets the master register its input before the first touch.
  RunSeconds(0.1f);
  CFakePlayer *player = Player();
  const float start = host.globals().time;

  auto check = [&](edict_t *e, const auto &cases, const char *what) {
    for (const auto &c : cases) {
      // The clock is set directly and no frame runs, so the waits are tested without anything
      // moving or thinking in between.
      host.globals().time = start + c.at;
      host.emittedSounds.clear();
      host.game().DispatchTouch(e, player->edict());
      const auto items = SoundsOn(CHAN_ITEM);
      const auto voice = SoundsOn(CHAN_VOICE);
      EXPECT_EQ(items.size(), c.volume > 0 ? 1u : 0u) << what << " at " << c.at;
      if (!items.empty()) {
        EXPECT_FLOAT_EQ(items[0].volume, c.volume) << what << " at " << c.at;
      }
      // A button's press sound plays on the voice channel only when it moves.
      EXPECT_EQ(voice.size(), c.sentence ? 1u : 0u) << what << " at " << c.at;
    }
  };
  check(door, kDoor, "door");
  check(button, kButton, "button");
  EXPECT_EQ(Toggle(door)->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(Toggle(button)->m_toggle_state, TS_AT_BOTTOM);
}

TEST_F(MoverTest, DoorOpensWaitsAndClosesFiringAndHealing) {
  Make<CUseRecorder>("info_target", "light");
  // At speed 620 the 62 units take 0.1 second. After the wait of 1 second the door needs another
  // 0.1 to close, so it is shut about 1.2 seconds after the touch.
  edict_t *door = Brush(func_door, "func_door", "*1",
                        {{"speed", "620"}, {"wait", "1"}, {"target", "light"}, {"healthvalue", "10"},
                         {"movesnd", "3"}, {"stopsnd", "9"}});
  EXPECT_EQ(STRING(door->v.noise1), std::string("doors/doormove3.wav"));
  // Stop sound 9 is not in the table, so the door gets the silent one instead of an empty name.
  EXPECT_EQ(STRING(door->v.noise2), std::string("common/null.wav"));
  CFakePlayer *player = Player();
  host.game().DispatchTouch(door, player->edict());
  EXPECT_FLOAT_EQ(player->pev->health, 60);
  EXPECT_EQ(Toggle(door)->m_toggle_state, TS_GOING_UP);
  RunSeconds(0.2f);
  EXPECT_EQ(Toggle(door)->m_toggle_state, TS_AT_TOP);
  // The travel is the slab's width of 64 less 2, with no lip set.
  EXPECT_FLOAT_EQ(door->v.origin.x, 62);
  EXPECT_EQ(gUses.size(), 1u);
  RunSeconds(1.2f);
  EXPECT_EQ(Toggle(door)->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_FLOAT_EQ(door->v.origin.x, 0);
  // The target is fired on arrival at the top and once more when the door is closed again.
  EXPECT_EQ(gUses.size(), 2u);

  // A named door does not open by touch.
  edict_t *named = Brush(func_door, "func_door", "*1", {{"targetname", "vault"}});
  host.game().DispatchTouch(named, player->edict());
  EXPECT_EQ(Toggle(named)->m_toggle_state, TS_AT_BOTTOM);
}

TEST_F(MoverTest, StartOpenRotatingDoorClosesWhenUsedAndOpensAgain) {
  edict_t *door = Brush(func_door_rotating, "func_door_rotating", "*1",
                        {{"spawnflags", "1"}, {"distance", "90"}, {"speed", "90"}, {"wait", "1"}});
  // Starting open swaps the two ends: the open angle of 90 becomes the bottom state, and the
  // closed angle of 0 the top. The states below therefore read the wrong way round for a door.
  EXPECT_EQ(door->v.angles, Vector(0, 90, 0));
  Use(door, nullptr);
  RunSeconds(1.1f);
  EXPECT_EQ(Toggle(door)->m_toggle_state, TS_AT_TOP);
  EXPECT_EQ(door->v.angles, Vector(0, 0, 0));
  // The wait ends 2 seconds after the use and the turn of 90 degrees at 90 a second takes one
  // more, so the door is back at 3 seconds; 3.3 have passed by now.
  RunSeconds(2.2f);
  EXPECT_EQ(Toggle(door)->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(door->v.angles, Vector(0, 90, 0));
}

TEST_F(MoverTest, DoorsOfOneNameReverseTogetherWhenOneIsBlocked) {
  edict_t *first = Brush(func_door, "func_door", "*1", {{"targetname", "twin"}, {"speed", "62"}, {"wait", "4"}});
  edict_t *second = Brush(func_door, "func_door", "*1", {{"targetname", "twin"}, {"speed", "62"}, {"wait", "4"}});
  FireTargets("twin", nullptr, nullptr, USE_TOGGLE, 0);
  // The full way takes 1 second at this speed, so both doors are caught halfway and need half a
  // second to return.
  RunSeconds(0.5f);
  CBaseEntity *blocker = Make<CBaseEntity>("crate");
  // The host reports only the first door as blocked. The second one turns back because it shares
  // the name.
  host.game().DispatchBlocked(first, blocker->edict());
  EXPECT_EQ(Toggle(first)->m_toggle_state, TS_GOING_DOWN);
  EXPECT_EQ(Toggle(second)->m_toggle_state, TS_GOING_DOWN);
  RunSeconds(1);
  EXPECT_EQ(Toggle(first)->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(Toggle(second)->m_toggle_state, TS_AT_BOTTOM);
}

TEST_F(MoverTest, BlockedDoorSetsOffASatchelOnlyWhileTheFixIsOn) {
  for (const char *fix : {"1", "0"}) {
    console.defineEngineVariable("satchelfix", fix);
    // The recorder's use from the pass before would otherwise be counted in this one.
    gUses.clear();
    edict_t *door = Brush(func_door, "func_door", "*1", {{"dmg", "5"}});
    // A recorder with the satchel's classname is enough, since only the use it receives is
    // checked.
    CUseRecorder *satchel = Make<CUseRecorder>("monster_satchel");
    host.game().DispatchBlocked(door, satchel->edict());
    EXPECT_EQ(gUses.size(), fix[0] == '1' ? 1u : 0u) << fix;
    if (!gUses.empty()) {
      EXPECT_EQ(gUses[0].type, USE_ON);
    }
  }
}

TEST_F(MoverTest, MomentaryDoorFollowsItsLeverWithinATenthOfASecond) {
  edict_t *door = Brush(momentary_door, "momentary_door", "*1", {{"movesnd", "2"}, {"stopsnd", "4.7"}});
  Use(door, nullptr, USE_TOGGLE, 1);  // only "set" moves it
  EXPECT_EQ(door->v.velocity, Vector(0, 0, 0));
  // The value is a share of the travel: 0.5 of 62 units is 31, reached within 0.1 second whatever
  // the distance.
  Use(door, nullptr, USE_SET, 0.5f);
  RunSeconds(0.1f);
  EXPECT_NEAR(door->v.origin.x, 31, 1e-3);
  EXPECT_TRUE(SoundsOn(CHAN_STATIC).size() == 1u);
  RunSeconds(0.1f);
  const auto sounds = SoundsOn(CHAN_STATIC);
  // One sound started the movement. Two more entries follow when the door halts, the last of them
  // being the stop sound; its key of 4.7 is cut down to number 4.
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[2].sample, "doors/doorstop4.wav");
  // Values above 1 are held at 1, so the door ends at 62 and not at 7 * 62.
  Use(door, nullptr, USE_SET, 7);  // held to the far stop
  RunSeconds(0.1f);
  EXPECT_NEAR(door->v.origin.x, 62, 1e-3);
}

TEST_F(MoverTest, ButtonThatStaysInAndToggleButtonThatFiresAtBothEnds) {
  Make<CUseRecorder>("info_target", "light");
  CFakePlayer *player = Player();
  edict_t *stays = Brush(func_button, "func_button", "*2", {{"wait", "-1"}, {"speed", "100"}, {"target", "light"}});
  Use(stays, player);
  RunSeconds(2);
  EXPECT_EQ(Toggle(stays)->m_toggle_state, TS_AT_TOP);
  // The travel is the width of 16 less 2, less the lip of 4.
  EXPECT_FLOAT_EQ(stays->v.origin.x, 10);
  EXPECT_FLOAT_EQ(stays->v.frame, 1);
  // A button with a wait of -1 does not come back out, and while it is in, another use must
  // neither move it nor fire the target again.
  Use(stays, player);
  RunSeconds(2);
  EXPECT_EQ(Toggle(stays)->m_toggle_state, TS_AT_TOP);
  EXPECT_EQ(gUses.size(), 1u);

  gUses.clear();
  edict_t *toggle =
      Brush(func_button, "func_button", "*2", {{"spawnflags", "32"}, {"speed", "100"}, {"target", "light"}});
  Use(toggle, player);
  RunSeconds(2);
  EXPECT_EQ(Toggle(toggle)->m_toggle_state, TS_AT_TOP);
  EXPECT_EQ(gUses.size(), 1u);
  Use(toggle, player);
  RunSeconds(2);
  EXPECT_EQ(Toggle(toggle)->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_EQ(gUses.size(), 2u);
  EXPECT_FLOAT_EQ(toggle->v.frame, 0);
}

TEST_F(MoverTest, ShotButtonIsPressedButTakesNoDamage) {
  CFakePlayer *player = Player();
  edict_t *button = Brush(func_button, "func_button", "*2", {{"health", "5"}, {"speed", "100"}});
  // A button with health is meant to be shot; having no capabilities, it does not offer itself to
  // a player's use key.
  EXPECT_EQ(Object(button)->ObjectCaps(), 0);
  // Damage of 50 against a health of 5 would destroy it if it counted. The hit serves as a press
  // instead, and the call returns 0.
  EXPECT_EQ(Object(button)->TakeDamage(&player->edict()->v, &player->edict()->v, 50, 2), 0);
  EXPECT_FLOAT_EQ(button->v.health, 5);
  EXPECT_EQ(Toggle(button)->m_toggle_state, TS_GOING_UP);
}

TEST_F(MoverTest, LeverTurningAboutZPrecachesTheSparksItMakesWhenItComesBack) {
  // Empties the list filled by SetUp, so that the count below covers this lever alone.
  host.sounds.clear();
  edict_t *lever = Brush(func_rot_button, "func_rot_button", "*2",
                         {{"spawnflags", "64"}, {"distance", "90"}, {"speed", "900"}, {"sounds", "21"}});
  // Spawnflag 64 selects the z axis, which is why the turn shows up in the third angle.
  EXPECT_EQ(lever->v.movedir, Vector(0, 0, 1));
  EXPECT_EQ(host.sounds.size(), 7u) << "the lever's sound and six sparks";
  Use(lever, Player());
  RunSeconds(0.2f);
  EXPECT_EQ(lever->v.angles, Vector(0, 0, 90));
  // The quarter turn takes 0.1 second each way at speed 900. With the pause at the far end the
  // lever is home after about 1.2 seconds, and 1.4 have passed.
  RunSeconds(1.2f);
  EXPECT_EQ(Toggle(lever)->m_toggle_state, TS_AT_BOTTOM);
  EXPECT_GT(lever->v.nextthink, 0) << "sparking";
}

}  // namespace
