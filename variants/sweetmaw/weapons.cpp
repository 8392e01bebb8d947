// Sweetmaw's versions of weapon functions that Atonwick shares: a gauss
// charge whose spin plays before an overload, and a trip mine whose beam is
// saved with the game.
#include "arsenal.h"
#include "effects.h"
#include "gauss.h"
#include "tripmine.h"

// Every charging step plays its spin, the step that overloads too; the
// overload then stops nothing more.
void CGauss::ChargeAtPitch(int pitch) {
  Spin(pitch);
  if (Overcharged()) Overcharge(pitch, false);
}

// The mine's record with its beam, saved between the surface's handle and
// the surface's place.
CTripmineGrenade::Record CTripmineGrenade::SaveRecord() { return SavedBeamRecord(); }

// The beam is an ordinary entity, saved with the game and found again
// through the record.
int CTripmineGrenade::BeamSpawnFlags() { return 0; }

// A beam missing all the same (a level change left it behind) is made again;
// what this think's beam trace hit becomes the surface.
void CTripmineGrenade::RemakeBeam(const TraceResult &beamTrace) { RemakeSavedBeam(beamTrace); }
