// The zombie modification's client's own steps of the view: its roll of the
// view with side speed, and the sky drawn from the sky's camera before the
// view in a frame of its own.
#include "cl_entity.h"
#include "cl_services.h"
#include "client_hooks.h"
#include "hud.h"

cvar_t *cl_rollangle;
cvar_t *cl_rollspeed;

void RegisterViewRoll() {
  cl_rollangle = gEngfuncs.register_variable("cl_rollangle", "0.65", 17);
  cl_rollspeed = gEngfuncs.register_variable("cl_rollspeed", "300", 17);
}

bool V_ViewAfterSky(ref_params_s *params, cl_entity_s *view) {
  if (params->nextView == 1) {
    // The second pass after the sky: the normal view again.
    if (view) view->model = g_savedViewModel;
    params->viewangles = v_angles;
    params->vieworg = v_origin;
    params->nextView = 0;
    return true;
  }
  if (gHUD.m_skyMode == 1 && view) {
    g_savedViewModel = view->model;
    view->model = nullptr;
  }
  return false;
}

void V_ViewFromSky(ref_params_s *params) {
  if (gHUD.m_skyMode != 1) return;
  params->vieworg = gHUD.m_skyPosition;
  params->nextView = 1;
}
