// The third-person camera of single-player games: wanted angles and distance
// relative to the view, kept in console variables, and the camera gliding
// towards them at every update.
#include <cmath>
#include <cstdint>

#include "cl_entity.h"
#include "cl_services.h"
#include "kbutton.h"

namespace {

// Runs a third-person camera from console commands and key buttons. These set flags, button states
// and cvars; CAM_Think reads them at each call, updates the wanted pitch, yaw and distance, and
// puts the result in cam_ofs, which CL_CameraOffset hands out. The wanted angles are offsets added
// to the player's view angles, while cam_ofs holds the sums. CAM_Init has to run first, because
// CAM_Think and CAM_ClearStates use the cvar handles it fills in without testing them.
enum { CAM_PITCH = 0, CAM_YAW = 1, CAM_DISTANCE = 2 };
enum { CAM_COMMAND_NONE = 0, CAM_COMMAND_THIRDPERSON = 1, CAM_COMMAND_FIRSTPERSON = 2 };

constexpr float kCamAngleStep = 2.5f;
constexpr float kCamDistanceStep = 1;
constexpr float kCamClosest = 30;  // also where a new third-person view starts
// Share of the remaining angle covered per update: 40 degrees away becomes 30, then 22.5.
constexpr float kCamApproach = 0.25f;
constexpr float kCamSnapWindow = 1;
constexpr float kCamMouseAngleFactor = 0.5f;

kbutton_t cam_pitchup, cam_pitchdown, cam_yawleft, cam_yawright, cam_in, cam_out;

float cam_ofs[3];
int cam_thirdperson;
int cam_mousemove;
// Set together with cam_mousemove; with both on, CAM_Think changes the distance and leaves the
// orbit angles to the keys.
int cam_distancemove;
// The pointer is not read: orbit and distance modes see the window's corner.
struct {
  int32_t x, y;
} cam_mouse;

cvar_t *cam_command, *cam_snapto, *cam_idealyaw, *cam_idealpitch, *cam_idealdist, *cam_contain;
cvar_t *c_maxpitch, *c_minpitch, *c_maxyaw, *c_minyaw, *c_maxdistance, *c_mindistance;

bool MultiplayerGame() { return gEngfuncs.get_max_clients() > 1; }

// Puts cam_command back to 0, so that CAM_Think does not carry out the same request again at its
// next call.
void SetCommandServed() { gEngfuncs.cvar_set_value("cam_command", CAM_COMMAND_NONE); }

// Moves `value` by half the pointer's offset from the centre (times `factor`)
// while it is inside its limits, and keeps it there.
float FollowPointer(float value, int mouse, int centre, float factor, const cvar_t *low, const cvar_t *high) {
  // The offset is halved in integers before scaling: with mouse 500, centre 400 and factor 0.5,
  // the value grows by 0.5 * 50 = 25. A step from 120 past a limit of 135 ends at 135. A pointer
  // on the centre changes nothing.
  if (mouse > centre) {
    if (value < high->value) value += factor * static_cast<float>((mouse - centre) / 2);
    if (value > high->value) value = high->value;
  } else if (mouse < centre) {
    if (value > low->value) value -= factor * static_cast<float>((centre - mouse) / 2);
    if (value < low->value) value = low->value;
  }
  return value;
}

// One gliding step of a camera angle towards its goal, the result wrapped
// into 0..360; the long way round is never taken.
float ApproachAngle(float current, float goal) {
  if (current != goal) {
    // Shifts current by a full turn when the goal is nearer the other way round. From 350 to 10,
    // current becomes -10, the step gives -10 + 20 * 0.25 = -5, and the wrap below returns 355.
    if (std::fabs(current - goal) > 180) current += current < goal ? 360 : -360;
    if (current < goal)
      current = current < goal - kCamSnapWindow ? current + (goal - current) * kCamApproach : goal;
    else
      current = current > goal + kCamSnapWindow ? current + (goal - current) * kCamApproach : goal;
  }
  if (current < 0)
    current += 360;
  else if (current >= 360)
    current -= 360;
  return current;
}

// Applies the camera keys held since the last update to the wanted values.
void ApplyCameraKeys(float &pitch, float &yaw, float &distance) {
  // CL_KeyState clears the impulse bits it reads, so a button is sampled at most once per update.
  // The reading serves as yes or no: a tap since the last update reads 0.25 and still moves a full
  // step. With both directions held, the first one tested wins.
  if (CL_KeyState(&cam_pitchup) != 0)
    pitch += kCamAngleStep;
  else if (CL_KeyState(&cam_pitchdown) != 0)
    pitch -= kCamAngleStep;
  if (CL_KeyState(&cam_yawleft) != 0)
    yaw -= kCamAngleStep;
  else if (CL_KeyState(&cam_yawright) != 0)
    yaw += kCamAngleStep;
  if (CL_KeyState(&cam_in) != 0) {
    distance -= kCamDistanceStep;
    // Pulling in past the nearest distance also resets the orbit: 30 - 1 = 29 sets the wanted
    // pitch and yaw to 0 and the distance back to 30.
    if (distance < kCamClosest) {
      pitch = yaw = 0;
      distance = kCamClosest;
    }
  } else if (CL_KeyState(&cam_out) != 0) {
    distance += kCamDistanceStep;
  }
}

void CAM_ToThirdPerson() {
  if (MultiplayerGame()) return;
  float view[3];
  gEngfuncs.get_view_angles(view);
  // Starts from the player's own view angles, so the glide begins in the first-person direction. A
  // repeated request in third person keeps the current offsets.
  if (!cam_thirdperson) {
    cam_thirdperson = 1;
    cam_ofs[CAM_PITCH] = view[0];
    cam_ofs[CAM_YAW] = view[1];
    cam_ofs[CAM_DISTANCE] = kCamClosest;
  }
  SetCommandServed();
}

void CAM_ToggleSnapto() { cam_snapto->value = cam_snapto->value == 0 ? 1.0f : 0.0f; }

void CAM_StartMouseMove() { cam_mousemove = cam_thirdperson ? 1 : 0; }
void CAM_EndMouseMove() { cam_mousemove = 0; }

void CAM_StartDistance() {
  if (!cam_thirdperson) {
    cam_distancemove = cam_mousemove = 0;
    return;
  }
  // Distance mode claims the mouse-move flag as well, and CAM_EndDistance clears both, so an orbit
  // begun earlier ends with it.
  if (!cam_distancemove) cam_distancemove = cam_mousemove = 1;
}

void CAM_EndDistance() { cam_distancemove = cam_mousemove = 0; }

}  // namespace

