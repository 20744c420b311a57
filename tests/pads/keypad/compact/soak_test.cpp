// The random walk over tastra: a short run here, 100 000 steps from tests/tools/soak-long.
#include "tests/support/soak.h"

#include <gtest/gtest.h>

namespace tastra::testing {
namespace {

TEST(Soak, CompactKeyPadKeepsEveryInvariant) { ExpectSoakKeepsEveryInvariant("tastra", 5000); }

}  // namespace
}  // namespace tastra::testing
