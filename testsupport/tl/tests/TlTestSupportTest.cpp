// The helpers must fail a test when the exception is wrong, missing or of another kind.
#include <stdexcept>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

namespace {

void ThrowParameter() { TL_THROW_TEXT(zERROR_PARAMETER, "Tl::Test::Throw", "Value out of range."); }

} // namespace

TEST(TlTestSupport_ExpectTlThrow, PassesOnTheRightStatusAndText) {
  EXPECT_TL_THROW(ThrowParameter(), zERROR_PARAMETER, "out of range");
}

TEST(TlTestSupport_ExpectTlThrow, FailsOnEveryWrongOutcome) {
  EXPECT_NONFATAL_FAILURE(EXPECT_TL_THROW(ThrowParameter(), zERROR_IO, "out of range"), "-994");
  EXPECT_NONFATAL_FAILURE(EXPECT_TL_THROW(ThrowParameter(), zERROR_PARAMETER, "in range"), "in range");
  EXPECT_NONFATAL_FAILURE(EXPECT_TL_THROW((void)0, zERROR_PARAMETER, ""), "threw nothing");
  EXPECT_NONFATAL_FAILURE(EXPECT_TL_THROW(throw std::runtime_error("boom"), zERROR_PARAMETER, ""),
                          "threw another exception: boom");
  EXPECT_NONFATAL_FAILURE(EXPECT_TL_THROW(throw 5, zERROR_PARAMETER, ""), "not an exception");
}

TEST(TlTestSupport_CatchTlException, AnswersTheExceptionOrNothing) {
  const auto caught = Tl::Testing::CatchTlException(ThrowParameter);
  ASSERT_TRUE(caught.has_value());
  EXPECT_EQ(caught->Origin(), "Tl::Test::Throw");
  EXPECT_FALSE(Tl::Testing::CatchTlException([] {}).has_value());
  EXPECT_THROW(Tl::Testing::CatchTlException([] { throw std::logic_error("other"); }), std::logic_error);
}
