// Gargantuas in a level: the flame sweep that burns the player and leaves no
// beam behind, the fire's reach around a beam, the stomp's accelerating wave,
// the hide that only some damage gets through, and the death in explosions
// and plates.
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "effects.h"
#include "gargantua.h"
#include "monsters_fixture.h"
#include "weapons.h"

namespace {

class GargantuaTest : public MonsterLevel {
 protected:
  static MapKeys Garg(const Vector &at) { return {{"classname", "monster_gargantua"}, {"origin", Text(at)}}; }
  CGargantua *It() { return All<CGargantua>("monster_gargantua").at(0); }
  std::vector<CBeam *> Beams() { return All<CBeam>("beam"); }
  // Every kind of damage the player was told of.
  int DamageBits() const {
    int bits = 0;
    for (const auto &damage : messages.decodedNamed("Damage")) bits |= static_cast<int>(damage.integer("bits"));
    return bits;
  }
  int Heard(const std::string &sample) const {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample == sample && !(sound.flags & SND_STOP);
    return n;
  }
};

// The flame: four beams from the hands, two wide and hot, two narrow and
// blue, that burn the player in front and are gone when the sweep ends.
TEST_F(GargantuaTest, AFlameSweepBurnsThePlayerAndLeavesNoBeam) {
  CBasePlayer *player = StartLevel({Garg(Vector(0, 0, 8))}, Vector(220, 0, 37));
  player->pev->health = 10000;
  CGargantua *garg = It();

  int frame = 0;
  for (; frame < 60 && Beams().empty(); ++frame) Frames(1);
  const auto beams = Beams();
  ASSERT_EQ(beams.size(), 4u) << "never flamed";
  EXPECT_GE(frame, 20) << "no flame in the first two seconds";
  int wide = 0;
  for (CBeam *beam : beams) {
    EXPECT_EQ(beam->GetEndEntity(), garg->entindex());
    EXPECT_EQ(beam->GetBrightness(), 190);
    EXPECT_EQ(beam->GetFlags(), BEAM_FSHADEIN);
    if (beam->GetWidth() == 240) {
      ++wide;
      EXPECT_EQ(beam->pev->rendercolor, Vector(255, 130, 90));
    } else {
      EXPECT_EQ(beam->GetWidth(), 140);
      EXPECT_EQ(beam->pev->rendercolor, Vector(0, 120, 255));
    }
  }
  EXPECT_EQ(wide, 2);
  EXPECT_EQ(Heard("garg/gar_flameon1.wav"), 1);
  EXPECT_EQ(Heard("garg/gar_flamerun1.wav"), 1);

  int sweep = 0;
  for (; sweep < 60 && !Beams().empty(); ++sweep) Frames(1);
  EXPECT_TRUE(Beams().empty()) << "no beam outlives the sweep";
  EXPECT_LE(sweep, 46) << "a sweep lasts 4.5 s at most";
  EXPECT_LT(player->pev->health, 10000) << "burnt";
  EXPECT_TRUE(DamageBits() & DMG_BURN);
  EXPECT_GE(Heard("garg/gar_flameoff1.wav"), 1);
  EXPECT_FALSE(messages.decodedNamed("entity light").empty()) << "the hands glow";
}

// A beam removed by something else frees its slot; putting the flames out
// leaves whatever took the slot alone.
TEST_F(GargantuaTest, FlamesAreHeldByHandle) {
  StartLevel({Garg(Vector(0, 0, 8))}, Vector(220, 0, 37));
  CGargantua *garg = It();
  garg->FlameCreate();
  std::vector<edict_t *> others;
  for (CBeam *beam : Beams()) host.freeEntity(beam->edict());
  for (int i = 0; i < CGargantua::kFlameBeams + 2; ++i) {
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString("info_target");
    others.push_back(e);
  }
  garg->FlameDestroy();
  for (edict_t *e : others) EXPECT_FALSE(e->v.flags & FL_KILLME) << "removed an entity that was never its flame";
  for (const EHANDLE &flame : garg->m_pFlame) EXPECT_EQ(flame.Get(), nullptr);
  for (edict_t *e : others) host.freeEntity(e);
}

// A game saved mid-sweep comes back with the flames it held, still put out
// when the sweep ends.
TEST_F(GargantuaTest, ASaveMidSweepKeepsItsFlames) {
  CBasePlayer *player = StartLevel({Garg(Vector(0, 0, 8))}, Vector(220, 0, 37));
  player->pev->health = 10000;
  for (int frame = 0; frame < 60 && Beams().empty(); ++frame) Frames(1);
  ASSERT_EQ(Beams().size(), 4u);

  ASSERT_NO_FATAL_FAILURE(SaveAndRestore());

  CGargantua *garg = It();
  ASSERT_EQ(Beams().size(), 4u);
  for (const EHANDLE &flame : garg->m_pFlame) EXPECT_NE(flame.Get(), nullptr);
  ASSERT_NE(garg->m_pEyeGlow, nullptr);
  EXPECT_EQ(garg->m_pEyeGlow->pev->aiment, garg->edict());
  garg->FlameDestroy();
  Frames(1);
  EXPECT_TRUE(Beams().empty());
}

struct ReachCase {
  const char *what;
  float offset;  // from the crab's body target to the beam, sideways
  bool wall;     // a wall between the beam and the crab
  float damage;  // of sk_gargantua_dmg_fire 20
};

// The distance runs from the beam's nearest point to where the line to the
// target meets its box (12 short of a headcrab's middle): full fire within 64,
// less 0.4 a unit beyond, none from 64 + 2.5 x 20 on, nor through a wall.
const ReachCase kReaches[] = {
    {"close by", 40, false, 20},
    {"at 64 from the box", 76, false, 20},
    {"20 beyond", 96, false, 12},
    {"40 beyond", 116, false, 4},
    {"50 beyond: nothing left", 126, false, 0},
    {"behind a wall", 40, true, 0},
};

class GargantuaReachTest : public GargantuaTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(GargantuaReachTest, FireFadesWithDistanceFromTheBeam) {
  const ReachCase &c = GetParam();
  if (c.wall) host.worldBoxes.push_back({Vector(-400, 20, 0), Vector(-100, 30, 200)});
  StartLevel({Garg(Vector(600, 600, 8)), {{"classname", "monster_headcrab"}, {"origin", "-250 0 8"}}},
             Vector(-800, -800, 37));
  CGargantua *garg = It();
  CBaseMonster *crab = All("monster_headcrab").at(0);
  crab->pev->health = 1000;
  const Vector spot = crab->BodyTarget(crab->pev->origin);
  const Vector start = spot + Vector(-165, c.offset, 0);
  const Vector end = spot + Vector(165, c.offset, 0);
  garg->FlameDamage(start, end, garg->pev, garg->pev, 20, CLASS_ALIEN_MONSTER, DMG_BURN);
  EXPECT_NEAR(1000 - crab->pev->health, c.damage, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Reach, GargantuaReachTest, ::testing::ValuesIn(kReaches));

// Fire never hurts the gargantua's own kind.
TEST_F(GargantuaTest, FireSparesItsOwnClass) {
  StartLevel({Garg(Vector(0, 0, 8)), Garg(Vector(0, 300, 8))}, Vector(-600, -600, 37));
  const auto gargs = All<CGargantua>("monster_gargantua");
  const float health = gargs[1]->pev->health;
  const Vector spot = gargs[1]->BodyTarget(gargs[0]->pev->origin);
  gargs[0]->FlameDamage(spot - Vector(100, 0, 0), spot + Vector(100, 0, 0), gargs[0]->pev, gargs[0]->pev, 20,
                        CLASS_ALIEN_MONSTER, DMG_BURN);
  EXPECT_EQ(gargs[1]->pev->health, health);
}

// The wave starts still and speeds up each think by 0.015 x its acceleration,
// which grows by 22.5 a think; it moves in steps of 0.025 s of game time and
// is gone once it has run its distance.
TEST_F(GargantuaTest, AStompWaveAcceleratesAlongItsWay) {
  CBasePlayer *player =
      StartLevel({{{"classname", "monster_zombie"}, {"origin", "-100 0 8"}}}, Vector(-800, -800, 37));
  player->pev->flags |= FL_NOTARGET;
  CBaseMonster *zombie = All("monster_zombie").at(0);
  zombie->pev->health = 1000;
  const Vector start(-600, 0, 6);
  CStomp *stomp = CStomp::StompCreate(start, start + Vector(1024, 0, 0), 0);
  ASSERT_NE(stomp, nullptr);
  EXPECT_EQ(stomp->pev->movedir, Vector(1, 0, 0));
  EXPECT_FLOAT_EQ(stomp->pev->scale, 1024);
  edict_t *wave = stomp->edict();

  float travelled = 0;
  int thinks = 0;
  const int serial = wave->serial_number;
  const auto gone = [wave, serial] {
    return wave->free || wave->serial_number != serial || (wave->v.flags & FL_KILLME);
  };
  while (!gone() && thinks < 100) {
    const float speedBefore = wave->v.speed;
    Frames(1);
    ++thinks;
    const float k = static_cast<float>(thinks);
    if (gone()) break;
    EXPECT_NEAR(wave->v.speed, 0.015f * (30 * k + 11.25f * k * (k - 1)), 0.01f) << "think " << thinks;
    const float moved = wave->v.origin.x - start.x;
    EXPECT_GE(moved, travelled) << "never backwards";
    EXPECT_LE(moved - travelled, wave->v.speed * 0.1f + 0.01f) << "at most its speed for a think";
    EXPECT_GE(moved - travelled, speedBefore * 0.075f - 0.01f);
    EXPECT_NEAR(1024 - moved, wave->v.scale, 0.05f);
    travelled = moved;
  }
  // 0.0056 k^3 reaches 1024 after about 57 thinks.
  EXPECT_GE(thinks, 50);
  EXPECT_LE(thinks, 65);
  EXPECT_TRUE(gone());
  int stops = 0;
  for (const auto &sound : messages.sounds) stops += sound.sample == "weapons/mine_charge.wav" && (sound.flags & SND_STOP);
  EXPECT_GE(stops, 1);
  EXPECT_GT(All<CSprite>("env_sprite").size(), 0u) << "glows shed on the floor";
  // Whole stomps of sk_gargantua_dmg_stomp, once a think while in its way.
  const float taken = 1000 - zombie->pev->health;
  EXPECT_GE(taken, 50);
  EXPECT_LE(taken, 100);
  EXPECT_EQ(std::fmod(taken, 50.0f), 0);
  EXPECT_TRUE(zombie->m_bitsDamageType & DMG_SONIC);
}

// The wave strikes as far to either side of its way: a post whose side comes
// within half a head's width of the wave's line is struck, one that stays
// half a unit clear of it on either side is not. Each post has a wave of its
// own, on lanes far apart.
TEST_F(GargantuaTest, AStompWaveStrikesAsFarToEitherSideOfItsWay) {
  StartLevel({}, Vector(-800, -800, 37))->pev->flags |= FL_NOTARGET;
  const struct {
    float side;  // from the wave's line to the post's centre
    bool struck;
  } kCases[] = {{-31.5f, true}, {31.5f, true}, {-32.5f, false}, {32.5f, false}};
  std::vector<CBaseEntity *> posts;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const float lane = -300 + 200 * static_cast<float>(i);
    edict_t *e = host.createEntity();
    CBaseEntity *post = GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v));
    e->v.classname = host.allocString("post");
    e->v.solid = SOLID_BBOX;
    e->v.takedamage = DAMAGE_YES;
    e->v.health = 1000;
    UTIL_SetSize(&e->v, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(&e->v, Vector(lane + kCases[i].side, -400, 0));
    posts.push_back(post);
    ASSERT_NE(CStomp::StompCreate(Vector(lane, -600, 6), Vector(lane, 424, 6), 0), nullptr);
  }
  for (int think = 0; think < 100 && !All<CBaseEntity>("garg_stomp").empty(); ++think) Frames(1);
  ASSERT_TRUE(All<CBaseEntity>("garg_stomp").empty()) << "the waves ran their way";
  for (size_t i = 0; i < posts.size(); ++i)
    EXPECT_EQ(posts[i]->pev->health < 1000, kCases[i].struck) << kCases[i].side;
}

