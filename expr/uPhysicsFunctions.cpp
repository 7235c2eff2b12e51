/*
 * Supplies the physics functions and adds them to the evaluator's table, each returning a vector
 * of one number.
 */
#include "expr/uPhysicsFunctions.h"

#include "expr/uNamespace.h"

namespace {

// Built during static initialization, so the function table must not be first used by another
// unit's static initializer, which might run earlier.
const std::string Wiki = "https://en.wikipedia.org/wiki/";

void SpeedOfLight(TVector& r) { r.assign(1, 299792458.0L); }

// Standard gravity, or scaled by a distance from the centre of the Earth in metres.
void Gravity(std::span<const TVector> args, TVector& r) {
  constexpr long double StandardGravity = 9.80665L;
  if (args.empty()) {
    r.assign(1, StandardGravity);
    return;
  }
  const long double distance = First(args[0]);
  if (distance > 0) r.assign(1, StandardGravity / (distance / 6378000.0L));
}

}  // namespace

void RegisterPhysicsFunctions() {
  const std::string g = "Physics";
  AddFunction0(g, "C", SpeedOfLight, "Speed of light in vacuum, m/s. " + Wiki + "Speed_of_light");
  // Registered for any number of arguments because the distance is optional.
  AddFunctionN(g, "Gravity", Gravity,
               "([Distance from the centre of the Earth in m]) Gravitational acceleration, m/s^2. " + Wiki +
                   "Standard_gravity");
}
