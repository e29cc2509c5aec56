// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-or-nothing file writes: what the target holds after a commit, after
// a write that was never committed, through a link, and its permissions.
#include "platform/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "support/files.h"

namespace fs = std::filesystem;
using platform::ReplacingFile;

namespace {

// What the file holds, "<none>" when there is no file.
std::string Read(const fs::path& p) { return fs::exists(p) ? testkit::ReadFile(p.string()) : "<none>"; }

void Write(const fs::path& p, const std::string& bytes) { testkit::WriteFile(p.string(), bytes); }

// One row is one life of a target: what it holds first, how it is opened, whether the write of
// "new" is committed, and what it must hold once the writer is gone.
struct ReplaceCase {
  const char* what;
  const char* before;   // nullptr: no file
  ReplacingFile::Mode mode;
  bool commit;
  const char* after;   // "<none>": no file
};
// Lets SCOPED_TRACE print a row by its description.
std::ostream& operator<<(std::ostream& os, const ReplaceCase& c) { return os << c.what; }

TEST(ReplacingFile, TheTargetChangesOnlyAtACommitAndNothingIsLeftBeside) {
  const ReplaceCase cases[] = {
      {"replaced", "old bytes", ReplacingFile::Mode::Replace, true, "new"},
      {"appended to", "old bytes", ReplacingFile::Mode::Append, true, "old bytesnew"},
      {"appended to a file not there", nullptr, ReplacingFile::Mode::Append, true, "new"},
      {"made", nullptr, ReplacingFile::Mode::Replace, true, "new"},
      {"replacement not committed", "old bytes", ReplacingFile::Mode::Replace, false, "old bytes"},
      {"append not committed", "old bytes", ReplacingFile::Mode::Append, false, "old bytes"},
      {"new file not committed", nullptr, ReplacingFile::Mode::Replace, false, "<none>"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c);
    // A folder for each case, so that the count of entries at the end concerns this case alone.
    testkit::ScratchFolder folder;
    const fs::path target = folder.Path() / "data.icn";
    if (c.before != nullptr) Write(target, c.before);
    {
      // The inner block ends the writer's life before the folder is looked at. Without a commit it
      // is the destructor that has to drop the unfinished data.
      ReplacingFile f(target.string(), c.mode);
      ASSERT_TRUE(f.ok()) << f.error();
      ASSERT_TRUE(f.write("new", 3));
      // The new bytes gather elsewhere until the commit. This holds for appending too, where the
      // target must not show "old bytesnew" early.
      EXPECT_EQ(Read(target), c.before != nullptr ? c.before : "<none>") << "untouched while it is written";
      if (c.commit) {
        EXPECT_TRUE(f.commit()) << f.error();
      }
    }
    EXPECT_EQ(Read(target), c.after);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.Path())) ++entries;
    // The target is the one entry allowed: 1 where a file is expected, 0 where none is. A
    // temporary file left behind would add one.
    EXPECT_EQ(entries, std::string(c.after) == "<none>" ? 0u : 1u) << "no temporary file stays behind";
  }
}

TEST(ReplacingFile, ALinkIsWrittenThroughAndTheFileKeepsItsPermissions) {
  testkit::ScratchFolder folder;
  const fs::path real = folder.Path() / "real.icn", link = folder.Path() / "link.icn";
  Write(real, "old");
  // Under a umask of 022 a new file would get 0644, so finding 0640 afterwards shows that the mode
  // was carried over from the old file.
  chmod(real.c_str(), 0640);
  fs::create_symlink(real, link);
  // Opened by the link's name: the old bytes have to be read through it, and the commit has to
  // replace the file it points to. Replacing the name that was given would turn the link into a
  // plain file and leave real.icn at "old".
  ReplacingFile f(link.string(), ReplacingFile::Mode::Append);
  ASSERT_TRUE(f.write("+", 1));
  ASSERT_TRUE(f.commit()) << f.error();
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(Read(real), "old+");
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  // Masks off the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ReplacingFile, AFolderThatIsNotThereIsReportedWithThePath) {
  testkit::ScratchFolder folder;
  const std::string path = (folder.Path() / "no" / "x.icn").string();
  // The constructor does not throw: a failure to open is kept in the object, and write and commit
  // then return false. The error read after both of them still gives the first reason, with its
  // errno value.
  ReplacingFile f(path);
  EXPECT_FALSE(f.ok());
  EXPECT_FALSE(f.write("x", 1));
  EXPECT_FALSE(f.commit());
  EXPECT_EQ(f.error(), "cannot write " + path + ": No such file or directory");
  EXPECT_EQ(f.error_number(), ENOENT);
}

