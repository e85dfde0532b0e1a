// Process exit, byte-count-limited copies and writes of the DOS runtime, the
// start-up error report, the batch-mode flag and the port's asset base path.
// Also the fixed answers of DOS services that have nothing to do here.
#pragma once

#include <cstdint>

extern int32_t sdl3_batch_mode;

[[noreturn]] void dos_process_exit(int32_t code);
[[noreturn]] void headless_exit(int32_t code);
int32_t dos_write_stdout(const void* data, uint16_t length);
int32_t dos_write_stderr(const void* data, uint16_t length);
void dos_show_startup_error(const char* text);
void _memcpy(void* dst, const void* src, uint32_t length);
void __fmemcpy(void* dst, const void* src, uint32_t length);

int dos_data_stack_segments_match();
void dos_install_divide_error_handler();
void dos_set_critical_error_handler();
void dos_interrupts_disable();
void dos_interrupts_enable();
void asset_path_initialize(const char* program_path);
const char* asset_path_base();

// Makes path the working directory (chdir / _chdir). 0 on success, -1 on failure.
int dos_change_directory(const char* path);
