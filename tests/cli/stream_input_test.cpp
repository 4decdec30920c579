// A song given as a FIFO: its bytes come once, and the tool must read them once, finish, and
// give what it gives for the file itself.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

TEST(StreamInput, AFifoIsReadOnceAndTheToolFinishes) {
  test::TTempDir dir;
  fs::create_directory(dir.path() / "tmp");
  const std::string env = "env TMPDIR=" + dir.File("tmp") + " ";
  for (const char* name :
       {"old-hundredth.qlc", "old-hundredth-compressed.qlc", "old-hundredth.mid"}) {
    const std::string song = std::string(QL_EXAMPLES_DIR) + "/" + name;
    const test::TRun direct =
        test::RunShell(env + QLPLAYER_CLI + " events " + song, dir.File("err.txt"));
    ASSERT_EQ(direct.Exit, 0) << name << "\n" << direct.Err;
    // Named without its extension too: the kind then comes from the bytes alone.
    for (const std::string& fifo : {dir.File(std::string("fifo-") + name), dir.File("fifo")}) {
      fs::remove(fifo);
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      // The writer goes as soon as it has written; a second open of the FIFO would wait for
      // ever, which the time limit turns into a failure.
      const test::TRun piped = test::RunShell("(cat " + song + " >" + fifo + " &); " + env +
                                                  "timeout 20 " + QLPLAYER_CLI + " events " + fifo,
                                              dir.File("err.txt"));
      EXPECT_EQ(piped.Exit, 0) << fifo << "\n" << piped.Err;
      EXPECT_EQ(piped.Out, direct.Out) << fifo;
      EXPECT_TRUE(fs::is_empty(dir.path() / "tmp")) << "the copy stays behind";
    }
  }
}

}  // namespace
}  // namespace ql
