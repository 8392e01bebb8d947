// Bullets of the framework's types: damage by type, the impact rule around
// tracers, the muzzle light, and the line of sight that reaches its target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_util.h"
#include "kx_fixture.h"
#include "weapons.h"

namespace {

// Records the damage each hit dealt.
class CKxTarget : public CBaseEntity {
 public:
  // Shared by every target and kept between tests, so SetUp and Shoot clear it before it is read.
  static inline std::vector<float> sDamage;
  // Only records: no health is taken, so one target stands any number of shots.
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override {
    sDamage.push_back(damage);
    lastBits = damage_bits;
    return 1;
  }
  // Written by the latest hit, so it tells something only after a shot has landed.
  int lastBits;
};

class KxBulletsTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    // Each value differs from the others, so the damage dealt shows which setting was read.
    const std::pair<const char *, const char *> values[] = {
        {"sk_9mm_bullet1", "5"},      {"sk_9mmAR_bullet1", "4"},   {"sk_12mm_bullet1", "12"},
        {"sk_plr_9mm_bullet1", "8"},  {"sk_plr_357_bullet1", "40"}, {"sk_plr_9mmAR_bullet1", "6"},
        {"sk_plr_buckshot1", "3"},
    };
    for (const auto &[name, value] : values) console.set(name, value);
    console.set("skill", "1");
    Start({});
    shooter = Make<CBaseEntity>("test_shooter", "shooter");
    target = Make<CKxTarget>("test_target", "target");
    target->pev->solid = SOLID_BBOX;
    target->pev->takedamage = DAMAGE_YES;
    // Around x = 200 the box spans 184 to 216, well within the 1000 units a shot along +x travels.
    UTIL_SetSize(target->pev, Vector(-16, -16, -16), Vector(16, 16, 16));
    UTIL_SetOrigin(target->pev, Vector(200, 0, 0));
    CKxTarget::sDamage.clear();
    // Sets the global forward, right and up vectors for zero angles, so no direction left by an
    // earlier call carries over.
    UTIL_MakeVectors(Vector(0, 0, 0));
  }

  // Gives the damage of the last hit, or -1 for a miss, which no setting above could produce.
  float Shoot(int type, int tracerFrequency = 0) {
    CKxTarget::sDamage.clear();
    shooter->FireBullets(1, Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 0), 1000, type, tracerFrequency);
    return CKxTarget::sDamage.empty() ? -1 : CKxTarget::sDamage.back();
  }

  // Decodes each captured message and adds the outcome of the name comparison, 1 or 0.
  int Count(const char *name) const {
    int n = 0;
    for (const auto &m : messages.messages)
      n += vt::host::DecodeEngineMessage(m.type, m.payload.data(), m.payload.size()).name == name;
    return n;
  }

  CBaseEntity *shooter = nullptr;
  CKxTarget *target = nullptr;
};

TEST_F(KxBulletsTest, TypesAreNumberedAnewWithTheModificationsGunAtSix) {
  EXPECT_EQ(BULLET_PLAYER_EXTRA, 6);
  EXPECT_EQ(BULLET_MONSTER_9MM, 7);
  EXPECT_EQ(BULLET_MONSTER_12MM, 9);
  // The monsters' MP5 (8) does what the players' rifle does: "sk_9mmAR_bullet" is not read.
  const std::pair<int, float> monster[] = {{1, 5}, {3, 40}, {6, 5}, {7, 5}, {8, 6}, {9, 12}, {12, 5}};
  // Types 6 and 12 have no setting of their own here and deal the 5 of the monsters' 9mm round.
  for (const auto &[type, damage] : monster) EXPECT_EQ(Shoot(type), damage) << type;
  EXPECT_EQ(Shoot(0), 50);
  // The bits still belong to the type 0 shot just fired.
  EXPECT_TRUE(target->lastBits & DMG_CLUB);

  // The same number can differ from the table above: type 1 deals 8 here and 5 there, and 9 and 12
  // fall back to 8.
  const std::pair<int, float> player[] = {{1, 8}, {2, 6}, {3, 40}, {4, 3}, {9, 8}, {12, 8}};
  for (const auto &[type, damage] : player) {
    CKxTarget::sDamage.clear();
    // The damage argument is 0, which leaves the choice to the bullet type; with no spread the
    // seed 7 cannot move the shot.
    shooter->FireBulletsPlayer(1, Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 0), 1000, type, 0, 0, nullptr, 7);
    ASSERT_EQ(CKxTarget::sDamage.size(), 1u) << type;
    EXPECT_EQ(CKxTarget::sDamage[0], damage) << type;
  }
}

TEST_F(KxBulletsTest, EveryCallLightsItsPointOfFire) {
  messages.messages.clear();
  // With zero shots nothing is traced or hit, so the light is the single message expected.
  shooter->FireBullets(0, Vector(1, 2, 3), Vector(1, 0, 0), Vector(0, 0, 0), 1000, BULLET_MONSTER_9MM);
  ASSERT_EQ(messages.messages.size(), 1u);
  const vt::host::CapturedMessage &m = messages.messages[0];
  const vt::host::DecodedMessage light = vt::host::DecodeEngineMessage(m.type, m.payload.data(), m.payload.size());
  EXPECT_EQ(light.name, "dynamic light");
  EXPECT_EQ(m.destination, MSG_PVS);
  const std::pair<const char *, int> fields[] = {{"radius", 16}, {"r", 255}, {"g", 255}, {"b", 128},
                                                 {"life", 5},    {"decay", 32}, {"x", 1}, {"z", 3}};
  for (const auto &[name, value] : fields) EXPECT_EQ(light.integer(name), value) << name;
  // The radius travels in tens of units: 150 is sent as 15.
  UTIL_MuzzleLight(Vector(0, 0, 0), 150, 1, 2, 3, 0.25f, 99);
  const vt::host::CapturedMessage &second = messages.messages.back();
  EXPECT_EQ(vt::host::DecodeEngineMessage(second.type, second.payload.data(), second.payload.size()).integer("radius"),
            15);
}

