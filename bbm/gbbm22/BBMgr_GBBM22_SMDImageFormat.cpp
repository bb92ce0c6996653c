#include "BBMgr_GBBM22_SMDImageFormat.h"

#include "dbgprintf.h"

BB_SCHEME_REGISTRATION(95, "GBBM v2.2 for SMD Image Format", BBMgr_GBBM22_SMDImageFormat::Construct);

BBMgr_GBBM22_SMDImageFormat::BBMgr_GBBM22_SMDImageFormat(BB_SCHEME_CTOR_PARAMS)
    : Gbbm22SixBlockScheme(__FILE__, BB_SCHEME_CTOR_ARGS) {
    dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
}

BBMgr_GBBM22_SMDImageFormat::~BBMgr_GBBM22_SMDImageFormat() noexcept(false) {
    dbgprintf("BBMgr_GBBM22_SMDImageFormat: dtor\n");
}
