// The framework's own user messages: its world effects and display, its
// status icons and music (registered in the stock table's order).
#include "user_messages.h"

int gmsgSetFog = 0;
int gmsgKeyedDLight = 0;
int gmsgSetSky = 0;
int gmsgHUDColor = 0;
int gmsgAddShine = 0;
int gmsgParticle = 0;
int gmsgNVG = 0;
int gmsgNVGActivate = 0;
int gmsgStatusIcon = 0;
int gmsgPlayMP3 = 0;
int gmsgBumpLight = 0;
