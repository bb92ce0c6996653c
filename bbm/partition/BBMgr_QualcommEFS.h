// Scheme 9: a boot/code partition written from block 0 and an embedded
// file-system partition written from a fixed physical block, both skipping
// bad blocks; the image blocks between them are not written.
#pragma once
#include "EfsPartitionScheme.h"

class BBMgr_QualcommEFS : public EfsPartitionScheme {
public:
    explicit BBMgr_QualcommEFS(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommEFS>(params); }

    ~BBMgr_QualcommEFS() noexcept(false) override;

protected:
    bool SocketCheckFails(int socket, char* msg, size_t size) override;
};
