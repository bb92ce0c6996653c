// Schemes 134 and 177: the skip layout with the boot area on the top good
// blocks, per-socket DPS copies with the NFC codes, and the i.MX51 BADT page
// and mark table.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "BCH.h"
#include "BootCases.h"
#include "HammingEcc.h"
#include "bytes.h"
#include "image/BBMgr_Skip_MX31.h"
#include "image/BBMgr_Skip_MX51.h"

namespace {

using schemetest::At;
using schemetest::NthGoodBlock;
using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;

const u32 kNone = 0xFFFFFFFFu;

// The i.MX51 parity as the format describes it, bit by bit: 262 words, low
// byte first, most significant bit first, complemented; the complemented
// remainder shifted up by a byte of ones, seven words from the top.
std::vector<u8> Mx51Model(const u8* data) {
    static const BCH code(13, 0x201B, 8, 8 * 524);
    const std::vector<int>& g = code.Generator();
    std::vector<int> r(104, 0);
    for (u32 i = 0; i < 262; ++i) {
        u32 word = data[2 * i] | (data[2 * i + 1] << 8);
        for (int b = 15; b >= 0; --b) {
            int m = 1 ^ ((word >> b) & 1);
            int f = m ^ r[103];
            for (int k = 103; k > 0; --k) r[k] = r[k - 1] ^ (f & g[k]);
            r[0] = f & g[0];
        }
    }
    std::vector<int> v(112, 1);
    for (int i = 0; i < 104; ++i) v[8 + i] = 1 ^ r[i];
    std::vector<u8> out(14, 0);
    for (int w = 0; w < 7; ++w) {
        u32 word = 0;
        for (int b = 0; b < 16; ++b) word |= u32(v[96 - 16 * w + b]) << b;
        out[2 * w] = static_cast<u8>(word);
        out[2 * w + 1] = static_cast<u8>(word >> 8);
    }
    return out;
}

TEST(MxCodes, Mx51ParityMatchesTheFormatsOwnDescription) {
    u8 parity[14];
    std::vector<u8> ones(524, 0xFF);
    BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(ones.data(), parity);
    EXPECT_EQ(std::vector<u8>(parity, parity + 14), std::vector<u8>(14, 0xFF));
    std::mt19937 rng(3);
    for (int n = 0; n < 8; ++n) {
        std::vector<u8> d(524);
        for (auto& b : d) b = static_cast<u8>(rng());
        BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(d.data(), parity);
        EXPECT_EQ(std::vector<u8>(parity, parity + 14), Mx51Model(d.data())) << n;
        EXPECT_EQ(parity[12], 0xFF);
    }
}

TEST(MxRegistration, BothIdsNameTheirSchemeAndFile) {
    schemetest::ExpectRegistryEntry(134, "Skip_MX31", "bbm/image/BBMgr_Skip_MX31.cpp");
    schemetest::ExpectRegistryEntry(177, "Skip_MX51", "bbm/image/BBMgr_Skip_MX51.cpp");
}

struct Variant {
    u32 id;
    schemetest::Geometry geometry;
    u32 copyBytes, spareShift, copyPages;
};
const Variant kMx31 = {134, boottest::Page2112(64, 4), 16896, 16, 8};
const Variant kMx51 = {177, [] {
                           auto g = boottest::Page2112(64, 4, 8);
                           g.mainWords = 4096;
                           g.spareWords = 224;
                           return g;
                       }(),
                       17280, 26, 4};

u32 At512(const Variant& v, u32 x) { return x <= 512 ? x : x + v.spareShift; }

// The DPS pages in image block N - 4: signature, and entries j naming
// blocks[j] (kNone: a free entry, id 0xFF, block 999).
void WriteDps(const Variant& v, std::vector<u8>& image, const std::vector<u32>& blocks) {
    const u32 q = v.geometry.PageBytes();
    u8* dps = &image[(v.geometry.devBlocks - 4) * v.geometry.pagesPerBlock * q];
    StoreLE32(dps, 0x400DB1B1u);
    for (u32 j = 0; j < 16; ++j) {
        u8* e = dps + At512(v, 96 + 48 * j);
        const bool used = j < blocks.size() && blocks[j] != kNone;
        StoreLE32(e + 4, used ? j + 1 : 0xFF);
        StoreLE32(e + 8, used ? blocks[j] : 999);
    }
}

class Mx : public schemetest::SchemeHarness {
protected:
    SchemeCase Case(const Variant& v, const std::vector<u32>& entries) {
        SchemeCase sc;
        sc.schemeId = v.id;
        sc.geometry = v.geometry;
        sc.imageBlocks = v.geometry.devBlocks;
        sc.editImage = [v, entries](std::vector<u8>& image) { WriteDps(v, image, entries); };
        return sc;
    }
    // The socket's map by the layout's own rules: skip for 0 .. N - B - 1,
    // none for the rest of the reserve, the top good blocks for the boot area.
    std::vector<u32> ModelMap(const std::vector<u32>& bad) {
        const u32 n = m_case.geometry.devBlocks, b = m_case.geometry.maxBad;
        std::vector<u32> map(n, kNone);
        for (u32 l = 0; l < n - b; ++l) map[l] = NthGoodBlock(bad, l);
        u32 p = n;
        for (u32 l = n; l-- > n - 4;) {
            do --p;
            while (std::find(bad.begin(), bad.end(), p) != bad.end());
            map[l] = p;
        }
        return map;
    }
    std::vector<u8> ImageBytes(u32 block, u32 offset, u32 bytes) {
        const u8* p = ImagePagePtr(block, 0) + offset;
        return std::vector<u8>(p, p + bytes);
    }
};

TEST_F(Mx, DpsCopiesCarryEachSocketsBlocksAndCodes) {
    // Entries: a data block, the reserve's first block, a reserve block past
    // its mapped four, a free one, a boot block, and entries 8 and 9 either
    // side of structure offset 512.
    const std::vector<u32> entries = {5, 52, 58, kNone, 61, 20, 7, kNone, 33, 40};
    for (const Variant* v : {&kMx31, &kMx51}) {
        SchemeCase sc = Case(*v, entries);
        sc.name = std::to_string(v->id);
        sc.badBlocks = {{{}, {62}, {3, 30, 60, 63}, {1, 2, 3, 4, 5, 6, 7, 8}}};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << sc.name << " " << out.errorMessage;
        EXPECT_EQ(out.progBlocks, 64u);
        const u32 q = v->geometry.PageBytes();
        for (int s = 0; s < 4; ++s) {
            const auto& bad = sc.badBlocks[s];
            std::vector<u32> map = ModelMap(bad);
            for (u32 l = 0; l < 64; ++l) {
                u32 p[4];
                m_scheme->BlockNumTranslate(l, p);
                EXPECT_EQ(p[s], map[l]) << sc.name << " socket " << s << " logical " << l;
            }
            // The expected copy: the template with this socket's fields.
            std::vector<u8> copy = ImageBytes(60, 0, v->copyBytes);
            StoreLE32(&copy[52], map[52]);
            StoreLE32(&copy[68], static_cast<u32>(bad.size()));
            if (v->id == 177) {
                StoreLE32(&copy[40], 0xCB000002u);
                StoreLE32(&copy[56], 1);
                StoreLE32(&copy[60], 1);
            }
            for (u32 j = 0; j < entries.size(); ++j)
                if (entries[j] != kNone) StoreLE32(&copy[At512(*v, 96 + 48 * j) + 8], map[entries[j]]);
            if (v->id == 134) {
                for (u32 n = 0; n < 12; ++n) {
                    u8* c = &copy[528 * n];
                    u32 code = make_ecc_512byte(c);
                    c[518] = static_cast<u8>(code), c[519] = static_cast<u8>(code >> 8), c[520] = static_cast<u8>(code >> 16);
                    StoreLE16(c + 521, static_cast<u16>(make_ecc_3byte(c + 512)));
                }
            } else {
                for (u32 c = 0; c < 2; ++c) {
                    std::vector<u8> parity = Mx51Model(&copy[538 * c]);
                    std::copy(parity.begin(), parity.end(), copy.begin() + 538 * c + 524);
                }
            }
            for (u32 b = 60; b < 64; ++b)
                for (u32 pg = 0; pg < 4; ++pg) {
                    const auto* pl = out.Find(Pass::Program, s, b, pg);
                    ASSERT_NE(pl, nullptr);
                    EXPECT_EQ(pl->physical, map[b]);
                    EXPECT_EQ(pl->data.bytes, std::vector<u8>(copy.begin() + pg * q, copy.begin() + (pg + 1) * q))
                        << sc.name << " socket " << s << " block " << b << " page " << pg;
                }
            for (u32 l = 0; l < 52; ++l)
                EXPECT_EQ(out.Find(Pass::Program, s, l, 1)->data, PageData::ImagePage(l, 1)) << l;
        }
        // The reserve is not programmed.
        for (u32 l = 52; l < 60; ++l) EXPECT_EQ(out.Find(Pass::Program, 0, l, 0), nullptr) << l;
        // The offset 68 of a socket without bad blocks, the reserve's first
        // block on the socket whose top blocks are bad.
        EXPECT_EQ(LoadLE32(&out.Find(Pass::Program, 0, 60, 0)->data.bytes[68]), 0u);
        EXPECT_EQ(LoadLE32(&out.Find(Pass::Program, 3, 60, 0)->data.bytes[52]), 60u);
        Destroy();
    }
}

TEST_F(Mx, EachDeviceSetStartsFromTheImagesDps) {
    SchemeCase sc = Case(kMx31, {5});
    sc.badBlocks = {{{2}, {}, {}, {}}};
    Build(sc);
    Initialize();
    PowerUp();
    m_case.badBlocks = {{{}, {}, {}, {}}};
    PowerUp();
    ProgramPass();
    const auto* page = m_outcome.Find(Pass::Program, 0, 60, 0);
    EXPECT_EQ(LoadLE32(&page->data.bytes[68]), 0u);
    EXPECT_EQ(LoadLE32(&page->data.bytes[At512(kMx31, 96) + 8]), 5u);
}

TEST_F(Mx, RefusedSetUps) {
    auto mx31Geometry = [](u32 mainWords, u32 spareWords, u8 width) {
        auto g = boottest::Page2112(64, 4, width);
        g.mainWords = mainWords;
        g.spareWords = spareWords;
        return g;
    };
    struct Row {
        const char* name;
        const Variant* v;
        schemetest::Geometry geometry;
        std::function<void(std::vector<u8>&)> edit;  // null: the DPS with entry 5
        std::map<std::string, u32> features;
        u32 workspace;
        u32 imageBlocks;  // 0: the whole device
        Step step;
        u32 code;
        const char* message;  // "": no message
        const char* trace;
    } rows[] = {
        {"MX31 on 4096 + 128", &kMx31, mx31Geometry(2048, 64, 16), [](std::vector<u8>&) {}, {}, 0, 0, Step::Initialize,
         40, "", "BBM Skip_MX31 only support device with 2048 + 64 bytes page size.\n"},
        {"MX51 on 2048 + 64", &kMx51, boottest::Page2112(64, 4), [](std::vector<u8>&) {}, {}, 0, 0, Step::Initialize,
         40, "", "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n"},
        {"MX31 wrong signature", &kMx31, kMx31.geometry, [](std::vector<u8>&) {}, {}, 0, 0, Step::Initialize, 40, "",
         nullptr},
        {"MX51 wrong signature", &kMx51, kMx51.geometry, [](std::vector<u8>&) {}, {}, 0, 0, Step::Initialize, 40, "",
         "Wrong DPS Signature.\n"},
        {"entry block past the device", &kMx31, kMx31.geometry,
         [](std::vector<u8>& image) { WriteDps(kMx31, image, {64}); }, {}, 0, 0, Step::Initialize, 552,
         "DPS entry block beyond the device.", nullptr},
        // Block 60 is the image's last: half the DPS pages.
        {"image without all DPS pages", &kMx31, kMx31.geometry, nullptr, {}, 0, 61, Step::Initialize, 552,
         "DPS pages missing in the image.", nullptr},
        {"work space under five copies", &kMx51, kMx51.geometry, nullptr, {}, 5 * 17280 - 1, 0, Step::Initialize, 545,
         "Work Space not large enough, check Database !!!", nullptr},
        {"reserve and boot area past the device", &kMx31, [] {
             auto g = kMx31.geometry;
             g.maxBad = 60;
             return g;
         }(),
         nullptr, {}, 0, 0, Step::Initialize, 553, "Device too small for the skip reserve and boot area.", nullptr},
        {"MX31 marker offset 1 on 1024 main words", &kMx31, kMx31.geometry, nullptr, {{"Bad Block Marker Offset", 1}},
         0, 0, Step::Construct, 553, "Invalid setting for \"BB Marker Offset\"", nullptr},
        {"MX51 mark offset past its table", &kMx51, kMx51.geometry, nullptr,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 199}}, 0, 0, Step::Initialize, 553,
         "Bad Block Marker Offset exceeds the mark table.", nullptr},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(*r.v, {5});
        sc.name = r.name;
        sc.geometry = r.geometry;
        sc.imageBlocks = r.imageBlocks ? r.imageBlocks : r.geometry.devBlocks;
        if (r.edit) sc.editImage = r.edit;
        sc.features = r.features;
        sc.workspaceBytes = r.workspace;
        trace().Clear();
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, r.step) << r.name;
        EXPECT_EQ(out.errorCode, r.code) << r.name;
        EXPECT_EQ(out.errorMessage, r.message) << r.name;
        if (r.trace) {
            EXPECT_TRUE(trace().Contains(r.trace)) << r.name;
        }
        if (std::string(r.name) == "MX51 wrong signature") {
            EXPECT_TRUE(boottest::Contains(EventLog(), "Wrong DPS Signature in data file"));
        }
        if (m_scheme) Destroy();
    }
}

