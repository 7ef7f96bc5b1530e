// Replacing a file through a temporary copy: a fault at any step leaves the old contents and
// no temporary file behind.
#include "platform/FileReplace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "support/ScratchDir.h"

namespace kelvo {
namespace {

// Names the one step a case makes fail; with None every call reaches the system, and each test
// case below uses one of the other five.
enum class TFault { None, Create, WriteHalfway, Sync, Close, Rename };

// Passes every call to the system, except the one that is made to fail.
class TFaultyOps : public TFileOps {
 public:
  explicit TFaultyOps(TFault fault) : fault_(fault) {}
  // A Create fault fails every open, so no temporary file is ever made; the caller sees errno set
  // to EIO by Fail.
  int Open(const char* path, int flags, mode_t mode) override {
    if (fault_ == TFault::Create) return Fail(-1);
    return TFileOps::Open(path, flags, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    // The first call writes half and succeeds; the next one fails.
    if (fault_ != TFault::WriteHalfway) return TFileOps::Write(fd, data, size);
    // Half of the requested size is written and that short count is returned as success, so the
    // 10000-byte payload is unfinished after the first call; the test's answer beginning with
    // "write" needs a later call, which fails with ENOSPC.
    if (writes_++ == 0) return TFileOps::Write(fd, data, size / 2);
    return Fail(-1, ENOSPC);
  }
  int Sync(int fd) override { return fault_ == TFault::Sync ? Fail(-1) : TFileOps::Sync(fd); }
  int Close(int fd) override {
    // The real close runs before the failure is reported, so the descriptor is released and the
    // temporary file exists on disk; the test then checks that it is gone.
    const int closed = TFileOps::Close(fd);
    return fault_ == TFault::Close ? Fail(-1) : closed;
  }
  int Rename(const char* from, const char* to) override {
    return fault_ == TFault::Rename ? Fail(-1) : TFileOps::Rename(from, to);
  }

 private:
  // Sets errno before returning, so the caller reads the error as if the system had reported it;
  // EIO unless a case names another.
  static int Fail(int result, int error = EIO) {
    errno = error;
    return result;
  }
  TFault fault_;
  // Counts Write calls, but only under the WriteHalfway fault.
  int writes_ = 0;
};

TEST(FileReplaceTest, AFaultAtAnyStepKeepsTheOldFileAndRemovesTheTemporary) {
  struct Case {
    TFault fault;
    const char* failure;  // how the answer begins
  } cases[] = {{TFault::Create, "create"},
               {TFault::WriteHalfway, "write"},
               {TFault::Sync, "flush"},
               {TFault::Close, "close"},
               {TFault::Rename, "rename"}};
  for (const Case& c : cases) {
    // A fresh scratch folder per case, so a temporary file left by one fault cannot hide or cause
    // a failure in the next.
    testing::ScratchDir dir;
    const std::string path = dir.Write("card.dat", "old contents");
    const std::string temp = dir.system + "\\card[0].dat";
    TFaultyOps ops(c.fault);
    const std::string answer = ReplaceFileContents(path, temp, std::string(10000, 'n'), ops);
    // rfind with start 0 only finds the text at position 0, so this checks that the answer begins
    // with the failing step's name.
    EXPECT_EQ(answer.rfind(c.failure, 0), 0u) << answer;
    EXPECT_EQ(*ReadFileBytes(path), "old contents") << c.failure;
    EXPECT_FALSE(std::filesystem::exists(dir.HostPath("card[0].dat"))) << c.failure;
  }
}

TEST(FileReplaceTest, ReplacesTheContentsAndKeepsThePermissions) {
  testing::ScratchDir dir;
  const std::string path = dir.Write("card.dat", "old");
  // The mode is set to 0600 first and checked after the replacement, so a new file left with any
  // other mode fails the test.
  ASSERT_EQ(chmod(dir.HostPath("card.dat").c_str(), 0600), 0);
  const std::string temp = dir.system + "\\card[0].dat";
  // Without an ops argument the real system calls are used; an empty answer means success.
  EXPECT_EQ(ReplaceFileContents(path, temp, "new contents"), "");
  EXPECT_EQ(*ReadFileBytes(path), "new contents");
  EXPECT_FALSE(std::filesystem::exists(dir.HostPath("card[0].dat")));
  struct stat st;
  ASSERT_EQ(stat(dir.HostPath("card.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileReplaceTest, AnExistingTemporaryIsNeitherUsedNorRemoved) {
  testing::ScratchDir dir;
  const std::string path = dir.Write("card.dat", "old");
  // The temporary name is already taken by a file that must survive: the call fails and leaves
  // both files unchanged.
  const std::string temp = dir.Write("card[0].dat", "someone else's");
  EXPECT_NE(ReplaceFileContents(path, temp, "new"), "");
  EXPECT_EQ(*ReadFileBytes(path), "old");
  EXPECT_EQ(*ReadFileBytes(temp), "someone else's");
}

}  // namespace
}  // namespace kelvo
