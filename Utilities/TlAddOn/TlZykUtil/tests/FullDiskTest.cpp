// The unpacker stopped by a full disk: the failure names the system's reason and the folder it was
// unpacking into, and carries a status of its own. A file size limit (RLIMIT_FSIZE, inherited by the
// programs the run starts) fails the writes as a full disk does.
#include <csignal>
#include <gmock/gmock.h>
#include <sys/resource.h>

#include "InjectorFixture.h"

using namespace InjectorTests;
using ::testing::HasSubstr;

namespace {

// Writes beyond `bytes` fail (EFBIG) for this process and the ones it starts, until the object goes;
// with `killing`, the signal SIGXFSZ ends the program that writes them instead (`ulimit -f` in a shell).
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes, bool killing = false) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Without `killing`, a failed write, not a signal that ends the program.
    previous_ = std::signal(SIGXFSZ, killing ? SIG_DFL : SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  bool Ok() const { return ok_; }

private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
  bool ok_ = false;
};

// A package whose one library (1 MiB) the file size limits below stop, set up to be added: its path.
class TlZykUtil_FullDisk : public TlZykUtil_Program {
protected:
  std::string BigPackageConfigured() {
    const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
    const std::string package =
        Package("big", Manifest("*", "Big", {{"linux_arm7", {{"ZykApp", "lib/libBig.so", "/user/libBig.so", ""}}}}),
                {{"lib/libBig.so", std::string(1 << 20, 'b')}});
    ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fw}, {package}));
    return package;
  }
};

TEST_F(TlZykUtil_FullDisk, TheUnpackersFailureSaysWhyAndWhere) {
  const std::string package = BigPackageConfigured();
  ZykFixtures::RunResult r;
  {
    const FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Ok());
    r = Inject({"--config", "update_config.xml", "--platform", "all"});
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("lib/libBig.so: Write failed: File too large"));
  EXPECT_THAT(r.err, HasSubstr("cannot unpack " + Shown(package) + " into " + Shown(tmp_ + "/TlZykUtil-unpacking-")));
  EXPECT_THAT(r.err, HasSubstr("/1/big: the unpacker failed with exit status 2"));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("status 0 ")));
  EXPECT_TRUE(TempLeftovers().empty());
}

// Killed by the signal the limit sends, the unpacker has no exit status: the signal is said, by its
// number and the system's description.
TEST_F(TlZykUtil_FullDisk, AnUnpackerKilledByASignalSaysWhich) {
  BigPackageConfigured();
  ZykFixtures::RunResult r;
  {
    const FileSizeLimit limit(64 * 1024, true);
    ASSERT_TRUE(limit.Ok());
    r = Inject({"--config", "update_config.xml", "--platform", "all"});
  }
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("/1/big: the unpacker was killed by signal " + std::to_string(SIGXFSZ) +
                               " (File size limit exceeded)"));
  EXPECT_THAT(r.err, HasSubstr("TlZykUtil: Result: killed by signal " + std::to_string(SIGXFSZ) + " ("));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("exit status")));
  EXPECT_TRUE(TempLeftovers().empty());
}

} // namespace
