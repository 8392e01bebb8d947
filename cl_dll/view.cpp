// The view: each frame the engine asks where the camera is and how the view
// model sits. First person with bob, roll, idle sway, punch, the water line,
// step and lag smoothing, third person and the sky pass; the intermission
// view; and the spectator's chase, in-eye and map cameras with the inset.
#include <strings.h>

#include <cmath>
#include <cstring>

#include "cl_entity.h"
#include "cl_services.h"
#include "client_hooks.h"
#include "hud.h"
#include "pm_defs.h"
#include "pm_math.h"
#include "pm_movement.h"
#include "studio_model_renderer.h"

// Multiplies the idle sway of both the view and the view model. It starts at 0, which means no
// sway; the intermission view sets it to 1 for its own call and then puts the old value back.
float v_idlescale;
Vector v_origin, v_angles, v_cl_angles, v_sim_org, v_lastAngles, v_client_aimangles;
// Set by V_CalcSpectatorRefdef before it calls a camera helper. The turning and distance limits of
// the chase cameras are rates a second and depend on it.
float v_frametime;
// How far the last chase camera got before something stopped it. DirectedDistance lets the camera
// move out again from this value.
float v_lastDistance;
Vector vJumpOrigin, vJumpAngles;
Vector g_ev_punchangle;
// Non-zero until a chase position has been computed for a target. While it is set, the directed
// camera may jump to its distance, and with two targets to its angles too, instead of easing
// there.
int v_resetCamera = 1;
// Used with two targets: in mode 1 the camera holds still, in mode 2 it turns. It starts to turn
// at v_cameraFocusAngle and stops below the smaller v_cameraRelaxAngle; the gap between the two
// keeps it from switching back and forth.
int v_cameraMode = 2;
float v_cameraFocusAngle = 35;
float v_cameraRelaxAngle = 5;
model_s *g_savedViewModel;

namespace {

// Null until V_Init has registered them. The bob, water and chase code reads them without a check,
// so V_Init has to run before any view is computed.
cvar_t *scr_ofsx, *scr_ofsy, *scr_ofsz, *v_centermove, *v_centerspeed, *cl_bobcycle, *cl_bob, *cl_bobup,
    *cl_waterdist, *cl_chasedist;

// Idle sway: never registered, so these values stand.
cvar_t v_iyaw_cycle = {"v_iyaw_cycle", "2", 0, 2, nullptr};
// The cycle multiplies the time inside a sine, so 0.5 means one full sway in about 12.6 seconds.
cvar_t v_iroll_cycle = {"v_iroll_cycle", "0.5", 0, 0.5f, nullptr};
cvar_t v_ipitch_cycle = {"v_ipitch_cycle", "1", 0, 1, nullptr};
cvar_t v_iyaw_level = {"v_iyaw_level", "0.3", 0, 0.3f, nullptr};
cvar_t v_iroll_level = {"v_iroll_level", "0.1", 0, 0.1f, nullptr};
cvar_t v_ipitch_level = {"v_ipitch_level", "0.3", 0, 0.3f, nullptr};

struct ViewVariable {
  cvar_t **handle;
  const char *name;
  const char *value;
  int flags;
};
const ViewVariable kViewVariables[] = {
    {&scr_ofsx, "scr_ofsx", "0", 0},          {&scr_ofsy, "scr_ofsy", "0", 0},
    {&scr_ofsz, "scr_ofsz", "0", 0},          {&v_centermove, "v_centermove", "0.15", 0},
    {&v_centerspeed, "v_centerspeed", "500", 0}, {&cl_bobcycle, "cl_bobcycle", "0.8", 0},
    {&cl_bob, "cl_bob", "0.01", 1},           {&cl_bobup, "cl_bobup", "0.5", 0},
    {&cl_waterdist, "cl_waterdist", "4", 0},  {&cl_chasedist, "cl_chasedist", "112", 0},
};

// Weapon models carried by players, and the view model each shows in first person.
const char *const kViewModels[][2] = {
    {"models/p_crossbow.mdl", "models/v_crossbow.mdl"},
    {"models/p_crowbar.mdl", "models/v_crowbar.mdl"},
    {"models/p_swort.mdl", "models/v_swort.mdl"},
    {"models/p_egon.mdl", "models/v_egon.mdl"},
    {"models/p_gauss.mdl", "models/v_gauss.mdl"},
    {"models/p_9mmhandgun.mdl", "models/v_9mmhandgun.mdl"},
    {"models/p_grenade.mdl", "models/v_grenade.mdl"},
    {"models/p_hgun.mdl", "models/v_hgun.mdl"},
    {"models/p_9mmAR.mdl", "models/v_9mmAR.mdl"},
    {"models/p_minigun.mdl", "models/v_minigun.mdl"},
    {"models/p_357.mdl", "models/v_357.mdl"},
    {"models/p_rpg.mdl", "models/v_rpg.mdl"},
    {"models/p_autoshotgun.mdl", "models/v_autoshotgun.mdl"},
    {"models/p_shotgun.mdl", "models/v_shotgun.mdl"},
    {"models/p_squeak.mdl", "models/v_squeak.mdl"},
    {"models/p_tripmine.mdl", "models/v_tripmine.mdl"},
    {"models/p_satchel_radio.mdl", "models/v_satchel_radio.mdl"},
    {"models/p_satchel.mdl", "models/v_satchel.mdl"},
    {"models/p_swort.mdl", "models/v_swort.mdl"},
    {"models/p_uzi.mdl", "models/v_uzi.mdl"},
    {"models/p_9mm41a.mdl", "models/v_9mm41a.mdl"},
    {"models/p_autoshotgun.mdl", "models/v_autoshotgun.mdl"},
    {"models/p_ak47.mdl", "models/v_ak47.mdl"},
};

enum { kPitch = 0, kYaw = 1, kRoll = 2 };
enum { kSolidNot = 0, kSolidBsp = 4 };
enum { kContentsWater = -3 };
enum {
  kSpecChaseLocked = 1,
  kSpecChaseFree = 2,
  kSpecRoaming = 3,
  kSpecInEye = 4,
  kSpecMapFree = 5,
  kSpecMapChase = 6,
};
// Director camera flags.
enum { kDirectorSide = 0x10, kDirectorDramatic = 0x20, kDirectorBehind = 0x80, kDirectorFinal = 0x200 };

// The step smoothing's remembered height and the time of the previous frame.
float g_stepHeight;
float g_lastViewTime;
// The bob's clock and last value.
double g_bobTime;
float g_lastBob;
// A second call for the same time gets the stored bob back. Without that, a frame that computes
// the normal view twice would advance the bob's clock twice.
float g_lastBobTime;
// Recent simulated origins and their times, for lag smoothing.
struct PastOrigin {
  float time;
  Vector origin;
};
// A ring: the slot is the count masked with 63, which works because the size is a power of two.
// The size and the masks in V_SmoothLag have to change together.
PastOrigin g_pastOrigins[64];
int g_pastOriginCount;
Vector g_lastStoredOrigin;
// The spectator's smoothed velocity of the watched player, and its weapon.
Vector g_watchedVelocity;
int g_lastWeaponModel;
int g_lastViewModel;

float VariableValue(const char *name) {
  const cvar_t *variable = gEngfuncs.get_cvar_pointer(name);
  return variable ? variable->value : 0.0f;
}

// The remainder of a / b toward zero.
double Remainder(double a, double b) { return a - std::trunc(a / b) * b; }

// Brings an angle into -180 to 180, so that differences take the short way round: 190 becomes
// -170, and -340 becomes 20.
float NormalizedAngle(float angle) {
  angle = static_cast<float>(Remainder(angle, 360.0));
  if (angle > 180) angle -= 360;
  if (angle < -180) angle += 360;
  return angle;
}

bool WatchesOnly() { return gEngfuncs.is_spectate_only() != 0; }

// The angles pointing along `direction`, with the view's pitch (down positive).
Vector ViewAnglesAlong(const Vector &direction) {
  // VectorAngles gives a positive pitch for a direction that points up, hence the change of sign.
  Vector angles;
  VectorAngles(direction, angles);
  angles[kPitch] = -angles[kPitch];
  return angles;
}

}  // namespace