void CAM_ToFirstPerson() {
  cam_thirdperson = 0;
  SetCommandServed();
}

void CAM_ClearStates() {
  kbutton_t *const buttons[] = {&cam_pitchup, &cam_pitchdown, &cam_yawleft, &cam_yawright, &cam_in, &cam_out};
  for (kbutton_t *button : buttons) button->state = 0;
  cam_thirdperson = cam_mousemove = cam_distancemove = 0;
  cam_command->value = 0;
  cam_snapto->value = 0;
  float view[3];
  gEngfuncs.get_view_angles(view);
  cam_ofs[CAM_PITCH] = 0;
  cam_ofs[CAM_YAW] = 0;
  cam_ofs[CAM_DISTANCE] = kCamClosest;
  cam_idealpitch->value = view[0];
  cam_idealyaw->value = view[1];
  cam_idealdist->value = kCamClosest;
}

void CAM_Init() {
  struct Command {
    const char *name;
    pfnCommandHandler handler;
  };
  static const Command kCommands[] = {
      {"+campitchup", [] { KeyDown(&cam_pitchup); }},     {"-campitchup", [] { KeyUp(&cam_pitchup); }},
      {"+campitchdown", [] { KeyDown(&cam_pitchdown); }}, {"-campitchdown", [] { KeyUp(&cam_pitchdown); }},
      {"+camyawleft", [] { KeyDown(&cam_yawleft); }},     {"-camyawleft", [] { KeyUp(&cam_yawleft); }},
      {"+camyawright", [] { KeyDown(&cam_yawright); }},   {"-camyawright", [] { KeyUp(&cam_yawright); }},
      {"+camin", [] { KeyDown(&cam_in); }},               {"-camin", [] { KeyUp(&cam_in); }},
      {"+camout", [] { KeyDown(&cam_out); }},             {"-camout", [] { KeyUp(&cam_out); }},
      {"thirdperson", CAM_ToThirdPerson},                 {"firstperson", CAM_ToFirstPerson},
      {"+cammousemove", CAM_StartMouseMove},              {"-cammousemove", CAM_EndMouseMove},
      {"+camdistance", CAM_StartDistance},                {"-camdistance", CAM_EndDistance},
      {"snapto", CAM_ToggleSnapto},
  };
  for (const Command &command : kCommands) gEngfuncs.add_command(command.name, command.handler);

  struct Variable {
    cvar_t **handle;
    const char *name;
    const char *value;
  };
  static const Variable kVariables[] = {
      {&cam_command, "cam_command", "0"},        {&cam_snapto, "cam_snapto", "0"},
      {&cam_idealyaw, "cam_idealyaw", "0"},      {&cam_idealpitch, "cam_idealpitch", "0"},
      {&cam_idealdist, "cam_idealdist", "128"},  {&cam_contain, "cam_contain", "0"},
      {&c_maxpitch, "c_maxpitch", "90.0"},       {&c_minpitch, "c_minpitch", "0.0"},
      {&c_maxyaw, "c_maxyaw", "135.0"},          {&c_minyaw, "c_minyaw", "-135.0"},
      {&c_maxdistance, "c_maxdistance", "200.0"}, {&c_mindistance, "c_mindistance", "30.0"},
  };
  for (const Variable &variable : kVariables)
    *variable.handle = gEngfuncs.register_variable(variable.name, variable.value, 0);
}

