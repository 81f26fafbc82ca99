// For POSIX waits that must end on the break key: the read end of a pipe the
// break key writes a byte to, or -1 before the key is watched.
#pragma once

namespace quenlark {

int breakKeyWakeDescriptor();

}  // namespace quenlark
