// The "Surface" output's kept messages: one is filled again only once nobody else holds it and only
// for its own shape, so a surface the host still holds can never be overwritten by the next one.
#include "SurfaceMessagePool.h"

#include <gtest/gtest.h>
#include <TlVision/TlVision.h>
#include <zApi/zObject.h>
#include <zApi/zType.h>

namespace {

using Nd::Tools::SurfaceMessagePool;

constexpr const char* kOrigin = "test";

TEST(ProfileSort_SurfaceMessagePool, ReusesOnlyWhatTheHostLetGoOfAndOfTheSameShape) {
  SurfaceMessagePool pool;
  const zObject first = pool.Take(4, 3, true, nullptr, kOrigin);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TvSurfaceMsg_Length(first), 4u);
  EXPECT_EQ(TvSurfaceMsg_Width(first), 3u);
  EXPECT_TRUE(TvSurfaceMsg_HasIntensity(first));
  EXPECT_EQ(TvSurfaceMsg_PointType(first), z16s_Type());
  EXPECT_EQ(pool.Take(4, 3, true, nullptr, kOrigin), first); // nobody took it

  Tl::Object held = Tl::Object::Share(first); // the host keeps the surface
  const zObject second = pool.Take(4, 3, true, nullptr, kOrigin);
  EXPECT_NE(second, first);
  Tl::Object alsoHeld = Tl::Object::Share(second);
  // Both kept ones are held: a third is made and the host's references keep the others alive.
  const zObject third = pool.Take(4, 3, true, nullptr, kOrigin);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(zObject_RefCount(held.Get()) + zObject_RefCount(alsoHeld.Get()), 3); // one of them left the pool

  const struct {
    size_t rows, cols;
    bool intensity;
  } others[] = {{5, 3, true}, {4, 2, true}, {4, 3, false}};
  for (const auto& shape : others) {
    const zObject msg = pool.Take(shape.rows, shape.cols, shape.intensity, nullptr, kOrigin);
    EXPECT_EQ(TvSurfaceMsg_Length(msg), shape.rows);
    EXPECT_EQ(TvSurfaceMsg_Width(msg), shape.cols);
    EXPECT_EQ(TvSurfaceMsg_HasIntensity(msg) != 0, shape.intensity);
  }
}

TEST(ProfileSort_SurfaceMessagePool, AMessageLetGoOfComesBack) {
  SurfaceMessagePool pool;
  Tl::Object host = Tl::Object::Share(pool.Take(2, 2, false, nullptr, kOrigin));
  const zObject other = pool.Take(2, 2, false, nullptr, kOrigin);
  const zObject released = host.Get();
  host = Tl::Object();
  // Either free one may come back; what matters is that no new one is made while one is free.
  const zObject again = pool.Take(2, 2, false, nullptr, kOrigin);
  EXPECT_TRUE(again == released || again == other);
}

// A tool downstream may send the surface's arrays on in a message of its own and let the surface go:
// while it holds them, they are not filled again.
TEST(ProfileSort_SurfaceMessagePool, ArraysHeldElsewhereKeepTheirMessageOut) {
  for (const bool intensity : {false, true}) {
    SurfaceMessagePool pool;
    const zObject first = pool.Take(2, 2, true, nullptr, kOrigin);
    Tl::Object held = Tl::Object::Share(intensity ? TvSurfaceMsg_IntensityArray(first, 0)
                                                  : TvSurfaceMsg_PointsArray(first, 0));
    const zObject second = pool.Take(2, 2, true, nullptr, kOrigin);
    EXPECT_NE(second, first) << (intensity ? "intensities" : "heights");
    held = Tl::Object();
    EXPECT_EQ(pool.Take(2, 2, true, nullptr, kOrigin), first) << "let go of, it comes back";
  }
}

} // namespace
