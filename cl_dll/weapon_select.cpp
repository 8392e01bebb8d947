// The weapon chosen by the weapon menu, sent with the next user command.
#include "cl_services.h"

int g_weaponselect;