void V_Init() {
  for (const ViewVariable &variable : kViewVariables)
    *variable.handle = gEngfuncs.register_variable(variable.name, variable.value, variable.flags);
  // A new start remembers nothing of an earlier view.
  g_stepHeight = g_lastViewTime = 0;
  g_bobTime = 0;
  g_lastBob = g_lastBobTime = 0;
  std::memset(g_pastOrigins, 0, sizeof(g_pastOrigins));
  g_pastOriginCount = 0;
  g_lastStoredOrigin = Vector(0, 0, 0);
  g_savedViewModel = nullptr;
  g_watchedVelocity = Vector(0, 0, 0);
  g_lastWeaponModel = g_lastViewModel = 0;
  g_ev_punchangle = Vector(0, 0, 0);
  v_lastAngles = Vector(0, 0, 0);
  v_lastDistance = 0;
  v_resetCamera = 1;
  v_cameraMode = 2;
}

void V_PunchAxis(int axis, float value) {
  if (axis >= 0 && axis < 3) g_ev_punchangle[axis] = value;
}

void V_DropPunchAngle(float frametime, float *punch) {
  float length = VectorNormalize(punch);
  // The kick fades faster while it is large: a length of 10 over 0.1 s loses (10 + 5) * 0.1 = 1.5
  // and leaves 8.5. Stopping at 0 keeps it from swinging to the other side.
  length -= (10.0f + length * 0.5f) * frametime;
  if (length < 0) length = 0;
  VectorScale(punch, length, punch);
}

void V_ResetChaseCam() { v_resetCamera = 1; }

int V_FindViewModelByWeaponModel(int weapon_model) {
  if (!IEngineStudio.modelForIndex) return 0;
  const model_s *model = IEngineStudio.modelForIndex(weapon_model);
  if (!model) return 0;
  // The comparison below covers as many characters as the model's own name has. An empty name
  // would therefore match the first pair, which is why it is turned away here.
  const size_t length = strnlen(model->name, sizeof(model->name));
  if (length == 0) return 0;
  for (const auto &pair : kViewModels)
    if (strncasecmp(model->name, pair[0], length) == 0) return gEngfuncs.events->find_model_index(pair[1]);
  return 0;
}

float V_CalcBob(ref_params_s *params) {
  // In the air the bob stays frozen at its last value, so the view does not jump at take-off.
  if (params->onground == -1 || params->time == g_lastBobTime) return g_lastBob;
  g_lastBobTime = params->time;
  g_bobTime += params->frametime;
  const float period = cl_bobcycle->value;
  const float rise = cl_bobup->value;
  // Without a cycle there is nothing to divide it by: the bob rests at its start.
  float cycle = period > 0 ? static_cast<float>(Remainder(g_bobTime, period)) / period : 0;
  // Stretches the two parts of the cycle over the two halves of a sine. With a period of 0.8 and a
  // rise of 0.5, a bob time of 1.0 leaves 0.2, a cycle of 0.25 and an angle of pi / 2, the top of
  // the swing. At speed 300 and cl_bob 0.01 the bob is then 0.9 + 2.1 = 3.
  if (cycle < rise)
    cycle = static_cast<float>(M_PI) * cycle / rise;
  else
    cycle = static_cast<float>(M_PI) + static_cast<float>(M_PI) * (cycle - rise) / (1.0f - rise);
  float bob = params->simvel.Length2D() * cl_bob->value;
  bob = bob * 0.3f + bob * 0.7f * std::sin(cycle);
  if (bob > 4) bob = 4;
  if (bob < -7) bob = -7;
  g_lastBob = bob;
  return bob;
}

