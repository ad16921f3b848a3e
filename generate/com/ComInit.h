#pragma once

namespace rimbalo {

// Makes COM usable on the calling thread (apartment-threaded), once per thread; the
// window calls it at start-up, before the first run. True when COM can be used here;
// always true where there is no COM.
bool EnsureComInitialised();

}  // namespace rimbalo
