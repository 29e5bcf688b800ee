// A fresh temporary folder set as ZAPI_DRIVE_ROOT while it lives, so that drive-letter paths ("C:/...")
// land inside it. The destructor restores the previous value and removes the folder with its contents.
// Windows has real drives, which paths name as they stand: there the destructor removes instead the
// top folders of the drive paths given to Native() that were not there when it was made.
#pragma once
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
  std::set<std::string> existing_;      // Windows: the top folders of drive C: at the start
  mutable std::set<std::string> named_; // Windows: top folders of the drive paths given to Native()
};

} // namespace zApiTest