TEST_F(Mx, MarkOffsetsAndTheMx51MarkTable) {
    struct Row {
        const Variant* v;
        std::map<std::string, u32> features;
        u32 offset;
    } rows[] = {
        {&kMx31, {}, 0},
        {&kMx31, {{"Bad Block Marker Offset", 5}}, 0},
        {&kMx51, {{"Bad Block Marker Offset", 2}}, 96},
        {&kMx51, {{"Bad Block Marker Offset", 3}}, 183},
        {&kMx51, {{"Bad Block Marker Offset", 7}}, 0},
    };
    for (const auto& r : rows) {
        SchemeCase sc = Case(*r.v, {5});
        sc.features = r.features;
        Build(sc);
        EXPECT_EQ(m_markOffset, r.offset) << r.v->id;
        Destroy();
    }
    // MX31 offset 1 on 2048 main words of an 8-bit bus.
    SchemeCase wide = Case(kMx31, {5});
    wide.geometry = boottest::Page2112(64, 4, 8);
    wide.features = {{"Bad Block Marker Offset", 1}};
    Build(wide);
    EXPECT_EQ(m_markOffset, 48u);
    Destroy();

    SchemeCase sc = Case(kMx51, {5});
    sc.features = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 50}};
    Build(sc);
    Initialize();
    ASSERT_EQ(m_scheme->HasSpecialBBmark(), 1);
    const u16* t = m_scheme->GetSpecialBBmark();
    std::vector<u16> want(200, 0);
    want[0] = 3;
    want[50] = 3;
    want[199] = 15;
    EXPECT_EQ(std::vector<u16>(t, t + 200), want);
}

