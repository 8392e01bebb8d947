// Grenades as the weapons and monsters launch them: fuses, contact, walls,
// water, bounces and the warnings monsters hear before the blast.
#include <string>
#include <vector>

#include "grenade.h"
#include "skilldata.h"
#include "soundent.h"
#include "weapons.h"
#include "world_fixture.h"

extern "C" {
void grenade(entvars_t *pev);
void spark_shower(entvars_t *pev);
}

namespace {

// SetUp hands this table to the host's symbol lookup, so an entity created by classname finds its
// spawn function here.
const NamedFactory kGrenadeFactories[] = {{"grenade", grenade}, {"spark_shower", spark_shower}};

// Tests throw grenades for a bare entity, run frames or call a touch directly, then read the
// recorded messages. The sound list, skill values and sprite indexes are globals, so SetUp fills
// them and TearDown puts them back.
class GrenadeTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kGrenadeFactories, name); };
    host.game().GameDLLInit();
    console.execute();
    // Three different numbers, so a test can tell from the sent sprite which one the blast chose:
    // 7 on dry ground, 9 under water.
    g_sModelIndexFireball = 7;
    g_sModelIndexWExplosion = 9;
    g_sModelIndexSmoke = 8;
    gSkillData.sk_plr_hand_grenade = 100;
    gSkillData.sk_plr_9mmAR_grenade = 100;
    // A null pointer makes GetClassPtr create a new entity. The sound list must stand before a
    // grenade can warn anyone or DangerHeard can walk it.
    pSoundEnt = GetClassPtr(static_cast<CSoundEnt *>(nullptr));
    pSoundEnt->Spawn();
    thrower = Make<CBaseEntity>("thrower");
  }
  void TearDown() override {
    g_sModelIndexFireball = g_sModelIndexWExplosion = g_sModelIndexSmoke = 0;
    gSkillData.sk_plr_hand_grenade = gSkillData.sk_plr_9mmAR_grenade = 0;
    pSoundEnt = nullptr;
  }

  std::vector<vt::host::DecodedMessage> Sent(const std::string &name) const { return messages.decodedNamed(name); }

  // The loudest danger sound the monsters can hear now, 0 for none.
  static int DangerHeard() {
    int loudest = 0;
    // The active sounds are a list linked by slot number, and the walk ends at the first number
    // that is no slot. The type is tested as a bit because one sound can carry several.
    for (int i = CSoundEnt::ActiveList(); CSoundEnt::IsSlot(i); i = CSoundEnt::SoundPointerForIndex(i)->m_iNextSlot) {
      const CSound *sound = CSoundEnt::SoundPointerForIndex(i);
      if (sound->m_iTypeBits & AISOUND_DANGER) loudest = std::max(loudest, sound->m_iLoudness);
    }
    return loudest;
  }

  void Frames(int count) {
    // A frame is a tenth of a second, so ten of them make one second of fuse.
    for (int i = 0; i < count; ++i) host.runFrame(0.1f);
  }

  CBaseEntity *thrower = nullptr;
};

TEST_F(GrenadeTest, TimedGrenadeWarnsInItsLastSecondAndGoesOffAtTheEndOfItsFuse) {
  // The floor's top is at height 0, one unit below the grenade, which starts at rest and so stays
  // over it.
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0), CONTENTS_SOLID});
  CGrenade *g = CGrenade::ShootTimed(thrower->pev, Vector(0, 0, 1), Vector(0, 0, 0), 1.5f);
  EXPECT_EQ(g->pev->dmg, 100);
  EXPECT_GE(g->pev->sequence, 3);
  EXPECT_LE(g->pev->sequence, 6);
  // After 0.3 s the fuse has 1.2 s left and nothing is heard. Four more frames leave 0.8 s, inside
  // the last second. The final ten pass the end at 1.5 s.
  Frames(3);
  EXPECT_EQ(DangerHeard(), 0);
  Frames(4);  // within a second of the end
  EXPECT_EQ(DangerHeard(), 400);
  EXPECT_TRUE(Sent("explosion").empty());
  Frames(10);
  const auto blast = Sent("explosion");
  ASSERT_EQ(blast.size(), 1u);
  EXPECT_EQ(blast[0].integer("scale"), 30);
  EXPECT_EQ(blast[0].integer("sprite"), 7);
}

