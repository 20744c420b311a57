// The random walk over tastra3: a short run here, 100 000 steps from tests/tools/soak-long.
#include "tests/support/soak.h"

#include <gtest/gtest.h>

namespace tastra::testing {
namespace {

TEST(Soak, FullKeyPadKeepsEveryInvariant) { ExpectSoakKeepsEveryInvariant("tastra3", 5000); }

}  // namespace
}  // namespace tastra::testing
