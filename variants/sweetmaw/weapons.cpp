// Sweetmaw's version of a weapon function that Atonwick shares: a gauss
// charge whose spin plays before an overload.
#include "arsenal.h"
#include "gauss.h"

// Every charging step plays its spin, the step that overloads too; the
// overload then stops nothing more.
void CGauss::ChargeAtPitch(int pitch) {
  Spin(pitch);
  if (Overcharged()) Overcharge(pitch, false);
}
