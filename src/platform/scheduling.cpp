#include "platform/scheduling.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's sched_attr; the C library's headers do not declare it beside their own
// sched_param.
struct TSchedAttr {
  uint32_t Size, Policy;
  uint64_t Flags;
  int32_t Nice;
  uint32_t Priority;
  uint64_t Runtime, Deadline, Period;  // ns; Runtime is a normal thread's slice
  uint32_t UtilMin, UtilMax;
};

}  // namespace

bool AskForShortSlice() {
  TSchedAttr attr{};
  if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) return false;
  if (attr.Policy != SCHED_OTHER) return false;
  // Kernels without slices for normal threads report 0 here.
  if (attr.Runtime != 0 && attr.Runtime <= ShortSliceNs) return false;
  attr.Size = sizeof attr;
  attr.Flags = 0;
  attr.Runtime = ShortSliceNs;
  return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}
