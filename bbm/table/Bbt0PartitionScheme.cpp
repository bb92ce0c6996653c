/*
 * Maps each socket's partitions around its listed bad blocks, puts the table's logical blocks on
 * good blocks from the top of the table partition down, and reads a programmed table back at
 * power-up. ReadPartitions must come before MapBlocks, since it sets m_dwPartUsed, from which
 * TablePartition picks the table partition. For the read-back, BB_InitialHandleBBMark clears the
 * state, each BB_TableAnalyzeResult call adds one candidate block's findings for the active
 * sockets to m_pMarkInfo, and BB_GetBadBlockInfo hands that map over. Bit s of byte b in
 * m_pMarkInfo says that socket s's table marks block b bad.
 */
#include "Bbt0PartitionScheme.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Bbt0Table.h"
#include "SkipVariantHelpers.h"

#ifndef ALGO_BUILD_DATE
#define ALGO_BUILD_DATE "January 1 1970 00:00:00"
#endif

namespace {

// The build stamp is "Month day year hh:mm:ss": the date up to the last
// blank, the time after it.
const char* const kBuildStamp = ALGO_BUILD_DATE;
const char* StampTime() {
    const char* blank = std::strrchr(kBuildStamp, ' ');
    return blank ? blank + 1 : "";
}

}  // namespace

const char* BuildDateText() {
    static char date[40];
    // The text is built on the first call only; later calls return the same static buffer.
    if (!date[0]) {
        const size_t n = static_cast<size_t>(StampTime() - kBuildStamp);
        // n counts the date and the blank after it, so one is taken off: the default stamp has its
        // time at offset 15 and gives the 14 characters "January 1 1970".
        std::snprintf(date, sizeof date, "%.*s", static_cast<int>(n ? n - 1 : 0), kBuildStamp);
    }
    return date;
}

const char* BuildTimeText() { return StampTime(); }

Bbt0PartitionScheme::Bbt0PartitionScheme(BB_SCHEME_CTOR_PARAMS)
    : PartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_pTablePage(),
      m_pMarkInfo(nullptr),
      m_iFoundIndex(-1),
      m_dwFoundBlk(),
      m_dwPartUsed(0),
      m_szPartLengthName(),
      m_szPartStartName(),
      m_szPartEndName() {}

Bbt0PartitionScheme::~Bbt0PartitionScheme() noexcept(false) {
    for (auto& page : m_pTablePage) {
        if (page) m_api_p->MemBufFree(page);
        page = nullptr;
    }
    if (m_pMarkInfo) m_api_p->MemBufFree(m_pMarkInfo);
    m_pMarkInfo = nullptr;
}

void Bbt0PartitionScheme::Post(const char* format, ...) {
    char line[160];
    va_list args;
    va_start(args, format);
    // A line longer than 159 characters is cut, not overrun.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_api_p->EvtLogPost(line);
}

// ------------------------------------------------------------ Initialize

void Bbt0PartitionScheme::AllocTableBuffers(const char* msg) {
    // Buffers already held are kept, so a repeated call allocates only what is lacking, but the
    // read-back map is zeroed each time.
    for (auto& page : m_pTablePage)
        if (!page) page = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_page_sz_bytes, msg, __LINE__, __FILE__));
    if (!m_pMarkInfo) m_pMarkInfo = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_dev_blocks, msg, __LINE__, __FILE__));
    if (m_pMarkInfo) std::memset(m_pMarkInfo, 0, m_dev_blocks);
}

void Bbt0PartitionScheme::BuildFamilyMarkTable() {
    MarkTableSpec spec;
    spec.entries = 64;
    spec.wordSize = m_dev_word_size;
    spec.mainWords = m_mainarea_sz;
    spec.spareWords = m_spare_sz;
    spec.rule8 = Mark8Rule::FifthOrFirst;
    spec.widthError = "device data width specified nither 16 nor 8!?";
    BuildMarkTable(m_api_p, m_pSpecialBBmark, spec);
}

u8* Bbt0PartitionScheme::ClearedTablePage(int s) {
    u8* page = m_pTablePage[s];
    // All ones reads as "good" for every two-bit entry; the table writer only clears bits and
    // relies on this fill.
    if (page) std::memset(page, 0xFF, m_page_sz_bytes);
    return page;
}

