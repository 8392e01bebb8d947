// The framework's player between commands: the name under the crosshair, the
// spectator's short think, the red flash of damage, the deep contents that
// hold no water, the direct-aim use, the flashlight's light and freezing.
#include <string>
#include <vector>

#include "kx_fixture.h"

namespace {

constexpr int kInWater = 0x10;  // entity flag: in water

// A usable box with the capabilities a test gives it.
class CKxUsable : public CKxRecorder {
 public:
  // Zero until a test sets it, so a new box offers no way of being used.
  int caps = 0;
  int ObjectCaps() override { return caps; }
};

class KxPlayerThinkTest : public KxFixture {
 protected:
  // Slot 1 is ann and slot 2 is for bob, whom some tests connect as a second client.
  KxPlayerThinkTest() : KxFixture(2) {}
  // The slot is also the edict index, since players take the edicts right after the world at 0.
  // The cast is unchecked.
  CBasePlayer *Player(int slot) { return static_cast<CBasePlayer *>(CBaseEntity::Instance(INDEXENT(slot))); }

  // Ann stands at the origin looking along +x, nothing under her.
  CBasePlayer *Ann() {
    // Spawning moves the player, so a test that spawns her again has to call this again before it
    // relies on where she looks.
    CBasePlayer *ann = Player(1);
    UTIL_SetOrigin(ann->pev, Vector(0, 0, 0));
    ann->pev->v_angle = Vector(0, 0, 0);
    return ann;
  }

  // Runs only the first half of a command. No frame passes, so the clock stands still unless the
  // test moves it.
  void PreThink(CBasePlayer *p) { host.game().PlayerPreThink(p->edict()); }

  // Collects every text since the last messages.clear(), so a test clears first to see the effect
  // of one step.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto &m : messages.decodedNamed("text message")) texts.push_back(m.text("text"));
    return texts;
  }

  void SetTime(float t) { gpGlobals->time = t; }
};

TEST_F(KxPlayerThinkTest, ShowsTheNameAndHealthOfThePlayerUnderTheCrosshairTwiceASecondAtMost) {
  StartWithPlayer();
  std::string reject;
  ASSERT_TRUE(host.connectClient(2, "bob", &reject)) << reject;
  CBasePlayer *ann = Ann();
  CBasePlayer *bob = Player(2);
  ASSERT_NE(bob, nullptr);
  // Straight ahead on the +x line that ann looks along.
  UTIL_SetOrigin(bob->pev, Vector(1000, 0, 0));
  // The text carries the raw health: 87 of 120 would be about 73 as a true percentage, yet 87% is
  // expected.
  bob->pev->health = 87;

  messages.clear();
  SetTime(10);
  PreThink(ann);
  ASSERT_EQ(Texts(), std::vector<std::string>{"bob - 87%"});
  const auto shown = messages.decodedNamed("text message").front();
  EXPECT_EQ(shown.integer("channel"), 1);
  EXPECT_EQ(shown.integer("r1"), 240);
  EXPECT_EQ(shown.integer("g1"), 110);
  EXPECT_EQ(shown.integer("a1"), 100);
  EXPECT_EQ(shown.integer("r2"), 100);

  messages.clear();
  SetTime(10.4f);
  PreThink(ann);
  EXPECT_TRUE(Texts().empty()) << "not again within half a second";

  // Health stays at 87, so the 0% can come only from the death flag.
  bob->pev->deadflag = DEAD_DEAD;
  SetTime(10.6f);
  PreThink(ann);
  EXPECT_EQ(Texts(), std::vector<std::string>{"bob - 0%"}) << "the dead show no health";

  // Looking away finds nobody, and the next look finds him at once.
  messages.clear();
  ann->pev->v_angle = Vector(0, 90, 0);
  // 0.6 s after the last showing, so the half second is over and the empty result comes from the
  // look itself.
  SetTime(11.2f);
  PreThink(ann);
  EXPECT_TRUE(Texts().empty());
  ann->pev->v_angle = Vector(0, 0, 0);
  // Only 0.05 s after the look that found nobody: an empty look must not start the half-second
  // wait.
  SetTime(11.25f);
  PreThink(ann);
  EXPECT_EQ(Texts(), std::vector<std::string>{"bob - 0%"});

  // A new life shows the name at once.
  messages.clear();
  ann->Spawn();
  // Called for its side effect: it puts her back at the origin facing bob after the spawn.
  Ann();
  // 0.05 s after the last showing, well inside the wait, so the text appears only if spawning has
  // reset it.
  SetTime(11.3f);
  PreThink(ann);
  EXPECT_EQ(Texts(), std::vector<std::string>{"bob - 0%"});
}

