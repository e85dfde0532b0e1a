// SPDX-License-Identifier: GPL-2.0-or-later
// The render worker pool: up to seven "renderer" threads, started on first
// use from MOLTAVEX_RENDER_WORKERS, that run batches of independent jobs with
// the calling thread. The only threads the program makes.
#pragma once

#include <cstdint>

constexpr int RENDER_WORKER_SLOTS = 8;
constexpr int RENDER_WORKERS_MAX = 7;

// A job of a batch: called as job(context, index) on any thread, in any order.
using render_job_function = void (*)(void* context, int32_t index);

// The worker count for a value of MOLTAVEX_RENDER_WORKERS (null = unset) on a
// machine with this many logical cores: 0..7.
int render_workers_parse(const char* value, int cores);

// Starts the pool when it has not been started, then the number of workers.
int render_workers_count();
// Runs jobs 0..count-1, each exactly once, and returns when all have
// finished: the number of workers woken (0 when all ran on this thread).
int render_workers_run(int32_t count, render_job_function job, void* context);
// Stops and joins every worker; the next use reads the environment again.
void render_workers_shutdown();
