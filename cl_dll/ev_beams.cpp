// Beam and flare effects the weapon events keep alive between events.
#include "cl_services.h"

BEAM *pBeam;
BEAM *pBeam2;
TEMPENTITY *pFlare;
