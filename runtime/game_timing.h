// SPDX-License-Identifier: GPL-2.0-or-later
// Game-side timing on the emulated timer: the fatal form of callback
// registration, deadlines and waits on the 100 Hz game counter and on the
// 20 Hz slow counter, and timed key reads.
#pragma once

#include <cstdint>

#include "platform/timer_interrupt.h"

extern int32_t timer_wait_target;
extern uint16_t slow_timer_deadline_high;
extern uint16_t slow_timer_deadline_low;

void timer_reg_callback(timer_callback routine);
void timer_remove_callback(timer_callback routine);

int32_t timer_set_deadline(int32_t ticks);
int timer_deadline_reached();
uint32_t timer_wait_for_deadline();
uint32_t timer_wait_ticks(int32_t ticks);
uint32_t timer_get_delta_alt();
uint32_t timer_custom_delta(uint32_t mark);
void timer_reset();
uint16_t timer_read_key_until_deadline();
uint16_t timer_read_key_with_timeout(int32_t ticks);

void slow_timer_set_deadline(int32_t ticks);
int slow_timer_deadline_reached();
uint32_t slow_timer_wait_ticks(int32_t ticks);

// For a loop that polls input (the line editor): waits as timer_poll_delta
// does, until input arrives or the next tick is due (a counter read would
// sleep 1 ms and come back about ten times a tick), then 1 when the slow
// deadline is reached, which is then set again `ticks` slow ticks on; else 0.
int slow_timer_poll_deadline(int32_t ticks);
// timer_deadline_reached on the counter as the last read or wait left it,
// without a read of its own (which would pump and sleep again).
int timer_deadline_passed();