// A new file is made only where nothing is: not over a file, not through a
// link (to a file or to nowhere), so that a name planted beforehand is
// never written through. What was there stays as it was.
TEST(ReplacingFile, ANewFileIsMadeOnlyWhereNothingIs) {
  struct PlantCase {
    const char* what;
    std::function<void(const fs::path& at, const fs::path& victim)> plant;   // nullptr: nothing there
  };
  const PlantCase cases[] = {
      {"nothing there", nullptr},
      {"a file", [](const fs::path& at, const fs::path&) { Write(at, "a file"); }},
      {"a link to a file", [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
      {"a link to nowhere",
       [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim.string() + ".new", at); }},
  };
  for (const PlantCase& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::ScratchFolder folder;
    const fs::path at = folder.Path() / "c.png.tmp-1234", victim = folder.Path() / "victim";
    Write(victim, "someone's");
    // An empty function tests as false, and that marks the case where the creation must succeed.
    if (c.plant) c.plant(at, victim);
    const int fd = platform::create_new_file(at.string());
    if (c.plant) {
      EXPECT_EQ(fd, -1);
      // errno is read before the file checks below, whose own system calls could change it.
      EXPECT_EQ(errno, EEXIST);
    } else {
      ASSERT_GE(fd, 0) << std::strerror(errno);
      EXPECT_EQ(::write(fd, "x", 1), 1);
      struct stat st {};
      ASSERT_EQ(fstat(fd, &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "private until it is whole";
      ::close(fd);
    }
    EXPECT_EQ(Read(victim), "someone's");
    EXPECT_FALSE(fs::exists(victim.string() + ".new")) << "made through a link to nowhere";
  }
}

// Temporary files lie beside their target, named after it, each under a
// name of its own; the finished file gets 0666 less the umask.
TEST(ReplacingFile, TemporaryNamesAreFreshBesideTheTargetAndTheModeComesFromTheUmask) {
  testkit::ScratchFolder folder;
  const std::string near = (folder.Path() / "out.png").string();
  std::string first, second;
  // Each call returns an open descriptor, which the caller closes, and puts the chosen name in its
  // second argument. The first file still exists when the second is made, so the same name could
  // not serve twice.
  const int a = platform::create_temporary(near, first), b = platform::create_temporary(near, second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ::close(a);
  ::close(b);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    // A search from the end limited to position 0 is a test for a prefix: the name has to begin
    // with the target's full path and a dot, which also puts it in the same folder.
    EXPECT_EQ(name.rfind(near + ".", 0), 0u) << name;
    EXPECT_GE(name.size(), near.size() + 1 + 12) << "an ending too short to be unguessable: " << name;
  }
  // The three masks give 0644, 0600 and 0664.
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
    // The umask belongs to the whole process, so the old value is kept and put back after the
    // commit.
    const mode_t before = umask(mask);
    // Each mask gets a name not used before. A target that already exists would keep its own
    // permissions, and the mask would not show.
    const fs::path target = folder.Path() / ("new-" + std::to_string(mask));
    {
      ReplacingFile f(target.string());
      ASSERT_TRUE(f.write("x", 1));
      ASSERT_TRUE(f.commit()) << f.error();
    }
    umask(before);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
  }
}

}   // namespace
