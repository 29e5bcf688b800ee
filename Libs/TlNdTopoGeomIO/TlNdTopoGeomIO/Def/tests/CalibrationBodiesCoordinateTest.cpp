// TgIoCalibrationBodies::Coordinate: the placement record both ways and the angle labels by mode.
#include <cstring>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlNdTopoGeomIO/Def/CalibrationBodies.h>
#include "DefTestSupport.h"

using TgIoCalibrationBodies::Coordinate;
using TgIoTest::OptionTexts;
using TgIoTest::OptionValues;

namespace {

// Gathers the three angle titles in A, B, C order so that one comparison checks a whole mode
// against kStandard or kEuler.
std::vector<std::string> AngleTitles(const Coordinate& c) { return {c.cmmA.Title(), c.cmmB.Title(), c.cmmC.Title()}; }

// The steps below expect these titles for modes 0 and 14, and also for 7, which is not one of
// cmmMode's options.
const std::vector<std::string> kStandard = {"Tilt Angle", "Direction Angle", "Rotation Angle"};
// The steps below expect these titles for modes 1 and 2, and also for 3, which is not one of
// cmmMode's options.
const std::vector<std::string> kEuler = {"X Angle", "Y Angle", "Z Angle"};

} // namespace

TEST(TgIo_BodyCoordinate, ANewCoordinateIsModeZeroWithItsMembers) {
  Coordinate c;
  std::vector<std::string> members;
  for (const auto* m : c.Members()) members.push_back(m->Key() + "|" + m->Title() + "|" + m->Units());
  // Members come in registration order: the mode with empty units, the centre in mm, then the
  // three angles in degrees.
  EXPECT_EQ(members, (std::vector<std::string>{"cmmMode|Transform Mode|", "cmmX|Center X|mm", "cmmY|Center Y|mm",
                                               "cmmZ|Center Z|mm", "cmmA|Tilt Angle|deg", "cmmB|Direction Angle|deg",
                                               "cmmC|Rotation Angle|deg"}));
  for (const auto* m : c.Members()) EXPECT_TRUE(m->VisibilityEnabled()) << m->Key();
  EXPECT_EQ(c.cmmMode.Get(), 0);
  // The options are not kept in numeric order: 14, the reverse mode, sits between 0 and 1. So this
  // list gives the shown order, not a sorted one.
  EXPECT_EQ(OptionValues(c.cmmMode), (std::vector<int64_t>{0, 14, 1, 2}));
  EXPECT_EQ(OptionTexts(c.cmmMode),
            (std::vector<std::string>{"Standard Angles ABC", "Reverse Angles CAB", "Euler Angles ZYX", "Euler Angles XYZ"}));
  // The 56 bytes are six doubles (48 bytes), the mode at offset 48 and a four-byte field at 52
  // that the coordinate neither reads nor writes.
  EXPECT_EQ(sizeof(BodyCoordRecord), 56u);
}

TEST(TgIo_BodyCoordinate, GetThenSetGivesTheRecordBackWithTheCallersPadding) {
  // The eighth initializer fills the trailing four bytes at offset 52, which the round trip below
  // must leave untouched.
  BodyCoordRecord in{1.5, -2.25, 3.125, 10, 20, 30, 14, 0x11223344};
  Coordinate c;
  c.GetParamAttrs(in);
  EXPECT_EQ(c.cmmMode.Get(), 14);
  EXPECT_EQ(c.cmmX.Get(), 1.5);
  EXPECT_EQ(c.cmmY.Get(), -2.25);
  EXPECT_EQ(c.cmmC.Get(), 30);
  BodyCoordRecord out{};
  // Filling the output with 0x7E shows which bytes the set leaves alone. Only the four at offset
  // 52 should still read 0x7E7E7E7E afterwards.
  std::memset(&out, 0x7E, sizeof out);
  c.SetParamAttrs(out);
  EXPECT_EQ(out.X, in.X);
  EXPECT_EQ(out.B, in.B);
  EXPECT_EQ(out.mode, 14);
  int32_t padding = 0;
  std::memcpy(&padding, reinterpret_cast<const char*>(&out) + 52, 4);
  EXPECT_EQ(padding, 0x7E7E7E7E) << "the padding stays as the caller gave it";
  // A mode that is no option is taken as it comes.
  in.mode = 3;
  c.GetParamAttrs(in);
  EXPECT_EQ(c.cmmMode.Get(), 3);
}

TEST(TgIo_BodyCoordinate, AngleLabelsFollowTheTransformMode) {
  struct Step {
    int mode;
    std::vector<std::string> titles;
  } steps[] = {{1, kEuler}, {0, kStandard}, {2, kEuler}, {3, kEuler}, {14, kStandard}, {7, kStandard}, {1, kEuler}};
  Coordinate c;
  for (const Step& s : steps) {
    c.cmmMode = s.mode;
    // The titles are checked only after UpdateParamAttrs, the call in which the mode is turned
    // into labels.
    c.UpdateParamAttrs();
    EXPECT_EQ(AngleTitles(c), s.titles) << s.mode;
  }
}

TEST(TgIo_BodyCoordinate, RelabellingKeepsEverythingElseOfTheAngles) {
  // The catalogue translates "X Angle" in the "nd" domain. The relabel for mode 2 should therefore
  // produce "Winkel X", which shows that new titles go through the catalogue.
  Tl::Testing::CatalogueFiller catalogue;
  catalogue.Add("nd", "X Angle", "Winkel X");
  Tl::Params::Group owner("owner");
  Coordinate c;
  owner.AddMember(c, "coord", "Coordinate");
  c.cmmA = 12.5;
  c.cmmC = 3.0;
  // Clears the changed flags after the start values, so only the later edits count as changes.
  c.ResetChanged();
  c.cmmC = 0.0; // changed back to its start value: still a change
  c.cmmB.AddVisibility(Tl::Params::HIDDEN);
  c.cmmA.SetReadOnly(true);
  c.cmmMode = 2;
  // After the relabel, each angle must keep everything except its title: cmmA its value, clean
  // flag and read-only state, cmmB its units and hidden state, and cmmC its changed flag.
  c.UpdateParamAttrs();
  EXPECT_EQ(c.cmmA.Title(), "Winkel X");
  EXPECT_EQ(c.cmmA.Get(), 12.5);
  EXPECT_FALSE(c.cmmA.Changed());
  EXPECT_TRUE(c.cmmA.ReadOnly());
  EXPECT_EQ(c.cmmB.Units(), "deg");
  EXPECT_FALSE(c.cmmB.IsShown());
  EXPECT_TRUE(c.cmmC.Changed());
  EXPECT_EQ(c.cmmC.Get(), 0.0);
  std::vector<std::string> order;
  // Sort orders stay 100 apart in registration order after the relabel.
  for (const auto* m : c.Members()) order.push_back(m->Key() + "@" + std::to_string(m->SortOrder()));
  EXPECT_EQ(order, (std::vector<std::string>{"cmmMode@100", "cmmX@200", "cmmY@300", "cmmZ@400", "cmmA@500", "cmmB@600",
                                             "cmmC@700"}));
  // A path is made of the key given to AddMember followed by the member's own key.
  EXPECT_EQ(owner.FindPath("coord/cmmA"), &c.cmmA);
  std::vector<std::string> changed;
  owner.RetrieveChangedParameters(changed);
  // Only cmmMode (0 to 2) and cmmC are reported. cmmA was set before ResetChanged, and neither the
  // relabel nor hiding cmmB counts as a change.
  EXPECT_EQ(changed, (std::vector<std::string>{"coord/cmmMode", "coord/cmmC"}));
}
