#include "TableHarness.h"

#include <string>

#include "HammingEcc.h"
#include "NfcEcc.h"

namespace tabletest {

void ClearEntry(Bytes& table, u32 at, u32 block) {
    table.at(at) = static_cast<u8>(table.at(at) & ~(3u << (2 * (block % 4))));
}

Bytes Swapped(Bytes page) {
    for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
    return page;
}

namespace {

const u8 kMain[] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
const u8 kMirror[] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF};
const u8 kMainParity[] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const u8 kMirrorParity[] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
const u8 kErasedV1[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Signature and stored code, entries, the exchange, then each chunk's code.
Bytes Page(const std::vector<u32>& bad, bool mirror, bool wide, bool oneGap, const u8* stored, u32 chunks,
           bool hamming) {
    Bytes page(2112, 0xFF);
    std::copy(mirror ? kMirror : kMain, (mirror ? kMirror : kMain) + 7, page.begin() + 512);
    std::copy(stored, stored + 9, page.begin() + 519);
    for (u32 b : bad) ClearEntry(page, oneGap ? b / 4 + (b > 2047 ? 16 : 0) : b / 4 + 16 * (b / 2048), b);
    if (wide) page = Swapped(page);
    for (u32 c = 0; c < chunks; ++c) {
        if (hamming)
            ComputeECC_V1(page.data(), &page[528 * c + 519], static_cast<int>(528 * c));
        else
            NfcChunkParity(&page[528 * c], &page[528 * c + 519]);
    }
    return page;
}

}  // namespace

Bytes NfcReferencePage(const std::vector<u32>& bad, bool mirror, bool wide) {
    return Page(bad, mirror, wide, false, mirror ? kMirrorParity : kMainParity, 4, false);
}

Bytes MeccReferencePage(const std::vector<u32>& bad, bool mirror, bool wide) {
    return Page(bad, mirror, wide, true, kErasedV1, 2, true);
}

Bytes Imx25ReferencePage(const std::vector<u32>& bad, bool mirror, bool wide, u32 devBlocks) {
    return Page(bad, mirror, wide, true, mirror ? kMirrorParity : kMainParity, devBlocks / 4 > 512 ? 2 : 1, false);
}

Bytes QuarterReferencePage(Bytes base, u32 q, const std::vector<u32>& bad, bool mirror, bool wide) {
    std::fill(base.begin(), base.begin() + q, 0xFF);
    std::copy(mirror ? kMirror : kMain, (mirror ? kMirror : kMain) + 5, base.begin() + q);
    base[q + 5] = 0xFF;
    for (u32 b : bad) ClearEntry(base, b / 4, b);
    if (wide) base = Swapped(base);
    const u32 v = make_ecc_512byte(base.data()), w = make_ecc_3byte(&base[q]);
    for (u32 k = 0; k < 3; ++k) base[q + 6 + k] = static_cast<u8>(v >> (8 * k));
    base[q + 9] = static_cast<u8>(w);
    base[q + 10] = static_cast<u8>(w >> 8);
    return base;
}

Bytes TableHarness::TablePage(int s, u32 logical, u32 page, BadBlockMgr::DATA_MODE_E* mode) {
    ImagePageInfo info = WholeImage();
    BadBlockMgr::DATA_MODE_E m = BadBlockMgr::DATA_MODE_COMMON;
    u8* data[4] = {};
    m_scheme->PageDataGet(logical, page, m, data, info);
    if (mode) *mode = m;
    if (!data[s]) return {};
    return Bytes(data[s], data[s] + m_case.geometry.PageBytes());
}

Bytes TableHarness::Filled(u8 value) const { return Bytes(m_case.geometry.PageBytes(), value); }

std::vector<u16> TableHarness::Words(const Bytes& page) const {
    std::vector<u16> words;
    if (m_case.geometry.dataWidth == 16) {
        for (size_t k = 0; k + 1 < page.size(); k += 2) words.push_back(static_cast<u16>(page[k] << 8 | page[k + 1]));
    } else {
        for (u8 b : page) words.push_back(b);
    }
    return words;
}

ReadBack TableHarness::ReadTables(const std::function<Bytes(int index, int socket)>& device) {
    ReadBack r;
    EXPECT_EQ(m_scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    EXPECT_EQ(m_scheme->BB_InitialHandleBBMark(), 1);
    const int pages = m_scheme->BB_TableGetNumPages();
    for (int n = 0; n < pages; ++n) {
        int block = -1, page = -1;
        m_scheme->BB_TableQueryPage(n, block, page);
        r.queried.push_back(block);
        EXPECT_EQ(page, 0);
        std::vector<u16> words[4];
        u16* ptrs[4];
        for (int s = 0; s < 4; ++s) {
            Bytes b = device(n, s);
            if (b.empty()) b = Erased();
            b.resize(m_case.geometry.PageBytes(), 0xFF);
            words[s] = Words(b);
            ptrs[s] = words[s].data();
        }
        int answer = m_scheme->BB_TableAnalyzeResult(n, ptrs);
        r.answers.push_back(answer);
        if (!answer) break;
    }
    r.info.assign(m_case.geometry.devBlocks, 0xEE);
    r.infoAnswer = m_scheme->BB_GetBadBlockInfo(r.info.data());
    return r;
}

size_t TableHarness::CallMark() const { return prog->host.calls.size(); }

std::vector<std::string> TableHarness::EnableCallsSince(size_t mark) const {
    std::vector<std::string> out;
    const auto& calls = prog->host.calls;
    for (size_t k = mark; k < calls.size(); ++k) {
        if (calls[k].name == "BlockEnableCommit") out.push_back("commit");
        if (calls[k].name == "BlockEnableSet" && calls[k].args.size() >= 3)
            out.push_back("set " + std::to_string(calls[k].args[0]) + " " + std::to_string(calls[k].args[1]) + " " +
                          std::to_string(calls[k].args[2]));
    }
    return out;
}

}  // namespace tabletest