// The roll the movement code gives the player's view for side speed.
float V_CalcRoll(const float *angles, const float *velocity, float roll_angle, float roll_speed) {
  return PM_CalcRoll(angles, velocity, roll_angle, roll_speed);
}

void V_CalcViewRoll(ref_params_s *params) {
  const cl_entity_s *view_entity = gEngfuncs.get_entity_by_index(params->viewentity);
  if (!view_entity) return;
  float roll = 0;
#if VT_ZOMBIE_CLIENT
  if (cl_rollangle && cl_rollspeed)
    roll += 4 * V_CalcRoll(params->viewangles, params->simvel, cl_rollangle->value, cl_rollspeed->value);
#endif
  if (params->movevars)
    roll += V_CalcRoll(view_entity->angles, params->simvel, params->movevars->rollangle, params->movevars->rollspeed);
  // Replaces whatever roll the angles had, so idle sway and punch must be added after this call or
  // they are lost. The fixed roll of 80 lays a dead player's view on its side.
  params->viewangles[kRoll] = roll;
  if (params->health <= 0 && params->viewheight[2] != 0) params->viewangles[kRoll] = 80;
}

void V_AddIdle(ref_params_s *params) {
  // Sines of the float time, in which the angles are kept anyway (the
  // PowerPC build's emulator cannot run the C library's double sine).
  const float time = params->time;
  params->viewangles[kRoll] += v_idlescale * std::sin(time * v_iroll_cycle.value) * v_iroll_level.value;
  params->viewangles[kPitch] += v_idlescale * std::sin(time * v_ipitch_cycle.value) * v_ipitch_level.value;
  params->viewangles[kYaw] += v_idlescale * std::sin(time * v_iyaw_cycle.value) * v_iyaw_level.value;
}

void V_CalcGunAngle(ref_params_s *params) {
  cl_entity_s *view = gEngfuncs.get_view_model();
  if (!view) return;
  view->angles[kYaw] = params->viewangles[kYaw] + params->crosshairangle[kYaw];
  view->angles[kPitch] = params->crosshairangle[kPitch] * 0.25f - params->viewangles[kPitch];
  // Subtracts from the roll already there, so the caller must have set the view model's angles for
  // this frame; otherwise the sway would add up. The pitch and yaw are assigned above.
  view->angles[kRoll] -= v_idlescale * std::sin(params->time * v_iroll_cycle.value) * v_iroll_level.value;
  view->angles[kPitch] -= v_idlescale * std::sin(params->time * v_ipitch_cycle.value) * (v_ipitch_level.value * 0.5f);
  view->angles[kYaw] -= v_idlescale * std::sin(params->time * v_iyaw_cycle.value) * v_iyaw_level.value;
  // Without cl_viewbob the angles are copied before the bob is added to them. With it,
  // V_CalcNormalRefdef makes the copies at its end, bob included.
  if (!cl_viewbob || cl_viewbob->value == 0) {
    view->curstate.angles = view->angles;
    view->latched.prevangles = view->angles;
  }
}

// The height the eye moves by to stay clear of the water surface.
static float V_WaterOffset(ref_params_s *params) {
  if (params->waterlevel < 2) return 0;
  // Cut to a whole number, as the search below moves in steps of one unit.
  float reach = static_cast<float>(static_cast<int>(cl_waterdist->value));
  if (params->hardware) {
    const int water = gEngfuncs.water_entity(params->simorg);
    if (water >= 0 && water < params->max_entities) {
      const cl_entity_s *entity = gEngfuncs.get_entity_by_index(water);
      // Water drawn with waves can rise above its flat surface, so the distance to keep grows with
      // the entity's scale: 0.5 adds 8 units.
      if (entity && entity->model) reach += entity->curstate.scale * 16;
    }
  }
  Vector point = params->vieworg;
  const int steps = static_cast<int>(reach);
  // Eyes above the surface: start `reach` below them and climb until the point is out of the
  // water. With the eyes at 100, a reach of 4 and the first dry point at 98, the search goes from
  // 96 to 98 and the result is 98 + 4 - 100 = 2 upwards. If the start is already dry the result is
  // 0.
  if (params->waterlevel == 2) {
    point[2] -= reach;
    for (int i = 0; i < steps && gEngfuncs.point_contents(point, nullptr) <= kContentsWater; ++i) point[2] += 1;
    return point[2] + reach - params->vieworg[2];
  }
  // The same from the other side for eyes under water: start above them and sink until the point
  // is wet, which pushes the view down. The step limit keeps the move within the reach.
  point[2] += reach;
  for (int i = 0; i < steps && gEngfuncs.point_contents(point, nullptr) > kContentsWater; ++i) point[2] -= 1;
  return point[2] - reach - params->vieworg[2];
}

