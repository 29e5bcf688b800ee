/*
 * Tests TlZykUtils_GetDefaultDestination, which maps a platform name and a file name to a
 * destination path or throws Tl::Exception. They also check the order of the three controller
 * model lists.
 */
#include <Controllers.h>
#include <Tl/Exception.h>
#include <gtest/gtest.h>

namespace {

// A refusal throws with a status, a text and the function's name as origin. "win" gives zFAIL with
// a message. Any other unknown name, including one that only starts with a known one, gives
// zERROR_UNAVAILABLE with an empty text.
TEST(TlZykUtil_Controllers, DefaultDestinations) {
  struct Case {
    const char* platform;
    const char* destination; // null: refused
    zStatus status;
    const char* text;
  } cases[] = {
      {"tlmax", "/app_main/lib/linux_arm64/libA.so", zOK, ""},
      {"linux_arm64", "/user/libA.so", zOK, ""},
      {"linux_arm7", "/user/libA.so", zOK, ""},
      {"win", nullptr, zFAIL, "Default Destination for Windows Platform is Not Supported"},
      {"linux_arm7_extra", nullptr, zERROR_UNAVAILABLE, ""},
      {"", nullptr, zERROR_UNAVAILABLE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    try {
      const std::string destination = TlZykUtil::TlZykUtils_GetDefaultDestination(c.platform, "libA.so");
      EXPECT_NE(c.destination, nullptr) << destination;
      if (c.destination) {
        EXPECT_EQ(destination, c.destination);
      }
    } catch (const Tl::Exception& e) {
      EXPECT_EQ(c.destination, nullptr);
      EXPECT_EQ(e.Status(), c.status);
      EXPECT_EQ(e.Text(), c.text);
      EXPECT_EQ(e.Origin(), "TlZykUtils_GetDefaultDestination");
    }
  }
  // A name that does not fit the destination's 512 characters is refused, not cut.
  EXPECT_THROW(TlZykUtil::TlZykUtils_GetDefaultDestination("linux_arm7", std::string(506, 'n')), Tl::Exception);
  // "/user/" is 6 characters, so a 505-character name gives 511. A 506-character name would give
  // 512, and it is refused above.
  EXPECT_EQ(TlZykUtil::TlZykUtils_GetDefaultDestination("linux_arm7", std::string(505, 'n')).size(), 511u);
}

TEST(TlZykUtil_Controllers, ModelsInSearchOrder) {
  EXPECT_EQ(TlZykUtil::Arm7SensorControllers(), (TlZykUtil::ControllerList{"Vaskel", "Orimb", "Orimb-Lite"}));
  EXPECT_EQ(TlZykUtil::Arm64TlMaxControllers(),
            (TlZykUtil::ControllerList{"Pavo T2", "Pavo NX", "Lumen NX", "Lumen AX"}));
  EXPECT_EQ(TlZykUtil::Arm64SensorControllers(), (TlZykUtil::ControllerList{"Tessor", "Quennet"}));
}

} // namespace