// A counted tracer takes the impact of 357 and 12 mm shots; a gun that
// traces every shot counts none, and frequency 0 draws no tracer at all.
TEST_F(KxBulletsTest, TracersTakeTheImpactOfHeavyRounds) {
  struct Seen {
    int tracers;
    size_t sounds;
  };
  // Two shots span one whole cycle of frequency 2, so exactly one is a tracer wherever the running
  // count stood. Both captures are cleared first, so the results cover these shots alone.
  auto twoShots = [&](int type, int frequency) {
    messages.messages.clear();
    messages.sounds.clear();
    Shoot(type, frequency);
    Shoot(type, frequency);
    return Seen{Count("tracer"), messages.sounds.size()};
  };
  for (int type : {BULLET_PLAYER_357, BULLET_MONSTER_12MM}) {
    const Seen none = twoShots(type, 0);
    const Seen every = twoShots(type, 1);
    const Seen half = twoShots(type, 2);
    EXPECT_EQ(none.tracers, 0) << type;
    EXPECT_EQ(every.tracers, 2) << type;
    EXPECT_EQ(half.tracers, 1) << type;
    EXPECT_GT(none.sounds, 0u) << type;
    EXPECT_EQ(every.sounds, none.sounds) << type;
    EXPECT_LT(half.sounds, none.sounds) << type;
  }
  // A 9mm round keeps its impact even under a counted tracer, so the sounds match those at
  // frequency 0.
  const Seen light = twoShots(BULLET_MONSTER_9MM, 2);
  EXPECT_EQ(light.sounds, twoShots(BULLET_MONSTER_9MM, 0).sounds);
}

TEST_F(KxBulletsTest, LineOfSightReachesATargetThatStopsTheTrace) {
  // With no view offset the eyes sit at the origin of each entity.
  target->pev->view_ofs = Vector(0, 0, 0);
  shooter->pev->view_ofs = Vector(0, 0, 0);
  // The target's eyes lie inside its own box: the trace stops on it.
  EXPECT_EQ(shooter->FVisible(target), 1);
  // A brush target whose eyes lie beyond its far side: the sight line, which
  // passes monsters by, stops on the near side of its box and still reaches it.
  target->pev->solid = SOLID_BSP;
  // The eyes move to x = 240, while the box still ends at 216.
  target->pev->view_ofs = Vector(40, 0, 0);
  // Setting the same origin again links the entity anew, so traces meet it with its changed solid
  // type.
  UTIL_SetOrigin(target->pev, target->pev->origin);
  EXPECT_EQ(shooter->FVisible(target), 1);
  target->pev->solid = SOLID_BBOX;
  target->pev->view_ofs = Vector(0, 0, 0);
  UTIL_SetOrigin(target->pev, target->pev->origin);
  // The box and eyes are back as in the first check, so the flag alone makes the answer 0.
  target->pev->flags |= FL_NOTARGET;
  EXPECT_EQ(shooter->FVisible(target), 0);
}

}  // namespace

namespace {

TEST(KxUtilTest, AnglesAndAxes) {
  // Whole turns are taken off until the result lies within -180 to 180, and both ends stay as they
  // are: 540 gives 180, -180 remains -180, and 190 becomes -170.
  const std::pair<float, float> distances[] = {{540, 180}, {-700, 20}, {190, -170}, {-180, -180}, {1080, 0}};
  for (const auto &[next, expected] : distances) EXPECT_FLOAT_EQ(UTIL_AngleDistance(next, 0), expected) << next;
  // A quarter turn about the z axis carries forward, +x, onto +y.
  const Vector turned = UTIL_AxisRotationToVec(Vector(0, 0, 1), 90);
  EXPECT_NEAR(turned.x, 0, 1e-4);
  EXPECT_NEAR(turned.y, 1, 1e-4);
  EXPECT_NEAR(turned.z, 0, 1e-4);
  const Vector angles = UTIL_AxisRotationToAngles(Vector(0, 0, 1), 90);
  EXPECT_NEAR(angles.y, 90, 1e-2);
  // The sign of the turn survives: the yaw is -90, not 270.
  EXPECT_NEAR(UTIL_AxisRotationToAngles(Vector(0, 0, 1), -90).y, -90, 1e-2);
}

TEST_F(KxBulletsTest, FacingIsJudgedAcrossOnly) {
  shooter->pev->v_angle = Vector(30, 0, 0);  // pitch does not count
  // The point is 500 units up but straight ahead when seen from above, so height counts no more
  // than pitch.
  EXPECT_TRUE(UTIL_IsFacing(shooter->pev, Vector(100, 0, 500)));
  // The sideways angle is atan(36.4 / 100), about 20 degrees; with 17.6 it is about 10, so the two
  // checks bracket the limit.
  EXPECT_FALSE(UTIL_IsFacing(shooter->pev, Vector(100, 36.4f, 0)));  // 20 degrees aside
  EXPECT_TRUE(UTIL_IsFacing(shooter->pev, Vector(100, 17.6f, 0)));   // 10 degrees aside
}

}  // namespace
