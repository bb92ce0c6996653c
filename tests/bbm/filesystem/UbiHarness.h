// The UBI partition-image schemes in the scheme harness: a small device of
// 512 + 16-byte pages, cases written as partition records, and expectations
// as ranges of logical blocks per socket.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SchemeHarness.h"
#include "UbiCases.h"

namespace ubitest {

using schemetest::Expected;
using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;

const u32 kNone = 0xFFFFFFFF;
inline const u8 kSeq[4] = {0x12, 0x34, 0x56, 0x78};

// 512 + 16-byte pages, four to a block, on a 128-block device; the 16-bit
// form has the same bytes.
inline schemetest::Geometry Small(u8 width = 8) {
    schemetest::Geometry g;
    g.devBlocks = 128;
    g.pagesPerBlock = 4;
    g.maxBad = 16;
    g.dataWidth = width;
    g.mainWords = width == 8 ? 512 : 256;
    g.spareWords = width == 8 ? 16 : 8;
    return g;
}

// Runs more on the image after the case's own edits.
inline void AlsoEdit(SchemeCase& sc, std::function<void(Bytes&)> more) {
    auto edit = sc.editImage;
    sc.editImage = [edit, more](Bytes& image) {
        edit(image);
        more(image);
    };
}

// How one range of logical blocks comes out on a socket.
enum Kind {
    Image,     // every page the image's
    Ec,        // page 0 the EC page, the rest not programmed
    Unplaced,  // no data for any page: no block, or a page the scheme skips
};
struct Range {
    int socket;  // -1: every socket
    u32 first, last, physical;
    Kind kind;
};

class UbiHarness : public schemetest::SchemeHarness {
protected:
    // The case's scheme initialised on a host that grants only so many
    // buffers: the message of its 553; every buffer granted goes back.
    std::string MessageWithGrants(const SchemeCase& sc, int grants) {
        Build(sc);
        Destroy();
        schemetest::HostWithBuffers limited(fpga(), host().Config(), grants);
        BadBlockMgr::BB_SCHEME_PARAMS params = Params();
        params.flashapi_p = &limited;
        m_scheme = BadBlockMgr::Construct(&params, nullptr);
        if (!m_scheme) return "no scheme";
        auto e = EXPECT_HOST_ERROR(m_scheme->Initialize(), 553);
        Destroy();
        EXPECT_EQ(limited.MemBufLive(), 0u);
        return e.message;
    }
    // The header and, for each UBI partition, kSeq in its first image
    // block and blank image blocks for its padding blocks.
    SchemeCase MakeCase(u32 scheme, const std::vector<Record>& records, u32 imageBlocks = 22, u8 width = 8) {
        SchemeCase sc;
        sc.schemeId = scheme;
        sc.geometry = Small(width);
        sc.imageBlocks = imageBlocks;
        const u32 K = static_cast<u32>(records.size());
        const bool sixteen = width == 16;
        const u32 blockBytes = sc.geometry.pagesPerBlock * sc.geometry.PageBytes();
        sc.editImage = [=](Bytes& image) {
            ubitest::WriteHeader(image, K, records, sixteen);
            // Each UBI partition's sequence number, and its padding blocks'
            // image pages blank, as an image after its last volume block.
            u32 pad = 1;
            for (const auto& r : records) pad += r.LSize;  // wraps only in cases that stop early
            for (const auto& r : records) {
                if (r.ubi != 1) continue;
                const u64 at = (1 + static_cast<u64>(r.LStart)) * blockBytes + 24;
                if (at + 4 <= image.size()) std::copy(kSeq, kSeq + 4, image.begin() + static_cast<size_t>(at));
                for (u32 k = 0; r.PSize > r.LSize && k < r.PSize - r.LSize &&
                                (pad + 1) * static_cast<u64>(blockBytes) <= image.size();
                     ++k, ++pad)
                    std::fill_n(image.begin() + pad * blockBytes, blockBytes, 0xFF);
            }
        };
        return sc;
    }
    // Each range's placements; Ec ranges with this page in page 0.
    void ExpectRanges(const std::vector<Range>& ranges, const Bytes& ecPage) {
        std::vector<Expected> table;
        for (const auto& r : ranges)
            for (int s = 0; s < 4; ++s) {
                if (r.socket >= 0 && r.socket != s) continue;
                for (u32 l = r.first; l <= r.last; ++l) {
                    const u32 physical = r.physical == kNone ? kNone : r.physical + (l - r.first);
                    if (r.kind == Image) {
                        table.push_back(schemetest::At(s, l, physical));
                        continue;
                    }
                    for (u32 p = 0; p < m_case.geometry.pagesPerBlock; ++p) {
                        PageData d = r.kind == Ec && p == 0 ? PageData::Data(ecPage) : PageData::None();
                        table.push_back(schemetest::At(s, l, static_cast<int>(p), physical, d));
                    }
                }
            }
        ExpectPlacements(table);
    }
    // The event log's "Not enough blocks" lines.
    std::vector<std::string> NotEnoughLines() const {
        std::vector<std::string> out;
        for (const auto& line : EventLog())
            if (line.rfind("Not enough", 0) == 0) out.push_back(line);
        return out;
    }
    // The program pass placed some page of the block.
    bool Programmed(u32 logical) const {
        for (const auto& p : m_outcome.placements)
            if (p.pass == Pass::Program && p.logical == logical) return true;
        return false;
    }
};

}  // namespace ubitest
