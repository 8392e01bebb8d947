#pragma once
// The server and a client's prediction of it, run side by side for one
// player: every command the server runs, the client predicts from what the
// server acknowledged, and both must reach the same weapon state and draw the
// same spread from the command's seed. Shared by the stock line's test
// (glint_ppc) and the framework's (glint_amd64).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_host.h"
#include "host.h"
#include "messages.h"
#include "usercmd.h"

class PredictionAgreement {
 public:
  PredictionAgreement(vt::host::Host &host, vt::host::ClientHost &client, vt::host::Messages &messages)
      : host(host), client(client), messages(messages) {}

  // What the server sent its client after the last frame.
  local_state_s Acknowledged() {
    host.sendSnapshots();
    return vt::host::AcknowledgedState(host.snapshots[1], 1);
  }

  // The time until a timer runs out; the two sides floor a spent timer
  // differently, and any value at or below 0 means ready.
  static float Until(float timer) { return timer > 0 ? timer : 0; }

  struct Step {
    int buttons;
    int msec;
  };

  // Runs the commands on the server and predicts each on the client from the
  // state the server acknowledged before it; compares what the weapon in
  // hand reached after every command. Answers the shots fired.
  size_t RunAndCompare(int id, const std::vector<Step> &steps) {
    unsigned int seed = 5000;
    size_t shots = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      usercmd_s cmd{};
      cmd.buttons = static_cast<unsigned short>(steps[i].buttons);
      cmd.msec = static_cast<unsigned char>(steps[i].msec);
      const local_state_s before = Acknowledged();
      ++seed;

      client.playedEvents.clear();
      const local_state_s predicted =
          client.predictCommand(before, cmd, true, host.globals().time, seed);
      predictions.push_back({before.client.velocity, predicted.client.velocity, client.playedEvents});

      messages.clear();
      host.globals().frame_time = steps[i].msec / 1000.0f;
      host.scriptedLongs.push_back(static_cast<int32_t>(seed));
      host.runCommand(1, cmd);
      const local_state_s after = Acknowledged();

      const weapon_data_s &server = after.weapondata[id];
      const weapon_data_s &mine = predicted.weapondata[id];
      SCOPED_TRACE("command " + std::to_string(i));
      EXPECT_EQ(mine.m_iClip, server.m_iClip);
      EXPECT_EQ(mine.m_fInReload, server.m_fInReload);
      EXPECT_NEAR(Until(mine.m_flNextPrimaryAttack), Until(server.m_flNextPrimaryAttack), 1e-4);
      EXPECT_NEAR(Until(mine.m_flNextSecondaryAttack), Until(server.m_flNextSecondaryAttack), 1e-4);
      EXPECT_NEAR(Until(mine.m_flTimeWeaponIdle), Until(server.m_flTimeWeaponIdle), 1e-4);
      EXPECT_NEAR(Until(predicted.client.m_flNextAttack), Until(after.client.m_flNextAttack), 1e-4);
      EXPECT_FLOAT_EQ(Until(predicted.client.vuser4[1]), Until(after.client.vuser4[1])) << "carried ammunition";
      // A weapon without that ammunition: the server counts -1, the client none.
      EXPECT_FLOAT_EQ(Until(predicted.client.vuser4[2]), Until(after.client.vuser4[2])) << "carried secondary";
      EXPECT_EQ(mine.iuser1, server.iuser1) << "charge or special state";
      EXPECT_EQ(mine.iuser2, server.iuser2);
      EXPECT_EQ(mine.iuser3, server.iuser3);

      EXPECT_EQ(client.playedEvents.size(), messages.events.size()) << "shots";
      if (client.playedEvents.size() != messages.events.size()) return shots;
      shots += messages.events.size();
      for (size_t e = 0; e < messages.events.size(); ++e) {
        EXPECT_EQ(client.playedEvents[e].script, host.eventScripts.at(messages.events[e].index - 1u));
        EXPECT_FLOAT_EQ(client.playedEvents[e].f1, messages.events[e].f1) << "spread";
        EXPECT_FLOAT_EQ(client.playedEvents[e].f2, messages.events[e].f2) << "spread";
        EXPECT_EQ(client.playedEvents[e].b1, messages.events[e].b1);
      }
    }
    return shots;
  }

  // The same with the client's acknowledgements `lag` commands late (two
  // commands of 50 ms: 100 ms): each command is predicted from the state the
  // server acknowledged `lag` commands before, the commands since run again
  // (their events already played). The uranium, the charge state and the
  // damage of each shot agree. Answers the shots fired.
  size_t RunLaggedAndCompare(int id, const std::vector<Step> &steps, size_t lag) {
    std::vector<local_state_s> acknowledged = {Acknowledged()};  // before each command
    std::vector<usercmd_s> commands;
    std::vector<double> times;
    std::vector<unsigned int> seeds;
    size_t shots = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      usercmd_s cmd{};
      cmd.buttons = static_cast<unsigned short>(steps[i].buttons);
      cmd.msec = static_cast<unsigned char>(steps[i].msec);
      commands.push_back(cmd);
      times.push_back(host.globals().time);
      seeds.push_back(6000u + static_cast<unsigned int>(i));

      const size_t from = i >= lag ? i - lag : 0;
      local_state_s predicted = acknowledged[from];
      client.playedEvents.clear();
      for (size_t k = from; k <= i; ++k)
        predicted = client.predictCommand(predicted, commands[k], k == i, times[k], seeds[k]);

      messages.clear();
      host.globals().frame_time = steps[i].msec / 1000.0f;
      host.scriptedLongs.push_back(static_cast<int32_t>(seeds[i]));
      host.runCommand(1, cmd);
      acknowledged.push_back(Acknowledged());
      const local_state_s &after = acknowledged.back();

      SCOPED_TRACE("command " + std::to_string(i));
      EXPECT_FLOAT_EQ(Until(predicted.client.vuser4[1]), Until(after.client.vuser4[1])) << "uranium";
      EXPECT_EQ(predicted.weapondata[id].iuser2, after.weapondata[id].iuser2) << "charge state";
      EXPECT_EQ(client.playedEvents.size(), messages.events.size()) << "shots";
      if (client.playedEvents.size() != messages.events.size()) return shots;
      shots += messages.events.size();
      for (size_t e = 0; e < messages.events.size(); ++e)
        EXPECT_NEAR(client.playedEvents[e].f1, messages.events[e].f1, 1e-3f) << "damage";
    }
    return shots;
  }

  // The push back each gauss shot predicted: the velocity before and after
  // the command, with the events it played.
  struct Prediction {
    Vector before, after;
    std::vector<vt::host::ClientPlayedEvent> events;
  };
  std::vector<Prediction> predictions;
  // Checks every predicted gauss shot's push: along the view by five times
  // its damage for a charged shot, none for a primary one. Answers the shots.
  int CheckGaussPushes() {
    int shots = 0;
    for (const Prediction &p : predictions)
      for (const auto &e : p.events) {
        if (e.script != "events/gauss.sc" || e.b2) continue;
        ++shots;
        const float push = e.b1 ? 0 : 5 * e.f1;
        EXPECT_NEAR(p.after.x, p.before.x - push, 1e-3) << "damage " << e.f1;
        EXPECT_FLOAT_EQ(p.after.y, p.before.y);
        EXPECT_FLOAT_EQ(p.after.z, p.before.z);
      }
    return shots;
  }


 private:
  vt::host::Host &host;
  vt::host::ClientHost &client;
  vt::host::Messages &messages;
};
