// The chip page's port probe writes its failed opens to the library log on the UI thread: an
// entry planted in the log's place must neither hold the page in its start nor be written
// through.
#include <gtest/gtest.h>

#include "devlib/osutil.h"
#include "tests/chiptools/page/ChipPageFixture.h"
#include "tests/support/envguard.h"
#include "tests/support/plantedentry.h"
#include "tests/support/tempdir.h"

namespace chippagetest {
namespace {

class ChipPageLibraryLog : public ChipPageTest {
  protected:
    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::EnvGuard logOn{"VT_NOLOG"};
};

TEST_F(ChipPageLibraryLog, AnEntryInTheLogsPlaceNeitherHoldsThePageNorIsWrittenThrough) {
    for (tbtest::Planted kind : tbtest::kEveryPlanted) {
        SCOPED_TRACE(tbtest::describe(kind));
        osutilResetForTests();  // the probe's failed open is the run's first message
        tbtest::PlantedEntry planted(kind, work.file("vtcore.log"));
        EXPECT_TRUE(planted.runsWithoutWaiting([this] { openPage(); })) << "the page's start waited";
        EXPECT_TRUE(page().isCreated());
        EXPECT_TRUE(planted.outsideUntouched());
        EXPECT_TRUE(planted.stillInPlace());
        closeHost();
    }
}

}  // namespace
}  // namespace chippagetest
