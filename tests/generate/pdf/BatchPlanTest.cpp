/*
 * Checks how PlanBatches splits the sources still missing into batches, from their weights, the
 * number of processes and a limit per batch.
 */
#include "generate/pdf/BatchPlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace rimbalo {
namespace {

TEST(PlanBatches, SpreadsTheWorkWithinTheBatchLimit) {
  using Batches = std::vector<std::vector<int>>;
  // The expected batches fit a share of total weight divided by processes, rounded up and capped
  // by the limit. For weights 1, 9, 1 and two processes that is 11 / 2, so 6: the 9 exceeds it and
  // stands alone. Empty weights count as one each.
  const struct {
    const char* what;
    std::vector<int> missing;
    std::vector<int> weights;
    int processes;
    int maxBatchFiles;
    Batches batches;
  } cases[] = {
      {"nothing missing", {}, {}, 2, 25, {}},
      {"one source", {0}, {}, 4, 25, {{0}}},
      {"even split", {0, 1, 2, 3}, {}, 2, 25, {{0, 1}, {2, 3}}},
      {"uneven split rounds up", {0, 1, 2}, {}, 2, 25, {{0, 1}, {2}}},
      {"more processes than sources", {0, 1}, {}, 8, 25, {{0}, {1}}},
      {"the batch limit caps a process", {0, 1, 2, 3, 4}, {}, 1, 2, {{0, 1}, {2, 3}, {4}}},
      {"a heavy source goes alone", {0, 1, 2}, {1, 9, 1}, 2, 25, {{0}, {1}, {2}}},
      {"heavier than the limit", {0, 1}, {30, 1}, 1, 25, {{0}, {1}}},
      {"weights below one count as one", {0, 1, 2, 3}, {0, -5, 1, 1}, 2, 25, {{0, 1}, {2, 3}}},
      {"a retry keeps the given order", {3, 1}, {}, 1, 25, {{3, 1}}},
      {"no processes count as one", {0, 1}, {}, 0, 25, {{0, 1}}},
      {"a limit below one counts as one", {0, 1}, {}, 1, 0, {{0}, {1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlanBatches(c.missing, c.weights, c.processes, c.maxBatchFiles), c.batches) << c.what;
  }
}

}  // namespace
}  // namespace rimbalo
