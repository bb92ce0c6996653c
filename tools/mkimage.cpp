// Writes a host image of N blocks with a fixed pattern: each page's main
// area starts with a readable tag ("block 0003 page 12") and goes on with
// pseudo-random bytes seeded by block and page; the spare area stays 0xFF,
// so no image page carries a bad-block mark.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "JobFile.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: mkimage BLOCKS FILE\n"
                 "Writes BLOCKS blocks (1 to %u) of %u pages of %u bytes, main then spare, to FILE.\n",
                 nandjob::DeviceBlocks(), nandjob::PagesPerBlock(), nandjob::PageBytes());
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    char* end = nullptr;
    unsigned long blocks = std::strtoul(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || blocks < 1 || blocks > nandjob::DeviceBlocks()) return Usage();

    const u32 pageBytes = nandjob::PageBytes();
    const u32 mainBytes = nandjob::MainBytes();
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    std::vector<u8> page(pageBytes);
    bool ok = true;
    for (u32 b = 0; b < blocks && ok; ++b) {
        for (u32 p = 0; p < nandjob::PagesPerBlock() && ok; ++p) {
            u32 x = (b << 8 | p) * 2654435761u + 1;
            for (u32 i = 0; i < mainBytes; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                page[i] = static_cast<u8>(x);
            }
            char tag[32];
            int n = std::snprintf(tag, sizeof tag, "block %04u page %02u", b, p);
            for (int i = 0; i < n; ++i) page[i] = static_cast<u8>(tag[i]);
            for (u32 i = mainBytes; i < pageBytes; ++i) page[i] = 0xFF;
            ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
        }
    }
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::perror(argv[2]);
        return 1;
    }
    std::printf("%s: %lu blocks, %lu bytes\n", argv[2], blocks,
                static_cast<unsigned long>(blocks) * nandjob::PagesPerBlock() * pageBytes);
    return 0;
}