extern "C" void CAM_Think() {
  // Comes before cam_command is looked at; CAM_ToFirstPerson resets that variable too, so a
  // pending request is dropped.
  if (MultiplayerGame() && CL_IsThirdPerson()) CAM_ToFirstPerson();
  switch (static_cast<int>(cam_command->value)) {
    case CAM_COMMAND_THIRDPERSON:
      CAM_ToThirdPerson();
      break;
    case CAM_COMMAND_FIRSTPERSON:
      CAM_ToFirstPerson();
      break;
    default:
      break;
  }
  if (!cam_thirdperson) return;

  float pitch = cam_idealpitch->value;
  float yaw = cam_idealyaw->value;
  float distance = cam_idealdist->value;
  const int centreX = gEngfuncs.get_window_center_x();
  const int centreY = gEngfuncs.get_window_center_y();
  if (cam_mousemove && !cam_distancemove) {
    yaw = FollowPointer(yaw, cam_mouse.x, centreX, kCamMouseAngleFactor, c_minyaw, c_maxyaw);
    pitch = FollowPointer(pitch, cam_mouse.y, centreY, kCamMouseAngleFactor, c_minpitch, c_maxpitch);
  }
  ApplyCameraKeys(pitch, yaw, distance);
  if (cam_distancemove) distance = FollowPointer(distance, cam_mouse.y, centreY, 1, c_mindistance, c_maxdistance);
  // Written back so that the next update continues from here.
  cam_idealpitch->value = pitch;
  cam_idealyaw->value = yaw;
  cam_idealdist->value = distance;

  float view[3];
  gEngfuncs.get_view_angles(view);
  // Snapping puts the camera at its goal at once, without the glide or the wrap into 0..360.
  if (cam_snapto->value != 0) {
    cam_ofs[CAM_PITCH] = view[0] + cam_idealpitch->value;
    cam_ofs[CAM_YAW] = view[1] + cam_idealyaw->value;
    cam_ofs[CAM_DISTANCE] = distance;
    return;
  }
  // The goal is view angle plus wanted offset, so it moves when the player turns and the camera
  // trails after it. View yaw 90 with a wanted yaw of 45 makes the goal 135.
  if (cam_ofs[CAM_YAW] - view[1] != cam_idealyaw->value)
    cam_ofs[CAM_YAW] = ApproachAngle(cam_ofs[CAM_YAW], view[1] + cam_idealyaw->value);
  if (cam_ofs[CAM_PITCH] - view[0] != cam_idealpitch->value)
    cam_ofs[CAM_PITCH] = ApproachAngle(cam_ofs[CAM_PITCH], view[0] + cam_idealpitch->value);
  // The distance is taken over directly; it does not glide as the angles do.
  cam_ofs[CAM_DISTANCE] = distance;
}

// Besides the camera flag, this reports 1 when g_iUser1 is set and g_iUser2 is the local player's
// own index; without a local player that second case gives 0.
extern "C" int CL_IsThirdPerson() {
  if (cam_thirdperson) return 1;
  const cl_entity_s *local = gEngfuncs.get_local_player();
  return g_iUser1 && local && g_iUser2 == local->index ? 1 : 0;
}

// The caller supplies room for three floats, filled in the order pitch, yaw, distance.
extern "C" void CL_CameraOffset(float *offset) {
  for (int i = 0; i < 3; ++i) offset[i] = cam_ofs[i];
}