// The first failed check ends the reading before m_dwPartUsed is set, so its earlier value stays.
void Bbt0PartitionScheme::ReadPartitions(const PartitionNames& names, const PartitionChecks& checks) {
    PartitionModel model = Model();
    for (u32 j = 0; j < 16; ++j) {
        model.ReadOne(j, names);
        const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j];
        if (checks.onlyWithEnd && end == 0xFFFFFFFF) continue;
        // An End equal to m_dev_blocks still passes here; tableEndInside, when set, stops it for
        // the table partition, and MapBlocks stops it for the others.
        if (end != 0xFFFFFFFF && end > m_dev_blocks) {
            ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
            return;
        }
        if (end < start) {
            ThrowError(553, __LINE__, __FILE__, "Partition Start address exceeds end address.");
            return;
        }
        if (checks.lengthAboveSize && m_dwPartSize[j] < m_dwPartLength[j]) {
            ThrowError(553, __LINE__, __FILE__, checks.lengthAboveSize);
            return;
        }
        // The sum is taken in 64 bits, so a large Start cannot wrap around and slip under the
        // device size.
        if (checks.lengthPastDevice && start != PART_UNUSED &&
            static_cast<u64>(start) + m_dwPartLength[j] > m_dev_blocks) {
            ThrowError(553, __LINE__, __FILE__, checks.lengthPastDevice);
            return;
        }
        // Partitions must ascend without sharing a block: after an End of 99, a Start of 99 fails
        // and 100 passes. A previous End of all ones fails any Start checked here, so no partition
        // with an End may follow one without.
        if (j > 0 && (checks.onlyWithEnd || start != PART_UNUSED) && start <= m_dwPartEnd[j - 1]) {
            ThrowError(553, __LINE__, __FILE__, "Partition overlap.");
            return;
        }
    }
    // This is the last used index plus one, not a count: with only partitions 0 and 2 used it
    // becomes 3, which is why the loops over it still ask IsPartitionUsed.
    m_dwPartUsed = 0;
    for (u32 j = 0; j < 16; ++j)
        if (IsPartitionUsed(j)) m_dwPartUsed = j + 1;
    // The table partition holds the table in its last block, so that block
    // must be a device block.
    const int t = TablePartition();
    if (checks.tableEndInside && t >= 0 && m_dwPartEnd[t] >= m_dev_blocks)
        ThrowError(553, __LINE__, __FILE__, "Partition End Address exceeds device size.");
}

// ------------------------------------------------------------------ maps

void Bbt0PartitionScheme::BlockNumTranslate(u32 logical, u32* physical) {
    if (logical > m_dev_blocks - 1) {
        ThrowError(552, __LINE__, __FILE__, "Wrong Block # Passed In");
        return;
    }
    TranslateByMaps(m_pdwBlockMap, m_dev_blocks, logical, physical);
}

int Bbt0PartitionScheme::MapBlocks() {
    int refused = 0;
    const int table = TablePartition();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u32* map = m_pdwBlockMap[s];
        if (!map) continue;
        // The identity comes first so that blocks outside the partitions translate to themselves;
        // the walk and the table placement then overwrite their own entries.
        for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
        for (u32& count : m_dwPartBadCnt[s]) count = 0;
        const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
        for (u32 j = 0; j < m_dwPartUsed && j < 16; ++j) {
            if (!IsPartitionUsed(j)) continue;
            const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j];
            const u32 count = list.CountIn(start, end);
            m_dwPartBadCnt[s][j] = count;
            // Size minus Length is the number of spare blocks: Size 100 and Length 96 tolerate 4
            // bad blocks and report at 5. The difference is unsigned, so it relies on Length not
            // exceeding Size. A shortage is reported, but mapping goes on.
            if (m_dwPartSize[j] - m_dwPartLength[j] < count) {
                char msg[96];
                std::snprintf(msg, sizeof msg, ShortMessage(), static_cast<int>(j),
                              static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
                refused |= SocketFailReport(m_api_p, s, msg);
            }
            // The table partition is counted and checked like the others but not walked;
            // PlaceTableBlocks fills it from the top instead.
            if (static_cast<int>(j) == table) continue;
            // An End outside the device ends the mapping at once, for the sockets still to come as
            // well.
            if (end >= m_dev_blocks) {
                ExcErrorMsg(32, __LINE__, __FILE__, EndAssertText());
                return refused;
            }
            if (static_cast<s32>(start) < 0) {
                ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: logBlock>=0");
                return refused;
            }
            WalkPartition(map, m_dev_blocks, list, WalkSpan{start, end, start, start, end}, WalkPolicy(), s, j);
        }
        refused |= PlaceTableBlocks(s, table);
    }
    return refused;
}

// Uses the count MapBlocks stored for this socket and partition, so it must not run before that. A
// zero answer from the host means refused and becomes 1.
int Bbt0PartitionScheme::TooManyBad(int s, u32 j, const char* format) {
    const u32 count = m_dwPartBadCnt[s][j];
    Post(format, static_cast<int>(count), static_cast<int>(j), static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
    return m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), count, 0x4444) == 0 ? 1 : 0;
}

