// A test program started by hand, not through CTest, gets the scratch folder CTest gives it, so the
// pictures a failing drawing test writes and the files a test makes never land in the folder the
// program was started from (a checkout's root, say). A folder named in the environment still wins.
#include <cstdlib>

namespace {

const bool gScratchFolderNamed = [] {
    ::setenv("VELDRANE_TEST_TMP", VELDRANE_TEST_TMP_DEFAULT, 0);
    return true;
}();

} // namespace
