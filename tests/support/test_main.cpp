// The main of every unit-test program: the whole program runs with a
// temporary folder of its own as TMPDIR, so that whatever lies in the
// machine's temporary folder (a rescue file of an unnamed document, say)
// changes no result, and what a test leaves there goes when the program ends.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TempDir tmp;
    // Others may pass through, as through /tmp. Whether they reach it at all
    // depends on the TMPDIR given (a private one shuts them out): checks run
    // as an ordinary user make their folders with TempDirForOrdinaryUser.
    ::chmod(tmp.path().c_str(), 0755);
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    return RUN_ALL_TESTS();
}