void Bbt0PartitionScheme::TableDataBlocks(u32 j, u32* first, u32* last) const {
    // The last Length blocks of the partition.
    const u32 length = std::min(m_dwPartLength[j], m_dwPartSize[j]);
    *first = 1;
    *last = 0;
    // A zero Length leaves first 1 and last 0, the empty range. Otherwise End 1023 and Length 4
    // give blocks 1020 to 1023.
    if (length == 0) return;
    *last = m_dwPartEnd[j];
    *first = m_dwPartEnd[j] - (length - 1);
}

int Bbt0PartitionScheme::PlaceTableBlocks(int s, int j) {
    if (j < 0) return 0;
    const u32 start = m_dwPartStart[j], end = m_dwPartEnd[j];
    // At least two blocks are required; a one-block partition is reported even if its block is
    // good.
    if (end <= start) return TooManyBad(s, static_cast<u32>(j), "Too many bad (%d) blocks in partition %d on DUT%d");
    u32* map = m_pdwBlockMap[s];
    const BadBlockList list(m_BadBlkTable_p[s], m_BadBlkListed[s]);
    // t walks down from End over the listed blocks, whatever their order in
    // the list; the partition's Start is the floor.
    s64 t = end;
    // All calls share t, which steps below each block it hands out, so no physical block is given
    // twice. It is signed and 64 bits wide because with Start 0 it may reach -1.
    auto take = [&](u32 logical) {
        while (t >= start && list.Holds(static_cast<u32>(t))) --t;
        if (t < static_cast<s64>(start)) return false;
        map[logical] = static_cast<u32>(t--);
        return true;
    };
    // The last logical block chooses first and so gets the highest good block. With 1024 blocks,
    // End 1023, Length 4 and block 1022 bad, 1023 stays in place and 1022, 1021 and 1020 go to
    // 1021, 1020 and 1019.
    const u32 main = m_dev_blocks - 1;
    if (!take(main)) return TooManyBad(s, static_cast<u32>(j), "Too many bad (%d) blocks in partition %d on DUT%d");
    if (map[main] != main)
        Post("Mapped socket: %d  BB/PP-table blocks to: %d ", static_cast<int>(4 - s), static_cast<int>(map[main]));
    u32 first = 1, last = 0;
    TableDataBlocks(static_cast<u32>(j), &first, &last);
    last = std::min(last, m_dev_blocks - 1);
    // Testing k before the decrement visits last down to first, also when first is 0, and does
    // nothing for the empty range.
    for (u64 k = static_cast<u64>(last) + 1; k-- > first;) {
        // This block already has its place; taking again would move it and use up a second good
        // block.
        if (k == main) continue;
        if (!take(static_cast<u32>(k)))
            return TooManyBad(s, static_cast<u32>(j), "Too many bad (%d) blocks in partition %d on DUT%d");
    }
    return 0;
}

// -------------------------------------------------------------- printing

void Bbt0PartitionScheme::PrintPartitionTable(int s, u32 i) {
    // The heading goes out with index 0 even if partition 0 is unused, so callers should start
    // there.
    if (i == 0) Post("Skt P StartB EndB Size BB");
    if (!IsPartitionUsed(i)) return;
    Post("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(4 - s), static_cast<unsigned>(i),
         static_cast<int>(m_dwPartStart[i]), static_cast<int>(m_dwPartEnd[i]), static_cast<int>(m_dwPartLength[i]),
         static_cast<int>(m_dwPartBadCnt[s][i]));
}

void Bbt0PartitionScheme::PrintMappedBlocks(int s, bool alwaysMapped) {
    const u32* map = m_pdwBlockMap[s];
    if (!map || !m_BadBlkTable_p[s]) return;
    for (u32 k = 0; k < m_BadBlkListed[s]; ++k) {
        const u32 b = m_BadBlkTable_p[s][k].blk;
        if (b >= m_dev_blocks) continue;
        // A listed block that still maps to itself was not redirected by any partition;
        // alwaysMapped prints its target all the same.
        if (!alwaysMapped && map[b] == b)
            Post("SKT:%d, Blocks mapped %d --> Not used", static_cast<int>(4 - s), static_cast<int>(b));
        else
            Post("SKT:%d, Blocks mapped %d --> %d", static_cast<int>(4 - s), static_cast<int>(b), static_cast<int>(map[b]));
    }
}

// ------------------------------------------------------------- read-back