// Moves the view and the view model with the remembered height while a step
// up is climbed; `height` follows at 150 units a second, at most 18 behind.
static void V_SmoothSteps(ref_params_s *params, cl_entity_s *view) {
  // For a step of 18 units and a frame of 0.02 s the remembered height rises by 3, so the view
  // sits 15 lower and catches up over the next frames. In the air, on the way down or with
  // smoothing on, the height is taken over at once.
  if (!params->smoothing && params->onground != -1 && params->simorg[2] - g_stepHeight > 0) {
    float elapsed = params->time - g_lastViewTime;
    // The clock can be behind the stored time; a negative span would move the height down.
    if (elapsed < 0) elapsed = 0;
    g_stepHeight += elapsed * 150;
    if (g_stepHeight > params->simorg[2]) g_stepHeight = params->simorg[2];
    if (params->simorg[2] - g_stepHeight > 18) g_stepHeight = params->simorg[2] - 18;
    const float lag = g_stepHeight - params->simorg[2];
    params->vieworg[2] += lag;
    view->origin[2] += lag;
  } else {
    g_stepHeight = params->simorg[2];
  }
}

// Draws the view a little behind the simulated origin, from where it was
// "cl_vsmoothing" seconds ago, to hide the steps of network updates.
static void V_SmoothLag(ref_params_s *params, cl_entity_s *view) {
  // The history is recorded before the checks below, so it is already filled when smoothing gets
  // switched on.
  if (params->simorg != g_lastStoredOrigin) {
    g_lastStoredOrigin = params->simorg;
    g_pastOrigins[g_pastOriginCount & 63] = {params->time, params->simorg};
    ++g_pastOriginCount;
  }
  if (!cl_vsmoothing || cl_vsmoothing->value == 0 || !params->smoothing || params->maxclients <= 1) return;
  if (cl_vsmoothing->value < 0) gEngfuncs.cvar_set_value("cl_vsmoothing", 0);
  const float t = params->time - cl_vsmoothing->value;
  int found = -1;
  // Starts at the second newest entry, so that the slot after the one found is also a recorded
  // origin to blend towards.
  for (int back = 1; back < 63; ++back) {
    const int index = (g_pastOriginCount - 1 - back) & 63;
    if (g_pastOrigins[index].time <= t) {
      found = index;
      break;
    }
  }
  // A time of 0 marks a slot that has not been filled since V_Init.
  if (found < 0 || g_pastOrigins[found].time == 0) return;
  const PastOrigin &from = g_pastOrigins[found];
  const PastOrigin &to = g_pastOrigins[(found + 1) & 63];
  if (!(to.time > from.time)) return;
  // With entries at 1.0 and 1.1 and a wanted time of 1.05 the fraction is 0.5, half way between
  // the two origins. If the wanted time is past the newest entry it is held at that origin rather
  // than carried beyond it.
  float fraction = (t - from.time) / (to.time - from.time);
  if (fraction > 1) fraction = 1;
  const Vector step = to.origin - from.origin;
  // A move of 64 units or more between two entries is treated as a jump, not as motion to be
  // smoothed.
  if (step.Length() >= 64) return;
  const Vector shift = from.origin + step * fraction - params->simorg;
  params->simorg += shift;
  params->vieworg += shift;
  view->origin += shift;
}

// The base game's client draws no sky pass.
VT_REPLACEABLE bool V_ViewAfterSky(ref_params_s *, cl_entity_s *) { return false; }
// Called last by V_CalcNormalRefdef with the finished view, while V_ViewAfterSky is asked first
// and can end that function before it computes anything.
VT_REPLACEABLE void V_ViewFromSky(ref_params_s *) {}