TEST_F(GrenadeTest, FuseBelowATenthDropsDeadAndGoesOffATenthLater) {
  CGrenade *g = CGrenade::ShootTimed(thrower->pev, Vector(0, 0, 100), Vector(300, 0, 0), 0.05f);
  // The throw asked for 300 units a second, so zero shows that the short fuse discards the
  // velocity.
  EXPECT_EQ(g->pev->velocity, Vector(0, 0, 0));
  Frames(1);
  EXPECT_TRUE(Sent("explosion").empty());
  Frames(1);
  EXPECT_EQ(Sent("explosion").size(), 1u);
}

TEST_F(GrenadeTest, GrenadeLeavingTheWorldIsRemovedWithoutABang) {
  // At 1000 units a second a frame covers 100 units, which takes the grenade from 4050 past the
  // world's edge at 4096.
  CGrenade *g = CGrenade::ShootContact(thrower->pev, Vector(4050, 0, 0), Vector(1000, 0, 0));
  // The edict is taken while the grenade still exists, because g must not be used once it has been
  // removed.
  edict_t *e = g->edict();
  Frames(4);
  EXPECT_TRUE(Gone(e));
  EXPECT_TRUE(Sent("explosion").empty());
}

TEST_F(GrenadeTest, ContactGrenadeAgainstAWallStandsOutByItsDamageUnlessFixed) {
  host.worldBoxes.push_back({Vector(100, -512, -512), Vector(200, 512, 512), CONTENTS_SOLID});
  const struct {
    const char *fix;
    // The wall's face is at x 100. Without the fix the blast stands off by (100 - 24) * 0.6 = 45.6
    // units for a damage of 100, with it by 0.6 whatever the damage.
    float x;
  } kCases[] = {{"0", 100 - 45.6f}, {"1", 100 - 0.6f}};
  for (const auto &c : kCases) {
    console.set("explosionfix", c.fix);
    messages.clear();
    // No frame runs here. The velocity still matters, since it tells the touch in which direction
    // to look for the wall.
    CGrenade *g = CGrenade::ShootContact(thrower->pev, Vector(90, 0, 50), Vector(500, 0, 0));
    g->ExplodeTouch(Make<CBaseEntity>("wall"));
    ASSERT_EQ(Sent("explosion").size(), 1u);
    EXPECT_NEAR(Sent("explosion")[0].number("x"), c.x, 0.2f) << c.fix;
    EXPECT_EQ(Sent("world decal").size(), 1u);
    EXPECT_EQ(g->pev->owner, nullptr);  // the thrower is not spared
  }
  // Put back to 0, so the setting does not carry over into another test.
  console.set("explosionfix", "0");
}

// Flying into a thin wall, the grenade touches it with the velocity it came
// with, so it goes off on the near side, not behind the wall.
TEST_F(GrenadeTest, ContactGrenadeFiredAtAThinWallGoesOffOnItsNearSide) {
  console.set("explosionfix", "1");
  CBaseEntity *wall = Make<CBaseEntity>("wall");
  // This wall is an entity, not a world box, so that flying into it causes a touch. It spans x 100
  // to 104, while the grenade covers 80 units a frame and could step right over it if its path
  // were not swept.
  wall->pev->solid = SOLID_BSP;
  UTIL_SetOrigin(wall->pev, Vector(100, 0, 0));
  UTIL_SetSize(wall->pev, Vector(0, -256, -256), Vector(4, 256, 256));
  CGrenade::ShootContact(thrower->pev, Vector(0, 0, 50), Vector(800, 0, 0));
  Frames(3);
  const auto blast = Sent("explosion");
  ASSERT_EQ(blast.size(), 1u);
  EXPECT_NEAR(blast[0].number("x"), 100 - 0.6f, 0.2f);
  console.set("explosionfix", "0");
}

