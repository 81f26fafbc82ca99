// Quenlark: door usage bulletins from a BBS caller log.
#include "run/run_sequence.h"

int main() { return quenlark::runSequence(); }
