// Sweetmaw's satchel and snark deploys, which leave the draw's idle alone;
// Atonwick, the zombie modification's server and its client's prediction
// share them.
#include "satchel.h"
#include "squeak.h"

void CSqueak::AfterDeploy() {}

void CSatchel::AfterDeploy() {}
