// The simulator's values in every order, as tlpryx gives a step's values: the body and the frame of
// the height map (size and pitch) with processing switched on before or after them. Each order scans
// the same height map with the values given, or fails naming the key that cannot hold.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <gtest/gtest.h>

#include "SimulatorFixtures.h"

using namespace SimulatorTesting;

namespace {

// Every order of `values` after `first` scans the same 24 x 16 height map of a sphere of radius 2.
void ExpectTheSameScanInEveryOrder(const Settings& first, const Settings& values) {
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::optional<HeightMap> reference;
  do {
    Settings ordered = first;
    std::string text;
    for (const size_t i : order) {
      ordered.push_back(values[i]);
      text += values[i].first + " ";
    }
    std::optional<Harness> h;
    try {
      h.emplace(ordered);
    } catch (const std::exception& e) {
      FAIL() << text << "\n" << e.what();
    }
    h->Run();
    const HeightMap map = ReadHeightMap(h->Last("Surface"));
    ASSERT_EQ(map.columns, 24) << text;
    ASSERT_EQ(map.rows, 16) << text;
    ASSERT_EQ(map.pitchX, 0.25) << text;
    if (!reference) {
      reference = map;
      ASSERT_NEAR(reference->Peak(), 4.0, 0.25) << "a sphere of radius 2 on the table";
      continue;
    }
    ASSERT_EQ(map.x0, reference->x0) << text;
    ASSERT_EQ(map.y0, reference->y0) << text;
    for (size_t k = 0; k < map.z.size(); ++k)
      ASSERT_TRUE(map.z[k] == reference->z[k] || (std::isnan(map.z[k]) && std::isnan(reference->z[k])))
          << text << " point " << k;
  } while (std::next_permutation(order.begin(), order.end()));
}

const Settings kFirst = {{"useArrayedSurface", false}, {"outputMode", 5}, {"simulator/output/inputStepY", 0.25}};

} // namespace

TEST(Simulator_ValueOrder, BodyAndFrameValuesHoldInEveryOrder) {
  Settings first = kFirst;
  first.push_back({"simulator/output/inputSizeY", 16});
  ExpectTheSameScanInEveryOrder(first, {{"enableProcessing", true},
                                        {"body/calibIndex", 3},
                                        {"body/sphere/radius", 2.0},
                                        {"simulator/output/inputSizeX", 24},
                                        {"simulator/output/inputPixelPitch", 0.25}});
}

// The same with both sizes of the frame in the orders (720).
TEST(Simulator_ValueOrder, BodyAndFrameValuesHoldInEveryOrderOfSix) {
  ExpectTheSameScanInEveryOrder(kFirst, {{"enableProcessing", true},
                                         {"body/calibIndex", 3},
                                         {"body/sphere/radius", 2.0},
                                         {"simulator/output/inputSizeX", 24},
                                         {"simulator/output/inputSizeY", 16},
                                         {"simulator/output/inputPixelPitch", 0.25}});
}