// Builds the eye position and angles first, then places the view model from the same inputs, and
// applies punch, step and lag smoothing to the result. The order matters throughout: several steps
// overwrite a value that later ones add to. The finished view is left in v_origin and v_angles for
// other code to read.
void V_CalcNormalRefdef(ref_params_s *params) {
  cl_entity_s *view = gEngfuncs.get_view_model();
  if (V_ViewAfterSky(params, view)) return;
  cl_entity_s *watched = WatchesOnly() ? gEngfuncs.get_entity_by_index(g_iUser2) : gEngfuncs.get_local_player();

  const float bob = V_CalcBob(params);
  params->vieworg = params->simorg + params->viewheight;
  params->vieworg[2] += bob;
  const Vector base_angles = params->health <= 0 ? Vector(dead_viewangles) : params->cl_viewangles;
  params->viewangles = base_angles;

  gEngfuncs.calc_shake();
  gEngfuncs.apply_shake(params->vieworg, params->viewangles, 1.0f);
  // Moves the eye off round coordinates, where it could lie exactly in the plane of a surface such
  // as water.
  for (int i = 0; i < 3; ++i) params->vieworg[i] += 1.0f / 32;

  // Measured at the bobbed and shaken eye, and used again below so that the view model moves with
  // the view.
  const float water_offset = V_WaterOffset(params);
  params->vieworg[2] += water_offset;

  V_CalcViewRoll(params);
  V_AddIdle(params);

  // The directions come from the plain angles, without shake, roll or sway, so the offsets below
  // and the view model's bob do not wobble with them.
  AngleVectors(base_angles, params->forward, params->right, params->up);
  if (params->maxclients <= 1)
    for (int i = 0; i < 3; ++i)
      params->vieworg[i] += scr_ofsx->value * params->forward[i] + scr_ofsy->value * params->right[i] +
                            scr_ofsz->value * params->up[i];

  Vector camera_angles{0, 0, 0};
  const bool third_person = CL_IsThirdPerson() != 0;
  // The offset holds pitch, yaw and distance. The eye is pulled back now, but the camera's angles
  // are put in place much later, because the view model, the punch and v_angles still need the
  // player's own.
  if (third_person) {
    float offset[3];
    CL_CameraOffset(offset);
    camera_angles = Vector(offset[0], offset[1], 0);
    Vector forward, right, up;
    AngleVectors(camera_angles, forward, right, up);
    params->vieworg -= forward * offset[2];
  }

  cl_entity_s no_view_model{};
  if (!view) view = &no_view_model;
  view->angles = base_angles;
  V_CalcGunAngle(params);
  // Starts again from the simulated origin, not from the view, so neither the view's bob nor the
  // third person distance is carried over; shake and bob are added separately in smaller or
  // different amounts.
  view->origin = params->simorg;
  view->origin[2] += water_offset;
  view->origin += params->viewheight;
  gEngfuncs.apply_shake(view->origin, view->angles, 0.9f);
  view->origin += params->forward * (bob * 0.4f);
  view->angles[kPitch] += -0.3f * bob;
  view->angles[kYaw] += -0.5f * bob;
  view->angles[kRoll] -= bob;
  view->origin[2] += bob - 1;
  if (params->viewsize == 110 || params->viewsize == 90)
    view->origin[2] += 1;
  else if (params->viewsize == 100)
    view->origin[2] += 2;
  else if (params->viewsize == 80)
    view->origin[2] += 0.5f;

  // Added after the view model has been placed, so a punch moves the view but not the weapon's
  // angles. The client's own punch fades after it was used, so the first frame shows it in full.
  params->viewangles += params->punchangle;
  params->viewangles += g_ev_punchangle;
  V_DropPunchAngle(params->frametime, g_ev_punchangle);

  // Steps come before lag, because the lag smoothing shifts simorg, and the step smoothing
  // compares simorg with the height it remembers.
  V_SmoothSteps(params, view);
  V_SmoothLag(params, view);

  v_angles = params->viewangles;
  v_lastAngles = params->viewangles;
  v_client_aimangles = params->cl_viewangles;
  if (third_person) params->viewangles = camera_angles;
  if (watched) {
    // The model is tilted by a third of the view's pitch with the sign turned: looking 30 down
    // gives -10. V_GetInEyePos multiplies by -3 to get the view's pitch back. Writing all four
    // copies keeps interpolation from mixing in an old pitch.
    const float pitch = -NormalizedAngle(params->viewangles[kPitch]) / 3;
    watched->angles[kPitch] = watched->curstate.angles[kPitch] = watched->prevstate.angles[kPitch] =
        watched->latched.prevangles[kPitch] = pitch;
  }

  // Player entities take the indices up to maxclients, so a higher one is some other entity used
  // as a camera, and its position and angles replace everything worked out above.
  if (params->viewentity > params->maxclients) {
    const cl_entity_s *camera = gEngfuncs.get_entity_by_index(params->viewentity);
    if (camera) {
      params->vieworg = camera->origin;
      params->viewangles = camera->angles;
      v_angles = params->viewangles;
    }
  }

  if (cl_viewbob && cl_viewbob->value != 0) {
    view->curstate.origin = view->origin;
    view->latched.prevorigin = view->origin;
    view->curstate.angles = view->angles;
    view->latched.prevangles = view->angles;
  }

  // Stored after V_SmoothSteps has used the previous value, as that difference is its elapsed
  // time.
  g_lastViewTime = params->time;
  v_origin = params->vieworg;
  RenderFog();
  V_ViewFromSky(params);
}

void V_CalcIntermissionRefdef(ref_params_s *params) {
  cl_entity_s *view = gEngfuncs.get_view_model();
  params->vieworg = params->simorg;
  params->viewangles = params->cl_viewangles;
  if (view) view->model = nullptr;
  const float idle = v_idlescale;
  v_idlescale = 1;
  V_AddIdle(params);
  // A spectate-only client looks from the fixed start position, which also discards the sway just
  // added.
  if (WatchesOnly()) {
    params->vieworg = gHUD.m_spectator.m_startOrigin;
    params->viewangles = gHUD.m_spectator.m_startAngles;
  }
  v_idlescale = idle;
  v_cl_angles = params->cl_viewangles;
  v_origin = params->vieworg;
  v_angles = params->viewangles;
}

void V_SmoothInterpolateAngles(const float *start, const float *end, float *out, float degrees_per_second) {
  Vector from(start), to(end);
  NormalizeAngles(from);
  NormalizeAngles(to);
  // `from` and `to` are copies, so `out` may be the same array as `start` or `end`.
  for (int i = 0; i < 3; ++i) {
    const float difference = NormalizedAngle(to[i] - from[i]);
    const float distance = std::fabs(difference);
    if (distance <= 0.01f) {
      out[i] = to[i];
      continue;
    }
    float step = v_frametime * degrees_per_second;
    // Slows down over the last quarter second's worth of turning. At 120 degrees a second that is
    // the last 30 degrees: with 15 left, `near` is 0.5 and the step shrinks to a quarter, from 12
    // to 3 degrees in a frame of 0.1 s.
    if (distance < 0.25f * degrees_per_second) {
      const float near = distance / (0.25f * degrees_per_second);
      step *= near * near;
    }
    out[i] = step <= distance ? from[i] + (difference > 0 ? step : -step) : to[i];
  }
  NormalizeAngles(out);
}

float MaxAngleBetweenAngles(const float *a, const float *b) {
  float largest = 0;
  for (int i = 0; i < 3; ++i) {
    // Wrapping the difference as well makes 170 and -170 count as 20 degrees apart.
    const float difference = std::fabs(NormalizedAngle(NormalizedAngle(a[i]) - NormalizedAngle(b[i])));
    if (difference > largest) largest = difference;
  }
  return largest;
}

