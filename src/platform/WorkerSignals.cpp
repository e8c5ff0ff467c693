/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the calling thread's signal mask only.
 */
#include "WorkerSignals.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace platform {

void BlockEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    // Threads this one starts afterwards inherit the mask, so they block these signals too.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

}  // namespace platform
