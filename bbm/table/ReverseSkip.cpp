#include "ReverseSkip.h"

u32 ReverseSkipBlock(const BadBlockList& list, u32 e, u32 end) {
    // Each round moves the window below the one just counted, so the loop
    // ends after at most as many rounds as there are listed blocks.
    u32 p = e, u = end;
    for (;;) {
        const u32 n = p <= u ? list.CountIn(p, u) : 0;
        if (n == 0) return p;
        if (n > p) return PART_NO_BLOCK;
        u = p - 1;
        p -= n;
    }
}
