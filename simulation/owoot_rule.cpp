// The "One Wheel On/Over Track" rule switch; the rule itself arrives with the
// wheel-footprint and route-gate checks.
#include "simulation/owoot_rule.h"

#include "runtime/legacy_int.h"

int16_t owoot_enabled = 0;

namespace {
bool equal_ignoring_ascii_case(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == '\0') return true;
    }
}
} // namespace

void configure_owoot(int argc, char** argv)
{
    owoot_enabled = 0;
    if (as_i16(argc) < 2) return;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && equal_ignoring_ascii_case(argv[i], "--owoot")) owoot_enabled = 1;
    }
}
