// A fresh temporary folder (ZykTest::MakeTempFolder: named in several scripts) set as ZAPI_DRIVE_ROOT
// while it lives, so that drive-letter paths ("C:/...") land inside it. The destructor restores the
// previous value and removes the folder with its contents.
// Windows has real drives, which paths name as they stand: there the destructor removes instead what
// was made at the top of drive C: while it lived, and test programs running at once take turns, one
// drive root alive at a time on the machine.
#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace zApiTest {

class TempDriveRoot {
public:
  TempDriveRoot(); // throws std::runtime_error when the folder cannot be made
  ~TempDriveRoot();
  TempDriveRoot(const TempDriveRoot&) = delete;
  TempDriveRoot& operator=(const TempDriveRoot&) = delete;

  const std::string& Root() const { return root_; }
  // Where a platform path lands on this machine, e.g. Native("C:/a.txt") == Root() + "/C/a.txt".
  std::string Native(const std::string& platformPath) const;

private:
  std::string root_;
  std::optional<std::string> previous_;
  std::set<std::string> existing_;      // Windows: what drive C: held at the start
  std::shared_ptr<void> turn_;          // Windows: the machine-wide lock held while it lives
};

} // namespace zApiTest