// The spiral splashes once every tenth of a second of game time, several in a
// long frame, climbing its height over its duration; without a duration
// there is no spiral, and one a map places is gone at once.
TEST_F(GargantuaTest, ASpiralSplashesEveryTenthOfASecond) {
  StartLevel({{{"classname", "streak_spiral"}, {"origin", "0 0 100"}}}, Vector(-800, -800, 37));
  EXPECT_EQ(CSpiral::Create(Vector(0, 0, 0), 100, 50, 0), nullptr);
  CSpiral *spiral = CSpiral::Create(Vector(200, 0, 0), 150, 100, 1.5f);
  ASSERT_NE(spiral, nullptr);
  EXPECT_EQ(spiral->ObjectCaps(), FCAP_DONT_SAVE);
  edict_t *e = spiral->edict();
  host.runFrame(0.55f);
  const size_t first = messages.decodedNamed("streak splash").size();
  EXPECT_GE(first, 4u);
  EXPECT_LE(first, 6u);
  for (int i = 0; i < 5; ++i) host.runFrame(0.5f);
  const auto splashes = messages.decodedNamed("streak splash");
  EXPECT_GE(splashes.size(), 14u);
  EXPECT_LE(splashes.size(), 16u);
  EXPECT_LT(splashes.front().number("z"), splashes.back().number("z")) << "it climbs";
  EXPECT_LE(splashes.back().number("z"), 150.125f);
  EXPECT_TRUE(e->free || (e->v.flags & FL_KILLME));
  EXPECT_TRUE(All<CBaseEntity>("streak_spiral").empty()) << "the map's spiral too";
}

