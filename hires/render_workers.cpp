// SPDX-License-Identifier: GPL-2.0-or-later
// The render worker pool. A batch is published before the wake signals and
// read by the workers only after their wake, so the semaphores order every
// access; jobs are handed out by one atomic fetch-and-add, with no lock.
#include "hires/render_workers.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// One thread and its own wake semaphore; the thread is given its slot index as data, so worker i
// only ever waits on workers[i].wake.
struct render_worker {
    SDL_Thread* thread;
    SDL_Semaphore* wake;
};

// Only the first worker_count slots are live. initialized is set before the environment is read,
// so a pool that starts with no workers is not tried again until render_workers_shutdown clears
// it.
render_worker workers[RENDER_WORKER_SLOTS];
int worker_count;
int initialized;
int stopping;
SDL_Semaphore* completed;

// The current batch, written by the calling thread before any wake is signalled and left as it is
// until the next batch.
render_job_function job_function;
void* job_context;
int32_t job_count;
SDL_AtomicInt next_job;

// Takes jobs until none is left.
void take_jobs()
{
    for (;;) {
        // SDL_AddAtomicInt returns the value before the add, so each index below job_count goes to
        // exactly one thread; the counter keeps rising past job_count harmlessly until the next
        // batch resets it.
        const int32_t j = SDL_AddAtomicInt(&next_job, 1);
        if (j >= job_count) return;
        job_function(job_context, j);
    }
}

int SDLCALL worker_loop(void* data)
{
    render_worker& self = workers[reinterpret_cast<intptr_t>(data)];
    for (;;) {
        SDL_WaitSemaphore(self.wake);
        // Shutdown sets stopping before it signals, so a woken worker sees it and leaves without
        // touching the batch.
        if (stopping) return 0;
        take_jobs();
        SDL_SignalSemaphore(completed);
    }
}

int wanted_workers()
{
    // The value is copied before it is parsed: SDL's copy of the environment
    // may change under a later set.
    const char* value = SDL_getenv("MOLTAVEX_RENDER_WORKERS");
    if (value == nullptr) return 0;
    char* copy = SDL_strdup(value);
    if (copy == nullptr) return 0;
    const int n = render_workers_parse(copy, SDL_GetNumLogicalCPUCores());
    SDL_free(copy);
    return n;
}

void start_pool()
{
    initialized = 1;
    const int wanted = wanted_workers();
    if (wanted == 0) return;
    completed = SDL_CreateSemaphore(0);
    if (completed == nullptr) return;
    for (int i = 0; i < wanted; ++i) {
        render_worker& w = workers[i];
        w.wake = SDL_CreateSemaphore(0);
        if (w.wake == nullptr) break;
        w.thread = SDL_CreateThread(worker_loop, "renderer", reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        if (w.thread == nullptr) {
            SDL_DestroySemaphore(w.wake);
            w.wake = nullptr;
            break;
        }
        ++worker_count;
    }
}

} // namespace

int render_workers_parse(const char* value, int cores)
{
    if (value == nullptr || value[0] == '\0') return 0;
    // The calling thread counts as one: 4 cores give min(4, 8) - 1 = 3 workers, 16 cores give 7,
    // and 1 core gives 0.
    if (std::strcmp(value, "auto") == 0) return cores < 2 ? 0 : std::min(cores, RENDER_WORKER_SLOTS) - 1;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    // Trailing text ("3x"), zero, negatives and out-of-range values (errno set) all give 0; "20"
    // is capped to 7.
    if (end == value || *end != '\0' || errno != 0 || n < 1) return 0;
    return static_cast<int>(std::min<long>(n, RENDER_WORKERS_MAX));
}

int render_workers_count()
{
    if (!initialized) start_pool();
    return worker_count;
}

int render_workers_run(int32_t count, render_job_function job, void* context)
{
    // Zero or one job runs here without starting the pool.
    if (count <= 1) {
        if (count == 1) job(context, 0);
        return 0;
    }
    if (render_workers_count() == 0) {
        for (int32_t i = 0; i < count; ++i) job(context, i);
        return 0;
    }
    job_function = job;
    job_context = context;
    job_count = count;
    SDL_SetAtomicInt(&next_job, 0);
    // The calling thread takes jobs too, so 7 workers and 3 jobs wake 2 workers; 3 workers and 10
    // jobs wake all 3.
    const int woken = worker_count < count ? worker_count : count - 1;
    for (int i = 0; i < woken; ++i) SDL_SignalSemaphore(workers[i].wake);
    take_jobs();
    // One completion per woken worker, including one that found no job left, so no worker is still
    // inside take_jobs when this returns.
    for (int i = 0; i < woken; ++i) SDL_WaitSemaphore(completed);
    return woken;
}

void render_workers_shutdown()
{
    stopping = 1;
    // Each live worker is woken once and returns on seeing stopping; only then is it joined and
    // its semaphore destroyed.
    for (int i = 0; i < worker_count; ++i) SDL_SignalSemaphore(workers[i].wake);
    for (int i = 0; i < worker_count; ++i) {
        SDL_WaitThread(workers[i].thread, nullptr);
        SDL_DestroySemaphore(workers[i].wake);
        workers[i] = render_worker{};
    }
    if (completed != nullptr) SDL_DestroySemaphore(completed);
    completed = nullptr;
    job_function = nullptr;
    job_context = nullptr;
    job_count = 0;
    SDL_SetAtomicInt(&next_job, 0);
    worker_count = 0;
    initialized = 0;
    stopping = 0;
}