class Mx51Badt : public Mx {
protected:
    // Entries 10 (the BADT block: the last one before a zero block), 0.
    SchemeCase BadtCase(bool tag) {
        SchemeCase sc = Case(kMx51, {5, 10, 0});
        sc.editImage = [tag](std::vector<u8>& image) {
            WriteDps(kMx51, image, {5, 10, 0});
            if (tag) std::memcpy(&image[10 * 4 * 4320], "BADT", 4);
        };
        return sc;
    }
};

TEST_F(Mx51Badt, TaggedPageListsEachSocketsBadBlocks) {
    SchemeCase sc = BadtCase(true);
    sc.badBlocks = {{{}, {20, 30}, {}, {}}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(static_cast<BBMgr_Skip_MX51*>(m_scheme)->BadtBlock(), 10u);
    std::vector<u8> image(ImagePagePtr(10, 0), ImagePagePtr(10, 0) + 4320);
    // No bad blocks: the image's page, no new parity.
    EXPECT_EQ(out.Find(Pass::Program, 0, 10, 0)->data.bytes, image);
    std::vector<u8> want = image;
    StoreLE32(&want[4], 2);
    StoreLE32(&want[8], 20);
    StoreLE32(&want[12], 30);
    std::vector<u8> parity = Mx51Model(want.data());
    std::copy(parity.begin(), parity.end(), want.begin() + 524);
    EXPECT_EQ(out.Find(Pass::Program, 1, 10, 0)->data.bytes, want);
    EXPECT_EQ(out.Find(Pass::Program, 1, 10, 1)->data, PageData::ImagePage(10, 1));
    EXPECT_TRUE(host().failures.empty());
}

TEST_F(Mx51Badt, UntaggedPageFailsEachDifferingByteAndARefusalStopsThePage) {
    for (bool refuse : {false, true}) {
        SchemeCase sc = BadtCase(false);
        sc.badBlocks = {{{}, {20}, {30}, {}}};
        Build(sc);
        Initialize();
        PowerUp();
        host().Config().onFailure = refuse ? sim::JobConfig::OnFailure::Refuse : sim::JobConfig::OnFailure::Drop;
        ImagePageInfo info = WholeImage();
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[4] = {};
        m_scheme->PageDataGet(10, 0, mode, data, info);
        // Four differing tag bytes per socket with bad blocks (one with a
        // refusal, which ends the page's preparation).
        const size_t reports = refuse ? 1 : 8;
        ASSERT_EQ(host().failures.size(), reports);
        EXPECT_EQ(host().failures[0].sockets, 2);
        if (!refuse) {
            EXPECT_EQ(host().failures[4].sockets, 4);
            EXPECT_EQ(LoadLE32(data[2] + 8), 30u);
        } else {
            EXPECT_EQ(data[1], ImagePagePtr(10, 0));
            EXPECT_EQ(data[2], ImagePagePtr(10, 0));
        }
        EXPECT_TRUE(boottest::Contains(EventLog(), "BBT Signature is not correct in SKT3"));
        Destroy();
    }
}

TEST_F(Mx51Badt, ListStopsAt129AndNoEntryMeansNoPage) {
    SchemeCase sc = BadtCase(true);
    sc.geometry.devBlocks = 200;
    sc.geometry.maxBad = 140;
    sc.imageBlocks = 200;
    sc.editImage = [](std::vector<u8>& image) {
        Variant v = kMx51;
        v.geometry.devBlocks = 200;
        WriteDps(v, image, {5, 10, 0});
        std::memcpy(&image[10 * 4 * 4320], "BADT", 4);
    };
    for (u32 b = 20; b < 150; ++b) sc.badBlocks[0].push_back(b);  // 130
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    const auto& page = out.Find(Pass::Program, 0, 10, 0)->data.bytes;
    EXPECT_EQ(LoadLE32(&page[4]), 130u);
    EXPECT_EQ(LoadLE32(&page[8 + 4 * 128]), 148u);
    EXPECT_EQ(std::vector<u8>(page.begin() + 524, page.begin() + 538), Mx51Model(page.data()));
    Destroy();

    // No entry followed by a zero block: no BADT page anywhere.
    SchemeCase none = Case(kMx51, {5, 10});
    none.badBlocks = {{{20}, {}, {}, {}}};
    const auto& out2 = Run(none);
    ASSERT_EQ(out2.errorStep, Step::None) << out2.errorMessage;
    EXPECT_EQ(static_cast<BBMgr_Skip_MX51*>(m_scheme)->BadtBlock(), BBMgr_Skip_MX51::kNoBadtBlock);
    EXPECT_EQ(out2.Find(Pass::Program, 0, 10, 0)->data, PageData::ImagePage(10, 0));
}

}  // namespace
