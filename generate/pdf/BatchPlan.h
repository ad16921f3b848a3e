#pragma once
#include <vector>

namespace rimbalo {

// Splits the sources `missing` (indexes, in order) into the batches of one round: the
// work (a source weighs weights[i], 1 when left out or below 1) spread evenly over
// `processes`, never more than `maxBatchFiles` units in one batch, a source heavier than
// that alone in its own. Keeps the order of `missing`.
std::vector<std::vector<int>> PlanBatches(const std::vector<int>& missing,
                                          const std::vector<int>& weights, int processes,
                                          int maxBatchFiles);

// The weight of source `index`: weights[index], at least 1; 1 when `weights` is short.
int SourceWeight(const std::vector<int>& weights, int index);

}  // namespace rimbalo
