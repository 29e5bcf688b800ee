// Reading manifests into package rows: the order the walk needs, and what each element gives.
#include <gtest/gtest.h>

#include "Manifest.h"

namespace {

using namespace TlAddOn;

const ManifestContext kPackage{"/pkgs/Measure.tar", "FW File"};
const ManifestContext kSource{"/fw/14.2.3-base.dat", "FW File"};

TEST(TlAddOn_Manifest, PackageRowWithFilesAndDependencies) {
  // Each File element makes one record, read from its attributes in whatever order they appear.
  // Type "ZykApp" gives external 0, "ExtLib" gives external 1, and the backslash in a Source is
  // kept as written.
  const ManifestRead read = ParseManifest(
      "<ZykAppPackage><BeVersion>14.2</BeVersion><ZykApp name=\"Measure\">"
      "<Platform name=\"linux_arm7\">"
      "<File type=\"ZykApp\" version=\"1.0\"><Source>lib/libM.so</Source><Destination>/usr/lib</Destination></File>"
      "<File version=\"2.1\" type=\"ExtLib\"><Source>lib\\libcv.so</Source><Destination/></File>"
      "</Platform></ZykApp></ZykAppPackage>",
      ManifestKind::Package, kPackage);
  // Across these tests the result codes are: 0 for a good read, 1 or 2 for a missing file
  // depending on the kind, 3 for text that is not XML, and 4 for an element before the ZykApp it
  // needs.
  ASSERT_EQ(read.result, 0);
  ASSERT_EQ(read.rows.size(), 1u);
  const MyData& row = read.rows[0];
  EXPECT_EQ(row.toolName, "Measure");
  EXPECT_EQ(row.version, "14.2");
  EXPECT_EQ(row.platform, "linux_arm7");
  EXPECT_EQ(row.sourceLabel, "Measure.tar");
  EXPECT_EQ(row.packagePath, "/pkgs/Measure.tar");
  EXPECT_EQ(row.installed, 0);
  ASSERT_EQ(row.files.size(), 2u);
  EXPECT_EQ(row.files[0].type, "ZykApp");
  EXPECT_EQ(row.files[0].external, 0);
  EXPECT_EQ(row.files[0].version, "1.0");
  EXPECT_EQ(row.files[0].source, "lib/libM.so");
  EXPECT_EQ(row.files[0].destination, "/usr/lib");
  // The version written before the type still belongs to its own File's record.
  EXPECT_EQ(row.files[1].type, "ExtLib");
  EXPECT_EQ(row.files[1].external, 1);
  EXPECT_EQ(row.files[1].version, "2.1");
  EXPECT_EQ(row.files[1].source, "lib\\libcv.so");
  // Only the Source kind fills firmwareVersion, from its BeVersion, as
  // SourceRowsAndFirmwareVersion checks.
  EXPECT_FALSE(read.firmwareVersion);
}

// File, Platform or Destination before any ZykApp is refused with 4 and no rows. A BeVersion
// applies only to the ZykApp elements after it.
TEST(TlAddOn_Manifest, OrderRules) {
  struct Case {
    const char* what;
    std::string xml;
    int result;
    size_t rows;
    std::string version; // of the first row
  } cases[] = {
      {"BeVersion after ZykApp is not the row's", "<P><ZykApp name=\"A\"/><BeVersion>1.2</BeVersion></P>", 0, 1, ""},
      {"each row takes the last BeVersion before it",
       "<P><BeVersion>1.2</BeVersion><ZykApp name=\"A\"/><BeVersion>3.4</BeVersion><ZykApp name=\"B\"/></P>", 0, 2, "1.2"},
      {"File before any ZykApp", "<P><BeVersion>1</BeVersion><File type=\"ZykApp\"/><ZykApp name=\"A\"/></P>", 4, 0, ""},
      {"Platform before any ZykApp", "<P><Platform name=\"win\"/><ZykApp name=\"A\"/></P>", 4, 0, ""},
      {"Source under File before any record", "<P><ZykApp name=\"A\"/><X><Source>s</Source></X><File><Source>t</Source></File></P>", 0, 1, ""},
      {"Destination before any ZykApp", "<P><File><Destination>d</Destination></File></P>", 4, 0, ""},
      {"a File without type still has its record", "<P><ZykApp name=\"A\"><File version=\"2\"><Source>s</Source></File></ZykApp></P>", 0, 1, ""},
      {"not XML", "<P><ZykApp name=\"A\">", 3, 0, ""},
  };
  // Version is compared only when a row exists, because the refused and malformed cases yield
  // none.
  for (const Case& c : cases) {
    const ManifestRead read = ParseManifest(c.xml, ManifestKind::Package, kPackage);
    EXPECT_EQ(read.result, c.result) << c.what;
    EXPECT_EQ(read.rows.size(), c.rows) << c.what;
    if (!read.rows.empty()) {
      EXPECT_EQ(read.rows[0].version, c.version) << c.what;
    }
  }
  // cases[6] is parsed again to show that a File without a type attribute still keeps its version
  // and Source.
  const ManifestRead untyped = ParseManifest(cases[6].xml, ManifestKind::Package, kPackage);
  ASSERT_EQ(untyped.rows.at(0).files.size(), 1u);
  EXPECT_EQ(untyped.rows[0].files[0].version, "2");
  EXPECT_EQ(untyped.rows[0].files[0].source, "s");
}

// In the Source kind every row shares the one BeVersion, is marked installed 1 and takes the
// context's label. A Platform given as text leaves platform empty.
TEST(TlAddOn_Manifest, SourceRowsAndFirmwareVersion) {
  const ManifestRead read = ParseManifest(
      "<ZykAppPackage><BeVersion>14.2.3</BeVersion><Platform>linux_arm7</Platform>"
      "<ZykApp name=\"Sort\"><File type=\"ZykApp\"><Source>libSort.so</Source><Destination>/a</Destination></File></ZykApp>"
      "<ZykApp name=\"Ocr\"/></ZykAppPackage>",
      ManifestKind::Source, kSource);
  ASSERT_EQ(read.result, 0);
  ASSERT_EQ(read.rows.size(), 2u);
  // Dereferenced directly, because the Source kind is expected to have set firmwareVersion
  // whenever result is 0.
  EXPECT_EQ(*read.firmwareVersion, "14.2.3");
  for (const MyData& row : read.rows) {
    EXPECT_EQ(row.installed, 1);
    EXPECT_EQ(row.sourceLabel, "FW File");
    EXPECT_EQ(row.version, "14.2.3");
    EXPECT_EQ(row.platform, ""); // the unified manifest's Platform has no name attribute
  }
  // Only "Sort" has a File; "Ocr" gives a row with no files.
  EXPECT_EQ(read.rows[0].files.size(), 1u);
}

// A path ending in ".tar", in any case, gives installed 0 and its file name as the label. Anything
// else, such as "Tool.tar.gz" or "tarball", falls back to the context's label with installed 1.
// Paths split on both '/' and '\'.
TEST(TlAddOn_Manifest, SourceLabelFromThePackagePath) {
  struct Case {
    std::string path;
    int32_t installed;
    std::string label;
  } cases[] = {
      {"/a/b/Tool.tar", 0, "Tool.tar"},
      {"/a/b/Tool.TAR", 0, "Tool.TAR"},
      {"C:\\pkgs\\Tool.tar", 0, "Tool.tar"},
      {"/a/b/Tool.tar.gz", 1, "TlAccelerator"},
      {"/a/tarball", 1, "TlAccelerator"},
  };
  for (const Case& c : cases) {
    const ManifestRead read = ParseManifest("<P><ZykApp name=\"T\"/></P>", ManifestKind::Package, {c.path, "TlAccelerator"});
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].installed, c.installed) << c.path;
    EXPECT_EQ(read.rows[0].sourceLabel, c.label) << c.path;
  }
}

