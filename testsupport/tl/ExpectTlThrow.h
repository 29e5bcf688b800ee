// Assertions on Tl::Exception: its status and a part of its text.
#pragma once
#include <exception>
#include <optional>
#include <utility>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <Tl/Exception.h>

namespace Tl::Testing {

// Runs `f` and answers the Tl::Exception it threw; empty when it threw none. Other exceptions pass.
template <class F> std::optional<Tl::Exception> CatchTlException(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const Tl::Exception& e) {
    return e;
  }
  return std::nullopt;
}

} // namespace Tl::Testing

// Expects `statement` to throw Tl::Exception with `status` and a text holding `textPart`.
#define EXPECT_TL_THROW(statement, status, textPart)                                                  \
  do {                                                                                               \
    bool tlThrown_ = false;                                                                          \
    try {                                                                                            \
      statement;                                                                                     \
    } catch (const ::Tl::Exception& tlError_) {                                                      \
      tlThrown_ = true;                                                                              \
      EXPECT_EQ(tlError_.Status(), (status)) << tlError_.what();                                     \
      EXPECT_THAT(tlError_.Text(), ::testing::HasSubstr(textPart)) << tlError_.what();               \
    } catch (const std::exception& tlOther_) {                                                       \
      tlThrown_ = true;                                                                              \
      ADD_FAILURE() << #statement " threw another exception: " << tlOther_.what();                   \
    } catch (...) {                                                                                  \
      tlThrown_ = true;                                                                              \
      ADD_FAILURE() << #statement " threw something that is not an exception";                      \
    }                                                                                                \
    if (!tlThrown_) ADD_FAILURE() << #statement " threw nothing; expected Tl::Exception " << (status); \
  } while (0)