TEST_F(KxPlayerThinkTest, ASpectatorsThinkEndsBeforeItsButtonsAndImpulses) {
  StartWithPlayer();
  // Bob is there to be watched, so that a jump would have a mode to go to.
  std::string reject;
  ASSERT_TRUE(host.connectClient(2, "bob", &reject)) << reject;
  CBasePlayer *ann = Ann();
  ann->StartObserver(ann->pev->origin, ann->pev->v_angle);
  const int mode = ann->pev->observer_mode;
  ASSERT_NE(mode, 0);
  // With no buttons remembered from the last command, the jump counts as a fresh press rather than
  // a held key.
  ann->m_afButtonLast = 0;
  ann->pev->button = IN_JUMP;
  ann->pev->impulse = 101;
  gpGlobals->time += 1;
  PreThink(ann);
  // The impulse is cleared even though the think ends early, so it cannot linger into a later
  // command.
  EXPECT_EQ(ann->pev->impulse, 0);
  EXPECT_EQ(ann->pev->observer_mode, mode) << "the jump key changes no mode";
}

TEST_F(KxPlayerThinkTest, DamageFlashesRedAsStrongAsWhatGetsThroughTheArmour) {
  StartWithPlayer();
  CBasePlayer *ann = Ann();
  struct Case {
    float armour, damage;
    int alpha;
  };
  // The alphas fit three per point of health lost, capped at 255: 40 gives 120, 100 would give
  // 300, and 6 means that 2 of the 10 points pass the armour.
  for (const Case c : {Case{0, 40, 120}, Case{0, 100, 255}, Case{100, 10, 6}}) {
    // Refilled for each case so that 100 damage leaves 20. A death would send a second fade and
    // break the count of one.
    ann->pev->health = 120;
    ann->pev->armorvalue = c.armour;
    messages.clear();
    ann->TakeDamage(VARS(INDEXENT(0)), VARS(INDEXENT(0)), c.damage, DMG_GENERIC);
    const auto &fades = messages.screenFades[1];
    ASSERT_EQ(fades.size(), 1u) << c.damage;
    EXPECT_EQ(fades[0].a, c.alpha) << c.damage;
    EXPECT_EQ(fades[0].r, 128);
    EXPECT_EQ(fades[0].g, 0);
    EXPECT_FLOAT_EQ(fades[0].duration, 1);
    EXPECT_FLOAT_EQ(fades[0].holdTime, 1);
    EXPECT_EQ(fades[0].flags, 0);
  }
}

TEST_F(KxPlayerThinkTest, TheFloatSwimAndWalkContentsHoldNoWaterToDrownIn) {
  StartWithPlayer();
  CBasePlayer *ann = Ann();
  struct Case {
    int contents;
    bool drowns, swims;
  };
  for (const Case c : {Case{CONTENTS_WATER, true, true}, Case{CONTENTS_FLOAT, false, true},
                       Case{CONTENTS_WALK, false, false}}) {
    SCOPED_TRACE(c.contents);
    ann->pev->health = 120;
    ann->pev->armorvalue = 0;
    ann->pev->waterlevel = 3;
    ann->pev->watertype = c.contents;
    // The air ran out a second ago and no pain delay is pending, so drowning is due in the very
    // next think.
    ann->pev->air_finished = gpGlobals->time - 1;
    ann->pev->pain_finished = 0;
    // Cleared because the water case leaves it set, and the other contents would then seem to have
    // set it.
    ann->pev->flags &= ~kInWater;
    PreThink(ann);
    EXPECT_EQ(ann->pev->health < 120, c.drowns);
    EXPECT_EQ((ann->pev->flags & kInWater) != 0, c.drowns);

    // Deep in the walk content the player walks and jumps as on land.
    ann->pev->flags |= FL_ONGROUND;
    ann->pev->velocity = Vector(100, 0, 0);
    ann->SetAnimation(PLAYER_WALK);
    EXPECT_EQ(ann->m_IdealActivity == ACT_SWIM, c.swims);
    ann->pev->groundentity = INDEXENT(0);
    // Makes the jump a new press. The health and water flag were checked above, before this second
    // think could change them.
    ann->m_afButtonLast = 0;
    ann->pev->button = IN_JUMP;
    PreThink(ann);
    EXPECT_EQ(ann->m_IdealActivity == ACT_HOP, !c.swims);
    ann->pev->button = 0;
    ann->m_afButtonLast = 0;
  }
}

