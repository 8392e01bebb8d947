// Switchable lights and the environment light, spawned as a map spawns them.
#include <gtest/gtest.h>

#include <string>

#include "support/saved_level.h"
#include "world_fixture.h"

// Spawns lights with the keys a map would give them and checks what reaches the engine: style
// patterns for the switchable lights, sky variables for the environment light. Style and Cvar read
// these two results back. The switching test also runs through a save and restore, after which the
// light has to be looked up again before it is used.
extern "C" void light(entvars_t *pev);
extern "C" void light_environment(entvars_t *pev);

namespace {

class LightTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    host.linkedSymbols = [](const std::string &name) -> void * {
      if (name == "light") return reinterpret_cast<void *>(light);
      if (name == "light_environment") return reinterpret_cast<void *>(light_environment);
      return nullptr;
    };
  }
  std::string Style(int style) const {
    const auto found = messages.lightStyles.find(style);
    // After a clear, an empty result means that no pattern has been sent since.
    return found == messages.lightStyles.end() ? "" : found->second;
  }
  std::string Cvar(const char *name) const { return g_engfuncs.cvar_string(name); }
};

TEST_F(LightTest, NamedLightsSwitchTheirStyleAndKeepItInASave) {
  edict_t *lamp = SpawnWithKeys(host, light, "light", {{"targetname", "lamp"}, {"style", "32"}});
  edict_t *strobe =
      SpawnWithKeys(host, light, "light", {{"targetname", "strobe"}, {"style", "33"}, {"pattern", "az"}, {"spawnflags", "1"}});
  edict_t *unnamed = SpawnWithKeys(host, light, "light", {{"style", "34"}});
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(Style(32), "m");
  EXPECT_EQ(Style(33), "a") << "starts off";
  EXPECT_TRUE(unnamed == nullptr || unnamed->free) << "a light nobody can switch is removed";

  // Each use starts from the state the last one left. Bit 1 of the spawnflags is both the "starts
  // off" key and the running state.
  const struct {
    USE_TYPE type;
    const char *style;
    int off;
  } uses[] = {{USE_TOGGLE, "a", 1}, {USE_OFF, "a", 1}, {USE_TOGGLE, "m", 0}, {USE_ON, "m", 0}};
  for (const auto &u : uses) {
    // A use that changes nothing may send nothing. Clearing first keeps an old pattern from being
    // taken for a new one.
    messages.lightStyles.clear();
    CBaseEntity::Instance(lamp)->Use(nullptr, nullptr, u.type, 0);
    EXPECT_EQ(lamp->v.spawnflags & 1, u.off) << u.type;
    if (!Style(32).empty()) {
      EXPECT_EQ(Style(32), u.style) << u.type;
    }
  }

  // Saved and restored, the off light still knows its pattern.
  ASSERT_NO_FATAL_FAILURE(SaveAndRestore(host));
  CBaseEntity *restored = nullptr;
  // Slot 0 is the world, so the search starts at 1.
  for (int i = 1; i < host.globals().max_entities && !restored; ++i) {
    edict_t *e = host.edict(i);
    if (e && !e->free && e->private_data && FStrEq(STRING(e->v.targetname), "strobe")) restored = CBaseEntity::Instance(e);
  }
  ASSERT_NE(restored, nullptr);
  restored->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Style(33), "az");
  (void)strobe;
}

TEST_F(LightTest, EnvironmentLightPublishesTheSky) {
  // A fourth number v first scales each colour by v / 255, then the result is pow(c / 114, 0.6) *
  // 264 cut to an int. So 255 at 200 becomes 200 and gives 369, and 228 at 255 gives 400. A single
  // number serves all three colours.
  const struct {
    const char *value;
    const char *r, *g, *b;
  } cases[] = {
      {"255 255 255 200", "369", "369", "369"},
      {"114", "264", "264", "264"},
      {"114 0 228 255", "264", "0", "400"},
      {"-5 114 -1 255", "0", "264", "0"},                                  // no light below 0
      {"2000000000 0 2000000000 2000000000", "2147483647", "0", "2147483647"},  // held to an int
  };
  for (const auto &c : cases) {
    SpawnWithKeys(host, light_environment, "light_environment", {{"_light", c.value}, {"angles", "0 90 0"}});
    EXPECT_EQ(Cvar("sv_skycolor_r"), c.r) << c.value;
    EXPECT_EQ(Cvar("sv_skycolor_g"), c.g) << c.value;
    EXPECT_EQ(Cvar("sv_skycolor_b"), c.b) << c.value;
  }
  // A yaw of 90 points along +y, hence 1 here and 0 for x.
  EXPECT_NEAR(std::atof(Cvar("sv_skyvec_y").c_str()), 1, 1e-4) << "published though the light has no name";
  EXPECT_NEAR(std::atof(Cvar("sv_skyvec_x").c_str()), 0, 1e-4);
}

}  // namespace
