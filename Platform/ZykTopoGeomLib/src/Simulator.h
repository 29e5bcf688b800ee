// The simulator's run (tree 7052): the scene of the chosen body or loaded mesh, its scan from above and
// the messages of the selected outputs.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "Model.h"
#include "ScanGeometry.h"

namespace ZykTopo::Scan {

// The scene the sensor sees: the placed body (or loaded mesh), the bottom plane, moved by the sensor's
// errors. A body that cannot be modelled is left out and `warning` says why, as it does for a scene
// left empty because no body is chosen and no mesh loaded.
Scene SimulatorScene(const ZykElement& element, std::string& warning);

// The scan of the simulator's stream grid into `field`, noise added (the run's number seeds it).
void SimulatorScan(const ZykElement& element, const Scene& scene, uint64_t run, HeightField& field);

// Runs the simulator: the results of the selected outputs, in switch order, by output id. Nothing while
// start processing is off.
std::vector<std::pair<std::string, ObjectHandle>> RunSimulator(ZykElement& element);

} // namespace ZykTopo::Scan
