#include "NandDevice.h"

#include <algorithm>
#include <cstring>

#include "DevParms.h"
#include "Ose.h"

namespace sim {

NandGeometry NandGeometry::FromDeviceTables(const DEVPARMS& parms, const StdNandParamsPins& params) {
    NandGeometry g;
    g.blocks = params.dev_blocks;
    g.pagesPerBlock = params.pages_per_blk;
    g.busWidth = parms.data_width == 8 ? 8 : 16;
    g.mainBytes = params.mainarea_sz * (g.busWidth / 8);
    g.spareBytes = params.spare_sz * (g.busWidth / 8);
    u32 cycles = NandAddrCycles(params.ale_style);
    g.columnCycles = NandColumnCycles(params.ale_style);
    g.rowCycles = cycles > g.columnCycles ? cycles - g.columnCycles : 0;
    g.twoCommandRead = (parms.nand_opt_a & NOA_TWO_BYTE_READ) != 0;
    g.readyBit = static_cast<u8>(NandReadyMask(parms.nand_opt_a));
    g.mfrId = static_cast<u8>(parms.mfr_id);
    g.devId = static_cast<u8>(parms.dev_id);
    return g;
}

PageRef PageStore::Intern(const u8* data, u32 bytes) {
    for (const PageRef& r : m_recent)
        if (r && r->size() == bytes && std::memcmp(r->data(), data, bytes) == 0) return r;
    auto page = std::make_shared<std::vector<u8>>(data, data + bytes);
    ++pagesAllocated;
    m_recent[m_next] = page;
    m_next = (m_next + 1) % kRecent;
    return page;
}

NandDevice::NandDevice(const NandGeometry& geometry, PageStore* store)
    : m_geo(geometry), m_store(store ? store : &m_ownStore), m_blocks(geometry.blocks), m_reg(geometry.PageBytes(), 0xFF) {}

void NandDevice::StartBusy(u32 polls, u32 us) {
    m_busy = true;
    m_busyPolls = polls;
    m_busyUntilUs = Ose::Instance().NowUs() + us;
}

bool NandDevice::Ready() {
    if (m_stuck) return false;
    if (!m_busy) return true;
    if (m_busyPolls == 0 || Ose::Instance().NowUs() >= m_busyUntilUs) m_busy = false;
    return !m_busy;
}

void NandDevice::PowerCycle() {
    m_busy = m_stuck = false;
    m_cmd = 0;
    m_out = Out::None;
    m_fail = 0;
    m_addrCount = m_addrExpected = 0;
    m_rowValid = m_newAddress = false;
    m_loadedRow = 0xFFFFFFFF;
}

u16 NandDevice::StatusByte() {
    bool ready = Ready();
    return static_cast<u16>(0x80 | (ready ? (m_geo.readyBit | 0x20) : 0) | m_fail);
}

void NandDevice::Command(u8 command) {
    ++counters.commandCycles;
    Log(NandCycle::Command, command);
    m_busHold = command;
    if (faults.absent) return;
    switch (command) {
        case 0xFF:
            ++counters.resets;
            m_cmd = 0;
            m_fail = 0;
            m_addrCount = m_addrExpected = 0;
            m_out = Out::Status;
            StartBusy(timing.resetPolls, timing.resetUs);
            return;
        case 0x90:
            m_cmd = command;
            m_addrCount = 0;
            m_addrExpected = 1;
            m_idIndex = 0;
            m_out = Out::Id;
            return;
        case 0x70:
            m_out = Out::Status;
            return;
        case 0x00:
        case 0x50:
            // Without address cycles this returns to data output at the
            // latched column.
            m_cmd = command;
            m_columnBase = command == 0x50 ? m_geo.MainWords() : 0;
            m_addrCount = 0;
            m_addrExpected = m_geo.columnCycles + m_geo.rowCycles;
            m_out = Out::Data;
            return;
        case 0x30:
            if (m_rowValid && (m_newAddress || m_loadedRow != m_row)) LoadPage();
            m_out = Out::Data;
            return;
        case 0x80:
            m_cmd = command;
            m_columnBase = 0;
            m_addrCount = 0;
            m_addrExpected = m_geo.columnCycles + m_geo.rowCycles;
            m_rowValid = false;
            std::fill(m_reg.begin(), m_reg.end(), 0xFF);
            m_loadedRow = 0xFFFFFFFF;
            m_out = Out::None;
            return;
        case 0x10:
            if (m_cmd == 0x80 && m_rowValid) Program();
            m_cmd = 0;
            m_out = Out::Status;
            return;
        case 0x60:
            m_cmd = command;
            m_addrCount = 0;
            m_addrExpected = m_geo.rowCycles;
            m_rowValid = false;
            m_out = Out::None;
            return;
        case 0xD0:
            if (m_cmd == 0x60 && m_rowValid) Erase();
            m_cmd = 0;
            m_out = Out::Status;
            return;
        default:
            ++counters.unknownCommands;
            return;
    }
}

void NandDevice::Address(u8 byte) {
    ++counters.addressCycles;
    Log(NandCycle::Address, byte);
    m_busHold = byte;
    if (faults.absent) return;
    if (m_addrCount >= m_addrExpected) return;  // more cycles than the device takes
    m_addr[m_addrCount++] = byte;
    LatchAddress();
    if (m_addrCount == m_addrExpected && !m_geo.twoCommandRead && (m_cmd == 0x00 || m_cmd == 0x50)) LoadPage();
}

void NandDevice::LatchAddress() {
    u32 col = 0, row = 0, n = m_addrCount;
    u32 colCycles = m_cmd == 0x60 ? 0 : (m_cmd == 0x90 ? 1 : m_geo.columnCycles);
    for (u32 i = 0; i < n && i < colCycles; ++i) col |= static_cast<u32>(m_addr[i]) << (8 * i);
    for (u32 i = colCycles; i < n; ++i) row |= static_cast<u32>(m_addr[i]) << (8 * (i - colCycles));
    if (m_cmd == 0x90) return;
    m_column = m_columnBase + col;
    if (n > colCycles) {
        m_row = row % m_geo.Rows();
        m_rowValid = true;
        m_newAddress = true;
    }
}

const PageRef* NandDevice::FindPage(u32 row) const {
    const auto& block = m_blocks[row / m_geo.pagesPerBlock];
    if (!block) return nullptr;
    const PageRef& p = (*block)[row % m_geo.pagesPerBlock];
    return p ? &p : nullptr;
}

PageRef& NandDevice::PageAt(u32 row) {
    auto& block = m_blocks[row / m_geo.pagesPerBlock];
    if (!block) block = std::make_unique<std::vector<PageRef>>(m_geo.pagesPerBlock);
    return (*block)[row % m_geo.pagesPerBlock];
}

void NandDevice::LoadPage() {
    ++counters.pagesRead;
    m_newAddress = false;
    m_loadedRow = m_row;
    if (const PageRef* p = FindPage(m_row))
        std::memcpy(m_reg.data(), (*p)->data(), m_reg.size());
    else
        std::fill(m_reg.begin(), m_reg.end(), 0xFF);
    auto flips = faults.bitFlips.find(m_row);
    if (flips != faults.bitFlips.end())
        for (const auto& f : flips->second)
            if (f.first < m_reg.size()) m_reg[f.first] = static_cast<u8>(m_reg[f.first] ^ (1u << (f.second & 7)));
    if (faults.stuckBusy.count(m_row)) m_stuck = true;
    StartBusy(timing.readPolls, timing.readUs);
}

void NandDevice::Program() {
    ++counters.pagesProgrammed;
    m_fail = 0;
    m_loadedRow = 0xFFFFFFFF;
    if (faults.stuckBusy.count(m_row)) m_stuck = true;
    if (faults.programFail.count(m_row))
        m_fail = 1;
    else
        WritePage(m_row / m_geo.pagesPerBlock, m_row % m_geo.pagesPerBlock, m_reg.data());
    StartBusy(timing.programPolls, timing.programUs);
}

void NandDevice::Erase() {
    ++counters.blocksErased;
    m_fail = 0;
    m_loadedRow = 0xFFFFFFFF;
    u32 block = m_row / m_geo.pagesPerBlock;
    for (u32 p = 0; p < m_geo.pagesPerBlock; ++p)
        if (faults.stuckBusy.count(block * m_geo.pagesPerBlock + p)) m_stuck = true;
    if (faults.eraseFail.count(block))
        m_fail = 1;
    else
        EraseBlock(block);
    StartBusy(timing.erasePolls, timing.eraseUs);
}

void NandDevice::DataIn(u16 word) {
    ++counters.dataInCycles;
    Log(NandCycle::DataIn, word);
    m_busHold = word;
    if (faults.absent || m_cmd != 0x80 || !m_rowValid) return;
    if (m_geo.busWidth == 16) {
        u32 at = 2 * m_column;
        if (at + 1 < m_reg.size()) {
            m_reg[at] = static_cast<u8>(word >> 8);
            m_reg[at + 1] = static_cast<u8>(word);
        }
    } else if (m_column < m_reg.size()) {
        m_reg[m_column] = static_cast<u8>(word);
    }
    ++m_column;
}

void NandDevice::DataInBurst(const u8* bytes, u32 words) {
    if (!words) return;
    bool wide = m_geo.busWidth == 16;
    if (m_log || faults.absent || m_cmd != 0x80 || !m_rowValid) {
        for (u32 w = 0; w < words; ++w)
            DataIn(wide ? static_cast<u16>((bytes[2 * w] << 8) | bytes[2 * w + 1]) : bytes[w]);
        return;
    }
    u32 bytesPerWord = wide ? 2 : 1;
    u32 at = m_column * bytesPerWord;
    u32 n = words * bytesPerWord;
    if (at < m_reg.size()) std::memcpy(&m_reg[at], bytes, std::min<size_t>(n, m_reg.size() - at));
    m_column += words;
    counters.dataInCycles += words;
    m_busHold = wide ? static_cast<u16>((bytes[n - 2] << 8) | bytes[n - 1]) : bytes[n - 1];
}

void NandDevice::DataOutBurst(u16* out, u32 words) {
    if (m_log || faults.absent || m_out != Out::Data || m_busy) {
        for (u32 w = 0; w < words; ++w) out[w] = DataOut();
        return;
    }
    bool wide = m_geo.busWidth == 16;
    for (u32 w = 0; w < words; ++w, ++m_column) {
        if (wide) {
            u32 at = 2 * m_column;
            out[w] = at + 1 < m_reg.size() ? static_cast<u16>((m_reg[at] << 8) | m_reg[at + 1]) : 0xFFFF;
        } else {
            out[w] = static_cast<u16>((m_busHold & 0xFF00) | (m_column < m_reg.size() ? m_reg[m_column] : 0xFF));
        }
    }
    counters.dataOutCycles += words;
}

u16 NandDevice::DataOut() {
    ++counters.dataOutCycles;
    u16 v;
    if (faults.absent) {
        v = m_busHold;
    } else {
        if (m_busy && m_busyPolls) --m_busyPolls;
        switch (m_out) {
            case Out::Status:
                ++counters.statusReads;
                v = StatusByte();
                break;
            case Out::Id: {
                u8 id;
                if (m_idIndex == 0)
                    id = faults.idSet ? faults.mfrId : m_geo.mfrId;
                else if (m_idIndex == 1)
                    id = faults.idSet ? faults.devId : m_geo.devId;
                else if (m_idIndex - 2 < m_geo.extraIds.size())
                    id = m_geo.extraIds[m_idIndex - 2];
                else
                    id = 0xFF;
                ++m_idIndex;
                v = id;
                break;
            }
            case Out::Data:
                if (m_geo.busWidth == 16) {
                    u32 at = 2 * m_column;
                    v = at + 1 < m_reg.size() ? static_cast<u16>((m_reg[at] << 8) | m_reg[at + 1]) : 0xFFFF;
                } else {
                    v = m_column < m_reg.size() ? m_reg[m_column] : 0xFF;
                }
                ++m_column;
                break;
            default:
                v = m_busHold;
                break;
        }
        if (m_geo.busWidth == 8) v = static_cast<u16>((m_busHold & 0xFF00) | (v & 0xFF));
    }
    Log(NandCycle::DataOut, v);
    return v;
}

void NandDevice::ReadPage(u32 block, u32 page, u8* out) const {
    const PageRef* p = FindPage(block * m_geo.pagesPerBlock + page);
    if (p)
        std::memcpy(out, (*p)->data(), m_geo.PageBytes());
    else
        std::memset(out, 0xFF, m_geo.PageBytes());
}

void NandDevice::WritePage(u32 block, u32 page, const u8* data) {
    PageRef& ref = PageAt(block * m_geo.pagesPerBlock + page);
    u32 n = m_geo.PageBytes();
    if (!ref) {
        bool erased = true;
        for (u32 i = 0; i < n && erased; ++i) erased = data[i] == 0xFF;
        if (!erased) ref = m_store->Intern(data, n);
        return;
    }
    std::vector<u8> merged(ref->begin(), ref->end());
    for (u32 i = 0; i < n; ++i) merged[i] &= data[i];
    ref = m_store->Intern(merged.data(), n);
}

bool NandDevice::PageErased(u32 block, u32 page) const {
    return FindPage(block * m_geo.pagesPerBlock + page) == nullptr;
}

bool NandDevice::BlockErased(u32 block) const {
    const auto& b = m_blocks[block];
    if (!b) return true;
    for (const PageRef& p : *b)
        if (p) return false;
    return true;
}

void NandDevice::EraseBlock(u32 block) { m_blocks[block].reset(); }

void NandDevice::MarkFactoryBad(u32 block) {
    std::vector<u8> page(m_geo.PageBytes(), 0xFF);
    page[m_geo.mainBytes] = 0x00;
    if (m_geo.busWidth == 16) page[m_geo.mainBytes + 1] = 0x00;
    WritePage(block, 0, page.data());
    WritePage(block, 1, page.data());
}

u32 NandDevice::LoadContents(const u8* data, size_t bytes) {
    const u32 pageBytes = m_geo.PageBytes();
    std::vector<u8> page(pageBytes);
    u32 loaded = 0;
    for (u32 row = 0; row < m_geo.Rows() && static_cast<size_t>(row) * pageBytes < bytes; ++row) {
        size_t at = static_cast<size_t>(row) * pageBytes;
        size_t n = std::min<size_t>(pageBytes, bytes - at);
        std::fill(page.begin(), page.end(), 0xFF);
        std::memcpy(page.data(), data + at, n);
        const u32 block = row / m_geo.pagesPerBlock, p = row % m_geo.pagesPerBlock;
        WritePage(block, p, page.data());
        if (!PageErased(block, p)) ++loaded;
    }
    return loaded;
}

u64 NandDevice::PagesStored() const {
    u64 n = 0;
    for (const auto& b : m_blocks)
        if (b)
            for (const PageRef& p : *b) n += p ? 1 : 0;
    return n;
}

}  // namespace sim
