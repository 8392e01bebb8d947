// Health, damage and armour as the server's messages reach them.
#include <cmath>
#include <cstring>

#include "client_fixture.h"

namespace {

// A "Damage" payload: armour and damage taken, the bits and the source.
std::vector<uint8_t> DamagePayload(int armor, int damage, int bits, float x, float y, float z) {
  std::vector<uint8_t> payload = {static_cast<uint8_t>(armor), static_cast<uint8_t>(damage)};
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(static_cast<uint32_t>(bits) >> (8 * i)));
  for (float coord : {x, y, z}) {
    const auto fixed = static_cast<int16_t>(coord * 8);
    payload.push_back(static_cast<uint8_t>(fixed & 0xff));
    payload.push_back(static_cast<uint8_t>((fixed >> 8) & 0xff));
  }
  return payload;
}

class HealthTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    std::string sprites = DigitSpriteList({640});
    sprites += "cross hud 640 0 24 24 48\nsuit_empty hud 640 0 40 48 88\nsuit_full hud 640 40 80 48 88\n";
    sprites += "dmg_bio dmg 640 0 64 0 32\n";
    for (int kind = 0; kind < 12; ++kind) sprites += "dmg_" + std::to_string(kind) + " dmg 640 0 64 0 32\n";
    host.files.addFile("sprites/hud.txt", sprites);
    StartUp();
    gHUD.m_origin = Vector(0, 0, 0);
    gHUD.m_angles = Vector(0, 0, 0);
  }
  void TearDown() override {
    gHUD.m_health.Reset();
    ClientTest::TearDown();
  }
  CHudHealth &health() { return gHUD.m_health; }

  // The colour the cross was drawn in.
  std::vector<int> CrossColour() const {
    for (const auto &draw : host.draws)
      if (draw.kind == vt::host::ClientDraw::Kind::Sprite && draw.hasRect && draw.rect.top == 24)
        return {draw.r, draw.g, draw.b};
    return {};
  }
};

TEST_F(HealthTest, PainPointsAtTheSourceOfTheHit) {
  struct Case {
    Vector source;
    float front, right, rear, left;
  } const cases[] = {
      {{100, 0, 0}, 1, 0, 0, 0},
      {{100, -100, 0}, 0.7071f, 0.7071f, 0, 0},  // right is -y at yaw 0
      {{-100, 20, 0}, 0, 0, 0.9806f, 0},        // the side's 0.196 is too little
      {{30, 0, 10}, 1, 1, 1, 1},                // within 50 units: all four
  };
  for (const Case &c : cases) {
    health().Reset();
    host.deliverMessage("Damage", DamagePayload(0, 10, 0, c.source.x, c.source.y, c.source.z));
    EXPECT_NEAR(health().m_fAttackFront, c.front, 1e-3) << c.source.x << " " << c.source.y;
    EXPECT_NEAR(health().m_fAttackRight, c.right, 1e-3) << c.source.x << " " << c.source.y;
    EXPECT_NEAR(health().m_fAttackRear, c.rear, 1e-3) << c.source.x << " " << c.source.y;
    EXPECT_NEAR(health().m_fAttackLeft, c.left, 1e-3) << c.source.x << " " << c.source.y;
  }
  host.deliverMessage("Damage", DamagePayload(0, 10, 0, 0, 0, 0));
  EXPECT_EQ(health().m_fAttackFront + health().m_fAttackLeft, 0) << "a source at the origin clears them";
}

TEST_F(HealthTest, DamageIconsStackAndLeaveAtTheDimPointAfterTheirTime) {
  const int H = gHUD.m_screenInfo.height;
  host.deliverMessage("Health", {100});  // the element shows from its first health
  FrameWithSuit(1);
  host.deliverMessage("Damage", DamagePayload(0, 5, 0x20000, 0, 0, 0));  // kind 0
  FrameWithSuit(1.2f);
  host.deliverMessage("Damage", DamagePayload(0, 5, 0x100, 0, 0, 0));  // kind 7
  EXPECT_EQ(health().m_dmg[7].y, H - 2 * 64) << "the newer one at the bottom";
  EXPECT_EQ(health().m_dmg[0].y, H - 3 * 64) << "the older one moved up a step";
  EXPECT_EQ(health().m_dmg[0].x, 32 / 8);

  // Bright moments never remove them; the dim point after their two seconds does.
  FrameWithSuit(3.9f);
  EXPECT_EQ(health().m_bitsDamage, 0x20100);
  FrameWithSuit(static_cast<float>(3 * M_PI / 2));  // sin(2t) = 0: the pulse's dim point, past both expiries
  EXPECT_EQ(health().m_bitsDamage, 0);
  EXPECT_EQ(health().m_dmg[0].y, 0);
}

TEST_F(HealthTest, ColoursAndAlphaByHealth) {
  int hr, hg, hb;
  gHUD.GetHudColor(hr, hg, hb);
  struct Case {
    int health;
    bool red, full;
  } const cases[] = {{15, true, true}, {25, true, false}, {26, false, false}};
  FrameWithSuit(11);
  for (const Case &c : cases) {
    host.deliverMessage("Health", {static_cast<uint8_t>(c.health)});
    FrameWithSuit(11);  // no time passed: the fade of the change is whole
    const std::vector<int> colour = CrossColour();
    ASSERT_EQ(colour.size(), 3u) << c.health;
    const int alpha = c.full ? 255 : 228;  // a fresh change fades from 228
    int r = c.red ? 250 : hr, g = c.red ? 0 : hg, b = c.red ? 0 : hb;
    ScaleColors(r, g, b, alpha);
    EXPECT_NEAR(colour[0], r, 2) << c.health;
    EXPECT_NEAR(colour[1], g, 2) << c.health;
    EXPECT_NEAR(colour[2], b, 2) << c.health;
  }
}

TEST_F(HealthTest, DeathComesFromTheHealthMessage) {
  host.deliverMessage("Health", {100});
  EXPECT_EQ(CL_IsDead(), 0);
  host.deliverMessage("Health", {0});
  EXPECT_EQ(CL_IsDead(), 1);
  host.deliverMessage("Health", {});  // too short: ignored
  EXPECT_EQ(health().m_iHealth, 0);
}

TEST_F(HealthTest, ArmourFillsTheSuitIconFromBelow) {
  struct Case {
    int armor;
    int fullTop;  // -1: the full icon is not drawn
  } const cases[] = {{150, 48}, {100, 48}, {50, 68}, {0, -1}};
  for (const Case &c : cases) {
    host.deliverMessage("Battery", {static_cast<uint8_t>(c.armor & 0xff), static_cast<uint8_t>(c.armor >> 8)});
    FrameWithSuit(5);
    int top = -1;
    for (const auto &draw : host.draws)
      if (draw.kind == vt::host::ClientDraw::Kind::Sprite && draw.hasRect && draw.rect.left == 40 && draw.rect.right == 80)
        top = draw.rect.top;
    EXPECT_EQ(top, c.fullTop) << c.armor;
  }
}

}  // namespace
