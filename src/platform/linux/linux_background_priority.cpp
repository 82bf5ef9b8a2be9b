#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/background_priority.h"

namespace lintrove {
namespace {

// From the kernel's ioprio.h, which no installed header carries.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;

}  // namespace

// The same policy as the children no one waits for (runBackgroundChild):
// SCHED_IDLE runs the thread only on processors with nothing else to do,
// whatever the app's own priority. Linux keeps both per thread, and a thread
// id passed where a process id is expected names that thread alone.
void runThisThreadInBackground() {
  const sched_param none{};
  ::sched_setscheduler(0, SCHED_IDLE, &none);
  const pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
  ::syscall(SYS_ioprio_set, kIoprioWhoProcess, thread, kIoprioClassIdle << kIoprioClassShift);
}

}  // namespace lintrove
