// Decals, blood, bubbles and the other temporary effects.
#include "messages_fixture.h"

namespace {

// A fraction below 1 means the trace struck something; with a null hit the decal code treats the
// surface as the world.
TraceResult HitAt(const Vector &end, edict_t *hit = nullptr, float fraction = 0.5f) {
  TraceResult tr{};
  tr.fraction = fraction;
  tr.end_position = end;
  tr.hit = hit;
  return tr;
}

}  // namespace

TEST_F(MessagesTest, DecalFormsFollowTargetAndIndex) {
  CBaseEntity *brush = Thing(SOLID_BSP);
  const int brushIndex = brush->entindex();
  // The message code depends on two choices: world or entity, and whether the index fits a byte.
  // Index 300 uses the high form and sends 300 - 256 = 44. The entity forms append the entity
  // number as a short, written here as one byte and a zero, so brushIndex must stay below 256.
  const struct {
    int engineIndex;
    bool onEntity;
    Bytes expected;
  } cases[] = {
      {7, false, {TE_WORLDDECAL, 8, 0, 16, 0, 0xF8, 0xFF, 7}},
      {300, false, {TE_WORLDDECALHIGH, 8, 0, 16, 0, 0xF8, 0xFF, 44}},
      {7, true, {TE_DECAL, 8, 0, 16, 0, 0xF8, 0xFF, 7, static_cast<uint8_t>(brushIndex), 0}},
      {300, true, {TE_DECALHIGH, 8, 0, 16, 0, 0xF8, 0xFF, 44, static_cast<uint8_t>(brushIndex), 0}},
  };
  for (const auto &c : cases) {
    messages.clear();
    // The row passed to the function only selects a gDecals entry; the number sent is that entry's
    // index, so the two are kept different here.
    gDecals[DECAL_GUNSHOT1 + 2].index = c.engineIndex;
    TraceResult tr = HitAt(Vector(1, 2, -1), c.onEntity ? brush->edict() : nullptr);
    UTIL_DecalTrace(&tr, DECAL_GUNSHOT1 + 2);
    const auto &m = Only();
    EXPECT_EQ(m.destination, MSG_BROADCAST);
    EXPECT_EQ(m.payload, c.expected) << messages.decode(m).describe();
  }
}

TEST_F(MessagesTest, DecalsSkipMissesUnknownDecalsBadRowsAndNonBrushTargets) {
  // The row is given a valid index first, so that the miss and the monster are what stop the
  // messages and not an unknown decal.
  gDecals[DECAL_BPROOF1].index = 5;
  CBaseEntity *monster = Thing(SOLID_SLIDEBOX);
  TraceResult miss = HitAt(Vector(0, 0, 0), nullptr, 1.0f);
  TraceResult onMonster = HitAt(Vector(0, 0, 0), monster->edict());
  TraceResult hit = HitAt(Vector(0, 0, 0));
  UTIL_DecalTrace(&miss, DECAL_BPROOF1);
  UTIL_GunshotDecalTrace(&miss, DECAL_BPROOF1);
  UTIL_PlayerDecalTrace(&miss, 1, 9, 1);
  // Only UTIL_DecalTrace is tried on the monster, because the gunshot and player forms do accept
  // targets that are not brushes.
  UTIL_DecalTrace(&onMonster, DECAL_BPROOF1);
  // DECAL_COUNT is the first row past the end of the table, so it catches a bounds check that is
  // off by one.
  for (const int row : {-1, static_cast<int>(DECAL_COUNT), 1000}) {
    UTIL_DecalTrace(&hit, row);
    UTIL_GunshotDecalTrace(&hit, row);
    UTIL_PlayerDecalTrace(&hit, 1, row, 0);
  }
  gDecals[DECAL_BPROOF1].index = -1;
  UTIL_DecalTrace(&hit, DECAL_BPROOF1);
  UTIL_GunshotDecalTrace(&hit, DECAL_BPROOF1);
  UTIL_PlayerDecalTrace(&hit, 1, DECAL_BPROOF1, 0);
  EXPECT_TRUE(messages.messages.empty());
  // An empty error list also shows that no message was begun and then abandoned: each check has to
  // come before the message starts.
  EXPECT_TRUE(messages.protocolErrors.empty());
}

