/*
 * Cuts one round's sources into batches in a single greedy pass: the summed weights give a target
 * size, and a batch is closed when the next source would exceed it.
 */
#include "generate/pdf/BatchPlan.h"

#include <algorithm>
#include <cstddef>

namespace rimbalo {

int SourceWeight(const std::vector<int>& weights, int index) {
  // A negative index turns into a huge unsigned value, so it also gets weight 1.
  return static_cast<std::size_t>(index) < weights.size() ? std::max(1, weights[index]) : 1;
}

std::vector<std::vector<int>> PlanBatches(const std::vector<int>& missing,
                                          const std::vector<int>& weights, int processes,
                                          int maxBatchFiles) {
  std::vector<std::vector<int>> batches;
  if (missing.empty()) return batches;
  processes = std::max(1, processes);
  int total = 0;
  for (int i : missing) total += SourceWeight(weights, i);
  // Rounded up: weights 3, 1, 1, 3 over 2 processes give 4 and batches {3, 1}, {1, 3}.
  const int perProcess = (total + processes - 1) / processes;
  const int batchSize = std::clamp(perProcess, 1, std::max(1, maxBatchFiles));
  int load = 0;
  for (int i : missing) {
    if (batches.empty() || load + SourceWeight(weights, i) > batchSize) {
      batches.emplace_back();
      load = 0;
    }
    batches.back().push_back(i);
    load += SourceWeight(weights, i);
  }
  return batches;
}

}  // namespace rimbalo
