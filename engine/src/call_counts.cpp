/*
 * Gives access to the call counters when TOLVAN_COUNT_CALLS is defined; otherwise the counts are
 * default values and resetting does nothing.
 */
#include "maths.hpp"

namespace tolvan::engine {

#ifdef TOLVAN_COUNT_CALLS
CallCounts maths::counted;

bool countsCalls() { return true; }
CallCounts callCounts() { return maths::counted; }
void resetCallCounts() { maths::counted = CallCounts{}; }
#else
bool countsCalls() { return false; }
CallCounts callCounts() { return {}; }
void resetCallCounts() {}
#endif

}  // namespace tolvan::engine
