// The framework's user messages: registered by name and size in their order,
// written by the server, decoded by the host and read by the client library
// as the engine loads it.
#include <algorithm>
#include <string>
#include <vector>

#include "client_host.h"
#include "kx_fixture.h"
#include "user_messages.h"

namespace {

// One expected registration. The test compares name, size and position, because message types are
// handed out one after another in table order.
struct Registered {
  const char *name;
  // Payload bytes for a fixed-size message; -1 marks one of variable length, for which no byte
  // count can be checked against a layout.
  int size;
};

// The stock messages with the framework's eleven among them.
const Registered kFrameworkMessages[] = {
    {"SelAmmo", 4},      {"CurWeapon", 3},   {"Geiger", 1},       {"Flashlight", 2},  {"FlashBat", 1},
    {"Health", 1},       {"Damage", 12},     {"Battery", 2},      {"Train", 1},       {"HudText", -1},
    {"SayText", -1},     {"TextMsg", -1},    {"WeaponList", -1},  {"ResetHUD", 1},    {"InitHUD", 0},
    {"SetFog", 9},       {"KeyedDLight", -1}, {"SetSky", 7},      {"HUDColor", 4},    {"AddShine", -1},
    {"Particle", -1},    {"GameTitle", 1},   {"DeathMsg", -1},    {"ScoreInfo", 9},   {"TeamInfo", -1},
    {"TeamScore", -1},   {"GameMode", 1},    {"MOTD", -1},        {"ServerName", -1}, {"AmmoPickup", 2},
    {"WeapPickup", 1},   {"ItemPickup", -1}, {"HideWeapon", 1},   {"SetFOV", 1},      {"ShowMenu", -1},
    {"ScreenShake", 6},  {"ScreenFade", 10}, {"AmmoX", 2},        {"NVG", 2},         {"NVGActivate", 2},
    {"TeamNames", -1},   {"StatusIcon", -1}, {"StatusText", -1},  {"StatusValue", 3}, {"PlayMP3", -1},
    {"BumpLight", -1},
};
constexpr int kFrameworkMessageCount = sizeof(kFrameworkMessages) / sizeof(kFrameworkMessages[0]);
// A row added or removed stops the build here until this number is changed along with the table.
static_assert(kFrameworkMessageCount == 46, "the framework's messages");

// Names that are only checked for being registered; the layout check passes over them.
bool RegisteredOnly(const std::string &name) { return name == "NVG" || name == "NVGActivate" || name == "BumpLight"; }

class KxMessagesTest : public KxFixture {
 protected:
  // The messages addressed to slot 1 since the last call, handed on.
  std::vector<vt::host::CapturedMessage> Take() {
    // Matches are copied out before the capture is cleared, so a second call returns only what was
    // written in between. A client of -1 counts too, as a message not addressed to a single slot.
    std::vector<vt::host::CapturedMessage> taken;
    for (const vt::host::CapturedMessage &m : messages.messages)
      if (!m.name.empty() && (m.client == 1 || m.client == -1)) taken.push_back(m);
    messages.clear();
    return taken;
  }
};

TEST_F(KxMessagesTest, RegistersTheFrameworksMessagesInOrderOnce) {
  StartWithPlayer();
  ASSERT_EQ(gUserMessageCount, kFrameworkMessageCount);
  const auto &registered = messages.userMessages();
  ASSERT_EQ(registered.size(), static_cast<size_t>(kFrameworkMessageCount));
  // The running type ties each row to its place: the first row must sit at kFirstUserMessageType,
  // the last at 45 above it. A swapped pair of rows fails on both names.
  int type = vt::host::kFirstUserMessageType;
  for (const Registered &m : kFrameworkMessages) {
    SCOPED_TRACE(m.name);
    const auto &entry = registered.at(type++);
    EXPECT_EQ(entry.first, m.name);
    EXPECT_EQ(entry.second, m.size);
  }
  // The ids are kept from before the second LinkUserMessages() call, which must neither add
  // registrations nor hand out new numbers.
  const int fog = gmsgSetFog, mp3 = gmsgPlayMP3;
  LinkUserMessages();
  EXPECT_EQ(messages.userMessages().size(), static_cast<size_t>(kFrameworkMessageCount)) << "registered once";
  EXPECT_EQ(gmsgSetFog, fog);
  EXPECT_EQ(gmsgPlayMP3, mp3);

  // Every message something writes has a layout of its registered size.
  for (const Registered &m : kFrameworkMessages) {
    if (RegisteredOnly(m.name) || std::string(m.name) == "SelAmmo") continue;
    // A fixed-size message gets that many zero bytes, so SetFog is decoded from 9 and must use
    // them all. A variable one gets an empty payload, which is why only its being known is tested.
    const std::vector<uint8_t> zeros(m.size > 0 ? static_cast<size_t>(m.size) : 0);
    const auto decoded = vt::host::DecodeUserMessage(m.name, zeros.data(), zeros.size());
    EXPECT_TRUE(decoded.known) << m.name;
    if (m.size < 0) continue;
    EXPECT_TRUE(decoded.complete && decoded.unread == 0) << m.name;
  }
}

// The client library reads each added message the server writes: the HUD
// colour and the music from client commands, the world's effects and status
// icons as their entities write them.
TEST_F(KxMessagesTest, TheClientReadsTheAddedMessages) {
  vt::host::ClientHost client;
  std::string error;
  ASSERT_TRUE(client.loadClient(VT_GLINT_AMD64, &error)) << error;
  client.files.addFile("sprites/hud.txt", "");
  ASSERT_TRUE(client.startUp(&error)) << error;
  StartWithPlayer();
  edict_t *ann = INDEXENT(1);
  // Drops whatever was written while the player joined, so that the list of names compared below
  // starts with HUDColor.
  messages.clear();

  // Components are taken modulo 256, a negative one as the remainder is.
  host.clientCommand(1, "hud_color 300 -1 16");
  // Two components are too few: this prints the syntax line and sends nothing, hence a single
  // HUDColor in the expected names.
  host.clientCommand(1, "hud_color 1 2");
  host.clientCommand(1, "playaudio media/track1.mp3");
  // Wraps the fields in one message to slot 1, the slot Take() collects. The fields must be
  // written between begin and end, in the order the client reads them.
  auto write = [&](int type, auto fields) {
    g_engfuncs.message_begin(MSG_ONE, type, nullptr, ann);
    fields();
    g_engfuncs.message_end();
  };
  // Three bytes and three shorts make the 9 bytes SetFog is registered with.
  write(gmsgSetFog, [] {
    for (int c : {10, 20, 30}) g_engfuncs.write_byte(c);
    for (int v : {2, 100, 900}) g_engfuncs.write_short(v);
  });
  // Key 7, switched on, then the position, a radius of 200 and the colour 255, 128, 64; the radius
  // and the red part are checked on the client's light at the end.
  write(gmsgKeyedDLight, [] {
    g_engfuncs.write_byte(7);
    g_engfuncs.write_byte(1);
    for (float v : {8.0f, 16.0f, -32.0f}) g_engfuncs.write_coord(v);
    for (int c : {200, 255, 128, 64}) g_engfuncs.write_byte(c);
  });
  write(gmsgKeyedDLight, [] {  // off: only the key and the switch
    g_engfuncs.write_byte(9);
    g_engfuncs.write_byte(0);
  });
  // One byte and three coordinates of two bytes each fill the registered 7.
  write(gmsgSetSky, [] {
    g_engfuncs.write_byte(1);
    for (float v : {64.0f, 0.0f, 512.0f}) g_engfuncs.write_coord(v);
  });
  write(gmsgAddShine, [] {
    g_engfuncs.write_byte(4);
    g_engfuncs.write_byte(128);
    for (float v : {-64.0f, 64.0f, -32.0f, 32.0f, 8.0f}) g_engfuncs.write_coord(v);
    g_engfuncs.write_string("sprites/shine.spr");
  });
  write(gmsgParticle, [] {
    g_engfuncs.write_byte(1);
    g_engfuncs.write_string("aurora/smoke.aur");
  });
  for (const int state : {1, 0})
    write(gmsgStatusIcon, [state] {
      g_engfuncs.write_byte(state);
      g_engfuncs.write_string("dmg_rad");
      for (int c : {0, 160, 0}) g_engfuncs.write_byte(c);  // also when removing: the client ignores them
    });

  const auto taken = Take();
  std::vector<std::string> names;
  for (const auto &m : taken) names.push_back(m.name);
  // Compares order as well as content: the two client commands come first, then the direct writes
  // as they were made.
  EXPECT_EQ(names, (std::vector<std::string>{"HUDColor", "PlayMP3", "SetFog", "KeyedDLight", "KeyedDLight", "SetSky",
                                             "AddShine", "Particle", "StatusIcon", "StatusIcon"}));
  EXPECT_TRUE(host.hasAlert("Syntax: hud_color RRR GGG BBB\n"));
  for (const auto &m : taken) {
    SCOPED_TRACE(m.name);
    const auto decoded = vt::host::DecodeUserMessage(m.name, m.payload.data(), m.payload.size());
    EXPECT_TRUE(decoded.known && decoded.complete && decoded.unread == 0);
    if (m.name == "HUDColor") {
      // 300 leaves 44 (0x2C), -1 stays -1 and becomes 255 (0xFF) as a byte, and 16 is 0x10.
      EXPECT_EQ(decoded.integer("color", -1), 0x2CFF10) << "red 44, green 255, blue 16";
    }
    if (m.name == "KeyedDLight" && decoded.integer("on", -1) == 0) {
      EXPECT_EQ(m.payload.size(), 2u);
    }
    // Delivery follows the order of writing, so the client state checked after the loop is the
    // result of all ten messages.
    EXPECT_EQ(client.deliverMessage(m.name, m.payload), 1) << "the client hooks it";
  }
  // The PlayMP3 payload comes out as a local console command, and exactly once.
  EXPECT_EQ(std::count(client.localCommands.begin(), client.localCommands.end(), "mp3 loop media/track1.mp3\n"), 1);
  ASSERT_EQ(client.dlights.count(7), 1u);
  EXPECT_EQ(client.dlights[7].radius, 200);
  EXPECT_EQ(client.dlights[7].color[0], 255);
  EXPECT_GT(client.dlights[7].die, client.dlights[9].die) << "the light switched off dies at once";
  client.entries().HUD_Shutdown();
}

}  // namespace