TEST_F(GrenadeTest, UnderWaterTheBlastBubblesAndThrowsNoSparks) {
  host.worldBoxes.push_back({Vector(-512, -512, -512), Vector(512, 512, 512), CONTENTS_WATER});
  CGrenade *g = CGrenade::ShootContact(thrower->pev, Vector(0, 0, 0), Vector(0, 0, 0));
  // The random draws are fixed in advance. With three showers scripted, finding none below is due
  // to the water and not to a draw of zero.
  host.scriptedFloats = {0.2f};
  host.scriptedLongs = {0, 3};  // debris sound, and three showers were it dry
  g->Detonate();
  EXPECT_EQ(Sent("explosion").at(0).integer("sprite"), 9);
  // The bubbles come from a later think than the blast, in the place where a dry explosion would
  // send smoke.
  Frames(4);
  EXPECT_EQ(Sent("bubbles").size(), 1u);
  EXPECT_TRUE(Sent("smoke").empty());
  for (int i = 1; i < 64; ++i) {
    edict_t *e = host.edict(i);
    // A freed slot may still hold its old classname, so free is tested first.
    EXPECT_FALSE(!e->free && FClassnameIs(&e->v, "spark_shower"));
  }
}

TEST_F(GrenadeTest, BouncingGrenadeStingsOncePerSecondAndOnlyWhenFast) {
  CBaseEntity *victim = Make<CBaseEntity>("victim");
  victim->pev->takedamage = DAMAGE_YES;
  victim->pev->health = 100;
  CGrenade *g = CGrenade::ShootTimed(thrower->pev, Vector(0, 0, 100), Vector(300, 0, 0), 5);
  // The steps add up. The touch at 0.5 s comes too early and does not restart the wait, so the
  // next, 1.1 s after the first hit, stings again. The last has waited long enough but is too slow
  // at 90.
  const struct {
    float wait;
    float speed;
    float health;
  } kTouches[] = {{0, 300, 99}, {0.5f, 300, 99}, {0.6f, 300, 98}, {1.1f, 90, 98}};
  for (const auto &t : kTouches) {
    host.globals().time += t.wait;
    // Set anew for each touch, because a bounce may slow the grenade.
    g->pev->velocity = Vector(t.speed, 0, 0);
    g->BounceTouch(victim);
    EXPECT_EQ(victim->pev->health, t.health) << t.wait << " " << t.speed;
  }
  // Its own thrower neither gets hurt nor makes it clatter.
  host.globals().time += 2;
  // Two seconds have passed, so it is not the one-second wait that spares the thrower. The
  // unchanged velocity shows that the touch is ignored altogether.
  messages.sounds.clear();
  g->pev->velocity = Vector(300, 0, 0);
  thrower->pev->takedamage = DAMAGE_YES;
  thrower->pev->health = 100;
  g->BounceTouch(thrower);
  EXPECT_EQ(thrower->pev->health, 100);
  EXPECT_TRUE(messages.sounds.empty());
  EXPECT_EQ(g->pev->velocity, Vector(300, 0, 0));
}

TEST_F(GrenadeTest, SatchelChargesGoOffOrAreLetGoByTheirOwner) {
  CBaseEntity *other = Make<CBaseEntity>("other");
  CGrenade *mine = CGrenade::ShootSatchelCharge(thrower->pev, Vector(0, 0, 0), Vector(0, 0, 0));
  CGrenade *released = CGrenade::ShootSatchelCharge(thrower->pev, Vector(50, 0, 0), Vector(0, 0, 0));
  CGrenade *theirs = CGrenade::ShootSatchelCharge(other->pev, Vector(100, 0, 0), Vector(0, 0, 0));
  EXPECT_EQ(mine->pev->dmg, 200);
  CGrenade::UseSatchelCharges(nullptr, CGrenade::SATCHEL_DETONATE);
  // With its owner cleared this charge no longer belongs to the thrower, so of the three only the
  // first goes off, which gives the single blast counted below.
  released->pev->owner = nullptr;
  CGrenade::UseSatchelCharges(thrower->pev, CGrenade::SATCHEL_DETONATE);
  Frames(1);
  EXPECT_EQ(Sent("explosion").size(), 1u);
  EXPECT_NE(theirs->pev->owner, nullptr);
  // Letting go clears the owner, the same state that kept the released charge from going off
  // above.
  CGrenade::UseSatchelCharges(other->pev, CGrenade::SATCHEL_RELEASE);
  EXPECT_EQ(theirs->pev->owner, nullptr);
}

}  // namespace
