// The third-person camera.
// Stand-in: the view is always first person: the camera sits in the
// player's eyes and its commands and variables are not registered.
#include <cstring>

#include "cl_services.h"

namespace {
int cam_thirdperson;
}

void CAM_Init() {}
void CAM_ToFirstPerson() { cam_thirdperson = 0; }

extern "C" void CAM_Think() {}
extern "C" int CL_IsThirdPerson() { return cam_thirdperson; }
extern "C" void CL_CameraOffset(float *offset) {
  if (offset) std::memset(offset, 0, 3 * sizeof(float));
}