// A wave aimed at its own origin runs straight up for no distance.
TEST_F(GargantuaTest, AStompWithNoWayToGoEndsAtOnce) {
  StartLevel({}, Vector(-800, -800, 37));
  CStomp *stomp = CStomp::StompCreate(Vector(0, 0, 60), Vector(0, 0, 60), 0);
  ASSERT_NE(stomp, nullptr);
  EXPECT_EQ(stomp->pev->movedir, Vector(0, 0, 1));
  edict_t *wave = stomp->edict();
  Frames(1);
  EXPECT_TRUE(wave->free || (wave->v.flags & FL_KILLME));
}

// After five seconds in sight the gargantua stomps at a player out of flame
// reach: the wave sets off toward him.
TEST_F(GargantuaTest, StompsAtAFarPlayerAfterFiveSecondsInSight) {
  StartLevel({Garg(Vector(0, 0, 8))}, Vector(500, 0, 37))->pev->flags |= FL_GODMODE;
  int frame = 0;
  for (; frame < 200 && All<CBaseEntity>("garg_stomp").empty(); ++frame) Frames(1);
  ASSERT_FALSE(All<CBaseEntity>("garg_stomp").empty()) << "never stomped";
  EXPECT_GE(frame, 50) << "only after five seconds of sight";
  CBaseEntity *wave = All<CBaseEntity>("garg_stomp").at(0);
  EXPECT_GT(wave->pev->movedir.x, 0.9f) << "toward the player";
  EXPECT_EQ(wave->pev->owner, nullptr) << "the gargantua's wave credits itself";
  EXPECT_EQ(Heard("garg/gar_stomp1.wav"), 1);
  EXPECT_GT(It()->m_seeTime, gpGlobals->time + 11) << "no stomp for 12 s";
}

