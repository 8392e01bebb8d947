#pragma once
// The client code linked into the test program, driven through the client
// host as the engine would drive the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cl_services.h"
#include "client_host.h"
#include "hud.h"
#include "in_mouse.h"
#include "kbutton.h"

// A sprite list with the ten digits at each given resolution: digit d of
// resolution r lies in "sprites/<r>_hud.spr" at x = d * 20 (20 x 24 pixels).
inline std::string DigitSpriteList(std::initializer_list<int> resolutions, bool with_zero = true) {
  std::string text = "// name sprite resolution left right top bottom\n";
  for (int resolution : resolutions)
    for (int digit = with_zero ? 0 : 1; digit < 10; ++digit) {
      const int left = digit * 20;
      text += "number_" + std::to_string(digit) + " " + std::to_string(resolution) + "_hud " +
              std::to_string(resolution) + " " + std::to_string(left) + " " + std::to_string(left + 20) +
              " 0 24\n";
    }
  return text;
}

// A message payload written field by field, as the server or the director
// writes it (little-endian; coordinates in eighths).
struct Payload {
  std::vector<uint8_t> bytes;
  Payload &Byte(int v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Payload &Short(int v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    return *this;
  }
  Payload &Long(int v) { return Short(v & 0xFFFF).Short((v >> 16) & 0xFFFF); }
  Payload &Coords(const Vector &v) {
    return Short(static_cast<int>(v.x * 8)).Short(static_cast<int>(v.y * 8)).Short(static_cast<int>(v.z * 8));
  }
  Payload &String(const std::string &s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
};

inline void ResetClientState() {
  for (kbutton_t *button : {&in_mlook, &in_klook, &in_jlook, &in_left, &in_right, &in_forward, &in_back,
                            &in_lookup, &in_lookdown, &in_moveleft, &in_moveright, &in_strafe, &in_speed,
                            &in_use, &in_jump, &in_attack, &in_attack2, &in_up, &in_down, &in_duck, &in_reload,
                            &in_alt1, &in_score, &in_break, &in_graph})
    *button = kbutton_t{};
  in_impulse = 0;
  in_cancel = 0;
  g_weaponselect = 0;
  g_iAlive = 1;
  gMobileEngfuncs = nullptr;
  gHUD.m_intermission = 0;
  gHUD.m_hideFlags = 0;
  gHUD.m_zoomSensitivity = 0;
  gHUD.m_health.m_iHealth = 100;
  gHUD.m_weaponBits = 0;  // the engine sends them with every frame's client data
  zurnInput = ZURNInput{};
  moveflags = 48;
  mouse_oldbuttonstate = 0;
  for (float &angle : dead_viewangles) angle = 0;
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::host::ClientEntryPoints entries;
    entries.Initialize = Initialize;
    entries.HUD_Init = HUD_Init;
    entries.HUD_VidInit = HUD_VidInit;
    entries.HUD_Reset = HUD_Reset;
    entries.HUD_Redraw = HUD_Redraw;
    entries.HUD_UpdateClientData = HUD_UpdateClientData;
    entries.HUD_Frame = HUD_Frame;
    entries.CL_CreateMove = CL_CreateMove;
    entries.HUD_GetStudioModelInterface = HUD_GetStudioModelInterface;
    entries.V_CalcRefdef = V_CalcRefdef;
    entries.HUD_PostRunCmd = HUD_PostRunCmd;
    entries.HUD_PlayerMoveInit = HUD_PlayerMoveInit;
    entries.HUD_TempEntUpdate = HUD_TempEntUpdate;
    host.attachLinkedClient(entries);
    host.files.addFile("sprites/hud.txt", DigitSpriteList({320, 640}));
    ResetClientState();
  }

  void TearDown() override { HUD_Shutdown(); }

  // The library started and a level joined: the server clears every
  // element's per-level data, as at the start of each level.
  void StartUp() {
    std::string error;
    ASSERT_TRUE(host.startUp(&error)) << error;
    host.deliverMessage("InitHUD", {});
  }

  // One frame drawn at `time` by a player wearing the suit, the draws of
  // earlier frames forgotten.
  void FrameWithSuit(float time) {
    client_data_t data{};
    data.weapon_bits = static_cast<int>(1u << 31);
    HUD_UpdateClientData(&data, time);
    host.draws.clear();
    HUD_Redraw(time, 0);
  }

  // The draws of one kind, in order.
  std::vector<vt::host::ClientDraw> DrawsOf(vt::host::ClientDraw::Kind kind) const {
    std::vector<vt::host::ClientDraw> found;
    for (const auto &draw : host.draws)
      if (draw.kind == kind) found.push_back(draw);
    return found;
  }

  vt::host::ClientHost host;
};