int Bbt0PartitionScheme::BB_InitialHandleBBMark() {
    // -1 stands for no table found, and BB_GetBadBlockInfo then answers 0.
    m_iFoundIndex = -1;
    if (m_pMarkInfo) std::memset(m_pMarkInfo, 0, m_dev_blocks);
    // A socket holds a table only when this scan finds one: a fresh device
    // after a programmed one must not pass for programmed.
    for (u32& found : m_dwFoundBlk) found = 0;
    return 1;
}

int Bbt0PartitionScheme::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index > 3) return 0;
    // Indexes 0 to 3 run upward through the last four blocks: 1020 to 1023 on a device of 1024.
    block = static_cast<int>(m_dev_blocks) - 4 + index;
    page = 0;
    return 1;
}

void Bbt0PartitionScheme::Flexmemcpy(u8* dst, const u16* src) {
    const u32 words = m_mainarea_sz + m_spare_sz;
    // A 16-bit word is stored high byte first: 0x4262 becomes 0x42, 0x62.
    if (m_data_width == 16) {
        for (u32 k = 0; k < words; ++k) {
            dst[2 * k] = static_cast<u8>(src[k] >> 8);
            dst[2 * k + 1] = static_cast<u8>(src[k]);
        }
    } else if (m_data_width == 8) {
        for (u32 k = 0; k < words; ++k) dst[k] = static_cast<u8>(src[k]);
    } else {
        ThrowError(553, __LINE__, __FILE__, "Flexmemcpy Error\n");
    }
}

bool Bbt0PartitionScheme::AcceptsPage(int, const u8* page) const {
    const u32 at = SignatureAt();
    // Six of the seven signature bytes are compared, and only with the main signature, not the
    // mirror. The range test comes first so the compare stays inside the page buffer.
    return at + 6 <= m_page_sz_bytes && std::memcmp(page + at, kBbt0Main, 6) == 0;
}

bool Bbt0PartitionScheme::Decodes(u32 t) const { return t < m_mainarea_sz_bytes && t < m_dev_blocks / 4; }

int Bbt0PartitionScheme::BB_TableAnalyzeResult(int index, u16** data) {
    // Called ahead of the range check, so an override also sees indexes outside 0 to 3.
    SearchLines(index);
    if (index < 0 || index > 3) return 0;
    const u32 block = m_dev_blocks - 4 + static_cast<u32>(index);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* page = m_pTablePage[s];
        if (!Active(s) || !data || !data[s] || !page) continue;
        Flexmemcpy(page, data[s]);
        BBMgr_SwapEndian(page, 0, nullptr, 0);
        PageLine(s, index, page);
        if (!AcceptsPage(s, page)) continue;
        SignatureFoundLine(s, block, index);
        for (u32 t = 0; t < m_dev_blocks / 4; ++t) {
            if (!Decodes(t)) continue;
            // By default table byte 512 is at page byte 528: the 16 bytes between, where the
            // signature starts, hold no entries.
            const u32 at = TableByteAt(t);
            // 0xFF means four good blocks, so there is nothing to decode.
            if (at >= m_page_sz_bytes || page[at] == 0xFF) continue;
            for (u32 j = 0; j < 4; ++j) {
                // Only 00 counts as bad; 01 and 10 pass as good. Byte 0xF3 at t = 5 has pair 1
                // clear and marks block 21.
                if (!Bbt0PairBad(page[at], j)) continue;
                const u32 b = 4 * t + j;
                if (b == block)
                    OwnBlockRule(s, block, index, t);
                else
                    m_pMarkInfo[b] = static_cast<u8>(m_pMarkInfo[b] | (1u << s));
            }
        }
        // A later accepted index replaces the found block, while the marks of earlier ones stay in
        // the map because they are ORed in.
        m_dwFoundBlk[s] = block;
        m_iFoundIndex = index;
    }
    return AnalyzeAnswer(index);
}

int Bbt0PartitionScheme::BB_GetBadBlockInfo(u8* info) {
    if (!info || m_iFoundIndex == -1 || !m_pMarkInfo) return 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Reached only if some socket had a table, so an active socket without one is a fresh
        // device among programmed ones. It is reported, yet the map is still delivered.
        if (!Active(s) || m_dwFoundBlk[s] != 0) continue;
        Post("Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(m_iFoundIndex));
        m_api_p->MisCompareReport(6, static_cast<u8>(1u << s), 0x4242, 1);
    }
    // The caller's buffer must hold one byte for each device block.
    std::memcpy(info, m_pMarkInfo, m_dev_blocks);
    return 1;
}

void Bbt0PartitionScheme::EnableBlock(u32 block, u32 on) {
    m_api_p->BlockEnableSet(0, block, on);
    m_api_p->BlockEnableSet(1, block, on);
    m_api_p->BlockEnableCommit();
}
