// The self-describing UBI partition image that schemes 250 and 282 program:
// a header in image block 0 names up to 15 partitions, each with its image
// blocks and its device blocks; the image blocks of each partition go into
// its good blocks in order and every UBI partition gets padding blocks for
// the good blocks its image leaves over. This base reads and bounds the
// header, counts the blocks, builds the per-socket maps and answers
// translation; each scheme keeps its page rules, texts and asserts.
#pragma once
#include "BBMgr_Qualcomm.h"

class UbiPartitionImage : public BBMgr_Qualcomm {
public:
    static const u32 kMaxPartitions = 15;
    static const u32 kNoBlock = 0xFFFFFFFF;

    // One partition record of the header.
    struct Partition {
        u32 LStart;  // first image block, counted from image block 1
        u32 LSize;   // image blocks
        u32 PStart;  // first device block
        u32 PSize;   // device blocks
    };

    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override { return m_img_blocks; }
    ~UbiPartitionImage() noexcept(false) override;

protected:
    UbiPartitionImage(BB_SCHEME_CTOR_PARAMS, const char* className);

    // K, the records and the flags from the image, with their traces (the
    // flags as "0x%X " or, numbered, as "Part[%d] : 0x%X "); 553 for an
    // image too short for the header or more than 15 partitions.
    void ReadHeader(bool numberedFlags);
    // The image blocks of the partitions read, with the record traces; 553
    // for K = 0 and for a layout the maps cannot hold (see the notes in the
    // source). Sets m_tot_img_blks = m_tot_real_img_blks.
    void CountImageBlocks();
    // The host's program enables of a partition's image blocks, committed.
    void EnableImageBlocks(u32 p);
    // The maps, I entries of 0xFF each, for every socket without one.
    void AllocMaps();
    // The F bytes of 0xFF a blank image page is compared with.
    void AllocBlankPage();
    // Host memory for one of the scheme's buffers; 553 msg when refused.
    u8* HostBytes(u64 bytes, const char* msg);
    // Every socket's map from its listed bad blocks: image blocks then
    // padding blocks on the partition's good blocks, none at or past its
    // end; the "Not enough blocks" line and report per partition and socket.
    void MapBlocks();

    bool IsUbi(u32 p) const { return IsUBIFS[p] == 1; }
    bool InImageBlocks(u32 p, u32 block) const {
        return m_part[p].LSize != 0 && block >= 1 + static_cast<u64>(m_part[p].LStart) &&
               block < 1 + static_cast<u64>(m_part[p].LStart) + m_part[p].LSize;
    }
    bool InPadding(u32 p, u32 block) const { return block >= m_Blank_info[p][0] && block < m_Blank_info[p][1]; }
    bool Unmapped(int socket, u32 block) const {
        return !m_dwBlockMap[socket] || block >= m_img_blocks || m_dwBlockMap[socket][block] == kNoBlock;
    }
    // Page 0 of a padding block: partition p's page for every socket that
    // has a block, per socket; the skip trace (with a line end or not) for
    // the others.
    void PaddingPageZero(u32 p, u32 block, DATA_MODE_E& mode, u8** data, bool traceLineEnd) const;
    // A socket without a block for this block gets no data for any page.
    void NullUnmappedSockets(u32 block, DATA_MODE_E& mode, u8** data) const;
    // Exchanges the bytes of every pair.
    static void SwapEndianBuff(u8* buffer, u32 count);

    u32* m_dwBlockMap[MAX_SOCKET_NUM];
    u8* m_pEcPage[kMaxPartitions];  // the EC-header page or template of each UBI partition
    u8* m_pBlankPage;
    Partition m_part[kMaxPartitions];
    u32 m_Blank_info[kMaxPartitions][2];  // padding blocks [start, end)
    u32 m_num_partitions;
    u32 m_tot_img_blks;
    u32 m_tot_real_img_blks;
    u8 IsUBIFS[kMaxPartitions];
    u32 m_dwHeaderBlks;

    // 553 with the text formatted with up to two numbers.
    void ImageError(u16 line, const char* format, u32 a = 0, u32 b = 0);

private:
    void ValidateLayout();
    const char* m_className;
};
