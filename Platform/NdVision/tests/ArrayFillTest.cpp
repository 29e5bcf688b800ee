/*
 * Checks that Array1FillMin and Array2FillMin set every item to the smallest value its item type
 * holds. It also checks that both refuse a null handle, that Array1FillMin refuses a 2-D array
 * with zERROR_TYPE and point items with zERROR_UNSUPPORTED, and that an empty array succeeds.
 */
#include <NdVision/ArrayFill.h>

#include <cstring>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Holds one handle and hands it to zObject_Destroy at scope end, so arrays are released even when
// an ASSERT leaves the test early.
struct Owned {
  zObject handle = nullptr;
  ~Owned() { zObject_Destroy(handle); }
};

TEST(NdVision_ArrayFill, Array1GetsTheSmallestValueOfEachItemType) {
  struct Row {
    zType (*type)();
    std::vector<unsigned char> expected; // bytes of one item
  };
  auto bytesOf = [](auto v) {
    std::vector<unsigned char> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
  };
  // Floating types expect lowest(), the most negative finite value, because min() of a float type
  // is its smallest positive value.
  const std::vector<Row> rows = {
      {z16s_Type, bytesOf(z16s{-32768})},
      {z8u_Type, bytesOf(z8u{0})},
      {z8s_Type, bytesOf(z8s{-128})},
      {z32s_Type, bytesOf(std::numeric_limits<z32s>::min())},
      {z64f_Type, bytesOf(std::numeric_limits<double>::lowest())},
      {z32f_Type, bytesOf(std::numeric_limits<float>::lowest())},
  };
  for (const Row& row : rows) {
    Owned array;
    ASSERT_EQ(zArray1_Construct(&array.handle, row.type(), 5, nullptr), zOK);
    // Every byte is first set to 0x5A so an item left unwritten cannot match, even where the
    // expected minimum is all zero bytes, as for z8u.
    std::memset(zArray1_Data(array.handle), 0x5A, 5 * row.expected.size());
    ASSERT_EQ(Nd::Vision::Array1FillMin(array.handle), zOK) << row.type()->name;
    const auto* data = static_cast<const unsigned char*>(zArray1_Data(array.handle));
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(0, std::memcmp(data + i * row.expected.size(), row.expected.data(), row.expected.size()))
          << row.type()->name << " item " << i;
  }
}

TEST(NdVision_ArrayFill, Array2FillsEveryRow) {
  Owned array;
  ASSERT_EQ(zArray2_Construct(&array.handle, z16s_Type(), 3, 4, nullptr), zOK);
  ASSERT_EQ(Nd::Vision::Array2FillMin(array.handle), zOK);
  const auto* data = static_cast<const z16s*>(zArray2_Data(array.handle));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(data[i], -32768) << i;
}

TEST(NdVision_ArrayFill, RefusesMissingHandlesOtherKindsAndUnorderedItems) {
  EXPECT_EQ(Nd::Vision::Array1FillMin(nullptr), zFAIL);
  EXPECT_EQ(Nd::Vision::Array2FillMin(nullptr), zFAIL);
  Owned two;
  ASSERT_EQ(zArray2_Construct(&two.handle, z16s_Type(), 2, 2, nullptr), zOK);
  EXPECT_EQ(Nd::Vision::Array1FillMin(two.handle), zERROR_TYPE);
  Owned points;
  ASSERT_EQ(zArray1_Construct(&points.handle, zPoint16s_Type(), 2, nullptr), zOK);
  EXPECT_EQ(Nd::Vision::Array1FillMin(points.handle), zERROR_UNSUPPORTED);
}

TEST(NdVision_ArrayFill, EmptyArrayIsFilledTrivially) {
  Owned array;
  ASSERT_EQ(zArray1_Construct(&array.handle, z16s_Type(), 0, nullptr), zOK);
  EXPECT_EQ(Nd::Vision::Array1FillMin(array.handle), zOK);
}

} // namespace