// Pulls the camera back from `origin` against the view direction until a wall stops it. `result`
// must not be the same memory as `origin`, which is read once more after the result is written.
void V_GetChaseOrigin(const float *angles, const float *origin, float distance, float *result) {
  Vector forward, right, up;
  AngleVectors(angles, forward, right, up);
  const Vector end = Vector(origin) - forward * distance;
  Vector start(origin);
  int ignore = -1;
  const pmtrace_s *trace = nullptr;
  // Limits the number of obstacles looked through. After the last try the camera stays at the
  // point that trace reached.
  for (int tries = 0; tries < 8; ++tries) {
    trace = gEngfuncs.trace_line(start, end, 0, 2, ignore);
    if (!trace || trace->entity < 0) break;
    const cl_entity_s *hit = gEngfuncs.get_entity_by_index(trace->entity);
    if (!hit || (hit->curstate.solid == kSolidBsp && !hit->player)) break;
    if ((Vector(trace->end_position) - end).Length() < 1) break;
    // Players and objects in the way are looked through.
    ignore = trace->entity;
    start = Vector(trace->end_position);
  }
  const Vector hit_point = trace ? Vector(trace->end_position) : end;
  const Vector normal = trace ? Vector(trace->plane_normal) : Vector(0, 0, 0);
  // Kept 4 units off the surface, so the camera does not sit in the wall.
  const Vector placed = hit_point + normal * 4;
  std::memcpy(result, &placed, sizeof(placed));
  v_lastDistance = (hit_point - Vector(origin)).Length();
}

namespace {

bool IsDeadPlayer(const cl_entity_s *entity) { return entity->player && entity->curstate.solid == kSolidNot; }

// The chase distance the director's flags ask for, approached at 32 units a
// second from the last one.
float DirectedDistance(int flags, bool dead) {
  const float k = (flags & kDirectorDramatic) ? -1.0f : 1.0f;
  // Gives 128, or 96 for a dramatic shot; the final shot doubles that and a dead target makes it
  // half as long again.
  float distance = 112 + 16 * k;
  if (flags & kDirectorFinal)
    distance *= 2;
  else if (dead)
    distance *= 1.5f;
  // After a wall has cut the distance to 40, a frame of 0.1 s allows 43.2. A shorter wanted
  // distance is taken at once. The reset value of 4096 lifts the limit for the first frame.
  v_lastDistance += 32 * v_frametime;
  if (distance > v_lastDistance) distance = v_lastDistance;
  return distance;
}

Vector HeadOf(const cl_entity_s *target, bool dead) {
  Vector origin = target->origin;
  origin[2] += dead ? 2.0f : target->player ? 17.0f : 8.0f;
  return origin;
}

}  // namespace

void V_GetSingleTargetCam(const cl_entity_s *target, float *angles, float *origin) {
  const int flags = gHUD.m_spectator.m_directorFlags;
  const bool dead = IsDeadPlayer(target);
  const float k = (flags & kDirectorDramatic) ? -1.0f : 1.0f;
  const float distance = DirectedDistance(flags, dead);
  const Vector head = HeadOf(target, dead);
  Vector wanted = target->angles;
  if (flags & kDirectorBehind) wanted[kYaw] += 180;
  // The final shot has a fixed pitch; the others tilt the target's own pitch by 12.5 degrees, up
  // or down by the dramatic flag. The yaw is turned to one side so that the target does not hide
  // what it looks at.
  wanted[kPitch] = (flags & kDirectorFinal) ? 22.5f : wanted[kPitch] + 12.5f * k;
  wanted[kYaw] += (flags & kDirectorSide) ? 22.5f : -22.5f;
  V_SmoothInterpolateAngles(v_lastAngles, wanted, angles, 120);
  V_GetChaseOrigin(angles, head, distance, origin);
}

void V_GetDoubleTargetsCam(const cl_entity_s *target, const cl_entity_s *second, float *angles, float *origin) {
  const int flags = gHUD.m_spectator.m_directorFlags;
  const float k = (flags & kDirectorDramatic) ? -1.0f : 1.0f;
  const float distance = DirectedDistance(flags, false);
  const Vector head = HeadOf(target, false);
  Vector wanted = ViewAnglesAlong(second->origin - head);
  wanted[kPitch] = 12.5f * k + wanted[kPitch];
  wanted[kYaw] += (flags & kDirectorSide) ? 22.5f : -22.5f;

  // With the default angles, a holding camera stays put until the wanted direction is 35 degrees
  // away, then turns at 180 degrees a second until less than 5 remain.
  const float apart = MaxAngleBetweenAngles(v_lastAngles, wanted);
  Vector chosen = v_lastAngles;
  if (v_cameraMode == 1 && apart < v_cameraFocusAngle) {
    // Both targets are in view: the camera holds still.
  } else if (v_cameraMode == 2 && apart < v_cameraRelaxAngle) {
    v_cameraMode = 1;
  } else {
    v_cameraMode = 2;
    if (v_resetCamera)
      chosen = wanted;
    else
      V_SmoothInterpolateAngles(v_lastAngles, wanted, chosen, 180);
  }
  std::memcpy(angles, &chosen, sizeof(chosen));
  V_GetChaseOrigin(angles, head, distance, origin);
  // Close behind the target the camera is raised to see over it: nothing at 64 units, 8 at a
  // distance of 32, and close to 16 when pushed right up to it.
  if (v_lastDistance < 64) origin[2] += (1 - v_lastDistance / 64) * 16;
  // The chosen angles have only served to place the camera. It is finally aimed at the second
  // target from where it really ended up, and these angles become the start of the next frame's
  // turn.
  const Vector aimed = ViewAnglesAlong(second->origin - Vector(origin));
  std::memcpy(angles, &aimed, sizeof(aimed));
}