TEST_F(MessagesTest, GunshotAndPlayerDecalsNameTheHitEntity) {
  CBaseEntity *target = Thing(SOLID_BBOX);
  gDecals[DECAL_GUNSHOT1].index = 12;
  TraceResult tr = HitAt(Vector(-8, 0.5f, 4), target->edict());
  UTIL_GunshotDecalTrace(&tr, DECAL_GUNSHOT1);
  auto decoded = messages.decode(Only());
  EXPECT_EQ(Only().destination, MSG_PAS);
  EXPECT_TRUE(Only().hasOrigin);
  EXPECT_EQ(Only().origin, tr.end_position);
  EXPECT_EQ(decoded.name, "gunshot decal");
  EXPECT_EQ(decoded.integer("entity"), target->entindex());
  EXPECT_EQ(decoded.integer("decal"), 12);
  EXPECT_EQ(decoded.number("y"), 0.5f);

  // A custom spray uses its number as the index; a row goes through the list.
  for (const int custom : {1, 0}) {
    messages.clear();
    UTIL_PlayerDecalTrace(&tr, 2, custom ? 200 : DECAL_GUNSHOT1, custom);
    decoded = messages.decode(Only());
    EXPECT_EQ(decoded.name, "player decal");
    EXPECT_EQ(decoded.integer("player"), 2);
    EXPECT_EQ(decoded.integer("decal"), custom ? 200 : 12);
    EXPECT_EQ(decoded.integer("entity"), target->entindex());
    EXPECT_TRUE(decoded.complete && decoded.unread == 0);
  }
  // A custom number is sent whatever its sign; the byte keeps its low bits.
  messages.clear();
  // -3 stored in one byte is 256 - 3 = 253.
  UTIL_PlayerDecalTrace(&tr, 2, -3, 1);
  EXPECT_EQ(messages.decode(Only()).integer("decal"), 253);
}

TEST_F(MessagesTest, HumanBloodOffLeavesAlienBloodOn) {
  console.set("violence_hblood", "0");
  const int alien = 195;
  // Each row's index equals its row number, so the decal number in a decoded message tells
  // directly which row was picked.
  for (int i = 0; i < DECAL_COUNT; ++i) gDecals[i].index = i;
  TraceResult tr = HitAt(Vector(0, 0, 0));
  for (const int colour : {static_cast<int>(BLOOD_COLOR_RED), static_cast<int>(DONT_BLEED)}) {
    UTIL_BloodStream(Vector(0, 0, 0), Vector(0, 0, 1), colour, 10);
    UTIL_BloodDrips(Vector(0, 0, 0), Vector(0, 0, 1), colour, 10);
    UTIL_BloodDecalTrace(&tr, colour);
  }
  EXPECT_TRUE(messages.messages.empty());

  // The scripted 5 is used by the choice of decal row, which gives DECAL_YBLOOD1 + 5.
  host.scriptedLongs = {5};
  UTIL_BloodStream(Vector(0, 0, 0), Vector(0, 0, 1), alien, 10);
  UTIL_BloodDrips(Vector(0, 0, 0), Vector(0, 0, 1), alien, 10);
  UTIL_BloodDecalTrace(&tr, alien);
  const auto decoded = Decoded();
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[0].name, "blood stream");
  EXPECT_EQ(decoded[1].name, "blood sprite");
  EXPECT_EQ(decoded[2].name, "world decal");
  EXPECT_EQ(decoded[2].integer("decal"), DECAL_YBLOOD1 + 5);

  console.set("violence_ablood", "0");
  messages.clear();
  UTIL_BloodStream(Vector(0, 0, 0), Vector(0, 0, 1), alien, 10);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_FALSE(UTIL_ShouldShowBlood(alien));
  // The two settings are independent: human blood shows again while alien blood is still off.
  console.set("violence_hblood", "1");
  EXPECT_TRUE(UTIL_ShouldShowBlood(BLOOD_COLOR_RED));
}

TEST_F(MessagesTest, BloodStreamAndDripsScaleTheirAmounts) {
  UTIL_BloodStream(Vector(1, 2, 3), Vector(0, 0.5f, -1), BLOOD_COLOR_RED, 300);
  EXPECT_EQ(Only().destination, MSG_PVS);
  // The direction is sent as coordinates, so 0.5 becomes 4 and -1 becomes 0xF8, 0xFF. The amount
  // of 300 is capped at 255; plain truncation to a byte would have sent 44.
  EXPECT_EQ(Only().payload, (Bytes{TE_BLOODSTREAM, 8, 0, 16, 0, 24, 0, 0, 0, 4, 0, 0xF8, 0xFF, 247, 255}));

  g_sModelIndexBloodSpray = 11;
  g_sModelIndexBloodDrop = 12;
  // The scale is the amount, doubled in multiplayer, divided by 10 and held between 3 and 16. So
  // 31 gives 62 / 10 = 6 in multiplayer but 3 alone, and 79 doubled is 158, giving 15, while 80
  // reaches 16. The billion doubles to 2000000000, which still fits an int, and ends at the upper
  // limit. A negative amount still sends a message at the lower limit, unlike zero below.
  const struct {
    int amount;
    bool multiplayer;
    int scale;
  } cases[] = {
      {31, true, 6}, {31, false, 3}, {29, false, 3}, {30, false, 3}, {159, false, 15},
      {160, false, 16}, {80, true, 16}, {79, true, 15}, {1000000000, true, 16}, {-1, false, 3},
  };
  for (const auto &c : cases) {
    messages.clear();
    // The mode is set before InstallRules() so that the rules are installed with this case's value
    // in place.
    gpGlobals->deathmatch = c.multiplayer ? 1.0f : 0.0f;
    InstallRules();
    UTIL_BloodDrips(Vector(0, 0, 0), Vector(0, 0, 0), BLOOD_COLOR_RED, c.amount);
    const auto decoded = messages.decode(Only());
    EXPECT_EQ(decoded.integer("scale"), c.scale) << c.amount << " " << c.multiplayer;
    EXPECT_EQ(decoded.integer("spray"), 11);
    EXPECT_EQ(decoded.integer("drop"), 12);
  }
  messages.clear();
  UTIL_BloodDrips(Vector(0, 0, 0), Vector(0, 0, 0), BLOOD_COLOR_RED, 0);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MessagesTest, RandomBloodVectorDrawsInOrder) {
  // The draws must fill x, y and z in that order. C++ leaves the evaluation order of function
  // arguments open, so three random calls inside one constructor call could swap the components.
  host.scriptedFloats = {0.25f, -0.5f, 0.75f};
  EXPECT_EQ(UTIL_RandomBloodVector(), Vector(0.25f, -0.5f, 0.75f));
}

