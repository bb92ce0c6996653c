// Scheme 16: the info page and the BFFI table on each socket's highest good
// block, the data one page earlier than in the image, the table entries,
// page ends and errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "HammingEcc.h"
#include "SchemeHarness.h"
#include "bytes.h"

namespace {

using schemetest::Pass;
using schemetest::PageData;
using schemetest::SchemeCase;
using schemetest::Step;
using Bytes = std::vector<u8>;

// 300 blocks of 3 pages, 256 main and 16 spare words: two table pages, the
// first holding blocks 0 .. 254 and filled up.
schemetest::Geometry Small(u8 width = 16) {
    schemetest::Geometry g;
    g.devBlocks = 300;
    g.pagesPerBlock = 3;
    g.maxBad = 8;
    g.dataWidth = width;
    g.mainWords = 256 * 16 / width;
    g.spareWords = 16 * 16 / width;
    return g;
}
const u32 kPageBytes = 544;
const u32 kInfoLogical = 300 - 8 - 1;

class SamMS : public schemetest::SchemeHarness {
protected:
    const schemetest::Placement* At(int socket, u32 logical, u32 page) {
        return m_outcome.Find(Pass::Program, socket, logical, page);
    }
    Bytes Image(u32 block, u32 page) {
        const u8* p = ImagePagePtr(block, page);
        return Bytes(p, p + kPageBytes);
    }
    // Table page t of a socket as handed out on its info block.
    Bytes Table(int socket, u32 t) {
        const auto* p = At(socket, kInfoLogical, t + 1);
        return p ? p->data.bytes : Bytes{};
    }
    void Done() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

u16 EntryOf(const Bytes& t0, const Bytes& t1, u32 j) {
    // Word 0 the count; 256 main words a page.
    const u32 word = j + 1;
    const Bytes& page = word < 256 ? t0 : t1;
    return LoadLE16(&page[2 * (word % 256)]);
}

TEST_F(SamMS, InfoBlockTableAndShiftedPages) {
    schemetest::ExpectRegistryEntry(16, "Samsung Windows CE style", "bbm/image/BBMgr_SamMS.cpp");
    struct Case {
        const char* name;
        std::vector<u32> bad;
        u32 info, count;
        std::vector<std::pair<u32, u16>> entries;
    } cases[] = {
        {"no bad blocks", {}, 299, 0, {{0, 0xFFFF}, {5, 0xFFFF}, {299, 0xFFFF}}},
        {"bad last block", {299}, 298, 2, {{299, 297}}},
        {"bad 5 and 10", {5, 10}, 299, 2, {{5, 298}, {10, 297}, {6, 0xFFFF}}},
        // 297 is a candidate passed over (counted) and bad itself (counted
        // again, and it gets a replacement of its own).
        {"bad candidate", {5, 297}, 299, 3, {{5, 298}, {297, 296}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 16;
        sc.geometry = Small();
        sc.imageBlocks = 300;
        sc.badBlocks[2] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(m_scheme->GetBadBlockMarkOffset(), 2u);
        EXPECT_EQ(out.progBlocks, 292u);
        ASSERT_NE(At(2, kInfoLogical, 0), nullptr);
        EXPECT_EQ(At(2, kInfoLogical, 0)->physical, c.info);
        EXPECT_EQ(At(0, kInfoLogical, 0)->physical, 299u);
        // The info page on every socket.
        for (int s = 0; s < 4; ++s) EXPECT_EQ(At(s, kInfoLogical, 0)->data.bytes, Image(0, 0)) << s;
        Bytes t0 = Table(2, 0), t1 = Table(2, 1);
        ASSERT_EQ(t0.size(), kPageBytes);
        ASSERT_EQ(t1.size(), kPageBytes);
        EXPECT_EQ(LoadLE16(&t0[0]), c.count);
        for (const auto& e : c.entries) EXPECT_EQ(EntryOf(t0, t1, e.first), e.second) << e.first;
        // The full first page: the info page's spare and the code at 8..10;
        // the second keeps 0xFF.
        Bytes spare0 = Image(0, 0);
        spare0.erase(spare0.begin(), spare0.begin() + 512);
        make_ecc_512(t0.data());
        std::copy(ecc_gen, ecc_gen + 3, spare0.begin() + 8);
        EXPECT_EQ(Bytes(t0.begin() + 512, t0.end()), spare0);
        EXPECT_EQ(Bytes(t1.begin() + 512, t1.end()), Bytes(32, 0xFF));
        // Data blocks: their own block or the entry's, one page later.
        for (const auto& e : c.entries) {
            if (e.first >= 292) continue;
            const auto* p = At(2, e.first, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->physical, e.second == 0xFFFF ? e.first : e.second);
        }
        const auto* p = At(2, 4, 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->data, PageData::ImagePage(4, 2));
        const auto* last = At(2, 4, 2);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->data, PageData::ImagePage(5, 0));
        Done();
    }
}

TEST_F(SamMS, LastPageOfARequestFromTheImage) {
    SchemeCase sc;
    sc.schemeId = 16;
    sc.geometry = Small();
    sc.imageBlocks = 300;
    sc.requestBlocks = 10;
    Build(sc);
    Initialize();
    ASSERT_EQ(PowerUp(), 0);
    ImagePageInfo request = Request();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    u8* data[4] = {};
    m_scheme->PageDataGet(request.start_sector + request.num_sectors - 1, 2, mode, data, request);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    ASSERT_NE(data[0], nullptr);
    EXPECT_EQ(Bytes(data[0], data[0] + kPageBytes), Image(request.start_sector + request.num_sectors, 0));
    EXPECT_EQ(data[3], data[0]);
    Done();
}

TEST_F(SamMS, TooManyBadBlocksAndErrors) {
    SchemeCase sc;
    sc.schemeId = 16;
    sc.geometry = Small();
    sc.imageBlocks = 300;
    // Eight bad blocks at the top: the count reaches B before any table.
    sc.badBlocks[0] = {292, 293, 294, 295, 296, 297, 298, 299};
    sc.badBlocks[1] = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    ExpectFailures({{6, 0x1, 0, 1}, {6, 0x2, 0, 1}});
    auto log = EventLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Number of bad blocks exceeds maximum on dut4"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Number of bad blocks exceeds maximum on dut3"), 1);
    Done();

    struct Err {
        const char* name;
        schemetest::Geometry g;
        const char* message;
    } errs[] = {
        {"8-bit bus", Small(8), "Only 16-bit devices are supported"},
        // Two pages of 256 words hold 511 entries.
        {"table too small", [] {
             auto g = Small();
             g.devBlocks = 512;
             return g;
         }(), "Bad pBFFI"},
    };
    for (const auto& e : errs) {
        SCOPED_TRACE(e.name);
        SchemeCase c;
        c.schemeId = 16;
        c.geometry = e.g;
        c.imageBlocks = 16;
        const auto& o = Run(c);
        EXPECT_EQ(o.errorStep, Step::Initialize);
        EXPECT_EQ(o.errorCode, 553u);
        EXPECT_EQ(o.errorMessage, e.message);
        Done();
    }
}

}  // namespace
