#include "BBMgr_Qualcomm.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(6, "Qualcomm MSM6100 style", BBMgr_Qualcomm::Construct);

BBMgr_Qualcomm::BBMgr_Qualcomm(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() noexcept(false) { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

void BBMgr_Qualcomm::NewImageDataNotify() {}