struct HideCase {
  const char *what;
  bool traced;  // through TraceAttack, as a shot; else TakeDamage directly
  int bits;
  float taken;  // of 100
  bool ricochet;
};

const HideCase kHides[] = {
    {"a bullet rings off", true, DMG_BULLET, 0, true},
    {"a slash rings off", true, DMG_SLASH, 0, true},
    {"a blast gets through", true, DMG_BLAST, 100, false},
    {"an energy beam gets through", true, DMG_ENERGYBEAM, 100, false},
    {"a bite: one hundredth", false, DMG_SLASH, 1, false},
    {"crushing: all of it", false, DMG_CRUSH, 100, false},
    {"a mortar: all of it", false, 0x800000, 100, false},
};

class GargantuaHideTest : public GargantuaTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(GargantuaHideTest, OnlySomeDamageGetsThrough) {
  const HideCase &c = GetParam();
  CBasePlayer *player = StartLevel({Garg(Vector(0, 0, 8))}, Vector(-600, -600, 37));
  CGargantua *garg = It();
  const float health = garg->pev->health;
  if (c.traced) {
    ClearMultiDamage();
    TraceResult tr{};
    tr.hit = garg->edict();
    tr.end_position = garg->Center();
    garg->TraceAttack(player->pev, 100, Vector(1, 0, 0), &tr, c.bits);
    ApplyMultiDamage(player->pev, player->pev);
  } else {
    garg->TakeDamage(player->pev, player->pev, 100, c.bits);
  }
  EXPECT_NEAR(health - garg->pev->health, c.taken, 0.001f);
  EXPECT_EQ(messages.decodedNamed("ricochet").size(), c.ricochet ? 1u : 0u);
  EXPECT_EQ(Heard("garg/gar_pain1.wav") + Heard("garg/gar_pain2.wav") + Heard("garg/gar_pain3.wav"),
            c.traced && c.taken > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Hide, GargantuaHideTest, ::testing::ValuesIn(kHides));

// Death: a spiral of sparks, four explosions that only show, smoke, then ten
// plates and a shower of them as the body goes.
TEST_F(GargantuaTest, DiesInExplosionsAndPlates) {
  CBasePlayer *player = StartLevel({Garg(Vector(0, 0, 8))}, Vector(-300, -300, 37));
  player->pev->flags |= FL_NOTARGET;
  CGargantua *garg = It();
  Frames(2);
  edict_t *body = garg->edict();
  garg->TakeDamage(player->pev, player->pev, 10000, DMG_BLAST);
  EXPECT_EQ(garg->m_pEyeGlow, nullptr);
  for (int i = 0; i < 40 && !(body->v.flags & FL_KILLME) && !body->free; ++i) Frames(1);
  EXPECT_TRUE(body->free || (body->v.flags & FL_KILLME)) << "the body goes";
  EXPECT_EQ(player->pev->health, 100) << "the explosions do no harm";
  EXPECT_EQ(messages.decodedNamed("explosion").size(), 4u);
  EXPECT_GE(messages.decodedNamed("streak splash").size(), 10u) << "the spiral";
  EXPECT_EQ(All<CBaseEntity>("gib").size(), 10u);
  const auto bursts = messages.decodedNamed("break model");
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].integer("count"), 50);
  EXPECT_EQ(bursts[0].integer("flags"), 4);
  Frames(30);
  EXPECT_GE(messages.decodedNamed("smoke").size(), 1u) << "the smoker's puff";
  EXPECT_TRUE(All<CBaseEntity>("env_smoker").empty()) << "one puff, then gone";
}

}  // namespace