void V_GetDirectedChasePosition(const cl_entity_s *target, const cl_entity_s *second, bool no_second,
                                float *angles, float *origin) {
  if (v_resetCamera) v_lastDistance = 4096;
  // A dead first target is shown alone even when there is a second one.
  if (no_second || IsDeadPlayer(target)) {
    V_GetSingleTargetCam(target, angles, origin);
  } else if (second) {
    V_GetDoubleTargetsCam(target, second, angles, origin);
  } else {
    // The second target is gone: keep the last angles and chase the first.
    const float distance = DirectedDistance(gHUD.m_spectator.m_directorFlags, false);
    V_GetChaseOrigin(angles, HeadOf(target, false), distance, origin);
  }
  v_lastAngles = Vector(angles);
}

void V_GetChasePos(int target, const float *cl_angles, float *origin, float *angles) {
  const cl_entity_s *entity = target ? gEngfuncs.get_entity_by_index(target) : nullptr;
  // Without a target the view stays at the last jump position, and v_resetCamera is left as it is
  // for the first real one.
  if (!entity) {
    std::memcpy(angles, &vJumpAngles, sizeof(Vector));
    std::memcpy(origin, &vJumpOrigin, sizeof(Vector));
    return;
  }
  if (VariableValue("spec_autodirector") != 0) {
    if (g_iUser3) {
      V_GetDirectedChasePosition(entity, gEngfuncs.get_entity_by_index(g_iUser3), false, angles, origin);
    } else {
      if (v_resetCamera) v_lastDistance = 4096;
      V_GetSingleTargetCam(entity, angles, origin);
    }
  } else {
    // Null angles mean the camera is locked behind the target. An entity's pitch has the opposite
    // sign to a view's, so it is turned round in that case.
    Vector chase_angles = cl_angles ? Vector(cl_angles) : entity->angles;
    if (!cl_angles) chase_angles[kPitch] = -chase_angles[kPitch];
    std::memcpy(angles, &chase_angles, sizeof(chase_angles));
    Vector head = entity->origin;
    head[2] += 28;
    V_GetChaseOrigin(angles, head, cl_chasedist->value, origin);
  }
  v_resetCamera = 0;
}

void V_GetInEyePos(int target, float *origin, float *angles) {
  const cl_entity_s *entity = target ? gEngfuncs.get_entity_by_index(target) : nullptr;
  if (!entity) {
    std::memcpy(angles, &vJumpAngles, sizeof(Vector));
    std::memcpy(origin, &vJumpOrigin, sizeof(Vector));
    return;
  }
  Vector eye = entity->origin;
  Vector look = entity->angles;
  // Undoes the third and the changed sign of a player model's pitch: -10 becomes a view pitch of
  // 30.
  look[kPitch] *= -3;
  if (entity->curstate.solid == kSolidNot) {
    look[kRoll] = 80;
    eye[2] -= 8;
  } else {
    // A crouching player, in hull 1, has lower eyes.
    eye[2] += entity->curstate.usehull == 1 ? 12 : 28;
  }
  std::memcpy(origin, &eye, sizeof(eye));
  std::memcpy(angles, &look, sizeof(look));
}

namespace {

// The map camera's pitch: steeper the further the spectator looks down.
float MapPitch(const float *cl_angles) {
  // Looking level gives 51.25 and looking straight down gives 90; the pitch stays between 12.5 and
  // 90 for the normal range of -90 to 90.
  return VariableValue("spec_autodirector") != 0 && g_iUser1 == kSpecMapChase
             ? 45.0f
             : cl_angles[kPitch] / 90 * 38.75f + 51.25f;
}

void PlaceMapCamera(const float *cl_angles, Vector above, float pull_back, float *origin, float *angles) {
  const Vector looking(MapPitch(cl_angles), cl_angles[kYaw], 0);
  Vector forward, right, up;
  AngleVectors(looking, forward, right, up);
  const Vector placed = above - forward * pull_back;
  std::memcpy(origin, &placed, sizeof(placed));
  std::memcpy(angles, &looking, sizeof(looking));
}

float OverviewZoom() {
  const float zoom = gHUD.m_spectator.m_overviewZoom;
  return zoom > 0 ? zoom : 1.0f;
}

}  // namespace

void V_GetMapFreePosition(const float *cl_angles, float *origin, float *angles, float pull_back = 0) {
  Vector above = gHUD.m_spectator.m_overviewCenter;
  // The point looked at sinks to height 0 as the camera turns straight down; at a pitch of 45 it
  // is half the layer's height.
  above[2] = (90 - MapPitch(cl_angles)) / 90 * gHUD.m_spectator.m_overview.layersHeights[0];
  // Without a distance of its own the camera backs off by the zoom: 2 halves 4096 to 2048.
  // OverviewZoom replaces a zoom of 0 or less by 1, so the division holds.
  PlaceMapCamera(cl_angles, above, pull_back > 0 ? pull_back : 4096 / OverviewZoom(), origin, angles);
}

void V_GetMapChasePosition(int target, const float *cl_angles, float *origin, float *angles) {
  const cl_entity_s *entity = target ? gEngfuncs.get_entity_by_index(target) : nullptr;
  Vector above = entity ? entity->origin : vJumpOrigin;
  above[2] *= (90 - MapPitch(cl_angles)) / 90;
  PlaceMapCamera(cl_angles, above, 1536, origin, angles);
}