TEST_F(MessagesTest, BubblesRiseToTheWaterSurface) {
  // The water's surface is at z = 50, and every height below is measured against it.
  host.worldBoxes.push_back({Vector(-100, -100, -100), Vector(100, 100, 50), CONTENTS_WATER});
  g_sModelIndexBubbles = 3;
  UTIL_Bubbles(Vector(-10, -10, -20), Vector(10, 10, 0), 1000);
  const auto &m = Only();
  EXPECT_EQ(m.destination, MSG_PAS);
  // The message origin is the middle of the box: z is halfway between -20 and 0.
  EXPECT_EQ(m.origin, Vector(0, 0, -10));
  auto decoded = messages.decode(m);
  EXPECT_NEAR(decoded.number("height"), 70, 1.0f);  // surface at 50, from mins.z -20
  EXPECT_EQ(decoded.integer("count"), 255);         // capped, not wrapped to 232
  EXPECT_EQ(decoded.integer("sprite"), 3);
  EXPECT_EQ(decoded.number("speed"), 8);

  // The trail starts at the deeper end when the first has no water above it.
  messages.clear();
  UTIL_BubbleTrail(Vector(0, 0, 500), Vector(0, 0, 0), 300);
  decoded = messages.decode(Only());
  EXPECT_EQ(Only().destination, MSG_BROADCAST);
  // The first point is above the water, so the depth is taken at the second: 50 units, plus its z
  // of 0, less the first point's 500, gives -450.
  EXPECT_NEAR(decoded.number("height"), 50 + 0 - 500, 1.0f);
  EXPECT_EQ(decoded.integer("count"), 255);

  messages.clear();
  // Both ends lie above the surface at 50, so there is no water to rise through and nothing is
  // sent.
  UTIL_BubbleTrail(Vector(0, 0, 500), Vector(0, 0, 400), 10);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MessagesTest, SparksRicochetsParticlesAndAmbientSounds) {
  UTIL_Sparks(Vector(1, 1, 1));
  UTIL_Ricochet(Vector(2, 2, 2), 1.5f);
  // Ten times 1e30 is far beyond an int, and converting such a float is undefined in C++, so the
  // scale must be limited first. The test asks only for a whole message, not for a particular
  // value.
  UTIL_Ricochet(Vector(2, 2, 2), 1e30f);
  const auto decoded = Decoded();
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[0].name, "sparks");
  EXPECT_EQ(messages.messages[0].destination, MSG_PVS);
  EXPECT_EQ(decoded[1].integer("scale"), 15);
  EXPECT_TRUE(decoded[2].complete);

  // Particles go through their own engine call and are recorded apart from the messages.
  UTIL_ParticleEffect(Vector(1, 2, 3), Vector(0, 0, 1), 70, 20);
  ASSERT_EQ(messages.particles.size(), 1u);
  EXPECT_EQ(messages.particles[0].colour, 70.0f);
  EXPECT_EQ(messages.particles[0].count, 20.0f);

  UTIL_EmitAmbientSound(near->edict(), Vector(4, 5, 6), "ambience/x.wav", 0.5f, 0.8f, 0, 100);
  // A leading "!" names a sentence; one that is not found emits nothing, so the count below stays
  // at 1.
  UTIL_EmitAmbientSound(near->edict(), Vector(4, 5, 6), "!UNKNOWN_SENTENCE", 1, 1, 0, 100);
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_TRUE(messages.sounds[0].ambient);
  EXPECT_EQ(messages.sounds[0].sample, "ambience/x.wav");
  EXPECT_EQ(messages.sounds[0].origin, Vector(4, 5, 6));
  EXPECT_EQ(messages.sounds[0].entity, 1);
}