TEST_F(KxPlayerThinkTest, UseTakesWhatIsAimedAtAndTheSearchSkipsDirectOnlyObjects) {
  factories["test_usable"] = [](entvars_t *pev) { GetClassPtr(reinterpret_cast<CKxUsable *>(pev)); };
  StartWithPlayer({{{"classname", "test_usable"}, {"targetname", "box"}}});
  CBasePlayer *ann = Ann();
  auto *box = static_cast<CKxUsable *>(Named("box"));
  ASSERT_NE(box, nullptr);
  struct Case {
    int caps;
    bool solid, used;
  };
  // A box that is not solid can be found only by the search, not by the direct aim. The
  // direct-only flag therefore blocks the second case, and solidity rescues the third.
  for (const Case c : {Case{FCAP_IMPULSE_USE, false, true},
                       Case{FCAP_IMPULSE_USE | FCAP_ONLY_DIRECT_USE, false, false},
                       Case{FCAP_IMPULSE_USE | FCAP_ONLY_DIRECT_USE, true, true}}) {
    SCOPED_TRACE(c.caps);
    SCOPED_TRACE(c.solid);
    box->caps = c.caps;
    box->pev->solid = c.solid ? SOLID_BBOX : SOLID_NOT;
    UTIL_SetSize(box->pev, Vector(-8, -8, -8), Vector(8, 8, 8));
    // At eye height, with the near face 32 units ahead. Setting the origin last links the box with
    // its new solidity and size.
    UTIL_SetOrigin(box->pev, Vector(40, 0, ann->pev->view_ofs.z));
    CKxRecorder::sUses.clear();
    ann->m_afButtonLast = 0;
    ann->pev->button = IN_USE;
    host.game().PlayerPreThink(ann->edict());
    host.game().PlayerPostThink(ann->edict());
    EXPECT_EQ(UsedNames().size(), c.used ? 1u : 0u);
    // A command with the key released ends the use before the next case.
    ann->pev->button = 0;
    host.game().PlayerPreThink(ann->edict());
    host.game().PlayerPostThink(ann->edict());
  }
}

TEST_F(KxPlayerThinkTest, TheFlashlightLightsItsBearerAndFreezingStopsHim) {
  StartWithPlayer();
  CBasePlayer *ann = Ann();
  host.illumination = [](const edict_t *) { return 10; };
  EXPECT_EQ(ann->Illumination(), 10);
  ann->pev->effects |= EF_DIMLIGHT;
  // The light adds 200 to the surrounding 10.
  EXPECT_EQ(ann->Illumination(), 210);
  ann->m_iWeaponFlash = 100;
  // The dim light is still on, so 10 + 200 + 100 makes 310, which is capped at 255.
  EXPECT_EQ(ann->Illumination(), 255);

  ann->pev->velocity = Vector(250, 30, 0);
  // Zero takes control away and so freezes the player; one gives it back.
  ann->EnableControl(0);
  EXPECT_TRUE(ann->pev->flags & FL_FROZEN);
  EXPECT_EQ(ann->pev->velocity, Vector(0, 0, 0));
  ann->EnableControl(1);
  EXPECT_FALSE(ann->pev->flags & FL_FROZEN);
}

TEST_F(KxPlayerThinkTest, TheSuitsDeathAlarmNeedsTheSuitOutsideDeathmatch) {
  host.files.addFile("sound/sentences.txt", "HEV_DEAD0 a\n");
  console.set("suitvolume", "1");
  StartWithPlayer();
  CBasePlayer *ann = Ann();
  const auto alarms = [this] {
    int n = 0;
    // The empty check comes first because the first character is read next. Each match adds one.
    for (const auto &s : messages.sounds) n += !s.sample.empty() && s.sample[0] == '!';  // a sentence
    return n;
  };
  // Bit 31 marks the suit. The shift is unsigned because it reaches the sign bit of an int.
  ann->pev->weapons &= ~(1u << 31);
  messages.clear();
  ann->DeathSound();
  EXPECT_EQ(alarms(), 0);
  // Only the suit bit differs from the first call, so the alarm depends on it alone.
  ann->pev->weapons |= static_cast<int>(1u << 31);
  messages.clear();
  ann->DeathSound();
  EXPECT_EQ(alarms(), 1);
}

}  // namespace
