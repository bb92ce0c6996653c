// Scheme 43: the EFS layout of scheme 9, but the image blocks between the
// code partition and the file system go on skipping after the code (erased,
// not programmed) while they stay below the device's file-system start.
#pragma once
#include "partition/EfsPartitionScheme.h"

class BBMgr_QualcommSkipEFS : public EfsPartitionScheme {
public:
    explicit BBMgr_QualcommSkipEFS(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommSkipEFS>(params); }

    ~BBMgr_QualcommSkipEFS() noexcept(false) override;

protected:
    bool SocketCheckFails(int socket, char* msg, size_t size) override;
    void MapBlocks() override;
};