// A missing file gives 1 for the Source kind and 2 for the Package kind. A folder path counts as
// missing.
TEST(TlAddOn_Manifest, MissingFileCodesByKind) {
  EXPECT_EQ(LoadXmlFile("/nonexistent/uniMani.xml", ManifestKind::Source, kSource).result, 1);
  EXPECT_EQ(LoadXmlFile("/nonexistent/x_TempTlPkg.xml", ManifestKind::Package, kPackage).result, 2);
  EXPECT_EQ(LoadXmlFile("/", ManifestKind::Package, kPackage).result, 2); // a folder is no file
}

// The text inside 200000 nested d elements is still read as the Source. A walk that recursed once
// per level could run out of stack at this depth.
TEST(TlAddOn_Manifest, DeepDocumentIsWalkedWithoutRecursion) {
  std::string xml = "<P><ZykApp name=\"A\"><File type=\"ExtLib\"><Source>";
  for (int i = 0; i < 200000; ++i) xml += "<d>";
  xml += "deep";
  for (int i = 0; i < 200000; ++i) xml += "</d>";
  xml += "</Source></File></ZykApp></P>";
  const ManifestRead read = ParseManifest(xml, ManifestKind::Package, kPackage);
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(read.rows.at(0).files.at(0).source, "deep");
}

} // namespace
