// Scheme 56: scheme 9's layout with its own bad-block checks.
#pragma once
#include "BBMgr_QualcommEFS.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
public:
    explicit BBMgr_Qualcomm6280EFS(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Qualcomm6280EFS>(params); }

    ~BBMgr_Qualcomm6280EFS() noexcept(false) override;

protected:
    bool SocketCheckFails(int socket, char* msg, size_t size) override;
};
