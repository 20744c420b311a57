// The random walk over tastra: a short run here, 100 000 steps from tests/tools/soak-long.
#include "tests/support/soak.h"

#include <gtest/gtest.h>

namespace tastra::testing {
namespace {

TEST(Soak, CompactKeyPadKeepsEveryInvariant) {
  const SoakReport r = RunSoak(SoakOptionsFromEnvironment("tastra", 5000));
  RecordProperty("summary", r.Summary());
  std::printf("soak tastra: %s\n", r.Summary().c_str());
  for (const std::string& f : r.failures) ADD_FAILURE() << f;
  EXPECT_GT(r.keyEvents, 0);
}

}  // namespace
}  // namespace tastra::testing
