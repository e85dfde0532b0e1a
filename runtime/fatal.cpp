// SPDX-License-Identifier: GPL-2.0-or-later
// Fatal errors, the exit-handler list and the DOS program's small message
// formatter (16-bit integers unless "l" is given).
#include "runtime/fatal.h"

#include "platform/dos_runtime.h"
#include "platform/input.h"
#include "runtime/legacy_int.h"
#include "runtime/runtime_hooks.h"

#include <cstring>

namespace {

constexpr int FATAL_BUFFER_SIZE = 96;
// The message as the error box shows it (a longer one is cut there; the
// console has it whole).
constexpr int FATAL_BOX_TEXT_SIZE = 512;

// Set while a fatal error is being handled; a second one only prints and ends.
bool fatal_in_progress = false;

// Receives the formatter's characters: either a bounded string or the
// 96-character buffer that goes to standard error whenever it is full.
struct format_sink {
    char* out;
    int capacity;
    int length;
    char buffer[FATAL_BUFFER_SIZE];
    int buffered;
    bool to_stderr;

    void put(char c)
    {
        if (to_stderr) {
            buffer[buffered++] = c;
            if (buffered == FATAL_BUFFER_SIZE) flush();
        } else if (length + 1 < capacity) {
            out[length] = c;
        }
        ++length;
    }
    void repeat(char c, int n)
    {
        for (int i = 0; i < n; ++i) put(c);
    }
    void flush()
    {
        if (to_stderr && buffered > 0) dos_write_stderr(buffer, static_cast<uint16_t>(buffered));
        buffered = 0;
    }
};

void format_integer(format_sink& sink, uint32_t magnitude, bool negative, unsigned base, bool upper, bool left,
                    bool zero, int width, int precision)
{
    const char* digits_of = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    int count = 0;
    do {
        digits[count++] = digits_of[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    const int leading_zeros = precision > count ? precision - count : 0;
    const int body = (negative ? 1 : 0) + leading_zeros + count;
    const int pad = width > body ? width - body : 0;
    if (!left && !(zero && precision < 0)) sink.repeat(' ', pad);
    if (negative) sink.put('-');
    if (!left && zero && precision < 0) sink.repeat('0', pad);
    sink.repeat('0', leading_zeros);
    while (count > 0) sink.put(digits[--count]);
    if (left) sink.repeat(' ', pad);
}

void format_text(format_sink& sink, const char* text, int length, bool left, int width)
{
    const int pad = width > length ? width - length : 0;
    if (!left) sink.repeat(' ', pad);
    for (int i = 0; i < length; ++i) sink.put(text[i]);
    if (left) sink.repeat(' ', pad);
}

void run_format(format_sink& sink, const char* format, va_list args)
{
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            sink.put(*p++);
            continue;
        }
        ++p;
        bool left = false, zero = false, is_long = false;
        int width = 0, precision = -1;
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '0') zero = true;
            else break;
        }
        while (*p >= '0' && *p <= '9') {
            if (width < 10000) width = width * 10 + (*p - '0');
            ++p;
        }
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9') {
                if (precision < 10000) precision = precision * 10 + (*p - '0');
                ++p;
            }
        }
        if (*p == 'l') {
            is_long = true;
            ++p;
        }
        const char conversion = *p;
        if (conversion == '\0') {
            sink.put('%');
            return;
        }
        ++p;
        switch (conversion) {
        case 'd':
        case 'i': {
            const int v = va_arg(args, int);
            // DOS quirk: without "l" only the low 16 bits count (70000 prints
            // 4464). Kept on purpose: messages read as the DOS program's did.
            const int64_t value = is_long ? static_cast<int64_t>(v) : static_cast<int64_t>(as_i16(v));
            const bool negative = value < 0;
            const uint32_t magnitude = static_cast<uint32_t>(negative ? -value : value);
            format_integer(sink, magnitude, negative, 10, false, left, zero, width, precision);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const int v = va_arg(args, int);
            const uint32_t value = is_long ? static_cast<uint32_t>(v) : as_u16(v);
            format_integer(sink, value, false, conversion == 'u' ? 10 : 16, conversion == 'X', left, zero, width,
                           precision);
            break;
        }
        case 'c': {
            const char c = static_cast<char>(as_u8(va_arg(args, int)));
            format_text(sink, &c, 1, left, width);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (s == nullptr) s = "(null)";
            int length = 0;
            // Never look past the precision: 4-character ids carry no terminator.
            while ((precision < 0 || length < precision) && s[length] != '\0') ++length;
            format_text(sink, s, length, left, width);
            break;
        }
        case '%':
            sink.put('%');
            break;
        default:
            sink.put('%');
            sink.put(conversion);
            break;
        }
    }
}

// The box shows the message without the line ends the console's format ends in.
const char* without_line_ends(char* text)
{
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[--length] = '\0';
    return text;
}

} // namespace

void fatal_vprintf(const char* format, va_list args)
{
    format_sink sink{};
    sink.to_stderr = true;
    run_format(sink, format, args);
    sink.flush();
}

int fatal_vformat(char* out, int out_size, const char* format, va_list args)
{
    format_sink sink{};
    sink.out = out;
    sink.capacity = out_size;
    run_format(sink, format, args);
    if (out != nullptr && out_size > 0) out[sink.length < out_size ? sink.length : out_size - 1] = '\0';
    return sink.length;
}

void fatal_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    runtime_hooks.fatal_error_v(format, args);
    va_end(args);
    // The hook must not return; if it does, the program still ends here.
    dos_process_exit(1);
}

void fatal_error_game_v(const char* format, va_list args)
{
    if (fatal_in_progress) {
        // Mend: a fatal error raised by an exit handler (or by the key wait)
        // while the first one is being handled says its message once and ends,
        // instead of running the handlers again without end.
        fatal_vprintf(format, args);
        dos_process_exit(1);
    }
    fatal_in_progress = true;
    va_list again;
    va_copy(again, args);
    va_list boxed;
    va_copy(boxed, args);
    runtime_hooks.select_screen();
    fatal_vprintf(format, args);
    // Mend: the message went only to the console, which a player who started
    // the game from a desktop never sees (on Windows there is none), while the
    // window went on showing its last picture. It is shown in the error box as
    // well; the box waits for the player, so the key wait remains only where no
    // box could be shown.
    char text[FATAL_BOX_TEXT_SIZE];
    fatal_vformat(text, FATAL_BOX_TEXT_SIZE, format, boxed);
    va_end(boxed);
    if (!dos_show_error_box(without_line_ends(text)) && !sdl3_batch_mode) flush_stdin();
    call_exitlist();
    fatal_vprintf(format, again);
    va_end(again);
    dos_process_exit(1);
}

void add_exit_handler(exit_handler handler)
{
    if (!dos_exit_list_add(handler)) fatal_error("EXIT LIST OVERFLOW\r\n");
}

void fatal_reset()
{
    dos_exit_list_reset();
    fatal_in_progress = false;
}
