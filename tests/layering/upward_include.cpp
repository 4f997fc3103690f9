// Built by the layering test, which expects it to fail: a target that links only the text
// library cannot reach the run's headers.
#include "run/processing_run.hpp"
