#pragma once
// Mouse and analog input: the engine's look, movement and mouse-button events
// are gathered between two user commands and applied when a command is built.

struct usercmd_s;

class AbstractInput {
 public:
  virtual void IN_ClientMoveEvent(float forward, float side) = 0;
  virtual void IN_ClientLookEvent(float yaw, float pitch) = 0;
  virtual void IN_Move(float frametime, usercmd_s *cmd) = 0;
  virtual void IN_MouseEvent(int state) = 0;
  virtual void IN_ClearStates() = 0;
  virtual void IN_ActivateMouse() = 0;
  virtual void IN_DeactivateMouse() = 0;
  virtual void IN_Accumulate() = 0;
  virtual void IN_Commands() = 0;
  virtual void IN_Shutdown() = 0;
  virtual void IN_Init() = 0;
  virtual void IN_ResetMouse() = 0;
  virtual void Joy_AdvancedUpdate() = 0;
  virtual void IgnoreNextMouseDelta() = 0;
};

class ZURNInput : public AbstractInput {
 public:
  void IN_ClientMoveEvent(float forward, float side) override;
  void IN_ClientLookEvent(float yaw, float pitch) override;
  void IN_Move(float frametime, usercmd_s *cmd) override;
  void IN_MouseEvent(int state) override;
  void IN_ClearStates() override {}
  void IN_ActivateMouse() override {}
  void IN_DeactivateMouse() override {}
  void IN_Accumulate() override {}
  void IN_Commands() override {}
  void IN_Shutdown() override {}
  void IN_Init() override;
  void IN_ResetMouse() override {}
  void Joy_AdvancedUpdate() override {}
  void IgnoreNextMouseDelta() override {}

  float forward_sum = 0;
  float side_sum = 0;
  int move_events = 0;
  float look_yaw = 0;
  float look_pitch = 0;
};

extern ZURNInput zurnInput;
extern AbstractInput *currentInput;
// Analog-to-button state: 1 forward, 2 back, 4 left, 8 right pressed by the
// analog input; 16 and 32 the forward and side axes resting at zero.
extern unsigned int moveflags;
extern int mouse_oldbuttonstate;

AbstractInput *CurrentMouseInput();
float IN_GetMouseSensitivity();
void IN_ToggleButtons(float forward, float side);
void IN_ResetMouse();
void IgnoreNextMouseDelta();
