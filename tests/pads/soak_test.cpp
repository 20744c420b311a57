// The random walk over tastra3: a short run here, 100 000 steps from tests/tools/soak-long.
#include "tests/support/soak.h"

#include <gtest/gtest.h>

namespace tastra::testing {
namespace {

TEST(Soak, FullKeyPadKeepsEveryInvariant) {
  const SoakReport r = RunSoak(SoakOptionsFromEnvironment("tastra3", 5000));
  RecordProperty("summary", r.Summary());
  std::printf("soak tastra3: %s\n", r.Summary().c_str());
  for (const std::string& f : r.failures) ADD_FAILURE() << f;
  EXPECT_GT(r.keyEvents, 0);
}

}  // namespace
}  // namespace tastra::testing