void V_CalcSpectatorRefdef(ref_params_s *params) {
  params->onlyClientDraw = 0;
  // The incoming values are kept before anything below replaces them. The chase and map cameras
  // use v_cl_angles, the spectator's own angles, even after cl_viewangles has been given to the
  // watched player's view.
  v_sim_org = params->simorg;
  v_cl_angles = params->cl_viewangles;
  v_angles = params->viewangles;
  v_origin = params->vieworg;

  const int pip = static_cast<int>(VariableValue("spec_pip"));
  cl_entity_s *watched = gEngfuncs.get_entity_by_index(g_iUser2);
  if ((g_iUser1 == kSpecInEye || pip == 2) && watched) {
    const float elapsed = watched->curstate.msg_time - watched->prevstate.msg_time;
    // Two states with the same time would divide by zero; the last smoothed velocity then stays in
    // use.
    if (elapsed > 0) {
      const Vector moved = (watched->prevstate.origin - watched->curstate.origin) * (1 / elapsed);
      // A new sample counts for a tenth, which evens out the jumps between updates before the
      // speed drives the bob and the roll.
      for (int i = 0; i < 3; ++i) g_watchedVelocity[i] = g_watchedVelocity[i] * 0.9f + moved[i] * 0.1f;
    }
    params->simvel = g_watchedVelocity;

    if (WatchesOnly()) {
      // Writes the watched player's eye into the inputs of V_CalcNormalRefdef, which then builds
      // the view as if it were the local player's. The health of 1 below keeps it from choosing
      // the dead player's angles.
      V_GetInEyePos(g_iUser2, params->simorg, params->cl_viewangles);
      params->health = 1;
      cl_entity_s *view = gEngfuncs.get_view_model();
      // The model lookup compares names, so it is repeated only when the weapon changes.
      if (g_lastWeaponModel != watched->curstate.weaponmodel) {
        g_lastWeaponModel = watched->curstate.weaponmodel;
        g_lastViewModel = V_FindViewModelByWeaponModel(g_lastWeaponModel);
        if (g_lastViewModel) gEngfuncs.weapon_anim(0, 0);
      }
      if (view) {
        if (g_lastViewModel && IEngineStudio.modelForIndex) {
          view->model = IEngineStudio.modelForIndex(g_lastViewModel);
          view->curstate.modelindex = g_lastViewModel;
          view->curstate.frame = 0;
          view->curstate.colormap = 0;
          view->index = g_iUser2;
        } else {
          view->model = nullptr;
        }
      }
    } else {
      params->cl_viewangles = watched->angles;
      params->cl_viewangles[kPitch] *= -3;
    }
  }

  v_frametime = params->frametime;
  CHudSpectator &spectator = gHUD.m_spectator;
  // With an inset the view is asked for twice: the main pass sets nextView at its end, and the
  // inset pass clears it here, so the engine does not ask for a third.
  if (params->nextView) {
    // The inset pass.
    const float width_scale = std::fmax(1.0f, gHUD.m_screenInfo.width / 1280.0f);
    const float height_scale = std::fmax(1.0f, gHUD.m_screenInfo.height / 720.0f);
    params->viewport[0] = CHudSpectator::InsetPixels(spectator.m_overview.insetWindowX, width_scale);
    params->viewport[1] = CHudSpectator::InsetPixels(spectator.m_overview.insetWindowY, height_scale);
    params->viewport[2] = CHudSpectator::InsetPixels(spectator.m_overview.insetWindowWidth, width_scale);
    params->viewport[3] = CHudSpectator::InsetPixels(spectator.m_overview.insetWindowHeight, height_scale);
    params->nextView = 0;
    switch (pip) {
      case 1:
        V_GetChasePos(g_iUser2, v_cl_angles, params->vieworg, params->viewangles);
        break;
      case 2:
        V_CalcNormalRefdef(params);
        break;
      case 3:
        params->onlyClientDraw = 1;
        V_GetMapFreePosition(v_cl_angles, params->vieworg, params->viewangles);
        break;
      case 4:
        params->onlyClientDraw = 1;
        if (g_iUser1 == kSpecRoaming)
          V_GetMapFreePosition(v_cl_angles, params->vieworg, params->viewangles, 1536);
        else
          V_GetMapChasePosition(g_iUser2, v_cl_angles, params->vieworg, params->viewangles);
        break;
      default:
        break;
    }
    spectator.m_drawPass = 1;
  } else {
    switch (g_iUser1) {
      case kSpecChaseLocked:
        V_GetChasePos(g_iUser2, nullptr, params->vieworg, params->viewangles);
        break;
      case kSpecChaseFree:
        V_GetChasePos(g_iUser2, v_cl_angles, params->vieworg, params->viewangles);
        break;
      case kSpecRoaming: {
        Vector position = v_sim_org, angles = v_cl_angles;
        spectator.GetDirectorCamera(position, angles);
        params->vieworg = position;
        params->viewangles = angles;
        break;
      }
      case kSpecInEye:
        V_CalcNormalRefdef(params);
        break;
      case kSpecMapFree:
        params->onlyClientDraw = 1;
        V_GetMapFreePosition(v_cl_angles, params->vieworg, params->viewangles);
        break;
      case kSpecMapChase:
        params->onlyClientDraw = 1;
        V_GetMapChasePosition(g_iUser2, v_cl_angles, params->vieworg, params->viewangles);
        break;
      default:
        break;
    }
    // Any non-zero spec_pip requests the inset pass, and m_drawPass tells the spectator code which
    // of the two is being drawn.
    if (pip != 0) params->nextView = 1;
    spectator.m_drawPass = 0;
  }

  // Replaces the values saved at the start with the final ones, so this has to stay behind both
  // passes' use of v_cl_angles.
  v_cl_angles = params->cl_viewangles;
  v_angles = params->viewangles;
  v_origin = params->vieworg;
}

extern "C" void V_CalcRefdef(ref_params_s *params) {
  // The intermission wins over spectating, and both go on while the game is paused; the normal
  // view then keeps the values it was handed.
  if (params->intermission)
    V_CalcIntermissionRefdef(params);
  else if (g_iUser1 || params->spectator)
    V_CalcSpectatorRefdef(params);
  else if (!params->paused)
    V_CalcNormalRefdef(params);
}
